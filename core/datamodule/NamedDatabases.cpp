// Named local databases: each a set of five tables whose names carry the database's name.
#include "core/LocalTransaction.h"
#include "core/ProgramVersion.h"
#include "core/VakError.h"
#include "core/datamodule/DataModuleU.h"
#include "platform/db/Catalogue.h"
#include "platform/db/SqlTokenizer.h"
#include "platform/ui/Prompts.h"
#include "platform/ui/WaitCursor.h"
#include "platform/util/VakUtilsU.h"

#include <QFileInfo>

namespace {

// Wraps a table or index name in the tokenizer's name quoting; every name built from a database
// name goes through it before it reaches statement text.
QString quoted(const QString& name) {
    return vak::SqlTokenizer::quoteName(name);
}

// The kind words of the five tables, in the order they are renamed and dropped.
const QStringList& kindWords() {
    // Built once, on the first call. A database named Hjem owns TURDATA_Hjem, FUGLEDATA_Hjem and
    // so on: the word, an underscore, then the name.
    static const QStringList words = {QStringLiteral("TURDATA"), QStringLiteral("FUGLEDATA"),
                                      QStringLiteral("DATAENTRY"), QStringLiteral("YNGLEDATA"),
                                      QStringLiteral("YNGLEPAR")};
    return words;
}

// Both name checks throw this same text, so a caller sees one message whichever check refused.
const QString InvalidNameText = QStringLiteral("Der er benyttet ugyldige tegn i database-navnet!");

// New names get the strict check.
void refuseInvalidName(const QString& name) {
    // Used for names about to be created: by CreateDatabase, CreateDatabaseTables and for the new
    // name in RenameDatabase. It throws instead of returning, so the caller's later steps run only
    // for a name that passed.
    if (!IsValidDatabaseName(name))
        throw EVakError(InvalidNameText);
}

// Names already stored in the settings get the check of what can be opened safely.
void refuseUnusableStoredName(const QString& name) {
    // Used for names read back from the settings: the old name in RenameDatabase and the name in
    // DeleteDatabase. It throws the same message as the strict check.
    if (!IsStoredDatabaseName(name))
        throw EVakError(InvalidNameText);
}

// The name the tables of a stored database carry: the name itself, or, for a name an older version
// stored with blanks at its ends (the settings file trims them), the one database whose trimmed name
// matches. Empty when there are no such tables.
QString storedTablesName(const vak::Catalogue& catalogue, const QString& name) {
    // Fast path: for the name Hjem, when TURDATA_Hjem exists, Hjem is returned without scanning
    // the catalogue.
    if (catalogue.exists(QStringLiteral("TURDATA_") + name))
        return name;
    // Only TURDATA tables are consulted. The other four kinds are then addressed with the same
    // suffix.
    const QString prefix = QStringLiteral("TURDATA_");
    QStringList candidates;
    for (const QString& table : catalogue.match(QStringLiteral("TURDATA_*"))) {
        const QString suffix = table.mid(prefix.size());
        // The suffix is the text after the 8 characters of "TURDATA_". For a table named "TURDATA_
        // Hjem", the suffix " Hjem" differs from "Hjem" but trims to it, so it becomes a
        // candidate.
        if (suffix != name && suffix.trimmed() == name)
            candidates << suffix;
    }
    // Two matches, such as " Hjem" and "Hjem ", are ambiguous. They give the same empty result as
    // no match.
    return candidates.size() == 1 ? candidates.first() : QString();
}

} // namespace

// Returns true only when FugleData, DataEntry or TurData was open, and only then closes all five.
// If only YngleData or Ynglepar is open, the result is false and they stay open. CreateDatabase
// uses the result to decide whether to reopen.
bool TVakDataModule::ClosePerDatabaseTables() {
    if (!(tblFugleData->isActive() || tblDataEntry->isActive() || tblTurData->isActive()))
        return false;
    for (vak::DataSet* t : {tblFugleData, tblTurData, tblDataEntry, tblYngleData, tblYnglepar})
        t->close();
    return true;
}

