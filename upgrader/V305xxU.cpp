/*
 * Updates the species data and the locality index, then adds the IBA breeding-pair table and, for
 * each observation table, a breeding-record and a breeding-pair table with the same suffix, plus
 * the breeding-method and database-list tables. ConvertYngleData then moves breeding numbers into
 * the breeding-record tables that AddYngleData created, so it has to run after it.
 * RenameDefaultTables comes last and gives the unsuffixed tables of the single old database a
 * name. Named databases are kept as keys of the ini file's DATABASE section; AddYngleData and
 * RenameDefaultTables add any that are missing.
 */
#include "upgrader/V305xxU.h"

#include "platform/db/Catalogue.h"
#include "platform/db/Database.h"
#include "platform/db/SqlTokenizer.h"
#include "upgrader/StepTables.h"

namespace {

// Tables every named database has its own copy of, in the order they are renamed.
const QStringList& perDatabaseTables() {
    // YNGLEPAR and YNGLEDATA are listed because AddYnglePar and AddYngleData create bare copies of
    // them for the bare observation table.
    static const QStringList tables = {QStringLiteral("TURDATA"), QStringLiteral("FUGLEDATA"),
                                       QStringLiteral("DATAENTRY"), QStringLiteral("YNGLEPAR"),
                                       QStringLiteral("YNGLEDATA")};
    return tables;
}

} // namespace

TVer305xx::TVer305xx(QObject* owner, bool last, vak::Database& database, int detectedVersion, const QString& folder)
    : TUpgrade(owner, last, database, detectedVersion, folder) {
    setStepNumber(30589);
}

// Everything after the first nine characters: "FUGLEDATA_Data" gives "_Data" and "FUGLEDATA" gives
// an empty suffix.
QString TVer305xx::DatabaseSuffix(const QString& observationTable) {
    return observationTable.mid(QStringLiteral("FUGLEDATA").size());
}

void TVer305xx::Start(const TUpgradeProgress& callback) {
    TUpgrade::Start(callback);
    Progress(QStringLiteral("Kontrollerer at databasen overholder formatet for version ") +
             QString::number(StepNumber()));
    // Every part after this one runs statements against the data tables.
    ConnectToData();
    UpgradeArtdata();
    UpgradeLokIndex();
    AddIBAYnglTables();
    AddYngleData();
    AddYnglePar();
    AddYngleMetode();
    AddDatabaseTabel();
    ConvertYngleData();
    RenameDefaultTables();
    FinalProgress(QStringLiteral("Kontrol/Opdatering af databasen er afsluttet"));
    WriteIni(QStringLiteral("UPGRADE"), QStringLiteral("DONE"), QStringLiteral("1"));
    WriteIni(QStringLiteral("UPGRADE"), QStringLiteral("SYNC"), QStringLiteral("1"));
}

void TVer305xx::UpgradeArtdata() {
    const QString table = QuotedDataTable(QStringLiteral("Artdata"));
    // SYS and NAVN are dropped first; their new definitions below include KATEGORI and SUART,
    // which are dropped and added again.
    for (const char* index : {"SYS", "NAVN"})
        Exec(QStringLiteral("DROP INDEX IF EXISTS ") + table + QLatin1Char('.') +
             vak::SqlTokenizer::quoteName(QString::fromLatin1(index)));
    // The columns come back in their current types; on a table that has them already nothing changes.
    for (const char* change : {"DROP KATEGORI", "ADD KATEGORI INTEGER", "DROP SUART", "ADD SUART BOOLEAN"})
        ExecIgnoringError(QStringLiteral("ALTER TABLE ") + table + QLatin1Char(' ') + QString::fromLatin1(change));
    Exec(QStringLiteral("CREATE INDEX IF NOT EXISTS \"NAVN\" ON ") + table +
         QStringLiteral(" (\"KATEGORI\", \"ARTNAVN\", \"SUART\", \"ARTNR\")"));
    Exec(QStringLiteral("CREATE INDEX IF NOT EXISTS \"SYS\" ON ") + table +
         QStringLiteral(" (\"KATEGORI\", \"ARTNR\", \"SUART\")"));
    Exec(QStringLiteral("CREATE INDEX IF NOT EXISTS \"ARTNR\" ON ") + table + QStringLiteral(" (\"ARTNR\")"));

    // Every species is reset first and then set again: SUART is true only where DK contains U.
    Exec(QStringLiteral("UPDATE ") + table + QStringLiteral(" SET SUART = FALSE"));
    Exec(QStringLiteral("UPDATE ") + table + QStringLiteral(" SET SUART = TRUE WHERE DK LIKE :PATTERN"),
         {{QStringLiteral("PATTERN"), QStringLiteral("%U%")}});
    // KATEGORI starts at 1 for every row, and the prefix updates then overwrite it ("MA12" gets 2
    // and "LE7" gets 5), so the default has to come first.
    Exec(QStringLiteral("UPDATE ") + table + QStringLiteral(" SET KATEGORI = 1"));
    const QList<QPair<int, QString>> categories = {
        {2, QStringLiteral("MA")}, {3, QStringLiteral("AM")}, {4, QStringLiteral("RE")}, {5, QStringLiteral("LE")}};
    for (const auto& [category, prefix] : categories)
        Exec(QStringLiteral("UPDATE ") + table + QStringLiteral(" SET KATEGORI = :KATEGORI WHERE ARTNR LIKE :PATTERN"),
             {{QStringLiteral("KATEGORI"), category}, {QStringLiteral("PATTERN"), prefix + QLatin1Char('%')}});
    Progress(QStringLiteral("- Tabellen [ARTDATA] er opdateret. Felterne KATEGORI og SUART er tillføjet"));
}

