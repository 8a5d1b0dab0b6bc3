// A step that fails leaves its tables and settings as they were, says why in its log, and stops the run.
#include "tests/upgrader/LayoutCompare.h"
#include "tests/upgrader/OldInstallation.h"
#include "upgrader/UpgradeRunner.h"
#include "upgrader/V305xxU.h"

#include <gtest/gtest.h>

using namespace upgradetest;

namespace {

// A 3.0.4 installation whose species table has lost its status column: the species update fails.
void breakSpeciesTable(OldInstallation& installation) {
    // The "DK" column is dropped from the species table, so the species update in the next step
    // fails.
    installation.exec(QStringLiteral("ALTER TABLE ") + installation.dataTable(QStringLiteral("ARTDATA")) +
                      QStringLiteral(" DROP \"DK\""));
}

// Parallel lists: layouts and rows hold, at the same index, the layout and row count of each name
// in tables.
struct Snapshot {
    QStringList tables;
    QList<vak::TableDef> layouts;
    QList<int> rows;
};

// It takes a layout and a row count for every Data table present.
Snapshot snapshot(OldInstallation& installation) {
    Snapshot s;
    s.tables = installation.dataTables();
    for (const QString& table : s.tables) {
        s.layouts << installation.tableDef(table);
        s.rows << installation.rowCount(table);
    }
    return s;
}

void expectUnchanged(OldInstallation& installation, const Snapshot& before) {
    EXPECT_EQ(installation.dataTables(), before.tables);
    for (int i = 0; i < before.tables.size(); ++i) {
        // A missing table already fails the list comparison above, so here it is only skipped to
        // avoid reading it.
        if (!installation.hasTable(before.tables.at(i)))
            continue;
        EXPECT_EQ(LayoutDifferences(installation.tableDef(before.tables.at(i)), before.layouts.at(i)), QStringList())
            << before.tables.at(i).toStdString();
        EXPECT_EQ(installation.rowCount(before.tables.at(i)), before.rows.at(i)) << before.tables.at(i).toStdString();
    }
}

} // namespace

TEST(StepFailure, TablesAndSettingsStayAsBeforeAndTheLogSaysWhy) {
    OldInstallation installation(QStringLiteral("3.0.4.1"));
    installation.makeVersion303Layout();
    installation.addTrip(QStringLiteral("TURDATA_Tur"), 2, QStringLiteral("2004-05-01"), 101, QStringLiteral("DEF"));
    installation.addObservation(QStringLiteral("FUGLEDATA_Tur"), 1, 2, QStringLiteral("01000"), 0,
                                QStringLiteral("YF S"), 2, 4);
    // The old tables cannot take the active name "Tur" (that database has tables of its own): the
    // rename at the end fails after the step has changed and added tables and moved rows.
    installation.setIni(QStringLiteral("SYSTEM"), QStringLiteral("DATABASE_NAME"), QStringLiteral("Tur"));
    // SYNC is preset to "0" so the test can see the failing step leave it untouched.
    installation.setIni(QStringLiteral("UPGRADE"), QStringLiteral("SYNC"), QStringLiteral("0"));
    const Snapshot before = snapshot(installation);

    ProgressRecorder progress;
    LogRecorder logs;
    TVer305xx step(nullptr, true, installation.db(), 30401, installation.folder());
    step.LogViewer = logs.viewer();
    // The step's exception comes out of ExecuteStep. The checks below show what the failure left
    // behind.
    EXPECT_THROW(step.ExecuteStep(progress.callback()), std::exception);

    // Everything is back as in the snapshot, even though the progress line checked below reports
    // that breeding pairs were moved.
    expectUnchanged(installation, before);
    EXPECT_EQ(installation.ini(QStringLiteral("UPGRADE"), QStringLiteral("DONE")), QStringLiteral("0"));
    EXPECT_EQ(installation.ini(QStringLiteral("UPGRADE"), QStringLiteral("SYNC")), QStringLiteral("0"));
    // No DATABASE entry for the name "Tur" is written, and the active name stays as set.
    EXPECT_FALSE(installation.iniHas(QStringLiteral("DATABASE"), QStringLiteral("Tur")));
    EXPECT_EQ(installation.ini(QStringLiteral("SYSTEM"), QStringLiteral("DATABASE_NAME")), QStringLiteral("Tur"));
    EXPECT_TRUE(progress.texts().contains(
        QStringLiteral("- Tabellen [FUGLEDATA_Tur.dat] er opdateret. Ynglepar er nu overført til nyt format")));

    // Exactly one log is shown, and it is the file 30589.log in the installation folder.
    ASSERT_EQ(logs.shown, QStringList{installation.file(QStringLiteral("30589.log"))});
    // The error, the failure line and the log's closing text.
    ASSERT_EQ(logs.lastContent.size(), 5);
    // The error text itself is not fixed by the test, only required to be non-empty.
    EXPECT_FALSE(logs.lastContent.first().isEmpty());
    EXPECT_EQ(
        logs.lastContent.at(2),
        QStringLiteral("<<< Opgraderingen blev ikke gennemført korrekt. Afslut programmet og prøv evt. igen >>>"));
    EXPECT_EQ(logs.lastContent.at(3), QString());
    EXPECT_EQ(logs.lastContent.last(),
              QStringLiteral("Opgraderingen er afsluttet, og den nye version af Vaktavlen kan benyttes. Men "
                             "ovenstående fejl bør rettes. Luk denne fil for at afslutte opgraderingen. (Hvis "
                             "denne log skal vises igen, så er den placeret her \"") +
                  installation.file(QStringLiteral("30589.log")) + QStringLiteral("\")"));
    // The failure leaves no transaction open on the installation's database.
    EXPECT_FALSE(installation.db().inTransaction());
}

// The run goes through UpgradeRunner. For 30401 that means Ver3036x, then Ver305xx, which fails on
// the broken species table, with Ver31xxx never reached.
TEST(StepFailure, StopsTheRunAfterTheStepsBeforeItWereKept) {
    OldInstallation installation(QStringLiteral("3.0.4.1"));
    installation.makeVersion303Layout();
    breakSpeciesTable(installation);

    ProgressRecorder progress;
    LogRecorder logs;
    vak::UpgradeRunner runner(installation.db(), installation.folder());
    runner.Progress = progress.callback();
    runner.LogViewer = logs.viewer();
    EXPECT_THROW(runner.Run(), std::exception);

    // The first step's work stays; the failing one's is gone; the last step never ran.
    EXPECT_TRUE(installation.hasTable(QStringLiteral("LOKGRP")));
    EXPECT_TRUE(installation.tableDef(QStringLiteral("TURDATA")).column(QStringLiteral("fulllist")));
    // FUGLEDATA is still present and IBAYNGLEPAR absent, so the failing step's table changes were
    // undone.
    EXPECT_TRUE(installation.hasTable(QStringLiteral("FUGLEDATA")));
    EXPECT_FALSE(installation.hasTable(QStringLiteral("IBAYNGLEPAR")));
    EXPECT_FALSE(progress.texts().contains(QStringLiteral("Kontrol af databasen er afsluttet")));
    // SYNC ends at "1" while DONE is "0", since the closing step did not run.
    EXPECT_EQ(installation.ini(QStringLiteral("UPGRADE"), QStringLiteral("SYNC")), QStringLiteral("1"));
    EXPECT_EQ(installation.ini(QStringLiteral("UPGRADE"), QStringLiteral("DONE")), QStringLiteral("0"));
}
