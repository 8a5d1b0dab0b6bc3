/*
 * Tests GetVersionInfo and QueryVersionString, which read the version record placed in a program
 * file by VAK_VERSION_RECORD. Each built program must read back its own names and versions. The
 * test program's own record shows that values found only in the other language block come back
 * empty. Files without a readable record must fail and leave the caller's TVersionInfo alone.
 * QueryVersionString answers from the record of the last successful GetVersionInfo, so a failed
 * load must not change what it returns.
 */
#include "platform/util/VersionInfo.h"
#include "platform/util/VersionRecordFormat.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

// This test program's own record: a Danish block and one value only in an English block.
// clang-format off
VAK_VERSION_RECORD(VAK_VERSION_RECORD_MAGIC "\0"
                   "040604E4\\FileVersion\0" "9.8.7.6\0"
                   "040604E4\\ProductName\0" "Prøveprogram\0"
                   "040904E4\\Comments\0" "English only\0");
// clang-format on

namespace {

// Path of a built program in vaktest::binDir(), by its bare name.
QString program(const QString& name) {
    return vaktest::binDir() + QLatin1Char('/') + name;
}

// A negative length copies the whole file. A positive one copies only the first length bytes,
// which is how the truncated program is made.
void copyFile(const QString& from, const QString& to, qint64 length = -1) {
    QFile in(from);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly)) << from.toStdString();
    QFile out(to);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(length < 0 ? in.readAll() : in.read(length));
}

// Returns false both when the tool is not found on the search path and when it exits with a
// non-zero code, so callers treat a missing tool and a failed run alike.
bool runTool(const QString& tool, const QStringList& args) {
    const QString path = QStandardPaths::findExecutable(tool);
    return !path.isEmpty() && QProcess::execute(path, args) == 0;
}

// Presets two fields to a marker value. A test can then tell whether a read overwrote them (with a
// value or with empty) or left them as they were.
TVersionInfo sentinel() {
    TVersionInfo info;
    info.FileVersion = QStringLiteral("untouched");
    info.Comments = QStringLiteral("untouched");
    return info;
}

struct ProgramCase {
    const char* file;
    const char* description;
};

// Runs the same checks once for each program listed in INSTANTIATE_TEST_SUITE_P.
class ProgramRecord : public ::testing::TestWithParam<ProgramCase> {};

} // namespace

TEST_P(ProgramRecord, ReadsBackTheRecordOfTheBuiltProgram) {
    const QString name = QLatin1String(GetParam().file);
    TVersionInfo info = sentinel();
    ASSERT_TRUE(GetVersionInfo(program(name), info));
    EXPECT_EQ(info.FileVersion, QStringLiteral("3.1.3.7"));
    EXPECT_EQ(info.ProductVersion, QStringLiteral("3.1.3.7"));
    EXPECT_EQ(info.FileDescription, QString::fromUtf8(GetParam().description));
    // Both names must equal the file's bare name, for example OpdatVak.
    EXPECT_EQ(info.OriginalFilename, name);
    EXPECT_EQ(info.InternalName, name);
    EXPECT_EQ(info.ProductName, QStringLiteral("Vaktavlen 3"));
    // Comments started as "untouched", so an empty result shows that a successful read clears a
    // value the record lacks.
    EXPECT_EQ(info.Comments, QString());
    // Answers from the record GetVersionInfo just loaded; an unknown value name yields an empty
    // string.
    EXPECT_EQ(QueryVersionString(QStringLiteral("FileVersion")), QStringLiteral("3.1.3.7"));
    EXPECT_EQ(QueryVersionString(QStringLiteral("NoSuchValue")), QString());
}

INSTANTIATE_TEST_SUITE_P(Programs, ProgramRecord,
                         ::testing::Values(ProgramCase{"Vaktavle3", "Vaktavlen 3"},
                                           ProgramCase{"OpdatVak", "Vaktavlen 3 databaseopgradering"},
                                           ProgramCase{"VaktavleExec", "Vaktavlen 3 programopdatering"}));

