/*
 * Tests vak::ProgramSwapper on its own. replace() moves a download over the program path and makes
 * it executable, reporting failure through a false result and errorText(). start() launches a
 * program. Each test builds a scratch Installation with a Temp folder, writes the files with
 * chosen permissions, runs one swapper and checks contents, permissions and which files remain.
 */
#include "swap/ProgramSwapper.h"
#include "platform/util/ProgramFolderLock.h"
#include "tests/support/TestSupport.h"
#include "tests/swap/SwapFixtures.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <gtest/gtest.h>

using namespace swaptest;
using P = QFileDevice;

namespace {

// Qt's User bits repeat the Owner bits for the current user. Removing them lets the expected sets
// be written with Owner, Group and Other bits only.
P::Permissions withoutUserBits(P::Permissions p) {
    return p & ~(P::ReadUser | P::WriteUser | P::ExeUser);
}

dev_t deviceOf(const QString& path) {
    struct stat st {};
    // Returns the device id of the path's file system, or dev_t(-1) when stat fails.
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_dev : dev_t(-1);
}

// An installation folder with its Temp folder, the download in Temp and the program beside it.
struct Installation {
    Installation() { QDir().mkpath(dir.file(QStringLiteral("Temp"))); }
    vaktest::ScratchDir dir;
    QString source = dir.file(QStringLiteral("Temp/Vaktavle3.tmp"));
    QString dest = dir.file(QStringLiteral("Vaktavle3"));
};

} // namespace

TEST(ProgramSwapper, MovesTheDownloadIntoPlaceAndMakesItExecutable) {
    const P::Permissions rw = P::ReadOwner | P::WriteOwner;
    // The cases expect an execute bit for each class that can read: a file readable by all gets
    // all three, an owner-only file gets only ExeOwner, and an already executable file keeps its
    // bits.
    const struct {
        const char* name;
        bool destExists;
        P::Permissions source;
        P::Permissions expected;
    } cases[] = {
        {"replaces, readable by all", true, kReadWrite, kReadWrite | P::ExeOwner | P::ExeGroup | P::ExeOther},
        {"no program yet", false, kReadWrite, kReadWrite | P::ExeOwner | P::ExeGroup | P::ExeOther},
        {"owner only", true, rw, rw | P::ExeOwner},
        {"already executable", true, rw | P::ExeOwner | P::ReadGroup | P::ExeGroup,
         rw | P::ExeOwner | P::ReadGroup | P::ExeGroup},
    };
    for (const auto& c : cases) {
        Installation inst;
        writeFile(inst.source, "new program", c.source);
        if (c.destExists)
            writeFile(inst.dest, "old program", kReadWrite | P::ExeOwner);

        vak::ProgramSwapper swapper(inst.source, inst.dest);
        ASSERT_TRUE(swapper.replace()) << c.name;
        EXPECT_EQ(readFile(inst.dest), QByteArray("new program")) << c.name;
        EXPECT_EQ(withoutUserBits(QFile::permissions(inst.dest)), c.expected) << c.name;
        EXPECT_FALSE(QFile::exists(inst.source)) << c.name;
    }
}

TEST(ProgramSwapper, MissingDownloadChangesNothing) {
    Installation inst;
    writeFile(inst.dest, "old program", kReadWrite | P::ExeOwner);
    vak::ProgramSwapper swapper(inst.source, inst.dest);
    EXPECT_FALSE(swapper.replace());
    EXPECT_EQ(swapper.errorText(),
              QStringLiteral("Unable to move ") + inst.source + QStringLiteral(" to ") + inst.dest);
    EXPECT_EQ(readFile(inst.dest), QByteArray("old program"));
}

TEST(ProgramSwapper, DestinationThatCannotBeReplacedKeepsBothFiles) {
    Installation inst;
    QDir().mkpath(inst.dest); // a folder with something in it stands where the program should be
    writeFile(inst.dest + QStringLiteral("/file"), "x");
    writeFile(inst.source, "new program");
    vak::ProgramSwapper swapper(inst.source, inst.dest);
    // A non-empty folder in the way makes replace() fail, and both the download and the folder's
    // contents stay as they were.
    EXPECT_FALSE(swapper.replace());
    EXPECT_EQ(readFile(inst.source), QByteArray("new program"));
    EXPECT_EQ(readFile(inst.dest + QStringLiteral("/file")), QByteArray("x"));
}

TEST(ProgramSwapper, MovesAcrossFileSystems) {
    // /dev/shm is commonly a separate memory file system. The test is skipped when the folder
    // cannot be made there or lies on the same device as the installation.
    QTemporaryDir elsewhere(QStringLiteral("/dev/shm/vakswap-XXXXXX"));
    Installation inst;
    if (!elsewhere.isValid() || deviceOf(elsewhere.path()) == deviceOf(inst.dir.path()))
        GTEST_SKIP() << "no second file system";
    const QString source = elsewhere.filePath(QStringLiteral("Vaktavle3.tmp"));
    QByteArray big(3 * 1024 * 1024 + 17, 'v'); // more than one copy chunk
    writeFile(source, big);
    writeFile(inst.dest, "old program", kReadWrite | P::ExeOwner);

    vak::ProgramSwapper swapper(source, inst.dest);
    ASSERT_TRUE(swapper.replace());
    EXPECT_EQ(readFile(inst.dest), big);
    EXPECT_TRUE(executableForReaders(inst.dest));
    EXPECT_FALSE(QFile::exists(source));
    // No temporary copy is left beside the program.
    EXPECT_EQ(QDir(inst.dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("Vaktavle3")});
}

// The program learns from its environment that the swap helper started it.
TEST(ProgramSwapper, StartsTheProgramWithoutAShellMarkedAsStartedBySwap) {
    vaktest::ScratchDir dir;
    // A folder name with spaces and $(x) would be split or expanded by a shell, so the script
    // running and writing its marker shows it was started directly.
    QDir().mkpath(dir.file(QStringLiteral("Vak 3 $(x)")));
    const QString program = dir.file(QStringLiteral("Vak 3 $(x)/Vaktavle3"));
    const QString marker = dir.file(QStringLiteral("marker"));
    // The script writes "started " followed by the value of the variable named by
    // StartedBySwapVariable. "started 1" therefore means the variable was set to 1.
    writeFile(program,
              "#!/bin/sh\nprintf '%s' \"started $" + QByteArray(vak::StartedBySwapVariable) + "\" > '" +
                  QFile::encodeName(marker) + "'\n",
              kReadWrite | P::ExeOwner);
    // The download path is left empty because start() needs only the program path.
    EXPECT_TRUE(vak::ProgramSwapper(QString(), program).start());
    EXPECT_EQ(waitForFile(marker), QByteArray("started 1"));
}
