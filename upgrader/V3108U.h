#pragma once
// The step for 3.1.0.04 to 3.1.1.15: the breeding-record tables get their secrecy column.
#include "upgrader/Upgrade.h"

class TVer31008 : public TUpgrade {
public:
    TVer31008(QObject* owner, bool last, vak::Database& database, int detectedVersion, const QString& folder);
    void Start(const TUpgradeProgress& callback) override;

    void UpgradeYngleData();
};
