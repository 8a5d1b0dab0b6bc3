// The dictionary upgrade pass and the open-time repairs.
#include "core/DataDictU.h"
#include "core/ProgramVersion.h"
#include "core/datamodule/DataModuleU.h"
#include "platform/db/Catalogue.h"
#include "platform/db/SqlTokenizer.h"
#include "platform/ui/Prompts.h"

#include <QFileInfo>

namespace {

QString quoted(const QString& name) {
    return vak::SqlTokenizer::quoteName(name);
}

// Species numbers that changed: old number, new number.
const QList<QPair<QString, QString>> RenumberedSpecies = {
    {QStringLiteral("12011"), QStringLiteral("12010")},
    {QStringLiteral("13071"), QStringLiteral("13070")},
    {QStringLiteral("16631"), QStringLiteral("16634")},
};

// Stored database versions below this one predate the LOKNR index of the trips table.
constexpr int FirstVersionWithTripLocalityIndex = 30094;

// The tables of the IBA counts and IBA breeding-pair assessments.
const QString IbaCountTable = QStringLiteral("IBATAELLING");
const QString IbaBreedingPairTable = QStringLiteral("IBAYNGLEPAR");

} // namespace

void TVakDataModule::UpgradeFromDictionary() {
    const TVaktavleDataDict& dictionary = DataDictionary();
    for (int i = 0; i < dictionary.Count(); ++i)
        UpgradeTableFromDictionary(dictionary.Tables(i), false);
    // Written only after the first pass has gone through every table, so that pass still reads the
    // earlier value of this key when it decides on the ARTNR renumbering in
    // UpgradeTableFromDictionary.
    WriteIniString(QStringLiteral("DATA_CONVERSION"), QStringLiteral("200702"), QStringLiteral("T"));
    // The species table is opened so that the findField check for PKT below inspects its current
    // columns.
    tblArtData->open();

    // Without an active named database, everything below is skipped: the index check, the PKT and
    // SHOWSTATUS columns, EDITTIME, the stamping pass and the stored version.
    if (ActiveDatabaseName.isEmpty())
        return;

    int storedNumber = 0;
    // The stored number is the digit form of the version written at the end of this method; an
    // absent entry reads as 0, so a database never stamped always gets the index check. For
    // example, a stored 30093 is below 30094 and the check runs.
    if (!IsDatabaseVersionCurrent(storedNumber) && storedNumber < FirstVersionWithTripLocalityIndex) {
        tblTurData->close();
        const QString trips = tblTurData->tableName();
        // The index is created only when no index named LOKNR exists yet, so repeating the step on
        // a later open adds nothing twice.
        if (LocalDatabase.tableDef(trips).indexIndex(QStringLiteral("LOKNR")) < 0) {
            try {
                ExecLocalSQL(QStringLiteral("CREATE NOCASE INDEX \"LOKNR\" ON ") + quoted(trips) +
                             QStringLiteral(" (\"LOKNR\") COMPRESS NONE"));
            } catch (...) {
                // The user sees the message and the exception still propagates, so the database
                // version at the end is not written and the index check is tried again on the next
                // open.
                vak::ShowMessage(QStringLiteral("Fejl under oprettelse af nyt indeks!"));
                throw;
            }
        }
    }

    // The ALTER is followed by an open and a close, which leaves the species table closed, and the
    // change is logged with the program version.
    if (!tblArtData->findField(QStringLiteral("PKT"))) {
        tblArtData->close();
        ExecLocalSQL(QStringLiteral("ALTER TABLE ARTDATA ADD PKT CHARACTER(2)"));
        tblArtData->open();
        tblArtData->close();
        WriteLog(QStringLiteral("DB_UPGRADE"), ProgramVersion);
    }

    // An open locality table is asked through its fields; a closed one is asked through the stored
    // table definition, so the check itself never opens the table.
    const bool hasShowStatus =
        tblLokalitet->isActive()
            ? tblLokalitet->findField(QStringLiteral("SHOWSTATUS")) != nullptr
            : LocalDatabase.tableDef(tblLokalitet->tableName()).columnIndex(QStringLiteral("SHOWSTATUS")) >= 0;
    if (!hasShowStatus) {
        tblLokalitet->close();
        ExecLocalSQL(QStringLiteral("ALTER TABLE LOKALITETDATA ADD SHOWSTATUS INT DEFAULT 0"));
        tblLokalitet->open();
        tblLokalitet->close();
        WriteLog(QStringLiteral("DB_UPGRADE"), ProgramVersion);
    }

    // AddEditTimeColumn filters by name itself and adds EDITTIME only where it is missing; a
    // failure is logged, not raised, so these calls never stop the upgrade.
    AddEditTimeColumn(IbaCountTable);
    AddEditTimeColumn(tblYnglepar->tableName());
    AddEditTimeColumn(IbaBreedingPairTable);

    // This second pass runs with stampOnly set, after all the column changes above: files already
    // carrying the program version number are skipped and the rest only get stamped.
    for (int i = 0; i < dictionary.Count(); ++i)
        UpgradeTableFromDictionary(dictionary.Tables(i), true);
    // Reached only when every step above returned without throwing; IsDatabaseVersionCurrent
    // compares against exactly this text.
    WriteIniString(QStringLiteral("DATABSEVERSION"), ActiveDatabaseName, VersionDigits(ProgramVersion));
}

