// Opening the local database at start-up: the once-per-version repair pass, the dictionary pass, the
// version stamps, the shared tables and the active named database.
#include "core/DataDictU.h"
#include "core/DataModuleU.h"
#include "core/ProgramVersion.h"
#include "core/VakError.h"
#include "platform/db/Catalogue.h"
#include "platform/ui/Prompts.h"

#include <QDir>
#include <QFileInfo>

namespace {

// Bases whose Data files StampTableVersion matches by prefix ("<base>*.dat") rather than by the
// exact name.
const QStringList PerDatabaseBases = {QStringLiteral("FUGLEDATA"), QStringLiteral("TURDATA"),
                                      QStringLiteral("DATAENTRY"), QStringLiteral("YNGLEDATA"),
                                      QStringLiteral("YNGLEPAR")};

// "<folder>/<TABLE>.dat": how statements name a table of a database folder.
QString tablePath(const QString& folder, const QString& table) {
    return QDir(folder).filePath(table + QStringLiteral(".dat"));
}

} // namespace

void TVakDataModule::OpenLocalDatabase() {
    // An active system table means the database is already open, so a second call does nothing.
    if (tblSystem->isActive())
        return;

    // ProgramFolder is joined here and below without a separator, so it must already end with one.
    vak::IniFile ini(ProgramFolder + QStringLiteral("Vaktavle3.ini"));
    const QString databasePath =
        ini.ReadString(QStringLiteral("SYSTEM"), QStringLiteral("DATABASE_PATH"), ProgramFolder + QStringLiteral("Data"));
    AllowTestVersions = ini.ReadBool(QStringLiteral("SYSTEM"), QStringLiteral("ALLOW_TEST_VERSIONS"), false);

    // Checked before anything is closed, so a missing folder throws EVakError and leaves an open
    // database as it was.
    if (!QFileInfo(databasePath).isDir())
        throw EVakError(QStringLiteral("Biblioteket med databasen eksisterer ikke!!!\rProgrammet vil ikke kunne køre "
                                       "korrekt. Kontroller at biblioteket \"") +
                        databasePath + QStringLiteral("\" eksisterer"));

    if (LocalDatabase.isOpen()) {
        CloseAllDataSets();
        LocalDatabase.close();
    }
    QDir().mkpath(ProgramFolder + QStringLiteral("Temp"));
    LocalDatabase.open(databasePath, ProgramFolder + QStringLiteral("System"));
    DatabaseAfterConnect();

    // Closed again so the dictionary pass starts with no dataset open.
    CloseAllDataSets();
    UpgradeFromDictionary();
    // Every dictionary table gets the program's version stamp on each open, not only after a
    // repair pass.
    for (int i = 0; i < DataDictionary().Count(); ++i)
        StampTableVersion(DataDictionary().Tables(i).Name());

    // The shared tables open only after the upgrade and the stamps; then the active named database
    // is chosen and the locality table is loaded.
    for (vak::LocalTable* t : {tblSystem, tblArtData, tblMetode, tblAdf, tblAlder, tblDragt, tblObser, tblLokalitet})
        t->open();

    SelectActiveDatabase();
    LoadLocalityMemTable();
}

void TVakDataModule::DatabaseAfterConnect() {
    const int last = VersionToInt(
        ReadIniString(QStringLiteral("SYSTEM"), QStringLiteral("LAST_SUCCESFULL_DB_VERSION"), QStringLiteral("0.0.0.0")));
    const int current = VersionToInt(ProgramVersion);
    // Runs when the stored version is older than this one, or when Ctrl is held to force it.
    if (!(last < current || vak::Prompts::instance().ctrlHeld()))
        return;

    auto tablesOf = [this](vak::DbLocation location) {
        QStringList paths;
        const QString folder = location == vak::DbLocation::System ? LocalDatabase.systemFolder()
                                                                    : LocalDatabase.dataFolder();
        for (const QString& table : LocalDatabase.catalogue().match(QStringLiteral("*"), location))
            paths << tablePath(folder, table);
        return paths;
    };
    // System tables come first; Data tables are handled only when every System table passed.
    bool ok = RepairAndUpgradeTables(tablesOf(vak::DbLocation::System));
    if (ok)
        ok = RepairAndUpgradeTables(tablesOf(vak::DbLocation::Data));
    // The stamp is written only after both locations pass, so any failure repeats the whole pass
    // at the next start.
    if (ok)
        WriteIniString(QStringLiteral("SYSTEM"), QStringLiteral("LAST_SUCCESFULL_DB_VERSION"), ProgramVersion);
}

