// Two copies of the program on one program folder. A copy at work (a helper process that started as the
// program does) is stopped just before the new content of a file it writes whole is put in place: its
// settings file, or the observer pairs that its conversion writes before the breeding step. Meanwhile
// a second start is told in Danish that the program already runs from that folder and ends before it
// touches anything, and the start-up clean-up leaves the running copy's new file alone; the first copy
// then ends its work whole. A copy killed there holds the folder no longer: the next start runs and
// removes what it left.
#include "core/LeftoverFiles.h"
#include "core/StartUp.h"
#include "core/datamodule/DataModuleU.h"
#include "entry/import/ObserverMapping.h"
#include "platform/db/Database.h"
#include "platform/settings/IniFile.h"
#include "platform/util/ProgramFolderLock.h"
#include "platform/util/SafeSaveFile.h"
#include "tests/core/TestInstallation.h"
#include "tests/support/LockHolder.h"
#include "tests/support/ScriptedPrompts.h"
#include "tests/support/TestSupport.h"
#include "tests/surveys/iba/IbaFixture.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

using vak::SafeSaveFile;

struct CopyAtWork {
    const char* label;
    const char* job;  // the helper's job
    const char* file; // the file it writes whole, in the program folder
    bool killed;      // killed while it waits, instead of going on
};

void PrintTo(const CopyAtWork& c, std::ostream* out) {
    *out << c.label;
}

// Every file below the folder with its size and time of change.
QStringList folderState(const QString& folder) {
    QStringList state;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        state << QStringLiteral("%1 %2 %3")
                     .arg(info.filePath().mid(folder.size()))
                     .arg(info.size())
                     .arg(info.lastModified().toMSecsSinceEpoch());
    }
    state.sort();
    return state;
}

qint64 count(vak::Database& db, const QString& sql) {
    return db.query(sql).rows.value(0).value(0).toLongLong();
}

// Master data, and two staged rows of one trip, one with breeding numbers.
void seed(const vaktest::TestInstallation& installation) {
    vak::Database db;
    db.open(installation.folder() + QStringLiteral("Data"), installation.folder() + QStringLiteral("System"));
    surveytest::SeedIbaData(db);
    db.exec(QStringLiteral("INSERT INTO ADF (KODE, KODENR) VALUES ('YF B', 90)"));
    for (const auto& [species, note, adf, minimum, maximum] :
         {std::tuple<const char*, const char*, const char*, int, int>{"01860", "a1", "B", 1, 2},
          {"04930", "a2", "", 0, 0}})
        db.insertRow(QStringLiteral("Import22"), vaktest::row({{"DATO", QDate(2023, 5, 10)},
                                                               {"LOKNR", 301010},
                                                               {"OBSER", "AB"},
                                                               {"TID1", "800"},
                                                               {"TID2", "1200"},
                                                               {"ARTNR", species},
                                                               {"ANTAL", 3},
                                                               {"ADF", adf},
                                                               {"YNGLMIN", QString::number(minimum)},
                                                               {"YNGLMAX", QString::number(maximum)},
                                                               {"NOTER", note},
                                                               {"SOURCELINE", note}}));
}

class TwoCopies : public ::testing::TestWithParam<CopyAtWork> {};