void TVakDataModule::SelectActiveDatabase(const QString& requested) {
    QString name = requested;
    // An empty request means starting up: the name stored as active is used, with "Data" when
    // there is no setting.
    if (name.isEmpty())
        name = ReadIniString(QStringLiteral("SYSTEM"), QStringLiteral("DATABASE_NAME"), QStringLiteral("Data"));
    // A setting that exists but holds an empty value also ends up as "Data".
    if (name.isEmpty())
        name = QStringLiteral("Data");
    const QString fallback = QStringLiteral("Data");
    // The table name is looked up only for a name that passes the stored-name check. Any other
    // name keeps an empty tablesName and so takes the refusal or fallback path below.
    QString tablesName = IsStoredDatabaseName(name) ? storedTablesName(LocalDatabase.catalogue(), name) : QString();
    // "Data" is never refused here, even without tables. Its tables name falls through to "Data"
    // below.
    if (tablesName.isEmpty() && name != fallback) {
        // A chosen name that cannot be opened is refused; the stored active name gives way to "Data", so
        // the program starts with the standard database.
        if (!requested.isEmpty()) {
            // An explicit request is refused before anything changes, so the current selection,
            // caption and setting stay as they were. Invalid characters give the name message;
            // otherwise the missing-tables message follows.
            refuseUnusableStoredName(name);
            throw EVakError(QStringLiteral("Databasen \"%1\" kan ikke åbnes: dens tabeller findes ikke.").arg(name));
        }
        // The reason names the check that failed, so the log and the message box tell a bad name
        // apart from missing tables.
        const QString why = IsStoredDatabaseName(name) ? QStringLiteral("dens tabeller findes ikke")
                                                       : QStringLiteral("navnet indeholder ugyldige tegn");
        WriteLog(
            QStringLiteral("Database"),
            QStringLiteral("Den aktive database \"%1\" kan ikke åbnes (%2); \"Data\" åbnes i stedet.").arg(name, why));
        vak::ShowMessage(QStringLiteral("Den aktive database \"%1\" kan ikke åbnes (%2).\rStandarddatabasen "
                                        "\"Data\" åbnes i stedet.")
                             .arg(name, why));
        // tablesName is still empty after the fallback, so the assignment below turns it into
        // "Data".
        name = fallback;
    }
    // The displayed and stored name can differ from the table suffix. Settings hold "Hjem" while
    // the tables are "TURDATA_ Hjem", so name stays "Hjem" and tablesName is " Hjem".
    if (tablesName.isEmpty())
        tablesName = name;
    // The table names are quoted wherever they reach a statement.
    DatabaseSettings.SetName(tablesName);
    // The busy cursor lasts until the function returns, including on a throw.
    vak::WaitCursor busy;
    // The tables are closed before their names change and are not reopened here. CreateDatabase
    // reopens them itself when they were open before.
    ClosePerDatabaseTables();
    tblFugleData->setTableName(DatabaseSettings.TableName(tkFugleData));
    tblTurData->setTableName(DatabaseSettings.TableName(tkTurData));
    tblDataEntry->setTableName(DatabaseSettings.TableName(tkDataEntry));
    tblYngleData->setTableName(DatabaseSettings.TableName(tkYngleData));
    tblYnglepar->setTableName(DatabaseSettings.TableName(tkYnglePar));
    // The caption, ActiveDatabaseName and the setting all get the user-facing name, not the table
    // suffix.
    emit mainCaptionChanged(MainCaption(name));
    ActiveDatabaseName = name;
    WriteIniString(QStringLiteral("SYSTEM"), QStringLiteral("DATABASE_NAME"), name);
}

