#pragma once
// The step for 3.0.2.61 to 3.1.0.03: wider owner town, full-list and second-time columns, and the
// locality-group, IBA and point-count tables.
#include "upgrader/Upgrade.h"

#include <QList>

namespace vak {
struct StepTable;
}

class TVer3036x : public TUpgrade {
public:
    TVer3036x(QObject* owner, bool last, vak::Database& database, int detectedVersion, const QString& folder);
    void Start(const TUpgradeProgress& callback) override;

    void UpgradeStamdata();
    void OpgradeTurData();
    void OpgradeFugleData();
    void AddLokGrpTables();
    void AddIBATables();
    void AddPktTables();

private:
    void createTables(const QList<vak::StepTable>& tables);
};
