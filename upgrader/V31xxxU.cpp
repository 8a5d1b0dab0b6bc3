/*
 * Runs only the base Start and then posts its closing progress line; this step itself changes no
 * tables.
 */
#include "upgrader/V31xxxU.h"

TVer31xxx::TVer31xxx(QObject* owner, bool last, vak::Database& database, int detectedVersion, const QString& folder)
    : TUpgrade(owner, last, database, detectedVersion, folder) {
    setStepNumber(3107);
}

void TVer31xxx::Start(const TUpgradeProgress& callback) {
    TUpgrade::Start(callback);
    FinalProgress(QStringLiteral("Kontrol af databasen er afsluttet"));
}
