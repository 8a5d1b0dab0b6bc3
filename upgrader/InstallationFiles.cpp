/*
 * Each function joins a fixed name onto the installation folder, for example the folder plus
 * Vaktavle3.ini for the settings file.
 */
#include "upgrader/InstallationFiles.h"

#include "platform/util/FileUtilsU.h"

namespace vak {

QString ProgramFilePath(const QString& folder) {
    return JoinPath(folder, QStringLiteral("Vaktavle3"));
}

QString SettingsFilePath(const QString& folder) {
    return JoinPath(folder, QStringLiteral("Vaktavle3.ini"));
}

QString DataFolderPath(const QString& folder) {
    return JoinPath(folder, QStringLiteral("Data"));
}

QString SystemFolderPath(const QString& folder) {
    return JoinPath(folder, QStringLiteral("System"));
}

} // namespace vak