// Each data file that matches the table's mask is visited (several for the per-database tables). A
// file already stamped with the program version number is skipped. Otherwise the file is either
// stamped (stampOnly) or given the dictionary columns it lacks. When no file matches at all, the
// table is created from the dictionary.
void TVakDataModule::UpgradeTableFromDictionary(const TDictionaryTable& table, bool stampOnly) {
    vak::Catalogue& catalogue = LocalDatabase.catalogue();
    const QStringList files = catalogue.match(TableFileMask(table.Name()), vak::DbLocation::Data);
    for (const QString& file : files) {
        const QString path = DataTablePath(file);
        emit statusLine(QStringLiteral("Validerer tabellen ") + QFileInfo(path).fileName().toUpper());
        const QString upperPath = path.toUpper();
        // The test is equality, not order, so a file stamped with any other number, higher or
        // lower, is processed.
        if (catalogue.userMajorVersion(upperPath) == quint32(ProgramVersionNumber))
            continue;
        if (stampOnly) {
            StampTableVersion(path);
            continue;
        }

        // The table's own column list (a cached statement's columns can lag behind a column added
        // earlier in the same run).
        const QStringList columns = LocalDatabase.tableDef(upperPath).columnNames();
        for (const TFldDef& field : table.FieldDefs()) {
            // Names compare without regard to case, so a column that differs only in capitals is
            // not added again.
            if (columns.contains(field.Name, Qt::CaseInsensitive))
                continue;
            ExecLocalSQL(QStringLiteral("ALTER TABLE ") + quoted(path) + QStringLiteral(" ADD ") + ColumnSql(field));
            WriteLog(QStringLiteral("DB_UPGRADE"), QStringLiteral("Datadictionary caused ") + path + QLatin1Char('.') +
                                                       field.Name + QStringLiteral(" to be added"));
        }

        // The match is on the file name, so every per-database FUGLEDATA file is renumbered. Each
        // UPDATE can run again without effect, because a changed row no longer carries the old
        // number; for example, rows with 12011 become 12010.
        if (file.contains(QStringLiteral("FUGLEDATA"), Qt::CaseInsensitive) &&
            ReadIniString(QStringLiteral("DATA_CONVERSION"), QStringLiteral("200702"), QStringLiteral("F")) ==
                QStringLiteral("T")) {
            for (const auto& [oldNumber, newNumber] : RenumberedSpecies)
                ExecLocalSQL(QStringLiteral("UPDATE ") + quoted(path) + QStringLiteral(" SET ARTNR = '") + newNumber +
                             QStringLiteral("' WHERE ARTNR = '") + oldNumber + QLatin1Char('\''));
        }
    }

    // Only when the mask matched no file is the table created, with all its dictionary fields and
    // its primary key.
    if (!files.isEmpty())
        return;
    QString sql = QStringLiteral("CREATE TABLE IF NOT EXISTS ") + quoted(table.Name()) + QLatin1Char('(');
    for (const TFldDef& field : table.FieldDefs())
        sql += quoted(field.Name) + ColumnSql(field).mid(field.Name.size()) + QLatin1Char(',');
    // Only indexes with the Primary option add a clause; the comma left after the last field
    // separates it.
    for (const TIndexDef& index : table.IndexDefs())
        if (index.Options & vak::dict::Primary)
            sql += QStringLiteral(" PRIMARY KEY (") + index.Fields + QStringLiteral(") COMPRESS NONE");
    // A new table starts at user major version 1; the stamping pass then writes the program
    // version number onto it when that number differs.
    sql += QStringLiteral(" LOCALE CODE 0  USER MAJOR VERSION 1 );");
    ExecLocalSQL(sql);
}

