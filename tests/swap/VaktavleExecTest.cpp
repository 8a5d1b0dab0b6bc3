#include "platform/util/ProgramFolderLock.h"
#include "tests/support/LockHolder.h"
#include "tests/support/TestSupport.h"
#include "tests/swap/SwapFixtures.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

using namespace swaptest;

// The real program, as the main program starts it after downloading an update: it replaces and starts
// the program once the old one has let go of its folder.
TEST(VaktavleExec, ReplacesAndStartsTheProgramOnceTheOldOneHasEnded) {
    vaktest::ScratchDir dir;
    const QString folder = dir.file(QStringLiteral("Vaktavlen 3"));
    QDir().mkpath(folder + QStringLiteral("/Temp"));
    const QString source = folder + QStringLiteral("/Temp/Vaktavle3.tmp");
    const QString dest = folder + QStringLiteral("/Vaktavle3");
    const QString marker = folder + QStringLiteral("/started");
    writeFile(source, programText(QStringLiteral("new"), marker)); // downloaded without execute bit
    writeFile(dest, programText(QStringLiteral("old"), marker), kReadWrite | QFileDevice::ExeOwner);
    const vaktest::SigningKey key;
    writePublisherKey(folder, key);
    const QString manifest = writeManifest(folder + QStringLiteral("/Temp"), key, source);

    vaktest::LockHolder oldProgram(vak::ProgramFolderLockFile(folder), vak::FileLock::Open::CreateMissing);
    ASSERT_TRUE(oldProgram.holds());

    QProcess exec;
    exec.setProcessChannelMode(QProcess::ForwardedChannels);
    exec.start(vaktest::binDir() + QStringLiteral("/VaktavleExec"),
               {QStringLiteral("SOURCEFILE=") + source, QStringLiteral("destFile=") + dest,
                QStringLiteral("Manifest=") + manifest});
    ASSERT_TRUE(exec.waitForStarted());

    // Still waiting while the old program runs: nothing swapped yet.
    QTest::qWait(1000);
    EXPECT_EQ(exec.state(), QProcess::Running);
    EXPECT_EQ(readFile(dest), programText(QStringLiteral("old"), marker));
    oldProgram.kill();

    ASSERT_TRUE(exec.waitForFinished(30000));
    EXPECT_EQ(exec.exitStatus(), QProcess::NormalExit);
    EXPECT_FALSE(QFile::exists(source));
    EXPECT_EQ(readFile(dest), programText(QStringLiteral("new"), marker));
    EXPECT_TRUE(executableForReaders(dest));
    EXPECT_EQ(waitForFile(marker), QByteArray("new"));
}
