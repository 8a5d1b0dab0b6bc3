#pragma once
// The closing step of the run for 3.0.3.72 to 3.1.0.03: it checks nothing more and only ends the run.
#include "upgrader/Upgrade.h"

class TVer31xxx : public TUpgrade {
public:
    TVer31xxx(QObject* owner, bool last, vak::Database& database, int detectedVersion, const QString& folder);
    void Start(const TUpgradeProgress& callback) override;
};
