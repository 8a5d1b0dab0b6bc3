// The steps that change little: too old, the closing check, the breeding-record secrecy column;
// and the common beginning of every step.
#include "tests/upgrader/LayoutCompare.h"
#include "tests/upgrader/OldInstallation.h"
#include "upgrader/V30262U.h"
#include "upgrader/V3036xU.h"
#include "upgrader/V305xxU.h"
#include "upgrader/V3108U.h"
#include "upgrader/V31xxxU.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

using namespace upgradetest;

TEST(Ver30262, SaysTheInstallationIsTooOldAndChangesNoTable) {
    OldInstallation installation(QStringLiteral("3.0.1.50"));
    installation.makeVersion303Layout();
    const QStringList tables = installation.dataTables();
    ProgressRecorder progress;
    LogRecorder logs;
    // The step gets the installed number 30150 directly, so the version record is never read.
    TVer30262 step(nullptr, true, installation.db(), 30150, installation.folder());
    step.LogViewer = logs.viewer();
    step.ExecuteStep(progress.callback());

    const QList<QPair<QString, int>> expected = {
        {QStringLiteral("Denne version af Vaktavlen kan ikke opgraderes med dette opdateringsprogram!"), 3}};
    // The only progress line is the refusal, so no table work was reported.
    EXPECT_EQ(progress.lines, expected);
    // The table list is compared with the one taken before the step, so no Data table was added or
    // dropped.
    EXPECT_EQ(installation.dataTables(), tables);
    // DONE is "1" here but SYNC is never written. The closing step in the next test leaves DONE at
    // "0" instead.
    EXPECT_EQ(installation.ini(QStringLiteral("UPGRADE"), QStringLiteral("DONE")), QStringLiteral("1"));
    EXPECT_FALSE(installation.iniHas(QStringLiteral("UPGRADE"), QStringLiteral("SYNC")));
}

TEST(Ver31xxx, OnlyEndsTheRunAndLeavesDoneAtZero) {
    OldInstallation installation;
    // DONE is preset to "1" so the test can see the step reset it to "0".
    installation.setIni(QStringLiteral("UPGRADE"), QStringLiteral("DONE"), QStringLiteral("1"));
    ProgressRecorder progress;
    TVer31xxx step(nullptr, true, installation.db(), 30401, installation.folder());
    step.ExecuteStep(progress.callback());
    const QList<QPair<QString, int>> expected = {{QStringLiteral("Kontrol af databasen er afsluttet"), 2}};
    EXPECT_EQ(progress.lines, expected);
    // The step number is 3107 whatever installed version (30401 here) the step is given.
    EXPECT_EQ(step.StepNumber(), 3107);
    EXPECT_EQ(installation.ini(QStringLiteral("UPGRADE"), QStringLiteral("DONE")), QStringLiteral("0"));
}

TEST(Ver31008, BreedingRecordsGetTheirSecrecyColumnAlsoOnASecondRun) {
    OldInstallation installation(QStringLiteral("3.1.0.8"));
    installation.makeVersion310Layout();
    // The step runs twice on the same installation. The second run must report exactly the same
    // lines and must leave the tables as the first run did.
    for (int run = 0; run < 2; ++run) {
        ProgressRecorder progress;
        TVer31008 step(nullptr, true, installation.db(), 31008, installation.folder());
        step.ExecuteStep(progress.callback());
        const QList<QPair<QString, int>> expected = {
            {QStringLiteral("- Tabellen [YNGLEDATA_DEFAULT_DB.dat] er opdateret. Feltet \"hemmelig\" er tilføjet"), 1},
            {QStringLiteral("- Tabellen [YNGLEDATA_Tur.dat] er opdateret. Feltet \"hemmelig\" er tilføjet"), 1},
            {QStringLiteral("Kontrol af databasen er afsluttet"), 2},
        };
        EXPECT_EQ(progress.lines, expected) << "run " << run;
    }
    // A layout holding only the yhemmelig column, copied from the named-database YNGLEDATA layout,
    // so the check looks at the new column alone.
    const vak::TableDef named = NamedDatabaseLayout(QStringLiteral("YNGLEDATA"));
    vak::TableDef secrecy;
    secrecy.columns = {*named.column(QStringLiteral("yhemmelig"))};
    for (const char* table : {"YNGLEDATA_DEFAULT_DB", "YNGLEDATA_Tur"}) {
        EXPECT_EQ(LayoutDifferences(installation.tableDef(QString::fromLatin1(table)), secrecy, false), QStringList())
            << table;
        // One row per table after two runs: adding the column neither lost nor duplicated the
        // existing row.
        EXPECT_EQ(installation.rowCount(QString::fromLatin1(table)), 1);
    }
    EXPECT_EQ(installation.ini(QStringLiteral("UPGRADE"), QStringLiteral("DONE")), QStringLiteral("0"));
}