void TVer305xx::UpgradeLokIndex() {
    const QString table = QuotedDataTable(QStringLiteral("Lokalitetdata"));
    Exec(QStringLiteral("DROP INDEX IF EXISTS ") + table + QStringLiteral(".\"NSEARCH\""));
    Exec(QStringLiteral("CREATE INDEX IF NOT EXISTS \"NSEARCH\" ON ") + table +
         QStringLiteral(" (\"SHOWSTATUS\", \"LOKNAVN\")"));
    Progress(QStringLiteral("- Tabellen [Lokalitetdata] er opdateret. Indekset [NSEARCH] er tilføjet"));
}

void TVer305xx::AddIBAYnglTables() {
    CreateTable(vak::IbaBreedingPairTable());
    Progress(QStringLiteral("- Tabellen [IBAYNGLEPAR] er tilføjet."));
}

void TVer305xx::AddYngleData() {
    QString suffix;
    for (const QString& table : DataTables(QStringLiteral("FUGLEDATA*"))) {
        suffix = DatabaseSuffix(table);
        // The leading underscore is cut off ("_Data" gives "Data"); the bare table gives no name
        // and adds no ini key.
        const QString name = suffix.mid(1);
        // A missing database gets the value " ", which is not empty, so a later check sees it as
        // present; an existing value is kept.
        if (!name.isEmpty() && ReadIni(QStringLiteral("DATABASE"), name, QString()).isEmpty())
            WriteIni(QStringLiteral("DATABASE"), name, QStringLiteral(" "));
        // Each observation table gets a breeding-record table with the same suffix, which is where
        // convertTable inserts.
        CreateTable(vak::BreedingRecordTable(), suffix);
    }
    Progress(QStringLiteral("- Tabellen [YNGLEDATA") + suffix + QStringLiteral("] er tilføjet."));
}

void TVer305xx::AddYnglePar() {
    for (const QString& table : DataTables(QStringLiteral("FUGLEDATA*"))) {
        const QString suffix = DatabaseSuffix(table);
        // Each observation table gets a breeding-pair table with the same suffix, and each is
        // reported.
        CreateTable(vak::BreedingPairTable(), suffix);
        Progress(QStringLiteral("- Tabellen [YNGLEPAR") + suffix + QStringLiteral("] er tilføjet."));
    }
}

void TVer305xx::AddYngleMetode() {
    CreateTable(vak::BreedingMethodTable());
}

void TVer305xx::AddDatabaseTabel() {
    CreateTable(vak::DatabaseListTable());
    Progress(QStringLiteral("- Tabellen [databaser] er tilføjet."));
}

void TVer305xx::RenameDefaultTables() {
    // The old single database takes its name from the SYSTEM section, or DEFAULT_DB when none is
    // stored.
    QString name = ReadIni(QStringLiteral("SYSTEM"), QStringLiteral("DATABASE_NAME"), QString());
    if (name.isEmpty())
        name = QStringLiteral("DEFAULT_DB");
    bool renamed = false;
    for (const QString& table : perDatabaseTables()) {
        const QString path = DataTablePath(table);
        // Only bare tables that exist are renamed, for example FUGLEDATA to FUGLEDATA_DEFAULT_DB.
        if (!database().catalogue().exists(path))
            continue;
        database().catalogue().rename(path, table + QLatin1Char('_') + name);
        renamed = true;
    }
    // The database the tables now belong to is listed like every other named database: the database
    // lists are the keys of this section, so without its key the active database, which holds the
    // old tables' rows, would be missing from them and could not be chosen again once left.
    if (renamed && ReadIni(QStringLiteral("DATABASE"), name, QString()).isEmpty())
        WriteIni(QStringLiteral("DATABASE"), name, QStringLiteral(" "));
    // Written back even when it came from the fallback, so the ini file holds the name the tables
    // now carry.
    WriteIni(QStringLiteral("SYSTEM"), QStringLiteral("DATABASE_NAME"), name);
}
