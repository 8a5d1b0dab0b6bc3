/*
 * Opens a viewer on the log file and waits until it closes.
 */
#include "upgrader/LogViewerDialog.h"

void ShowLogFile(const QString& logFileName) {
    vak::LogViewerDialog viewer(logFileName);
    viewer.exec();
}
