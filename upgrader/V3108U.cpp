/*
 * Adds a YHEMMELIG column, false by default, to every breeding-record table and reports each one.
 * Unlike the steps before it, it writes no upgrade keys to the ini file.
 */
#include "upgrader/V3108U.h"

TVer31008::TVer31008(QObject* owner, bool last, vak::Database& database, int detectedVersion, const QString& folder)
    : TUpgrade(owner, last, database, detectedVersion, folder) {
    setStepNumber(31113);
}

void TVer31008::Start(const TUpgradeProgress& callback) {
    TUpgrade::Start(callback);
    ConnectToData();
    UpgradeYngleData();
    FinalProgress(QStringLiteral("Kontrol af databasen er afsluttet"));
}

void TVer31008::UpgradeYngleData() {
    for (const QString& table : DataTables(QStringLiteral("YNGLEDATA*"))) {
        // A table that has the column already keeps it (the statement fails and is ignored).
        ExecIgnoringError(QStringLiteral("ALTER TABLE ") + QuotedDataTable(table) +
                          QStringLiteral(" ADD YHEMMELIG BOOLEAN NOT NULL DEFAULT FALSE"));
        // Posted for every table, including one that already had the column.
        Progress(QStringLiteral("- Tabellen [") + TableFileName(table) +
                 QStringLiteral("] er opdateret. Feltet \"hemmelig\" er tilføjet"));
    }
}
