// The restart of a self-update with the real programs: the swap helper is started as the old program
// starts it while that program ends, and the old program keeps its folder well past the helper's old
// fixed wait. The helper waits for the folder, replaces the program and starts it, and the new program
// comes up with its main window (it ends by itself once the window shows).
#include "core/MainFormU.h"
#include "platform/settings/IniFile.h"
#include "platform/util/ProgramFolderLock.h"
#include "tests/support/LockHolder.h"
#include "tests/support/SigningKey.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

namespace {

QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// The program folder as make run lays it out; the error text when that failed.
QString layOutProgramFolder(const QString& program) {
    QProcess layout;
    layout.setProcessChannelMode(QProcess::MergedChannels);
    layout.start(QStringLiteral("bash"), {vaktest::sourceDir() + QStringLiteral("/tools/layout-program.sh"),
                                          QDir(vaktest::binDir() + QStringLiteral("/..")).absolutePath(), program});
    if (!layout.waitForFinished(300000) || layout.exitStatus() != QProcess::NormalExit || layout.exitCode() != 0)
        return QString::fromUtf8(layout.readAll());
    return {};
}

constexpr char MainWindowShown[] = "the main window is shown";

} // namespace

TEST(SelfUpdateRestart, TheNewProgramComesUpWhenTheOldOneKeepsItsFolderPastTheOldWait) {
    vaktest::ScratchDir dir;
    const QString program = dir.file(QStringLiteral("Vaktavlen 3"));
    const QString error = layOutProgramFolder(program);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();

    // The download is the built program; the installed one is an old program file without a version.
    const QString download = program + QStringLiteral("/Temp/Vaktavle3.tmp");
    const QString installed = program + QStringLiteral("/Vaktavle3");
    ASSERT_TRUE(QFile::rename(installed, download));
    ASSERT_TRUE(writeFile(installed, "#!/bin/sh\nexit 0\n"));
    QFile::setPermissions(installed, QFile::permissions(installed) | QFileDevice::ExeOwner);
    const QByteArray newProgram = readFile(download);

    // The manifest that the update check downloaded with the program, signed by the publisher.
    const vaktest::SigningKey key;
    vak::IniFile(program + QStringLiteral("/Vaktavle3.ini"))
        .WriteString(QStringLiteral("UPDATE"), QStringLiteral("PUBLISHERKEY"), key.publicKey());
    const QByteArray manifestText = vaktest::ManifestText(
        {{QStringLiteral("program"), QStringLiteral("Vaktavle3.exe"), QStringLiteral("3.1.3.80"), newProgram}});
    const QString manifest = program + QStringLiteral("/Temp/Update.manifest");
    ASSERT_TRUE(writeFile(manifest, manifestText));
    ASSERT_TRUE(writeFile(manifest + QStringLiteral(".sig"), key.sign(manifestText)));

    // The old program is still ending: it holds its folder.
    const QString lockFile = vak::ProgramFolderLockFile(program);
    vaktest::LockHolder oldProgram(lockFile, vak::FileLock::Open::CreateMissing);
    ASSERT_TRUE(oldProgram.holds());

    // The helper and the program it starts write into one log.
    const QString log = dir.file(QStringLiteral("run.log"));
    QProcess helper;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(ExitAfterFirstWindowVariable), QStringLiteral("1"));
    helper.setProcessEnvironment(environment);
    helper.setProcessChannelMode(QProcess::MergedChannels);
    helper.setStandardOutputFile(log);
    helper.start(program + QStringLiteral("/VaktavleExec"),
                 {QStringLiteral("Sourcefile=") + download, QStringLiteral("DestFile=") + installed,
                  QStringLiteral("Manifest=") + manifest});
    ASSERT_TRUE(helper.waitForStarted());

    // Nine seconds on, the old program still holds the folder: nothing is replaced or started.
    QTest::qWait(9000);
    EXPECT_EQ(helper.state(), QProcess::Running);
    EXPECT_EQ(readFile(installed), QByteArray("#!/bin/sh\nexit 0\n"));
    EXPECT_FALSE(readFile(log).contains(MainWindowShown));

    oldProgram.kill();
    ASSERT_TRUE(helper.waitForFinished(300000));
    EXPECT_EQ(helper.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(helper.exitCode(), 0) << readFile(log).toStdString();
    EXPECT_EQ(readFile(installed), newProgram);
    EXPECT_FALSE(QFile::exists(download));
    EXPECT_TRUE(QTest::qWaitFor([&] { return readFile(log).contains(MainWindowShown); }, 300000))
        << readFile(log).toStdString();
    // The new program ends by itself and lets go of the folder.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !QFile::exists(lockFile); }, 300000));
}