void TVakDataModule::CreateDatabase(const QString& name) {
    refuseInvalidName(name);
    vak::WaitCursor busy;
    // Records whether the tables were open, so the same ones can be reopened once the new database
    // is selected.
    const bool reopen = ClosePerDatabaseTables();
    // Only the TURDATA table with exactly this name counts as an existing database.
    if (LocalDatabase.catalogue().exists(QStringLiteral("TURDATA_") + name))
        throw EVakError(QStringLiteral("Databasen findes i forvejen!"));
    // Each statement uses IF NOT EXISTS, so any of the five tables that already exist under this
    // name are kept as they are.
    CreateDatabaseTables(name);
    WriteIniString(QStringLiteral("SYSTEM"), QStringLiteral("DATABASE_NAME"), name);
    // The tables now exist, so this explicit request resolves and switches the five datasets to
    // the new tables.
    SelectActiveDatabase(name);
    if (reopen) {
        // Reopens them in the new database; they were closed both by ClosePerDatabaseTables and by
        // the selection.
        for (vak::DataSet* t : {tblTurData, tblFugleData, tblDataEntry, tblYngleData, tblYnglepar})
            t->open();
    }
    // Stamps the program version under the database's own key. RenameDatabase moves this key along
    // with the name.
    WriteIniString(QStringLiteral("DATABSEVERSION"), name, VersionDigits(ProgramVersion));
}

