#pragma once
// A complete, empty installation in a program folder: Data/vaktavle.db with every dictionary table in
// its full types and the active named database, System/system.db with the tables the installation
// delivers, the settings file's defaults and the Temp folder. Only what is missing is made: existing
// tables, files and settings stay as they are. Every table made carries the program version number.
#include <QString>
#include <QStringList>

namespace vak {

class InstallationDatabase {
public:
    // programVersion: the version text ("3.1.3.7"); its number stamps the tables made.
    InstallationDatabase(const QString& programFolder, const QString& programVersion);

    // Makes what is missing; returns the tables made ("Data/<table>", "System/<table>").
    QStringList create();
    // The installation's municipalities (KOMMUNE), when the table holds none; returns the rows written.
    // The installation tool delivers them after create(); the tables create() makes stay empty.
    int deliverMunicipalities();

    QString programFolder() const { return m_programFolder; }
    QString settingsFile() const;
    QString programFile() const; // the main program's path in the folder

private:
    void writeDefaultSettings() const;

    QString m_programFolder;
    QString m_programVersion;
};

} // namespace vak
