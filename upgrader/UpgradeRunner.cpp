/*
 * Chooses and runs the upgrade steps for an installation. Run first does the directory check and
 * the table pass. It then reads the program file's version, turns it into a number and chooses the
 * step kinds by the range that number falls in. Each chosen step is created, given the runner's
 * log viewer and executed with the runner's progress callback. A step that throws ends Run there,
 * so the steps after it are not run.
 */
#include "upgrader/UpgradeRunner.h"

#include "core/VakError.h"
#include "platform/util/VersionInfo.h"
#include "upgrader/InstallationFiles.h"
#include "upgrader/LogViewerDialog.h"
#include "upgrader/TablePass.h"
#include "upgrader/V30262U.h"
#include "upgrader/V3036xU.h"
#include "upgrader/V305xxU.h"
#include "upgrader/V3108U.h"
#include "upgrader/V31xxxU.h"

namespace vak {

// Versions outside every range get no steps, e.g. 30200 lies between the first two ranges. A
// version from 30372 to 31003, such as 30500, gets three steps in order.
QList<StepChoice> ChooseSteps(int v) {
    using K = UpgradeStepKind;
    if (v >= 30136 && v <= 30162)
        return {{K::Ver30262, true}};
    if (v >= 30261 && v <= 30371)
        return {{K::Ver3036x, true}};
    if (v >= 30372 && v <= 31003)
        return {{K::Ver3036x, false}, {K::Ver305xx, true}, {K::Ver31xxx, true}};
    if (v >= 31004 && v <= 31115)
        return {{K::Ver31008, true}};
    return {};
}

std::unique_ptr<TUpgrade> CreateStep(UpgradeStepKind kind, QObject* owner, bool last, Database& database,
                                     int detectedVersion, const QString& folder) {
    switch (kind) {
    case UpgradeStepKind::Ver30262:
        return std::make_unique<TVer30262>(owner, last, database, detectedVersion, folder);
    case UpgradeStepKind::Ver3036x:
        return std::make_unique<TVer3036x>(owner, last, database, detectedVersion, folder);
    case UpgradeStepKind::Ver305xx:
        return std::make_unique<TVer305xx>(owner, last, database, detectedVersion, folder);
    case UpgradeStepKind::Ver31xxx:
        return std::make_unique<TVer31xxx>(owner, last, database, detectedVersion, folder);
    case UpgradeStepKind::Ver31008:
        return std::make_unique<TVer31008>(owner, last, database, detectedVersion, folder);
    }
    // Reached only for a kind value that matches no case.
    return nullptr;
}

// Dots are removed after the last part is padded to two digits, e.g. "3.10.8" becomes parts
// "3","10","08" and then 31008. Any non-digit text makes toInt fail and throws.
int InstalledVersionNumber(const QString& fileVersion) {
    QStringList parts = fileVersion.split(QLatin1Char('.'));
    if (fileVersion.isEmpty())
        throw EVakError(QStringLiteral("Programfilen har ingen versionsoplysninger"));
    if (parts.last().size() < 2)
        parts.last().prepend(QLatin1Char('0'));
    const QString digits = parts.join(QString());
    bool ok = false;
    const int number = digits.toInt(&ok);
    if (!ok)
        throw EVakError(QStringLiteral("'") + digits + QStringLiteral("' er ikke et gyldigt versionsnummer"));
    return number;
}

UpgradeRunner::UpgradeRunner(Database& database, const QString& folder, QObject* owner)
    : LogViewer(ShowLogFile), m_database(database), m_folder(folder), m_owner(owner) {}

int UpgradeRunner::GetInstalledVersion() const {
    const QString program = ProgramFilePath(m_folder);
    TVersionInfo info;
    // Both an unreadable version resource and an empty file version end the run with this error.
    if (!GetVersionInfo(program, info) || info.FileVersion.isEmpty())
        throw EVakError(QStringLiteral("Programfilen ") + program + QStringLiteral(" har ingen versionsoplysninger"));
    return InstalledVersionNumber(info.FileVersion);
}

bool UpgradeRunner::UpgradeAllTables(const TUpgradeProgress& callback) {
    return TablePass(m_database, m_folder).Run(callback);
}

bool UpgradeRunner::CheckDirectories(const TUpgradeProgress& callback) {
    // The callback is unused and the result is always true, so Run always goes on to the table
    // pass.
    Q_UNUSED(callback);
    return true;
}

void UpgradeRunner::Run() {
    // Memo lines are dropped when no MemoLine handler is set.
    auto line = [this](const QString& text) {
        if (MemoLine)
            MemoLine(text);
    };
    line(QStringLiteral("OPGRADERINGEN STARTES VENT VENLIGST..."));
    line(QString());
    line(QStringLiteral("Directories og programfiler kontrolleres..."));
    // Either check returning false ends Run quietly; exceptions from the table pass propagate to
    // the caller instead.
    if (!CheckDirectories(Progress) || !UpgradeAllTables(Progress))
        return;
    // Pending UI events get one chance to run between the table pass and the version read.
    if (ProcessMessages)
        ProcessMessages();
    const int version = GetInstalledVersion();
    for (const StepChoice& choice : ChooseSteps(version)) {
        std::unique_ptr<TUpgrade> step = CreateStep(choice.kind, m_owner, choice.last, m_database, version, m_folder);
        // The runner's viewer replaces the step's default one, so every step shows its log the
        // same way.
        step->LogViewer = LogViewer;
        step->ExecuteStep(Progress);
    }
}

} // namespace vak