bool TVakDataModule::RepairAndUpgradeTables(const QStringList& tables) {
    bool result = true;
    for (const QString& path : tables) {
        const QString fileName = QFileInfo(path).fileName();
        // Names containing "UNINS" in upper case, and files that are not writable, are skipped and
        // count as passed.
        if (fileName.contains(QStringLiteral("UNINS"), Qt::CaseSensitive))
            continue;
        if (!LocalDatabase.catalogue().isWritable(path))
            continue;
        emit statusLine(QStringLiteral("Opgraderer ") + fileName);

        const QString quoted = QLatin1Char('"') + path + QLatin1Char('"');
        // Any std::exception from a statement becomes false, so one failing table never stops the
        // loop.
        auto attempt = [this](const QString& sql) {
            try {
                LocalDatabase.exec(sql);
                return true;
            } catch (const std::exception&) {
                return false;
            }
        };
        // Repair, upgrade, repair, upgrade: each statement gets a second try after the other one
        // has run.
        const bool repair1 = attempt(QStringLiteral("REPAIR TABLE ") + quoted);
        const bool upgrade1 = attempt(QStringLiteral("UPGRADE TABLE ") + quoted);
        const bool repair2 = attempt(QStringLiteral("REPAIR TABLE ") + quoted);
        const bool upgrade2 = attempt(QStringLiteral("UPGRADE TABLE ") + quoted);

        if (!repair1)
            emit statusLine(QStringLiteral(" Errors on RepairTable(first try) ") + fileName);
        if (!upgrade1)
            emit statusLine(QStringLiteral("Errors on UpgradeTable(first try) ") + fileName);
        // Only the second tries decide. A repair that fails and then passes is reported OK, and
        // one that passes and then fails marks the table failed, so result turns false exactly
        // when repair2 or upgrade2 failed.
        if (!repair1) {
            if (repair2) {
                emit statusLine(QStringLiteral(" RepairTable(second try) OK ") + fileName);
            } else {
                emit statusLine(QStringLiteral("Errors on RepairTable(second try) ") + fileName);
                result = false;
            }
        } else if (!repair2) {
            emit statusLine(QStringLiteral("Errors on RepairTable(second try) ") + fileName);
            result = false;
        }
        if (!upgrade1) {
            if (upgrade2) {
                emit statusLine(QStringLiteral(" UpgradeTable(second try) OK ") + fileName);
            } else {
                emit statusLine(QStringLiteral("Errors on UpgradeTable(second try) ") + fileName);
                result = false;
            }
        } else if (!upgrade2) {
            emit statusLine(QStringLiteral("Errors on UpgradeTable(second try) ") + fileName);
            result = false;
        }
    }
    return result;
}

void TVakDataModule::StampTableVersion(const QString& tableName) {
    const QString base = QFileInfo(tableName).completeBaseName();
    // Case is ignored when checking the base: "FugleData.dat" gives "FugleData*.dat", which
    // matches every Data file whose name starts with it, while any other base matches only its own
    // file.
    const QString mask = PerDatabaseBases.contains(base.toUpper()) ? base + QStringLiteral("*.dat")
                                                                   : base + QStringLiteral(".dat");
    // Only the Data location is stamped and unwritable files are passed over; a failing ALTER is
    // not caught here and leaves OpenLocalDatabase.
    for (const QString& table : LocalDatabase.catalogue().match(mask, vak::DbLocation::Data)) {
        const QString path = tablePath(LocalDatabase.dataFolder(), table);
        if (!LocalDatabase.catalogue().isWritable(path))
            continue;
        LocalDatabase.exec(QStringLiteral("ALTER TABLE \"") + path + QStringLiteral("\" USER MAJOR VERSION ") +
                           QString::number(ProgramVersionNumber));
    }
}
