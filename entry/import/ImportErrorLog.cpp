/*
 * Appends one message to the import error log in the program folder, under the source file's
 * section, stamped with the prompt clock's time of day.
 */
#include "entry/import/ImportErrorLog.h"

#include "platform/settings/LogFile.h"
#include "platform/ui/Prompts.h"

void WriteImportError(const QString& programFolder, const QString& sourceFile, const QString& message) {
    vak::LogFile log(
        programFolder + ImportErrorLogName, [] { return vak::Prompts::instance().now(); },
        [](const QDateTime& time) { return time.toString(QStringLiteral("HH:mm:ss")); });
    log.WriteEvent(sourceFile, message);
}