void TVakDataModule::CreateDatabaseTables(const QString& name) {
    refuseInvalidName(name);
    // Read from the settings and quoted as a string literal; it is empty when the key is missing.
    // Only DATAENTRY, FUGLEDATA and TURDATA are created encrypted; YNGLEPAR and YNGLEDATA pass
    // false.
    const QString password =
        vak::SqlTokenizer::quoteString(ReadIniString(QStringLiteral("SYSTEM"), QStringLiteral("TABLE_PASSWORD"), {}));
    auto table = [&](const QString& base, const QString& columns, const QString& key, bool encrypted) {
        // The column list's parenthesis stays open past PRIMARY KEY (...) and the options, and is
        // closed by the ")" after USER MAJOR VERSION 1. For TURDATA and Hjem: CREATE TABLE IF NOT
        // EXISTS "TURDATA_Hjem" (columns, PRIMARY KEY ("TURID") COMPRESS NONE ... 1).
        QString sql = QStringLiteral("CREATE TABLE IF NOT EXISTS ") + quoted(base + QLatin1Char('_') + name) +
                      QStringLiteral(" (") + columns + QStringLiteral(", PRIMARY KEY (") + quoted(key) +
                      QStringLiteral(") COMPRESS NONE LOCALE CODE 1030");
        if (encrypted)
            sql += QStringLiteral(" ENCRYPTED WITH ") + password;
        return sql + QStringLiteral(" USER MAJOR VERSION 1)");
    };
    auto index = [&](const QString& kind, const QString& base, const QString& index, const QString& fields) {
        // kind carries its own trailing blank ("UNIQUE NOCASE " or empty), so the words join with
        // single spaces. Only the table name gets the database suffix, not the index name.
        return QStringLiteral("CREATE ") + kind + QStringLiteral("INDEX IF NOT EXISTS ") + quoted(index) +
               QStringLiteral(" ON ") + quoted(base + QLatin1Char('_') + name) + QStringLiteral(" (") + fields +
               QLatin1Char(')');
    };

    // Each table comes before the indexes that refer to it.
    const QStringList statements = {
        table(
            QStringLiteral("DATAENTRY"),
            QStringLiteral("\"ID\" AUTOINC, \"DATO\" DATE NOT NULL, \"TIDFRA\" CHARACTER(5), \"TIDTIL\" CHARACTER(5), "
                           "\"LOKNR\" INTEGER NOT NULL, \"LOKSHORTCOT\" CHARACTER(10), \"OBSERID\" INTEGER NOT NULL, "
                           "\"OBSER_KODE\" CHARACTER(8) NOT NULL, \"MEDOBSER\" CHARACTER(50), \"METODE\" SMALLINT, "
                           "\"NOTER\" MEMO, \"ARTNR\" CHARACTER(6) NOT NULL, \"SHORTCUT\" CHARACTER(6), "
                           "\"ANTAL\" INTEGER NOT NULL, \"SEX\" VARCHAR(1) DEFAULT '-', \"ALDER\" VARCHAR(5) DEFAULT "
                           "'-', "
                           "\"DRAGT\" VARCHAR(3) DEFAULT '-', \"ADF\" VARCHAR(10) DEFAULT '-', \"TID\" CHARACTER(5), "
                           "\"TID2\" CHARACTER(5), \"YNGLEMIN\" INTEGER, \"YNGLEMAX\" INTEGER, "
                           "\"HEMMELIG\" BOOLEAN DEFAULT 'FALSE', \"MARKERING\" CHARACTER(6) DEFAULT '0'"),
            QStringLiteral("ID"), true),
        index(QStringLiteral("UNIQUE NOCASE "), QStringLiteral("DATAENTRY"), QStringLiteral("UNIK-INDEX"),
              QStringLiteral("\"DATO\", \"TIDFRA\", \"TIDTIL\", \"LOKNR\", \"OBSERID\", \"ARTNR\", \"SEX\", \"ALDER\", "
                             "\"DRAGT\", \"ADF\", \"TID\"")),
        table(
            QStringLiteral("FUGLEDATA"),
            QStringLiteral("\"OBSNR\" AUTOINC NOT NULL, \"TURID\" INTEGER NOT NULL, "
                           "\"ARTNR\" CHARACTER(6) NOT NULL CHARCASE UPPER, \"SHORTCUT\" CHARACTER(6) CHARCASE UPPER, "
                           "\"ANTAL\" INTEGER NOT NULL, \"SEX\" VARCHAR(1) DEFAULT '-', "
                           "\"ALDER\" VARCHAR(5) NOT NULL DEFAULT '-', \"DRAGT\" VARCHAR(3) NOT NULL DEFAULT '-', "
                           "\"ADF\" VARCHAR(10) NOT NULL DEFAULT '-', \"TID\" CHARACTER(5), \"TID2\" CHARACTER(5), "
                           "\"YNGLEMIN\" INTEGER, \"YNGLEMAX\" INTEGER, \"HEMMELIG\" BOOLEAN NOT NULL DEFAULT 'FALSE', "
                           "\"MARKERING\" CHARACTER(6) DEFAULT '0', \"NOTER\" MEMO, "
                           "\"KVALITET\" SMALLINT NOT NULL DEFAULT '0', \"USERID\" INTEGER NOT NULL, "
                           "\"fulllist\" INTEGER NOT NULL DEFAULT '0', \"FUGLWEB_ID\" INTEGER DEFAULT '-1'"),
            QStringLiteral("OBSNR"), true),
        index(QString(), QStringLiteral("FUGLEDATA"), QStringLiteral("TUR"), QStringLiteral("\"TURID\"")),
        index(QStringLiteral("UNIQUE NOCASE "), QStringLiteral("FUGLEDATA"), QStringLiteral("UNIK-INDEX"),
              QStringLiteral("\"TURID\", \"ARTNR\", \"TID\", \"SEX\", \"ALDER\", \"DRAGT\", \"ADF\"")),
        index(QString(), QStringLiteral("FUGLEDATA"), QStringLiteral("USER_ID"), QStringLiteral("\"USERID\"")),
        table(
            QStringLiteral("TURDATA"),
            QStringLiteral("\"OBSER_KODE\" CHARACTER(8) NOT NULL, \"TURID\" AUTOINC NOT NULL, \"DATO\" DATE NOT NULL, "
                           "\"TIDFRA\" CHARACTER(5), \"TIDTIL\" CHARACTER(5), \"LOKNR\" INTEGER NOT NULL, "
                           "\"LOKSHORTCUT\" CHARACTER(10), \"OBSERID\" INTEGER NOT NULL, \"MEDOBSER\" CHARACTER(50), "
                           "\"METODE\" SMALLINT NOT NULL DEFAULT '1', \"VINDRETNING\" CHARACTER(3), "
                           "\"VINDSTYRKE\" SMALLINT, \"SKYDAEKKE\" SMALLINT MIN '0' MAX '8', \"TEMPERATUR\" SMALLINT, "
                           "\"NEDBOERTYPE\" CHARACTER(4), \"NEDBOER\" SMALLINT, \"SIGTBARHED\" INTEGER MAX '99999', "
                           "\"NOTER\" MEMO, \"IFACE\" INTEGER DEFAULT '1', \"TURWEB_ID\" INTEGER DEFAULT '-1', "
                           "\"fulllist\" INTEGER DEFAULT '0'"),
            QStringLiteral("TURID"), true),
        index(QStringLiteral("UNIQUE "), QStringLiteral("TURDATA"), QStringLiteral("UNIK-INDEX"),
              QStringLiteral("\"DATO\", \"TIDFRA\", \"TIDTIL\", \"LOKNR\", \"OBSERID\"")),
        index(QStringLiteral("NOCASE "), QStringLiteral("TURDATA"), QStringLiteral("LOKNR"),
              QStringLiteral("\"LOKNR\"")),
        table(
            QStringLiteral("YNGLEPAR"),
            QStringLiteral("\"id\" AUTOINC, \"dbid\" INTEGER, \"datofra\" DATE, \"datotil\" DATE, \"ypyear\" INTEGER, "
                           "\"loknr\" INTEGER, \"obserkode\" VARCHAR(10), \"userid\" INTEGER, \"metodeid\" INTEGER, "
                           "\"visits\" INTEGER, \"hemmelig\" BOOLEAN, \"markering\" VARCHAR(6), \"bearbdato\" DATE, "
                           "\"artnr\" VARCHAR(5), \"ypmin\" INTEGER, \"ypmax\" INTEGER, \"noter\" MEMO, "
                           "\"createtime\" TIMESTAMP, \"edittime\" TIMESTAMP, \"ypweb_id\" INTEGER DEFAULT 0"),
            QStringLiteral("id"), false),
        index(QString(), QStringLiteral("YNGLEPAR"), QStringLiteral("lok"), QStringLiteral("\"loknr\"")),
        index(QStringLiteral("UNIQUE "), QStringLiteral("YNGLEPAR"), QStringLiteral("unik"),
              QStringLiteral("\"dbid\", \"datofra\", \"datotil\", \"loknr\", \"obserkode\", \"metodeid\", \"artnr\"")),
        index(QString(), QStringLiteral("YNGLEPAR"), QStringLiteral("web"), QStringLiteral("\"ypweb_id\"")),
        table(QStringLiteral("YNGLEDATA"),
              QStringLiteral(
                  "\"id\" AUTOINC, \"turid\" INTEGER NOT NULL, \"artnr\" VARCHAR(10), \"shortcut\" VARCHAR(6), "
                  "\"ypmin\" INTEGER NOT NULL, \"ypmax\" INTEGER NOT NULL, \"adf\" VARCHAR(10) DEFAULT '-', "
                  "\"noter\" MEMO, \"metode\" INTEGER NOT NULL DEFAULT 0, \"userid\" INTEGER, "
                  "\"yhemmelig\" BOOLEAN NOT NULL DEFAULT FALSE, \"yngleweb_id\" INTEGER DEFAULT -1"),
              QStringLiteral("id"), false),
        index(QString(), QStringLiteral("YNGLEDATA"), QStringLiteral("tur"), QStringLiteral("\"turid\"")),
        index(QStringLiteral("UNIQUE "), QStringLiteral("YNGLEDATA"), QStringLiteral("art"),
              QStringLiteral("\"turid\", \"artnr\", \"metode\", \"adf\"")),
        index(QString(), QStringLiteral("YNGLEDATA"), QStringLiteral("web"), QStringLiteral("\"yngleweb_id\"")),
    };

    // All the statements share one transaction. commit is reached only when every statement ran
    // without throwing.
    LocalTransaction transaction(LocalDatabase);
    for (const QString& sql : statements)
        LocalDatabase.exec(sql);
    transaction.commit();
}

