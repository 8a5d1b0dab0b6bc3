#pragma once
// A step log shown in a read-only text window until the user closes it.
#include "platform/ui/TextFileViewer.h"

namespace vak {

using LogViewerDialog = TextFileViewer;

} // namespace vak

// Shows the log file in a LogViewerDialog and returns when it is closed.
void ShowLogFile(const QString& logFileName);