TEST_P(TwoCopies, ASecondStartIsToldAndTouchesNothingAndTheFirstCopyLosesNothing) {
    const CopyAtWork& c = GetParam();
    vaktest::TestInstallation installation;
    seed(installation);
    const QString folder = installation.folder();
    const QString file = folder + QString::fromLatin1(c.file);
    qint64 recordsBefore = 0;
    {
        vak::Database db;
        db.open(folder + QStringLiteral("Data"), folder + QStringLiteral("System"));
        recordsBefore = count(db, QStringLiteral("SELECT COUNT(*) FROM yngledata_Data"));
    }

    QProcess first;
    first.start(QStringLiteral(RUNNING_COPY), {QString::fromLatin1(c.job), folder.chopped(1)});
    ASSERT_TRUE(vaktest::waitForOutputLine(first, "paused", 120000)) << first.readAllStandardError().toStdString();
    const QStringList pending = SafeSaveFile::pendingFiles(file);
    ASSERT_EQ(pending.size(), 1);
    const QStringList state = folderState(folder);

    {
        vaktest::ScriptedPrompts prompts;
        EXPECT_FALSE(StartProgram(installation.programFile()));
        EXPECT_EQ(prompts.texts(), QStringList{QStringLiteral("Vaktavlen 3 kører allerede fra mappen %1.\r"
                                                              "Programmet kan kun køre én gang ad gangen fra samme "
                                                              "mappe.")
                                                   .arg(QDir::toNativeSeparators(folder.chopped(1)))});
        EXPECT_EQ(VakDataModule, nullptr) << "the refused start opened the database";
        ShutDown();
    }
    EXPECT_EQ(folderState(folder), state) << "the refused start touched the folder";
    // The clean-up of a start leaves a new file that its writer holds.
    RemoveLeftoverFiles(folder);
    EXPECT_EQ(SafeSaveFile::pendingFiles(file), pending);

    if (c.killed) {
        first.kill();
        ASSERT_TRUE(first.waitForFinished(60000));
        vaktest::ScriptedPrompts prompts;
        EXPECT_TRUE(StartProgram(installation.programFile())) << prompts.lastText().toStdString();
        EXPECT_TRUE(prompts.asked.isEmpty()) << prompts.lastText().toStdString();
        EXPECT_EQ(SafeSaveFile::pendingFiles(file), QStringList()) << "the killed copy's new file stays";
        vaktest::shutDownProgram();
        EXPECT_FALSE(QFile::exists(folder + QStringLiteral("Vaktavle3.lock")));
        return;
    }

    first.write("go\n");
    ASSERT_TRUE(first.waitForFinished(120000));
    const QString output = QString::fromUtf8(first.readAllStandardOutput());
    EXPECT_EQ(first.exitCode(), 0) << first.readAllStandardError().toStdString();
    EXPECT_EQ(SafeSaveFile::pendingFiles(file), QStringList());
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("Vaktavle3.lock"))) << "the lock outlived the copy";
    if (QLatin1String(c.job) == QLatin1String("settings")) {
        EXPECT_EQ(vak::IniFile(file).ReadString(QStringLiteral("SETUP"), QStringLiteral("SHOWNEWS"), QString()),
                  QStringLiteral("1"));
        return;
    }
    // The conversion went on with its breeding step.
    EXPECT_TRUE(output.contains(QStringLiteral("er konverteret!"))) << output.toStdString();
    EXPECT_EQ(vak::IniFile(file).ReadString(TObserverMapping::Section, QStringLiteral("AB"), QString()),
              QStringLiteral("ABC"));
    vak::Database db;
    db.open(folder + QStringLiteral("Data"), folder + QStringLiteral("System"));
    EXPECT_EQ(count(db, QStringLiteral("SELECT COUNT(*) FROM Import22 WHERE TRANS = TRUE")), 2);
    EXPECT_EQ(count(db, QStringLiteral("SELECT COUNT(*) FROM yngledata_Data")), recordsBefore + 1);
    EXPECT_EQ(count(db, QStringLiteral("SELECT COUNT(*) FROM fugledata_Data WHERE YNGLEMIN <> 0 OR YNGLEMAX <> 0")), 0);
}

INSTANTIATE_TEST_SUITE_P(Program, TwoCopies,
                         ::testing::Values(CopyAtWork{"WritingItsSettings", "settings", "Vaktavle3.ini", false},
                                           CopyAtWork{"Converting", "convert", "_konvert.ini", false},
                                           CopyAtWork{"KilledWritingItsSettings", "settings", "Vaktavle3.ini", true},
                                           CopyAtWork{"KilledConverting", "convert", "_konvert.ini", true}),
                         [](const ::testing::TestParamInfo<CopyAtWork>& info) {
                             return std::string(info.param.label);
                         });

// A copy started by the swap helper gives the copy it replaced a while to end: it starts once that copy
// lets go of the folder within the wait, and is told as any second start when it does not.
TEST(StartedBySwap, WaitsAWhileForTheCopyItReplaced) {
    vaktest::TestInstallation installation;
    const QString folder = installation.folder().chopped(1);
    const QString lockFile = vak::ProgramFolderLockFile(folder);
    {
        vaktest::LockHolder replaced(lockFile, vak::FileLock::Open::CreateMissing);
        ASSERT_TRUE(replaced.holds());
        qputenv(vak::StartedBySwapVariable, "1");
        // Well within the wait, however busy the machine.
        std::thread ending([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            replaced.kill();
        });
        vaktest::ScriptedPrompts prompts;
        const bool started = StartProgram(installation.programFile());
        ending.join();
        EXPECT_TRUE(started) << prompts.lastText().toStdString();
        EXPECT_TRUE(prompts.asked.isEmpty()) << prompts.lastText().toStdString();
        EXPECT_FALSE(qEnvironmentVariableIsSet(vak::StartedBySwapVariable)) << "the programs it starts get the mark";
        vaktest::shutDownProgram();
    }

    vaktest::LockHolder keeping(lockFile, vak::FileLock::Open::CreateMissing);
    ASSERT_TRUE(keeping.holds());
    qputenv(vak::StartedBySwapVariable, "1");
    vaktest::ScriptedPrompts prompts;
    EXPECT_FALSE(StartProgram(installation.programFile()));
    EXPECT_EQ(prompts.texts(), QStringList{QStringLiteral("Vaktavlen 3 kører allerede fra mappen %1.\r"
                                                          "Programmet kan kun køre én gang ad gangen fra samme mappe.")
                                               .arg(QDir::toNativeSeparators(folder))});
    EXPECT_EQ(VakDataModule, nullptr);
    ShutDown();
}

} // namespace
