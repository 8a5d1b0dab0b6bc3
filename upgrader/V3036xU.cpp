/*
 * Brings an installation's tables to this step's layout. In order, it widens the system table's BY
 * field to 50 characters, gives each trip table a fulllist column and each observation table a
 * tid2 column, then creates the locality-group, IBA and point-count table sets from their
 * definitions. The per-table parts check for the column first, so a second run only reports that
 * it is already there. Start ends by marking the upgrade done and setting the SYNC key next to the
 * warning that tables must be synchronised.
 */
#include "upgrader/V3036xU.h"

#include "platform/db/SqlTokenizer.h"
#include "upgrader/StepTables.h"

TVer3036x::TVer3036x(QObject* owner, bool last, vak::Database& database, int detectedVersion, const QString& folder)
    : TUpgrade(owner, last, database, detectedVersion, folder) {
    setStepNumber(30365);
}

void TVer3036x::Start(const TUpgradeProgress& callback) {
    TUpgrade::Start(callback);
    Progress(QStringLiteral("Kontrollerer at databasen overholder formatet for version ") +
             QString::number(StepNumber()));
    // Called before any of the table parts below, which all run statements against the data
    // tables.
    ConnectToData();
    UpgradeStamdata();
    OpgradeTurData();
    OpgradeFugleData();
    AddLokGrpTables();
    AddIBATables();
    AddPktTables();
    FinalProgress(QStringLiteral("Opdatering/Kontrol af databasen (version ") + QString::number(StepNumber()) +
                  QStringLiteral(" er afsluttet"));
    FinalProgress(QStringLiteral("BEMÆRK: DET ER VIGTIGT AT SYNKRONISERE SINE TABELLER EFTER DENNE OPDATERING"));
    WriteIni(QStringLiteral("UPGRADE"), QStringLiteral("DONE"), QStringLiteral("1"));
    WriteIni(QStringLiteral("UPGRADE"), QStringLiteral("SYNC"), QStringLiteral("1"));
}

void TVer3036x::UpgradeStamdata() {
    const QString table = vak::SqlTokenizer::quoteName(SystemTablePath(QStringLiteral("SYSTEM")));
    Query(QStringLiteral("SELECT * FROM ") + table);
    Exec(QStringLiteral("ALTER TABLE ") + table + QStringLiteral(" REDEFINE(\"BY\") CHAR(50)"));
    Progress(QStringLiteral("- Tabellen [SYSTEM] er opdateret. Feltet BY er udvidet til 50 tegn"));
}

void TVer3036x::OpgradeTurData() {
    // Every table matching the pattern is handled; a table that already has the column is only
    // reported and left unchanged.
    for (const QString& table : DataTables(QStringLiteral("TURDATA*"))) {
        const QString file = TableFileName(table);
        if (HasColumn(table, QStringLiteral("fulllist"))) {
            Progress(QStringLiteral("- Tabellen [") + file +
                     QStringLiteral("] er allerede opdateret. Feltet [FULLLIST] findes i forvejen"));
            continue;
        }
        Exec(QStringLiteral("ALTER TABLE ") + QuotedDataTable(table) +
             QStringLiteral(" ADD fulllist INT NOT NULL DEFAULT 0"));
        // After the column exists, every existing row is set to 0 in a separate statement.
        Exec(QStringLiteral("UPDATE ") + QuotedDataTable(table) + QStringLiteral(" SET fulllist = 0"));
        Progress(QStringLiteral("- Tabellen [") + file +
                 QStringLiteral("] er opdateret. Feltet [FULLLIST] er tilføjet"));
    }
}

void TVer3036x::OpgradeFugleData() {
    for (const QString& table : DataTables(QStringLiteral("FUGLEDATA*"))) {
        const QString file = TableFileName(table);
        if (HasColumn(table, QStringLiteral("tid2"))) {
            Progress(QStringLiteral("- Tabellen [") + file +
                     QStringLiteral("] er allerede opdateret. Feltet [tid2] findes i forvejen"));
            continue;
        }
        // Unlike fulllist, tid2 has no default and may be null, so existing rows get NULL.
        Exec(QStringLiteral("ALTER TABLE ") + QuotedDataTable(table) + QStringLiteral(" ADD tid2 VARCHAR(5)"));
        Progress(QStringLiteral("- Tabellen [") + file + QStringLiteral("] er opdateret. Feltet [tid2] er tilføjet"));
    }
}

void TVer3036x::AddLokGrpTables() {
    createTables(vak::LocalityGroupTables());
    Progress(QStringLiteral("- Tabellerne [LOKGRP, LOKGRPLINK, LOKGRPTYPE, LOKLINKTYPE] er kontrolleret/tilføjet."));
}

void TVer3036x::AddIBATables() {
    createTables(vak::IbaCountTables());
    Progress(QStringLiteral("- Tabellerne [IBATAELLING og IBAOBS] er tilføjet."));
}

// Unlike the two table sets before it, this one posts no progress line.
void TVer3036x::AddPktTables() {
    createTables(vak::PointCountTables());
}

// Passes each definition to CreateTable in list order.
void TVer3036x::createTables(const QList<vak::StepTable>& tables) {
    for (const vak::StepTable& table : tables)
        CreateTable(table);
}
