// Opening the local database at start-up: the once-per-version repair pass, the dictionary pass, the
// version stamps, the shared tables and the active named database.
#include "core/AccountPasswords.h"
#include "core/DataDictU.h"
#include "core/IbaCountSnapshot.h"
#include "core/ProgramVersion.h"
#include "core/VakError.h"
#include "core/datamodule/DataModuleU.h"
#include "platform/db/Catalogue.h"
#include "platform/db/DbError.h"
#include "platform/db/SqlTokenizer.h"
#include "platform/db/WritableProbe.h"
#include "platform/ui/Prompts.h"
#include "platform/util/VersionOrder.h"

#include <QDir>
#include <QFileInfo>

#include <utility>

namespace {

QString quoted(const QString& name) {
    return vak::SqlTokenizer::quoteName(name);
}

// Stamps the program version number on the files of one table. A file that carries the number
// already needs no write; `probe` tells once per database file whether it can be written.
void stampTable(TVakDataModule& dm, const QString& tableName, vak::WritableProbe& probe) {
    vak::Catalogue& catalogue = dm.LocalDatabase.catalogue();
    for (const QString& table : catalogue.match(TVakDataModule::TableFileMask(tableName), vak::DbLocation::Data)) {
        const QString path = dm.DataTablePath(table);
        if (catalogue.userMajorVersion(path) == quint32(dm.ProgramVersionNumber) || !probe.isWritable(path))
            continue;
        dm.LocalDatabase.exec(QStringLiteral("ALTER TABLE ") + quoted(path) + QStringLiteral(" USER MAJOR VERSION ") +
                              QString::number(dm.ProgramVersionNumber));
    }
}

// The installation brings both database files; opening must not make a missing or empty one anew
// (it would be a stub without the tables the program needs). Nothing is changed when one is unusable.
void requireDatabaseFile(const QString& path) {
    const QFileInfo info(path);
    const QString advice = QStringLiteral("\rGenskab filen fra en sikkerhedskopi, eller geninstallér "
                                          "installationsdatabasen. Programmet har ikke ændret noget.");
    if (!info.exists())
        throw EVakError(QStringLiteral("Databasefilen \"%1\" mangler.").arg(QDir::toNativeSeparators(path)) + advice);
    if (!info.isFile() || info.size() == 0)
        throw EVakError(
            QStringLiteral("Databasefilen \"%1\" er tom eller beskadiget.").arg(QDir::toNativeSeparators(path)) +
            advice);
}

} // namespace

QString TVakDataModule::TableFileMask(const QString& tableName) {
    static const QStringList perDatabase = {QStringLiteral("FUGLEDATA"), QStringLiteral("TURDATA"),
                                            QStringLiteral("DATAENTRY"), QStringLiteral("YNGLEDATA"),
                                            QStringLiteral("YNGLEPAR")};
    const QString base = QFileInfo(tableName).completeBaseName();
    return perDatabase.contains(base.toUpper()) ? base + QStringLiteral("*.dat") : base + QStringLiteral(".dat");
}

QString TVakDataModule::DataTablePath(const QString& table) const {
    return QDir(LocalDatabase.dataFolder()).filePath(table + QStringLiteral(".dat"));
}

void TVakDataModule::OpenLocalDatabase() {
    vak::IniFile ini(ProgramFolder + QStringLiteral("Vaktavle3.ini"));
    // Account passwords configured in the clear go into the protected store now; when they cannot, the
    // user hears it once in a run.
    const QString storeProblem = ProtectAccountPasswords(ini, OwnerSecrets());
    if (!storeProblem.isEmpty() && !std::exchange(m_secretStoreProblemTold, true))
        vak::MessageDlg(storeProblem, vak::DialogType::Warning, vak::mbOK);
    if (tblSystem->isActive())
        return;

    const QString databasePath = ini.ReadString(QStringLiteral("SYSTEM"), QStringLiteral("DATABASE_PATH"),
                                                ProgramFolder + QStringLiteral("Data"));
    AllowTestVersions = ini.ReadBool(QStringLiteral("SYSTEM"), QStringLiteral("ALLOW_TEST_VERSIONS"), false);

    if (!QFileInfo(databasePath).isDir())
        throw EVakError(QStringLiteral("Biblioteket med databasen eksisterer ikke!!!\rProgrammet vil ikke kunne køre "
                                       "korrekt. Kontroller at biblioteket \"") +
                        databasePath + QStringLiteral("\" eksisterer"));

    if (LocalDatabase.isOpen()) {
        CloseAllDataSets();
        LocalDatabase.close();
    }
    QDir().mkpath(ProgramFolder + QStringLiteral("Temp"));
    const QString systemFolder = ProgramFolder + QStringLiteral("System");
    requireDatabaseFile(QDir(databasePath).filePath(vak::Database::DataFileName));
    requireDatabaseFile(QDir(systemFolder).filePath(vak::Database::SystemFileName));
    try {
        LocalDatabase.open(databasePath, systemFolder);
    } catch (const vak::DbError& e) {
        if (e.code() != vak::DbErrorCode::Corrupt && e.code() != vak::DbErrorCode::NotOurFile)
            throw;
        try {
            WriteLog(QStringLiteral("Databasefejl"), e.message() + QStringLiteral(" :: ") + e.detail());
        } catch (const std::exception&) {
            // The damaged file is what the user must hear about.
        }
        throw EVakError(e.message() + QStringLiteral("\rGenskab filen fra en sikkerhedskopi, eller geninstallér "
                                                     "installationsdatabasen. Programmet har ikke ændret noget."));
    }
    DatabaseAfterConnect();

    CloseAllDataSets();
    UpgradeFromDictionary();
    vak::WritableProbe probe(LocalDatabase.catalogue());
    for (int i = 0; i < DataDictionary().Count(); ++i)
        stampTable(*this, DataDictionary().Tables(i).Name(), probe);

    OpenMasterTables();
    // A count save cut short left its new snapshot beside the old one.
    IbaCountSnapshot::SettleAllPending(*this);

    SelectActiveDatabase();
    LoadLocalityMemTable();
}

