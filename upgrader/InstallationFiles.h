#pragma once
// Where the upgrader finds the parts of an installation folder.
#include <QString>

namespace vak {

// The main program's file, whose version record tells the installed version.
QString ProgramFilePath(const QString& folder);
// The settings file the upgrader shares with the main program.
QString SettingsFilePath(const QString& folder);
// The database folders.
QString DataFolderPath(const QString& folder);
QString SystemFolderPath(const QString& folder);

} // namespace vak
