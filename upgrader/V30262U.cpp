/*
 * Step for installations this upgrader cannot handle: after the base Start it only posts that
 * message as a failure and marks the upgrade done in the ini file.
 */
#include "upgrader/V30262U.h"

TVer30262::TVer30262(QObject* owner, bool last, vak::Database& database, int detectedVersion, const QString& folder)
    : TUpgrade(owner, last, database, detectedVersion, folder) {
    setStepNumber(30262);
}

void TVer30262::Start(const TUpgradeProgress& callback) {
    TUpgrade::Start(callback);
    Progress(QStringLiteral("Denne version af Vaktavlen kan ikke opgraderes med dette opdateringsprogram!"), upFailure);
    WriteIni(QStringLiteral("UPGRADE"), QStringLiteral("DONE"), QStringLiteral("1"));
}
