#pragma once
// The log of the old-format and VK3 import, "_importfejl.log" in the program folder: in settings-file
// form, the section the source file's name as the user typed it, the key the time of day.
#include <QString>

inline const QString ImportErrorLogName = QStringLiteral("_importfejl.log");

// Writes one message; messages of the same second keep each other.
void WriteImportError(const QString& programFolder, const QString& sourceFile, const QString& message);
