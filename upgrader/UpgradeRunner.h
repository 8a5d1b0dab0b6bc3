#pragma once
// The upgrader's run without its window: the table pass, the installed version and the steps that
// version calls for, each run in turn until one fails.
#include "upgrader/Upgrade.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>

namespace vak {

class Database;

enum class UpgradeStepKind { Ver30262, Ver3036x, Ver305xx, Ver31xxx, Ver31008 };

struct StepChoice {
    UpgradeStepKind kind = UpgradeStepKind::Ver30262;
    bool last = false;
    bool operator==(const StepChoice&) const = default;
};

// The steps, in order, that bring the tables of an installed version to the current layout.
QList<StepChoice> ChooseSteps(int installedVersion);

std::unique_ptr<TUpgrade> CreateStep(UpgradeStepKind kind, QObject* owner, bool last, Database& database,
                                     int detectedVersion, const QString& folder);

// The number of a FileVersion text: its parts joined, the last one written with two digits
// ("3.0.3.65" gives 30365, "3.1.0.8" gives 31008). Throws when the text has no number.
int InstalledVersionNumber(const QString& fileVersion);

class UpgradeRunner {
public:
    UpgradeRunner(Database& database, const QString& folder, QObject* owner = nullptr);

    TUpgradeProgress Progress;                    // every progress line
    std::function<void(const QString&)> MemoLine; // the run's own lines
    std::function<void()> ProcessMessages;        // lets the window repaint between parts
    TLogViewer LogViewer;                         // shows a step's log (a window unless replaced)

    // The whole run; a failure propagates with the steps after it not run.
    void Run();

    // The version of the installed main program (its version record).
    int GetInstalledVersion() const;
    bool UpgradeAllTables(const TUpgradeProgress& callback);
    bool CheckDirectories(const TUpgradeProgress& callback);

private:
    Database& m_database;
    QString m_folder;
    QObject* m_owner;
};

} // namespace vak