// The whole road from a 3.0.3 installation: the breeding-record tables end up with every column and
// index a named database's breeding-record table is created with.
TEST(StepChain, BreedingRecordTablesReachTheNamedDatabaseLayout) {
    OldInstallation installation(QStringLiteral("3.0.4.1"));
    installation.makeVersion303Layout();
    // Steps run one after another on one installation in the order ChooseSteps gives for 30401.
    // Ver3036x gets false, as in the three-step list. The empty callback means no progress is
    // recorded.
    TVer3036x(nullptr, false, installation.db(), 30401, installation.folder()).ExecuteStep({});
    TVer305xx(nullptr, true, installation.db(), 30401, installation.folder()).ExecuteStep({});
    TVer31008(nullptr, true, installation.db(), 31008, installation.folder()).ExecuteStep({});
    const vak::TableDef named = NamedDatabaseLayout(QStringLiteral("YNGLEDATA"));
    for (const char* table : {"YNGLEDATA_DEFAULT_DB", "YNGLEDATA_Tur"})
        EXPECT_EQ(LayoutDifferences(installation.tableDef(QString::fromLatin1(table)), named, false), QStringList())
            << table;
}

TEST(StepStart, SetsDoneToZeroAndWarnsWhileTheProgramRuns) {
    // The sleep program stands in for a running main program. The test is skipped where it is not
    // on the PATH.
    const QString sleep = QStandardPaths::findExecutable(QStringLiteral("sleep"));
    if (sleep.isEmpty())
        GTEST_SKIP() << "no sleep program to stand in for a running main program";
    OldInstallation installation;
    installation.setIni(QStringLiteral("UPGRADE"), QStringLiteral("DONE"), QStringLiteral("1"));
    const QString program = installation.file(QStringLiteral("Vaktavle3"));
    // QFile::copy does not overwrite an existing file, so the installation's program file is
    // removed first.
    QFile::remove(program);
    ASSERT_TRUE(QFile::copy(sleep, program));
    QProcess running;
    running.start(program, {QStringLiteral("30")});
    ASSERT_TRUE(running.waitForStarted());

    ProgressRecorder progress;
    TVer31xxx step(nullptr, true, installation.db(), 30401, installation.folder());
    step.ExecuteStep(progress.callback());
    running.kill();
    running.waitForFinished();

    // The warning comes before the closing line, so the step carries on after warning.
    const QList<QPair<QString, int>> expected = {
        {QStringLiteral("Programfilen er i brug. Afslut Vaktavlen inden opdateringen prøves igen."), 0},
        {QStringLiteral("Kontrol af databasen er afsluttet"), 2},
    };
    EXPECT_EQ(progress.lines, expected);
    EXPECT_EQ(installation.ini(QStringLiteral("UPGRADE"), QStringLiteral("DONE")), QStringLiteral("0"));

    // Not running: no warning.
    ProgressRecorder quiet;
    // After the process is killed, the same step gives only the closing line.
    TVer31xxx(nullptr, true, installation.db(), 30401, installation.folder()).ExecuteStep(quiet.callback());
    EXPECT_EQ(quiet.lines.size(), 1);
}