void TVakDataModule::RenameDatabase(const QString& oldName, const QString& newName, const QString& description) {
    // The old name is a stored one and gets the stored-name check; the new name gets the strict
    // check.
    refuseUnusableStoredName(oldName);
    refuseInvalidName(newName);
    vak::WaitCursor busy;
    ClosePerDatabaseTables();
    const QString activeSetting =
        ReadIniString(QStringLiteral("SYSTEM"), QStringLiteral("DATABASE_NAME"), QStringLiteral("Data"));
    // Refuses a new name whose TURDATA table already exists, unless the name is unchanged. It also
    // refuses any new name equal to the name stored as active.
    if ((oldName != newName && LocalDatabase.catalogue().exists(QStringLiteral("TURDATA_") + newName)) ||
        newName == activeSetting)
        throw EVakError(QStringLiteral("Databasenavnet er brugt i forvejen!"));

    // With an unchanged name, only the description in the settings is rewritten.
    if (oldName != newName) {
        // Finds the table suffix of an old name stored with blanks at its ends. When there is
        // none, the name as given is used.
        QString oldTables = storedTablesName(LocalDatabase.catalogue(), oldName);
        if (oldTables.isEmpty())
            oldTables = oldName;
        // The five renames share one transaction and run in the order of kindWords.
        LocalTransaction transaction(LocalDatabase);
        for (const QString& word : kindWords())
            LocalDatabase.catalogue().rename(word + QLatin1Char('_') + oldTables, word + QLatin1Char('_') + newName);
        transaction.commit();
    }

    // The DATABASE key moves to the new name with the new description. The version key moves only
    // when it exists, so a database without one gains no empty entry.
    GetIniFile().Update([&](vak::IniFile::Batch& ini) {
        ini.DeleteKey(QStringLiteral("DATABASE"), oldName);
        ini.WriteString(QStringLiteral("DATABASE"), newName, description);
        if (ini.ValueExists(QStringLiteral("DATABSEVERSION"), oldName)) {
            const QString version = ini.ReadString(QStringLiteral("DATABSEVERSION"), oldName, QString());
            ini.DeleteKey(QStringLiteral("DATABSEVERSION"), oldName);
            ini.WriteString(QStringLiteral("DATABSEVERSION"), newName, version);
        }
    });

    // The active database's tables follow it under their new names.
    if (ActiveDatabaseName == oldName)
        SelectActiveDatabase(newName);
    UpgradeFromDictionary();
}

