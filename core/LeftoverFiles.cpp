/*
 * Removes new files left by unfinished whole-file writes in the program folder, three of its
 * subfolders and the debug file's place.
 */
#include "core/LeftoverFiles.h"

#include "core/AboutFormU.h"
#include "platform/util/SafeSaveFile.h"

#include <QDir>

void RemoveLeftoverFiles(const QString& programFolder) {
    const QDir program(programFolder);
    // The empty name makes filePath return the program folder itself.
    for (const QString& folder : {QString(), QStringLiteral("Data"), QStringLiteral("System"), QStringLiteral("Temp")})
        vak::SafeSaveFile::discardAllPending(program.filePath(folder));
    vak::SafeSaveFile::discardAbandoned(TVakAboutForm::DebugFilePath());
}
