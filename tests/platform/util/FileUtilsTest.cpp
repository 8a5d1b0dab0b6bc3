/*
 * Tests JoinPath and FindFiles, which match a wildcard mask against file names regardless of case.
 * FindFiles can also search subfolders, carry each file's modification time and append to a list
 * the caller passes in. vak::filePaths turns its results into plain path strings. The fixture
 * builds one folder in which some names match, some only look alike, and two subfolders sit beside
 * the files.
 */
#include "platform/util/FileUtilsU.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>

#include <algorithm>

#include <gtest/gtest.h>

namespace {

// Creates an empty file. The ASSERT only ends this helper, not the calling test.
void touch(const QString& path) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
}

// Sorts a copy, so that comparisons do not depend on the order FindFiles returns.
QStringList sorted(QStringList list) {
    std::sort(list.begin(), list.end());
    return list;
}

// A data folder: tables of two databases, a dictionary table, files that must not match,
// and subfolders, one of which matches the mask.
class FindFilesTest : public ::testing::Test {
protected:
    // TURDATA_OLD.DAT is a folder whose name matches the masks, and Backup is one whose name does
    // not. The cases show that a recursive search goes only into subfolders that match the mask,
    // so Backup/TURDATA_Y.DAT is never found.
    void SetUp() override {
        QDir root(dir.path());
        root.mkpath(QStringLiteral("TURDATA_OLD.DAT"));
        root.mkpath(QStringLiteral("Backup"));
        for (const char* name : {"TURDATA_A.DAT", "TURDATA_B.DAT", "ADF.DAT", "turdata_c.dat", "TURDATA.LCK",
                                 "XTURDATA.DAT", "README", "TURDATA_OLD.DAT/TURDATA_X.DAT", "Backup/TURDATA_Y.DAT"})
            touch(dir.file(QLatin1String(name)));
    }
    vaktest::ScratchDir dir;
};

} // namespace

// A separator is added only when the folder lacks one, and an empty folder gives the name alone.
TEST(JoinPath, AddsOneSeparator) {
    EXPECT_EQ(JoinPath(QStringLiteral("/opt/vak/Data/"), QStringLiteral("a.dat")),
              QStringLiteral("/opt/vak/Data/a.dat"));
    EXPECT_EQ(JoinPath(QStringLiteral("/opt/vak/Data"), QStringLiteral("a.dat")),
              QStringLiteral("/opt/vak/Data/a.dat"));
    EXPECT_EQ(JoinPath(QStringLiteral("Data"), QStringLiteral("a.dat")), QStringLiteral("Data/a.dat"));
    EXPECT_EQ(JoinPath(QString(), QStringLiteral("a.dat")), QStringLiteral("a.dat"));
}

// "?" stands for exactly one character, and "*.*" also matches README, which has no dot.
// TURDATA.LCK fails "TURDATA*.dat" on its extension and XTURDATA.DAT fails on its first letter.
// The matching folder TURDATA_OLD.DAT itself is never listed.
TEST_F(FindFilesTest, MatchesMasksWithoutRegardToCase) {
    const QString root = dir.path();
    const struct {
        const char* mask;
        bool recursive;
        QStringList expected; // relative to the folder
    } cases[] = {
        {"TURDATA*.dat", false, {"TURDATA_A.DAT", "TURDATA_B.DAT", "turdata_c.dat"}},
        {"turdata_?.DAT", false, {"TURDATA_A.DAT", "TURDATA_B.DAT", "turdata_c.dat"}},
        {"TURDATA*.dat", true, {"TURDATA_A.DAT", "TURDATA_B.DAT", "turdata_c.dat", "TURDATA_OLD.DAT/TURDATA_X.DAT"}},
        {"ADF.DAT", false, {"ADF.DAT"}},
        {"*.*",
         false,
         {"TURDATA_A.DAT", "TURDATA_B.DAT", "ADF.DAT", "turdata_c.dat", "TURDATA.LCK", "XTURDATA.DAT", "README"}},
        {"*.dat",
         true,
         {"TURDATA_A.DAT", "TURDATA_B.DAT", "ADF.DAT", "turdata_c.dat", "XTURDATA.DAT",
          "TURDATA_OLD.DAT/TURDATA_X.DAT"}},
        {"FUGLEDATA*.dat", true, {}},
    };
    for (const auto& c : cases) {
        QStringList expected;
        for (const QString& name : c.expected)
            expected.append(root + QLatin1Char('/') + name);
        const QStringList found = vak::filePaths(FindFiles(root, QLatin1String(c.mask), c.recursive));
        EXPECT_EQ(sorted(found), sorted(expected)) << c.mask << (c.recursive ? " recursive" : "");
    }
}

TEST_F(FindFilesTest, FolderWithTrailingSeparatorGivesDoubleSeparator) {
    // The trailing separator is kept and another is added, giving "//". The name comes back in its
    // case on disk, ADF.DAT, not as the mask wrote it.
    const QStringList found = vak::filePaths(FindFiles(dir.path() + QLatin1Char('/'), QStringLiteral("ADF.dat")));
    EXPECT_EQ(found, QStringList{dir.path() + QStringLiteral("//ADF.DAT")});
    EXPECT_TRUE(QFile::exists(found.value(0)));
}

TEST_F(FindFilesTest, ListsFilesFoldersFirstAndAppendsToAGivenList) {
    QList<vak::FoundFile> list{{QStringLiteral("/already/there"), {}}};
    // The fourth argument leaves times out. Results are appended to list and a reference to that
    // same list is returned.
    QList<vak::FoundFile>& result = FindFiles(dir.path(), QStringLiteral("TURDATA*.DAT"), true, false, list);
    EXPECT_EQ(&result, &list);
    // One entry already there plus A, B, c and the subfolder's X.
    ASSERT_EQ(list.size(), 5);
    EXPECT_EQ(list.first().path, QStringLiteral("/already/there"));
    // The folder's own files come before those of its subfolders.
    EXPECT_EQ(list.last().path, dir.file(QStringLiteral("TURDATA_OLD.DAT/TURDATA_X.DAT")));
}

TEST_F(FindFilesTest, WithTimesCarriesEachFilesModificationTime) {
    const QDateTime stamp(QDate(2009, 5, 17), QTime(6, 30, 0));
    QFile f(dir.file(QStringLiteral("TURDATA_A.DAT")));
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(stamp, QFileDevice::FileModificationTime));
    f.close();

    // With the fourth argument true, each result carries the file's modification time, here the
    // stamp set above.
    const QList<vak::FoundFile> withTimes = FindFiles(dir.path(), QStringLiteral("TURDATA_A.DAT"), false, true);
    ASSERT_EQ(withTimes.size(), 1);
    EXPECT_EQ(withTimes.first().modified, stamp);

    const QList<vak::FoundFile> without = FindFiles(dir.path(), QStringLiteral("TURDATA_A.DAT"));
    ASSERT_EQ(without.size(), 1);
    // Without it, the time stays an invalid QDateTime.
    EXPECT_FALSE(without.first().modified.isValid());
}

TEST(FindFiles, MissingFolderGivesEmptyList) {
    vaktest::ScratchDir dir;
    // Neither a missing folder nor an empty folder name raises an error; both simply give no
    // results.
    EXPECT_TRUE(FindFiles(dir.file(QStringLiteral("NoSuchFolder")), QStringLiteral("*.dat"), true, true).isEmpty());
    EXPECT_TRUE(FindFiles(QString(), QStringLiteral("*.*")).isEmpty());
}