void TVakDataModule::DeleteDatabase(const QString& name) {
    refuseUnusableStoredName(name);
    // With no matching tables, nothing is dropped, but the folder and the settings key are still
    // removed.
    const QString tables = storedTablesName(LocalDatabase.catalogue(), name);
    if (!tables.isEmpty()) {
        LocalTransaction transaction(LocalDatabase);
        for (const QString& word : kindWords())
            ExecLocalSQL(QStringLiteral("DROP TABLE ") + quoted(word + QLatin1Char('_') + tables));
        transaction.commit();
    }
    // The folder uses the name as given, not the table suffix.
    const QString folder = ProgramFolder + QStringLiteral("Data/") + name;
    // A folder is deleted only if it exists as a directory. When deletion fails, the tables are
    // already dropped and the settings key stays.
    if (QFileInfo(folder).isDir() && !DeleteFolder(folder))
        throw EVakError(QStringLiteral("Databasen kunne ikke slettes!"));
    GetIniFile().DeleteKey(QStringLiteral("DATABASE"), name);
}

int TVakDataModule::CountObservations(const QString& name) {
    // A closed database, a name failing the stored-name check, or missing tables each yield 0
    // instead of an error.
    if (!LocalDatabase.isOpen())
        return 0;
    if (!name.isEmpty() && !IsStoredDatabaseName(name))
        return 0;
    const QString tables = name.isEmpty() ? QString() : storedTablesName(LocalDatabase.catalogue(), name);
    // An empty name counts the unsuffixed table FugleData; any other name counts FugleData_
    // followed by its table suffix.
    const QString table = name.isEmpty() ? QStringLiteral("FugleData") : QStringLiteral("FugleData_") + tables;
    if ((!name.isEmpty() && tables.isEmpty()) || !LocalDatabase.catalogue().exists(table))
        return 0;
    const vak::ResultSet result = LocalDatabase.query(QStringLiteral("SELECT COUNT(*) as CNT from ") + quoted(table));
    // The count is the first column of the first row, or 0 when no row comes back.
    return result.rows.isEmpty() ? 0 : result.rows.first().value(0).toInt();
}