// The record must survive strip --strip-all on a copy of the program. Where strip is not available
// the test is skipped.
TEST(VersionInfo, StrippedProgramKeepsItsRecord) {
    vaktest::ScratchDir dir;
    const QString copy = dir.file(QStringLiteral("Vaktavle3"));
    copyFile(program(QStringLiteral("Vaktavle3")), copy);
    if (!runTool(QStringLiteral("strip"), {QStringLiteral("--strip-all"), copy}))
        GTEST_SKIP() << "strip is not available";
    TVersionInfo info;
    ASSERT_TRUE(GetVersionInfo(copy, info));
    EXPECT_EQ(info.FileVersion, QStringLiteral("3.1.3.7"));
}

TEST(VersionInfo, ValueOnlyInAnotherLanguageBlockIsEmpty) {
    TVersionInfo info = sentinel();
    // Reads this test program's own record, declared at the top of the file.
    ASSERT_TRUE(GetVersionInfo(QCoreApplication::applicationFilePath(), info));
    EXPECT_EQ(info.FileVersion, QStringLiteral("9.8.7.6"));
    EXPECT_EQ(info.ProductName, QStringLiteral("Prøveprogram"));
    // Comments exists only in the other block and CompanyName in no block, so both must be empty.
    EXPECT_EQ(info.Comments, QString());
    EXPECT_EQ(info.CompanyName, QString());
    EXPECT_EQ(QueryVersionString(QStringLiteral("Comments")), QString());
}

// Five kinds of file always fail, plus a copy without the record section when objcopy exists. Each
// failure must leave the sentinel fields untouched and leave QueryVersionString answering from the
// OpdatVak record loaded first.
TEST(VersionInfo, FilesWithoutRecordLeaveRecordAndLoadedValuesAlone) {
    vaktest::ScratchDir dir;
    const QString exe = program(QStringLiteral("OpdatVak"));

    const QString text = dir.file(QStringLiteral("notes.txt"));
    QFile f(text);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("Sourcefile=x\nDestFile=y\n");
    f.close();

    const QString empty = dir.file(QStringLiteral("empty"));
    // Opening for writing creates a zero-byte file.
    QFile(empty).open(QIODevice::WriteOnly);

    const QString truncated = dir.file(QStringLiteral("truncated"));
    // Keeps only the first 200 bytes of the program.
    copyFile(exe, truncated, 200);

    const QString damaged = dir.file(QStringLiteral("damaged"));
    copyFile(exe, damaged);
    QFile d(damaged);
    ASSERT_TRUE(d.open(QIODevice::ReadWrite));
    d.seek(0x28); // section header offset of a 64-bit file, pointed past the end
    d.write(QByteArray(8, '\x7f'));
    d.close();

    QStringList files{text, empty, truncated, damaged, dir.file(QStringLiteral("missing"))};
    const QString withoutRecord = dir.file(QStringLiteral("without-record"));
    // Added to the list only when objcopy ran, since nothing else here removes the record section.
    if (runTool(QStringLiteral("objcopy"),
                {QStringLiteral("--remove-section=" VAK_VERSION_RECORD_SECTION), exe, withoutRecord}))
        files.append(withoutRecord);

    TVersionInfo loaded;
    ASSERT_TRUE(GetVersionInfo(exe, loaded));
    for (const QString& file : files) {
        TVersionInfo info = sentinel();
        EXPECT_FALSE(GetVersionInfo(file, info)) << file.toStdString();
        EXPECT_EQ(info.FileVersion, QStringLiteral("untouched")) << file.toStdString();
        EXPECT_EQ(info.Comments, QStringLiteral("untouched")) << file.toStdString();
        // CompanyName is empty in the sentinel as well, so this shows only that no value was
        // written into it.
        EXPECT_EQ(info.CompanyName, QString()) << file.toStdString();
        EXPECT_EQ(QueryVersionString(QStringLiteral("OriginalFilename")), QStringLiteral("OpdatVak"));
    }
}
