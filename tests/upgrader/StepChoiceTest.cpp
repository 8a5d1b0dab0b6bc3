// Which steps an installed version gets, how the installed version is read, and the command line.
#include "tests/upgrader/OldInstallation.h"
#include "upgrader/CommandLine.h"
#include "upgrader/UpgradeRunner.h"

#include <gtest/gtest.h>

using vak::StepChoice;
using K = vak::UpgradeStepKind;

namespace {

// One row of the table: an installed version number and the exact step list expected for it, in
// order.
struct ChoiceCase {
    int version;
    QList<StepChoice> steps;
};

class StepsForVersion : public ::testing::TestWithParam<ChoiceCase> {};

// In the three-step list only Ver3036x has false.
const QList<StepChoice> none;
const QList<StepChoice> tooOld = {{K::Ver30262, true}};
const QList<StepChoice> only3036x = {{K::Ver3036x, true}};
const QList<StepChoice> three = {{K::Ver3036x, false}, {K::Ver305xx, true}, {K::Ver31xxx, true}};
const QList<StepChoice> only31008 = {{K::Ver31008, true}};

} // namespace

TEST_P(StepsForVersion, ChoosesTheStepsOfItsRange) {
    EXPECT_EQ(vak::ChooseSteps(GetParam().version), GetParam().steps) << GetParam().version;
}

// The boundaries, traced: 0 to 30135 none; 30136–30162 too old; 30163–30260 none; 30261–30371 only
// Ver3036x; 30372–31003 three steps; 31004–31115 only Ver31008; 31116 and above none.
INSTANTIATE_TEST_SUITE_P(Versions, StepsForVersion,
                         ::testing::Values(ChoiceCase{0, none}, ChoiceCase{30135, none}, ChoiceCase{30136, tooOld},
                                           ChoiceCase{30162, tooOld}, ChoiceCase{30163, none}, ChoiceCase{30260, none},
                                           ChoiceCase{30261, only3036x}, ChoiceCase{30365, only3036x},
                                           ChoiceCase{30371, only3036x}, ChoiceCase{30372, three},
                                           ChoiceCase{30401, three}, ChoiceCase{31003, three},
                                           ChoiceCase{31004, only31008}, ChoiceCase{31008, only31008},
                                           ChoiceCase{31115, only31008}, ChoiceCase{31116, none},
                                           ChoiceCase{31205, none}, ChoiceCase{31307, none}));

TEST(InstalledVersion, LastPartGetsTwoDigitsBeforeThePartsAreJoined) {
    const QList<QPair<QString, int>> cases = {
        {QStringLiteral("3.0.3.65"), 30365}, {QStringLiteral("3.1.0.8"), 31008},  {QStringLiteral("3.0.4.1"), 30401},
        {QStringLiteral("3.1.2.5"), 31205},  {QStringLiteral("3.1.3.07"), 31307}, {QStringLiteral("30160"), 30160},
    };
    for (const auto& [text, number] : cases)
        EXPECT_EQ(vak::InstalledVersionNumber(text), number) << text.toStdString();
    // Empty text and a non-numeric part both throw rather than yield 0.
    EXPECT_THROW(vak::InstalledVersionNumber(QString()), std::exception);
    EXPECT_THROW(vak::InstalledVersionNumber(QStringLiteral("3.x.1.2")), std::exception);
}

TEST(InstalledVersion, ReadFromTheInstalledProgramsVersionRecord) {
    upgradetest::OldInstallation installation(QStringLiteral("3.0.4.1"));
    vak::UpgradeRunner runner(installation.db(), installation.folder());
    EXPECT_EQ(runner.GetInstalledVersion(), 30401);

    // The program file is overwritten without a version record. The next read must throw, and its
    // message must contain the Danish text.
    upgradetest::WriteProgramFile(installation.file(QStringLiteral("Vaktavle3")), QString());
    try {
        runner.GetInstalledVersion();
        FAIL() << "a program file without a version record has no version";
    } catch (const std::exception& e) {
        EXPECT_NE(QString::fromUtf8(e.what()).indexOf(QStringLiteral("har ingen versionsoplysninger")), -1) << e.what();
    }
}

TEST(CommandLine, ModeFolderAndVersion) {
    using M = vak::UpgraderMode;
    struct Case {
        QStringList arguments;
        M mode;
        QString folder;
        int version;
    };
    // Rules the table fixes: "manuel" in any case gives Manual and ignores the rest. Fewer than
    // three arguments without it give Waiting after AUTO. Any three or more arguments give
    // Automatic, and extra arguments are dropped.
    const QList<Case> cases = {
        {{}, M::NoArguments, {}, 0},
        {{QStringLiteral("manuel")}, M::Manual, {}, 0},
        {{QStringLiteral("MANUEL"), QStringLiteral("/inst"), QStringLiteral("3.0.3.65")}, M::Manual, {}, 0},
        {{QStringLiteral("AUTO")}, M::Waiting, {}, 0},
        {{QStringLiteral("AUTO"), QStringLiteral("/inst")}, M::Waiting, {}, 0},
        {{QStringLiteral("AUTO"), QStringLiteral("/inst"), QStringLiteral("3.0.3.65")},
         M::Automatic,
         QStringLiteral("/inst"),
         30365},
        {{QStringLiteral("hvadsomhelst"), QStringLiteral("/x y"), QStringLiteral("3.1.0.8"), QStringLiteral("mere")},
         M::Automatic,
         QStringLiteral("/x y"),
         3108},
    };
    for (const Case& c : cases) {
        const vak::UpgraderCommandLine line = vak::ParseUpgraderCommandLine(c.arguments);
        EXPECT_EQ(line.mode, c.mode) << c.arguments.join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(line.folder, c.folder);
        EXPECT_EQ(line.version, c.version);
    }
}
