/*
 * Builds or completes an installation in a program folder. create() makes the Data, System and
 * Temp folders and writes default settings. It then opens the database over Data and System and,
 * in one transaction, makes each missing dictionary table, the active named database's tables and
 * the system tables. After committing, it writes the report layouts and the spreadsheet template.
 * Tables the catalogue already knows are skipped and left out of the returned list.
 * deliverMunicipalities opens a separate Database and fills the municipalities in a transaction of
 * its own.
 */
#include "core/installation/InstallationDatabase.h"

#include "core/DataDictU.h"
#include "core/LocalTransaction.h"
#include "core/NamedDatabaseSettings.h"
#include "core/ProgramVersion.h"
#include "core/datamodule/DataModuleU.h"
#include "core/installation/DictionaryTableSql.h"
#include "core/installation/Municipalities.h"
#include "core/installation/ReportLayouts.h"
#include "core/installation/SpreadsheetTemplate.h"
#include "core/installation/SystemTableSql.h"
#include "platform/db/Catalogue.h"

#include <QDir>
#include <QFileInfo>

namespace vak {

namespace {

// The dictionary's entries for the tables every named database has its own copy of.
bool isPerDatabaseTable(const QString& name) {
    // A table whose file mask holds a '*' exists once per named database. It is made by
    // CreateDatabaseTables below, not from the dictionary loop.
    return TVakDataModule::TableFileMask(name).contains(QLatin1Char('*'));
}

} // namespace

InstallationDatabase::InstallationDatabase(const QString& programFolder, const QString& programVersion)
    : m_programFolder(QDir(programFolder).absolutePath()), m_programVersion(programVersion) {}

QString InstallationDatabase::settingsFile() const {
    return QDir(m_programFolder).filePath(QStringLiteral("Vaktavle3.ini"));
}

QString InstallationDatabase::programFile() const {
    return QDir(m_programFolder).filePath(QStringLiteral("Vaktavle3"));
}

// noDatabases is read before the batch, so the DATABASE entry is added only when that section was
// empty beforehand. On a fresh file, the batch writes DATABASE_NAME=Data under SYSTEM and
// Data=Default database under DATABASE. A DATABASE_NAME that exists but is empty stays as it is,
// and the entry falls back to the name Data.
void InstallationDatabase::writeDefaultSettings() const {
    IniFile ini(settingsFile());
    const bool noDatabases = ini.ReadSection(QStringLiteral("DATABASE")).isEmpty();
    ini.Update([&](IniFile::Batch& batch) {
        if (!batch.ValueExists(QStringLiteral("SYSTEM"), QStringLiteral("DATABASE_NAME")))
            batch.WriteString(QStringLiteral("SYSTEM"), QStringLiteral("DATABASE_NAME"), QStringLiteral("Data"));
        if (noDatabases) {
            QString name = batch.ReadString(QStringLiteral("SYSTEM"), QStringLiteral("DATABASE_NAME"), QString());
            if (name.isEmpty())
                name = QStringLiteral("Data");
            batch.WriteString(QStringLiteral("DATABASE"), name, QStringLiteral("Default database"));
        }
    });
}

QStringList InstallationDatabase::create() {
    const QDir folder(m_programFolder);
    // mkpath also succeeds when the folder already exists. A failure throws before any settings
    // are written.
    for (const QString& sub : {QStringLiteral("Data"), QStringLiteral("System"), QStringLiteral("Temp")})
        if (!folder.mkpath(sub))
            throw std::runtime_error("Cannot create the folder " + folder.filePath(sub).toStdString());
    writeDefaultSettings();

    // This number stamps every table made, through DictionaryTableStatements,
    // SystemTableStatements and setUserMajorVersion.
    const quint32 version = quint32(VersionToInt(m_programVersion));
    // The data module supplies the named-database statements and settings; it runs on this folder.
    TVakDataModule dataModule(programFile());
    dataModule.ProgramVersion = PadVersionLastPart(m_programVersion);
    dataModule.ProgramVersionNumber = int(version);
    Database& db = dataModule.LocalDatabase;
    db.open(folder.filePath(QStringLiteral("Data")), folder.filePath(QStringLiteral("System")));
    Catalogue& catalogue = db.catalogue();

    QStringList made;
    LocalTransaction transaction(db);
    const TVaktavleDataDict& dictionary = DataDictionary();
    for (int i = 0; i < dictionary.Count(); ++i) {
        const TDictionaryTable& table = dictionary.Tables(i);
        if (isPerDatabaseTable(table.Name()) || !catalogue.match(table.Name(), DbLocation::Data).isEmpty())
            continue;
        // DataTablePath gives the name the statements use, so it decides which file the table goes
        // to.
        for (const QString& sql : DictionaryTableStatements(table, dataModule.DataTablePath(table.Name()), version))
            db.exec(sql);
        made << QStringLiteral("Data/") + table.Name();
    }

    // This is read after writeDefaultSettings, so a fresh installation finds Data here.
    QString name = dataModule.ReadIniString(QStringLiteral("SYSTEM"), QStringLiteral("DATABASE_NAME"), QString());
    if (name.isEmpty())
        name = QStringLiteral("Data");
    TVaktavleDatabaseSettings names;
    names.SetName(name);
    QStringList missing;
    // Every kind from tkTurData to tkYnglePar is checked. If any table is missing,
    // CreateDatabaseTables runs for the whole named database, but only the tables missing
    // beforehand are stamped and listed.
    for (int kind = tkTurData; kind <= tkYnglePar; ++kind)
        if (!catalogue.exists(names.TableName(kind)))
            missing << names.TableName(kind);
    if (!missing.isEmpty()) {
        dataModule.CreateDatabaseTables(name);
        for (const QString& table : missing) {
            catalogue.setUserMajorVersion(table, version);
            made << QStringLiteral("Data/") + table;
        }
    }

    const QDir system(folder.filePath(QStringLiteral("System")));
    for (const QString& table : SystemTableNames()) {
        if (!catalogue.match(table, DbLocation::System).isEmpty())
            continue;
        for (const QString& sql :
             SystemTableStatements(table, system.filePath(table + QStringLiteral(".dat")), version))
            db.exec(sql);
        made << QStringLiteral("System/") + table;
    }
    // The layout and template files are written after the commit and outside the transaction. A
    // failure there leaves the committed tables in place.
    transaction.commit();
    WriteInstalledReportLayouts(system.path());
    WriteInstalledSpreadsheetTemplate(folder.path());
    return made;
}

// This uses a plain Database on the folder rather than a data module. The returned count is
// whatever DeliverMunicipalities reports as written.
int InstallationDatabase::deliverMunicipalities() {
    Database db;
    const QDir folder(m_programFolder);
    db.open(folder.filePath(QStringLiteral("Data")), folder.filePath(QStringLiteral("System")));
    LocalTransaction transaction(db);
    const int written = DeliverMunicipalities(db);
    transaction.commit();
    return written;
}

} // namespace vak
