// The built program, started as the installation starts it, on scratch installations.
#include "tests/upgrader/LayoutCompare.h"
#include "tests/upgrader/OldInstallation.h"

#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

using namespace upgradetest;

namespace {

// Runs OpdatVak with the automatic command line; its exit code (-1 when it did not end by itself).
int runOpdatVak(const OldInstallation& installation, const QString& version) {
    // Each run gets its own QProcess, which inherits the test's environment plus the one override
    // below.
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // With the offscreen platform, the program's Qt windows open without a display, so the run
    // works on a build machine with no screen.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    program.setProcessEnvironment(environment);
    // The child's output goes straight to the test's own stdout and stderr, so its messages show
    // up in the test log.
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start(vaktest::binDir() + QStringLiteral("/OpdatVak"),
                  {QStringLiteral("AUTO"), installation.folder(), version});
    // It waits up to 60 seconds. If the program never starts or does not finish in time, it is
    // killed and reaped so no process outlives the test, and -1 is returned.
    if (!program.waitForStarted() || !program.waitForFinished(60000)) {
        program.kill();
        program.waitForFinished();
        return -1;
    }
    // A crash ends with CrashExit, whose exit code means nothing, so it is reported as -1 like a
    // timeout.
    return program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1;
}

} // namespace

TEST(OpdatVak, UpgradesA303InstallationAndEnds) {
    OldInstallation installation(QStringLiteral("3.0.3.65"));
    installation.makeVersion303Layout();
    // The test's connection is closed before the separate program works on the same files. The
    // later checks reopen it through db(), which opens on first use.
    installation.db().close();

    // The version goes in as dotted text, as the installation passes it. ASSERT stops here,
    // because the layout checks would be meaningless after a failed run.
    ASSERT_EQ(runOpdatVak(installation, QStringLiteral("3.0.3.65")), 0);

    EXPECT_EQ(LayoutDifferences(installation.tableDef(QStringLiteral("PktRute")),
                                DictionaryLayout(QStringLiteral("PktRute"))),
              QStringList());
    EXPECT_TRUE(installation.tableDef(QStringLiteral("TURDATA_Tur")).column(QStringLiteral("fulllist")));
    // BY starts at 30 characters in the old owner table and must come out widened to 50.
    EXPECT_EQ(installation.systemTableDef(QStringLiteral("SYSTEM")).column(QStringLiteral("BY"))->size, 50);
    EXPECT_EQ(installation.ini(QStringLiteral("UPGRADE"), QStringLiteral("SYNC")), QStringLiteral("1"));
    EXPECT_EQ(installation.ini(QStringLiteral("UPGRADE"), QStringLiteral("DONE")), QStringLiteral("1"));
    EXPECT_FALSE(QFile::exists(installation.file(QStringLiteral("30365.log"))));
}

TEST(OpdatVak, RunsThreeStepsFor304) {
    OldInstallation installation(QStringLiteral("3.0.4.1"));
    installation.makeVersion303Layout();
    // The added row is observation 2 of trip 1 in the unsuffixed FUGLEDATA table, with breeding
    // counts 2 to 5.
    installation.addObservation(QStringLiteral("FUGLEDATA"), 2, 1, QStringLiteral("02000"), 3, QStringLiteral("YP S"),
                                2, 5);
    installation.db().close();

    ASSERT_EQ(runOpdatVak(installation, QStringLiteral("3.0.4.1")), 0);

    EXPECT_FALSE(installation.hasTable(QStringLiteral("FUGLEDATA")));
    EXPECT_EQ(installation.rowCount(QStringLiteral("YNGLEDATA_DEFAULT_DB")), 1);
    EXPECT_EQ(LayoutDifferences(installation.tableDef(QStringLiteral("YNGLEPAR_Tur")),
                                NamedDatabaseLayout(QStringLiteral("YNGLEPAR"))),
              QStringList());
    EXPECT_EQ(installation.ini(QStringLiteral("SYSTEM"), QStringLiteral("DATABASE_NAME")),
              QStringLiteral("DEFAULT_DB"));
    EXPECT_EQ(installation.ini(QStringLiteral("UPGRADE"), QStringLiteral("SYNC")), QStringLiteral("1"));
    // The closing step of the run begins as every step does and leaves DONE at "0".
    EXPECT_EQ(installation.ini(QStringLiteral("UPGRADE"), QStringLiteral("DONE")), QStringLiteral("0"));
}