// Returns true only when the stored text equals the current version's digits exactly. storedNumber
// gets that text as an integer, 0 when the entry is absent or not a number.
bool TVakDataModule::IsDatabaseVersionCurrent(int& storedNumber) const {
    const QString stored = ReadIniString(QStringLiteral("DATABSEVERSION"), ActiveDatabaseName, QString());
    storedNumber = stored.isEmpty() ? 0 : stored.toInt();
    return stored == VersionDigits(ProgramVersion);
}

// Only local tables are handled. Each repair is chosen by the table's name prefix and is allowed
// to fail on its own, so the table still opens.
void TVakDataModule::OnBeforeTableOpen(vak::DataSet& dataSet) {
    auto* table = qobject_cast<vak::LocalTable*>(&dataSet);
    if (!table)
        return;
    const QString name = table->tableName();
    const QString upper = name.toUpper();

    if (upper.startsWith(QStringLiteral("YNGLEPAR"))) {
        try {
            vak::TableDef def = LocalDatabase.tableDef(name);
            const int unik = def.indexIndex(QStringLiteral("unik"));
            // When the unik index lacks ypyear, it is appended to the field list and the table is
            // restructured; for example, "a;b" becomes "a;b;ypyear".
            if (unik >= 0 && !def.indexes[unik].fieldList().contains(QStringLiteral("ypyear"), Qt::CaseInsensitive)) {
                def.indexes[unik].fields =
                    (def.indexes[unik].fieldList() << QStringLiteral("ypyear")).join(QLatin1Char(';'));
                LocalDatabase.restructure(name, def);
            }
        } catch (...) {
            // A table that cannot take the index opens as it is.
        }
    }

    // On every open of such a table, the UNIK index is dropped and created again, each statement
    // allowed to fail alone, and the open is logged each time.
    if (upper.startsWith(IbaBreedingPairTable)) {
        auto attempt = [this](const QString& sql) {
            try {
                ExecLocalSQL(sql);
            } catch (...) {
                // Each statement stands alone; the table opens either way.
            }
        };
        attempt(QStringLiteral("DROP INDEX IF EXISTS ") + quoted(name) + QLatin1Char('.') +
                quoted(QStringLiteral("UNIK")));
        attempt(QStringLiteral("CREATE UNIQUE INDEX UNIK ON IBAYNGLEPAR "
                               "(datofra, datotil, ibaid, obserkode, metodeid, artnr, ypyear)"));
        WriteLog(QStringLiteral("DB_UPGRADE ") + name, ProgramVersion);
    }

    // Each index without VIS gets VIS appended. The VIS column itself (boolean, default TRUE) is
    // added to the definition the first time it is needed, and the table is restructured after
    // each changed index.
    if (upper.startsWith(QStringLiteral("ARTDATA"))) {
        try {
            vak::TableDef def = LocalDatabase.tableDef(name);
            for (vak::IndexDef& index : def.indexes) {
                QStringList fields = index.fieldList();
                if (fields.contains(QStringLiteral("VIS"), Qt::CaseInsensitive))
                    continue;
                if (def.columnIndex(QStringLiteral("VIS")) < 0)
                    def.columns.append(vak::ColumnDef{QStringLiteral("VIS"), vak::FieldType::Boolean, 0, false,
                                                      QStringLiteral("TRUE")});
                index.fields = (fields << QStringLiteral("VIS")).join(QLatin1Char(';'));
                LocalDatabase.restructure(name, def);
            }
        } catch (...) {
            // The species table opens with the indexes it has.
        }
    }

    // Runs for every local table; AddEditTimeColumn itself ignores names that contain neither
    // IBATAELLING nor YNGLEPAR.
    AddEditTimeColumn(name);
}

// The name test is "contains", not "starts with", so IBAYNGLEPAR tables match through YNGLEPAR.
// The column is added only when missing, and any failure is logged as DB_UPGRADE_FAILED instead of
// raised.
void TVakDataModule::AddEditTimeColumn(const QString& tableName) {
    const QString upper = tableName.toUpper();
    if (!upper.contains(QStringLiteral("IBATAELLING")) && !upper.contains(QStringLiteral("YNGLEPAR")))
        return;
    try {
        if (LocalDatabase.tableDef(tableName).columnIndex(QStringLiteral("EDITTIME")) < 0) {
            ExecLocalSQL(QStringLiteral("ALTER TABLE ") + quoted(tableName) +
                         QStringLiteral(" ADD EDITTIME TIMESTAMP"));
            WriteLog(QStringLiteral("DB_UPGRADE ") + tableName, ProgramVersion);
        }
    } catch (...) {
        try {
            WriteLog(QStringLiteral("DB_UPGRADE_FAILED ") + tableName, ProgramVersion);
        } catch (...) {
            // Never raises, not even when the log cannot be written.
        }
    }
}
