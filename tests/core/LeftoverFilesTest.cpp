// What a killed run leaves behind is gone after the next start: the new files of the files the program
// writes whole (the settings file and the log killed before each of their file operations, the others
// as such a kill leaves them) and the staging folder of an IBA count download.
#include "core/AboutFormU.h"
#include "core/StartUp.h"
#include "core/datamodule/DataModuleU.h"
#include "platform/settings/IniFile.h"
#include "platform/settings/LogFile.h"
#include "tests/core/TestInstallation.h"
#include "tests/support/KilledChild.h"
#include "tests/support/ScriptedPrompts.h"

#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QTimer>

#include <functional>

#include <gtest/gtest.h>

namespace {

QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<none>");
}

void put(const QString& path, const QByteArray& bytes) {
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// The current folder, where the splash writes its debug file, set to a scratch folder while it lives.
class InFolder {
public:
    explicit InFolder(const QString& folder) : m_previous(QDir::currentPath()) { QDir::setCurrent(folder); }
    ~InFolder() { QDir::setCurrent(m_previous); }

private:
    QString m_previous;
};

class LeftoverFilesTest : public ::testing::Test {
protected:
    void TearDown() override { vaktest::shutDownProgram(); }

    void start() {
        StartUp(installation.programFile());
        VakAboutForm->Timer1->stop();
        VakAboutForm->Timer2->stop();
    }
    QString file(const QString& relative) const { return installation.folder() + relative; }

    vaktest::ScriptedPrompts prompts;
    vaktest::TestInstallation installation;
};

struct UnfinishedWrite {
    const char* label;
    const char* file;
    // The write that is killed, on the installation's file.
    std::function<void(const QString& path)> write;
    // What the killed write would have added.
    const char* added;
};

void PrintTo(const UnfinishedWrite& write, std::ostream* out) {
    *out << write.label;
}

class KilledWrite : public LeftoverFilesTest, public ::testing::WithParamInterface<UnfinishedWrite> {};

// Killed before each of its file operations, the write leaves its new file; the next start removes it
// and the file keeps what it held, without the killed write.
TEST_P(KilledWrite, LeavesNothingAfterTheNextStart) {
    const UnfinishedWrite& c = GetParam();
    const QString path = file(QString::fromLatin1(c.file));
    // A first start writes what every start has to, so that the next ones write nothing of their own.
    installation.setIni(QStringLiteral("SETUP"), QStringLiteral("FORMRESTORE"), QStringLiteral("1"));
    vak::LogFile(file(QStringLiteral("Vaktavle3.log"))).WriteEvent(QStringLiteral("START"), QStringLiteral("første"));
    start();
    vaktest::shutDownProgram();
    const QByteArray before = contents(path);

    int n = 1;
    for (;; ++n) {
        const int exitCode = vaktest::fileops::runKilledAt(n, c.file, [&] { c.write(path); });
        if (exitCode == 0)
            break;
        ASSERT_EQ(exitCode, vaktest::fileops::KilledExitCode) << n;
        SCOPED_TRACE(n);
        EXPECT_TRUE(QFile::exists(path + QStringLiteral(".new")));

        start();
        EXPECT_FALSE(QFile::exists(path + QStringLiteral(".new")));
        EXPECT_EQ(contents(path), before);
        EXPECT_TRUE(VakDataModule->IsLocalDatabaseOpen());
        vaktest::shutDownProgram();
    }
    EXPECT_GT(n, 2) << "the write was never killed";
    // Unkilled, the write is whole.
    EXPECT_TRUE(contents(path).contains(c.added));
    EXPECT_FALSE(QFile::exists(path + QStringLiteral(".new")));
}

INSTANTIATE_TEST_SUITE_P(LeftoverFiles, KilledWrite,
                         ::testing::Values(UnfinishedWrite{"Settings", "Vaktavle3.ini",
                                                           [](const QString& path) {
                                                               vak::IniFile(path).WriteString(
                                                                   QStringLiteral("SETUP"),
                                                                   QStringLiteral("FORMRESTORE"), QStringLiteral("2"));
                                                           },
                                                           "FORMRESTORE=2"},
                                           UnfinishedWrite{"Log", "Vaktavle3.log",
                                                           [](const QString& path) {
                                                               vak::LogFile(path).WriteEvent(QStringLiteral("AFBRUDT"),
                                                                                             QStringLiteral("skrevet"));
                                                           },
                                                           "[AFBRUDT]"}),
                         [](const ::testing::TestParamInfo<UnfinishedWrite>& info) {
                             return std::string(info.param.label);
                         });

// The other files written whole (in the program folder, Data, System and Temp, and the splash's debug
// file in the current folder) lose their new files; the files themselves and look-alikes stay.
TEST_F(LeftoverFilesTest, NewFilesOfTheOtherFilesWrittenWholeGo) {
    vaktest::ScratchDir current;
    InFolder here(current.path());
    const QStringList leftovers = {
        file(QStringLiteral("_importfejl.log.new")),  file(QStringLiteral("30589.log.new")),
        file(QStringLiteral("Data/_QLOK.MT.new")),    file(QStringLiteral("System/Default.fr3.new")),
        file(QStringLiteral("Temp/Version.Inf.new")), current.file(QStringLiteral("debug.txt.new"))};
    for (const QString& leftover : leftovers)
        put(leftover, "halv");
    put(file(QStringLiteral("30589.log")), "hel");
    put(file(QStringLiteral("Noter/noter.txt.new")), "egen");
    put(file(QStringLiteral("noter.new.txt")), "egen");
    const QByteArray localities = contents(installation.localityFile());

    start();
    for (const QString& leftover : leftovers)
        EXPECT_FALSE(QFile::exists(leftover)) << leftover.toStdString();
    EXPECT_EQ(contents(file(QStringLiteral("30589.log"))), QByteArray("hel"));
    EXPECT_EQ(contents(file(QStringLiteral("Noter/noter.txt.new"))), QByteArray("egen"));
    EXPECT_EQ(contents(file(QStringLiteral("noter.new.txt"))), QByteArray("egen"));
    EXPECT_EQ(contents(installation.localityFile()), localities);
}

// A download killed after its commit leaves its fetched snapshots in its staging folder: at the start a
// count's snapshot that is missing is put in place, the rest goes with the folder. The staging folder
// of a download that still runs stays as it is.
TEST_F(LeftoverFilesTest, TheStagingFolderOfAKilledCountDownloadIsSettled) {
    installation.addIbaCount(7001);
    installation.addIbaCount(7002);
    const QString snapshots = file(QStringLiteral("IBA/Taellinger/"));
    put(snapshots + QStringLiteral("7002.bin"), "her");
    const QString killed = snapshots + QStringLiteral(".hent-Ab12Cd/");
    put(killed + QStringLiteral("7001.bin"), "server 7001");
    put(killed + QStringLiteral("7002.bin"), "server 7002");
    put(killed + QStringLiteral("7003.bin"), "ingen tælling");
    put(killed + QStringLiteral("7004.bin.new"), "halv");
    // Killed while its lock file was written.
    put(killed + QStringLiteral(".laas"), "");
    const QString running = snapshots + QStringLiteral(".hent-Ef34Gh/");
    put(running + QStringLiteral("7001.bin"), "henter");
    QLockFile held(running + QStringLiteral(".laas"));
    ASSERT_TRUE(held.tryLock(0));

    start();
    EXPECT_EQ(contents(snapshots + QStringLiteral("7001.bin")), QByteArray("server 7001"));
    EXPECT_EQ(contents(snapshots + QStringLiteral("7002.bin")), QByteArray("her"));
    EXPECT_EQ(QDir(snapshots).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name),
              (QStringList{".hent-Ef34Gh", "7001.bin", "7002.bin"}));
    EXPECT_EQ(QDir(running).entryList(QDir::Files | QDir::Hidden, QDir::Name), (QStringList{".laas", "7001.bin"}));
}

} // namespace
