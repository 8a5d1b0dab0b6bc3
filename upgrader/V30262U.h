#pragma once
// The step for installations too old for this upgrader: it only says so.
#include "upgrader/Upgrade.h"

class TVer30262 : public TUpgrade {
public:
    TVer30262(QObject* owner, bool last, vak::Database& database, int detectedVersion, const QString& folder);
    void Start(const TUpgradeProgress& callback) override;
};