void TVakDataModule::OpenMasterTables() {
    for (vak::LocalTable* t :
         {tblSystem, tblArtData, tblMetode, tblYngleMetode, tblAdf, tblAlder, tblDragt, tblObser, tblLokalitet})
        t->open();
}

void TVakDataModule::DatabaseAfterConnect() {
    const QString lastText = ReadIniString(QStringLiteral("SYSTEM"), QStringLiteral("LAST_SUCCESFULL_DB_VERSION"),
                                           QStringLiteral("0.0.0.0"));
    // Versions compare part by part; a blank or damaged value is no version: the pass runs and writes
    // it anew.
    const std::optional<int> order = vak::CompareVersions(lastText, ProgramVersion);
    if (!(!order || *order < 0 || vak::Prompts::instance().ctrlHeld()))
        return;

    auto tablesOf = [this](vak::DbLocation location) {
        const QDir folder(location == vak::DbLocation::System ? LocalDatabase.systemFolder()
                                                              : LocalDatabase.dataFolder());
        QStringList paths;
        for (const QString& table : LocalDatabase.catalogue().match(QStringLiteral("*"), location))
            paths << folder.filePath(table + QStringLiteral(".dat"));
        return paths;
    };
    bool ok = RepairAndUpgradeTables(tablesOf(vak::DbLocation::System));
    if (ok)
        ok = RepairAndUpgradeTables(tablesOf(vak::DbLocation::Data));
    if (ok)
        WriteIniString(QStringLiteral("SYSTEM"), QStringLiteral("LAST_SUCCESFULL_DB_VERSION"), ProgramVersion);
}

bool TVakDataModule::RepairAndUpgradeTables(const QStringList& tables) {
    bool result = true;
    vak::WritableProbe probe(LocalDatabase.catalogue());
    for (const QString& path : tables) {
        const QString fileName = QFileInfo(path).fileName();
        if (fileName.contains(QStringLiteral("UNINS"), Qt::CaseInsensitive))
            continue;
        if (!probe.isWritable(path))
            continue;
        emit statusLine(QStringLiteral("Opgraderer ") + fileName);

        auto attempt = [this](const QString& sql) {
            try {
                LocalDatabase.exec(sql);
                return true;
            } catch (const std::exception&) {
                return false;
            }
        };
        const QString repair = QStringLiteral("REPAIR TABLE ") + quoted(path);
        const QString upgrade = QStringLiteral("UPGRADE TABLE ") + quoted(path);
        const bool repair1 = attempt(repair);
        if (!repair1)
            emit statusLine(QStringLiteral(" Errors on RepairTable(first try) ") + fileName);
        const bool upgrade1 = attempt(upgrade);
        if (!upgrade1)
            emit statusLine(QStringLiteral("Errors on UpgradeTable(first try) ") + fileName);

        // The second try decides: a failure fails the pass, a success after a failed first try is reported.
        auto secondTry = [&](bool first, const QString& sql, const QString& okText, const QString& errorText) {
            if (!attempt(sql)) {
                emit statusLine(errorText + fileName);
                result = false;
            } else if (!first) {
                emit statusLine(okText + fileName);
            }
        };
        secondTry(repair1, repair, QStringLiteral(" RepairTable(second try) OK "),
                  QStringLiteral("Errors on RepairTable(second try) "));
        secondTry(upgrade1, upgrade, QStringLiteral(" UpgradeTable(second try) OK "),
                  QStringLiteral("Errors on UpgradeTable(second try) "));
    }
    return result;
}

void TVakDataModule::StampTableVersion(const QString& tableName) {
    vak::WritableProbe probe(LocalDatabase.catalogue());
    stampTable(*this, tableName, probe);
}
