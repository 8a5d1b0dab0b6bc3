// The settings file's profile rules, order keeping, encodings and write-through.
#include "platform/settings/IniFile.h"
#include "platform/util/FileLock.h"
#include "tests/support/LockHolder.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <sys/wait.h>
#include <unistd.h>

using vak::IniFile;

namespace {

// Returns an empty array when the file cannot be opened, so a missing file compares equal to no
// bytes.
QByteArray readBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Truncate discards any earlier content, so each test starts from exactly the given bytes.
void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Each line feeds one ReadRule case: a comment and a key before any section, an empty value, a key
// and value padded with blanks, a commented-out key, two keys that differ only in case, a line
// with no '=', and a second [SYSTEM] section whose key must stay hidden.
const QByteArray kSample = "; settings\n"
                           "TOP=before any section\n"
                           "[SYSTEM]\n"
                           "DATABASE_NAME=Felt\n"
                           "DEBUG=\n"
                           "  Spaced Key  =  padded value  \n"
                           "; DEBUG=commented\n"
                           "DUP=first\n"
                           "dup=second\n"
                           "no equals sign here\n"
                           "\n"
                           "[Setup]\n"
                           "SHOWNEWS=1\n"
                           "[SYSTEM]\n"
                           "LATER=hidden by the first section\n";

// One ReadString expectation against kSample: the section and key asked for, and the text expected
// when "<default>" is the default.
struct ReadCase {
    const char* what;
    const char* section;
    const char* key;
    const char* expected;
};

class ReadRule : public ::testing::TestWithParam<ReadCase> {};

// Each case writes a fresh copy of kSample into its own scratch folder, so no case sees another's
// file.
TEST_P(ReadRule, ReadString) {
    const ReadCase& c = GetParam();
    vaktest::ScratchDir dir;
    const QString path = dir.file(QStringLiteral("Vaktavle3.ini"));
    writeBytes(path, kSample);
    // A new IniFile reads the file from disk for every case, and the text in what labels the rule
    // on failure.
    EXPECT_EQ(
        IniFile(path).ReadString(QString::fromUtf8(c.section), QString::fromUtf8(c.key), QStringLiteral("<default>")),
        QString::fromUtf8(c.expected))
        << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    ProfileRules, ReadRule,
    ::testing::Values(ReadCase{"plain value", "SYSTEM", "DATABASE_NAME", "Felt"},
                      ReadCase{"names ignore case", "system", "database_name", "Felt"},
                      ReadCase{"empty value is empty, not the default", "SYSTEM", "DEBUG", ""},
                      ReadCase{"missing key gives the default", "SYSTEM", "NOPE", "<default>"},
                      ReadCase{"missing section gives the default", "NOPE", "DEBUG", "<default>"},
                      ReadCase{"blanks around names and values are trimmed", "SYSTEM", "Spaced Key", "padded value"},
                      ReadCase{"first of two keys wins", "SYSTEM", "DUP", "first"},
                      ReadCase{"comment is no key", "SYSTEM", "; DEBUG", "<default>"},
                      ReadCase{"key before any section is ignored", "SYSTEM", "TOP", "<default>"},
                      ReadCase{"only the first section of a name counts", "SYSTEM", "LATER", "<default>"},
                      ReadCase{"mixed-case section", "SETUP", "ShowNews", "1"}));

// One value text, checked through ReadInteger and through ReadBool with both defaults. A bool that
// comes out the same under both defaults was parsed; one that follows the default was not.
struct NumberCase {
    const char* text;
    int integer;    // read with default 42
    bool withTrue;  // Boolean read with default true
    bool withFalse; // Boolean read with default false
};

class NumberRule : public ::testing::TestWithParam<NumberCase> {};

TEST_P(NumberRule, ReadIntegerAndBool) {
    const NumberCase& c = GetParam();
    vaktest::ScratchDir dir;
    const QString path = dir.file(QStringLiteral("n.ini"));
    // The value line is exactly "K=" followed by the case's text, before any trimming.
    writeBytes(path, QByteArray("[S]\nK=") + c.text + "\n");
    IniFile ini(path);
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("S"), QStringLiteral("K"), 42), c.integer) << c.text;
    EXPECT_EQ(ini.ReadBool(QStringLiteral("S"), QStringLiteral("K"), true), c.withTrue) << c.text;
    EXPECT_EQ(ini.ReadBool(QStringLiteral("S"), QStringLiteral("K"), false), c.withFalse) << c.text;
}

// Worked cases: " 7 " is trimmed to 7; any nonzero integer such as -1 or 17 reads as true. An
// empty value, the words true and false, a trailing letter, hex notation and 99999999999, which is
// too large for int, all give the default to both readers.
INSTANTIATE_TEST_SUITE_P(ProfileRules, NumberRule,
                         ::testing::Values(NumberCase{"0", 0, false, false}, NumberCase{"1", 1, true, true},
                                           NumberCase{"-1", -1, true, true}, NumberCase{"17", 17, true, true},
                                           NumberCase{" 7 ", 7, true, true}, NumberCase{"", 42, true, false},
                                           NumberCase{"true", 42, true, false}, NumberCase{"false", 42, true, false},
                                           NumberCase{"7x", 42, true, false}, NumberCase{"0x10", 42, true, false},
                                           NumberCase{"99999999999", 42, true, false}));

// Reading a file that does not exist gives each default and must not create the file.
TEST(IniFile, BooleansAndIntegersFallBackToTheDefaultWhenMissing) {
    vaktest::ScratchDir dir;
    IniFile ini(dir.file(QStringLiteral("none.ini")));
    EXPECT_FALSE(ini.ReadBool(QStringLiteral("SYSTEM"), QStringLiteral("ALLOW_TEST_VERSIONS"), false));
    EXPECT_TRUE(ini.ReadBool(QStringLiteral("SETUP"), QStringLiteral("FORMRESTORE"), true));
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("SYSTEM"), QStringLiteral("PRIMARY_AREA"), 0), 0);
    EXPECT_FALSE(QFile::exists(ini.FileName()));
}

TEST(IniFile, WritesKeepOrderCommentsAndUnchangedLines) {
    vaktest::ScratchDir dir;
    const QString path = dir.file(QStringLiteral("Vaktavle3.ini"));
    writeBytes(path, "; top comment\n"
                     "[SYSTEM]\n"
                     "Database_Name = Felt\n"
                     "DEBUG=0\n"
                     "\n"
                     "; about setup\n"
                     "[SETUP]\n"
                     "SHOWNEWS=1\n");
    IniFile ini(path);
    // system matches SYSTEM and DATABASE_NAME matches Database_Name. The stored spelling stays,
    // while the blanks around '=' are dropped.
    ini.WriteString(QStringLiteral("system"), QStringLiteral("DATABASE_NAME"), QStringLiteral("Data"));
    // A new key goes right after its section's last key, ahead of the blank line.
    ini.WriteString(QStringLiteral("SYSTEM"), QStringLiteral("PRIMARY_AREA"), QStringLiteral("3"));
    // UPGRADE is a new section, appended at the end, with true written as 1.
    ini.WriteBool(QStringLiteral("UPGRADE"), QStringLiteral("SYNC"), true);
    // Setup reuses the existing [SETUP] header rather than adding a section.
    ini.WriteInteger(QStringLiteral("Setup"), QStringLiteral("SORTING_ART"), 1);
    EXPECT_EQ(readBytes(path), QByteArray("; top comment\n"
                                          "[SYSTEM]\n"
                                          "Database_Name=Data\n"
                                          "DEBUG=0\n"
                                          "PRIMARY_AREA=3\n"
                                          "\n"
                                          "; about setup\n"
                                          "[SETUP]\n"
                                          "SHOWNEWS=1\n"
                                          "SORTING_ART=1\n"
                                          "[UPGRADE]\n"
                                          "SYNC=1\n"));
}

TEST(IniFile, ListsSectionsKeysAndValuesInFileOrder) {
    vaktest::ScratchDir dir;
    const QString path = dir.file(QStringLiteral("l.ini"));
    writeBytes(path, kSample);
    IniFile ini(path);
    // A repeated section name is listed once, spelled as in its first header, so Setup appears as
    // written.
    EXPECT_EQ(ini.ReadSections(), (QStringList{QStringLiteral("SYSTEM"), QStringLiteral("Setup")}));
    // Only the first [SYSTEM] counts. dup, the comment, the line without '=' and the key before
    // any section are all left out, so four keys remain.
    EXPECT_EQ(ini.ReadSection(QStringLiteral("system")),
              (QStringList{QStringLiteral("DATABASE_NAME"), QStringLiteral("DEBUG"), QStringLiteral("Spaced Key"),
                           QStringLiteral("DUP")}));
    const QList<QPair<QString, QString>> values = ini.ReadSectionValues(QStringLiteral("SYSTEM"));
    ASSERT_EQ(values.size(), 4);
    // An empty value gives an empty string, not a missing pair.
    EXPECT_EQ(values[1], qMakePair(QStringLiteral("DEBUG"), QString()));
    EXPECT_EQ(values[3], qMakePair(QStringLiteral("DUP"), QStringLiteral("first")));
    EXPECT_TRUE(ini.ReadSection(QStringLiteral("NOPE")).isEmpty());
    EXPECT_TRUE(ini.SectionExists(QStringLiteral("setup")));
    EXPECT_FALSE(ini.SectionExists(QStringLiteral("DATABASE")));
    EXPECT_TRUE(ini.ValueExists(QStringLiteral("SYSTEM"), QStringLiteral("debug")));
    // TOP lies before any section header, so no section holds it.
    EXPECT_FALSE(ini.ValueExists(QStringLiteral("SYSTEM"), QStringLiteral("TOP")));
}

TEST(IniFile, EraseSectionAndDeleteKey) {
    vaktest::ScratchDir dir;
    const QString path = dir.file(QStringLiteral("e.ini"));
    // Both calls match names regardless of case, and the calls naming missing entries change
    // nothing.
    writeBytes(path, "[DATABASE]\nData=Default database\nFelt=Feltbog\n; end of list\n[DATABSEVERSION]\nFelt=31307\n");
    IniFile ini(path);
    ini.DeleteKey(QStringLiteral("database"), QStringLiteral("FELT"));
    ini.DeleteKey(QStringLiteral("DATABASE"), QStringLiteral("missing"));
    ini.EraseSection(QStringLiteral("databseversion"));
    ini.EraseSection(QStringLiteral("missing"));
    // The erased section loses its header and keys, while the comment line just above its header
    // stays in the file.
    EXPECT_EQ(readBytes(path), QByteArray("[DATABASE]\nData=Default database\n; end of list\n"));
}

TEST(IniFile, UpdateWritesAllItsChangesAtTheEndInOneGo) {
    vaktest::ScratchDir dir;
    const QString path = dir.file(QStringLiteral("Vaktavle3.ini"));
    const QByteArray before = "[Visible]\nARTNR=1\n; kept\n[Required]\nANTAL=0\n[OLD]\nX=1\n";
    writeBytes(path, before);
    IniFile ini(path);
    // The callback gets a Batch that collects every change, and Update writes them all once the
    // callback returns.
    ini.Update([&](IniFile::Batch& batch) {
        batch.WriteBool(QStringLiteral("visible"), QStringLiteral("ARTNR"), false);
        // ANTAL is new in Visible, so it lands right after ARTNR and before the comment line.
        batch.WriteBool(QStringLiteral("Visible"), QStringLiteral("ANTAL"), true);
        batch.WriteInteger(QStringLiteral("Required"), QStringLiteral("ANTAL"), 1);
        batch.WriteString(QStringLiteral("TabStop"), QStringLiteral("ARTNR"), QStringLiteral("1"));
        batch.EraseSection(QStringLiteral("OLD"));
        batch.DeleteKey(QStringLiteral("Visible"), QStringLiteral("missing"));
        // The batch reads its own changes; the file is untouched until the end.
        EXPECT_EQ(batch.ReadString(QStringLiteral("VISIBLE"), QStringLiteral("artnr"), QString()), QStringLiteral("0"));
        EXPECT_FALSE(batch.ValueExists(QStringLiteral("OLD"), QStringLiteral("X")));
        EXPECT_EQ(readBytes(path), before);
    });
    // OLD is gone, the missing key left no trace, and TabStop is appended as a new section.
    EXPECT_EQ(readBytes(path), QByteArray("[Visible]\nARTNR=0\nANTAL=1\n; kept\n[Required]\nANTAL=1\n"
                                          "[TabStop]\nARTNR=1\n"));
    // Hidden files are listed too, so any leftover temporary file would appear here.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("Vaktavle3.ini")});
}

TEST(IniFile, UpdateThatThrowsOrChangesNothingLeavesTheFileAlone) {
    vaktest::ScratchDir dir;
    const QString path = dir.file(QStringLiteral("Vaktavle3.ini"));
    writeBytes(path, "[SYSTEM]\nDEBUG=1\n");
    IniFile ini(path);
    // Update lets the callback's exception pass through, and the pending write never reaches the
    // file.
    EXPECT_THROW(ini.Update([](IniFile::Batch& batch) {
        batch.WriteString(QStringLiteral("SYSTEM"), QStringLiteral("DEBUG"), QStringLiteral("0"));
        throw std::runtime_error("stopped half-way");
    }),
                 std::runtime_error);
    EXPECT_EQ(readBytes(path), QByteArray("[SYSTEM]\nDEBUG=1\n"));

    // An unchanged file is not written: a file that cannot be replaced raises nothing.
    IniFile unwritable(dir.file(QStringLiteral("no-such-folder/Vaktavle3.ini")));
    // The folder does not exist, so any write would fail; deleting from an absent file changes
    // nothing, so nothing is written.
    EXPECT_NO_THROW(unwritable.Update(
        [](IniFile::Batch& batch) { batch.DeleteKey(QStringLiteral("SYSTEM"), QStringLiteral("DEBUG")); }));
    // A real change has to be written, so the missing folder raises IniFileError.
    EXPECT_THROW(unwritable.Update([](IniFile::Batch& batch) {
        batch.WriteString(QStringLiteral("SYSTEM"), QStringLiteral("DEBUG"), QStringLiteral("1"));
    }),
                 vak::IniFileError);
}

// Deletes on an absent file are no-ops and must not create it.
TEST(IniFile, ChangesOnMissingFileCreateNothing) {
    vaktest::ScratchDir dir;
    IniFile ini(dir.file(QStringLiteral("none.ini")));
    ini.DeleteKey(QStringLiteral("A"), QStringLiteral("B"));
    ini.EraseSection(QStringLiteral("A"));
    EXPECT_FALSE(QFile::exists(ini.FileName()));
}

TEST(IniFile, WriteIsSeenByANewObjectAndLeavesNoTemporaryFile) {
    vaktest::ScratchDir dir;
    const QString path = dir.file(QStringLiteral("Vaktavle3.ini"));
    IniFile writer(path);
    // Each write is read back by a new object, which shows that every write reaches the disk
    // before WriteInteger returns, 20 times in a row.
    for (int i = 0; i < 20; ++i) {
        writer.WriteInteger(QStringLiteral("UPGRADE"), QStringLiteral("DONE"), i);
        ASSERT_EQ(IniFile(path).ReadInteger(QStringLiteral("UPGRADE"), QStringLiteral("DONE"), -1), i);
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("Vaktavle3.ini")});
}

TEST(IniFile, DanishValuesRoundTripAsUtf8) {
    vaktest::ScratchDir dir;
    const QString path = dir.file(QStringLiteral("dk.ini"));
    const QString value = QStringLiteral("Ærø, Søndervig – Åmosen og Hjørring");
    // The key Fælles is found as FÆLLES, so case-insensitive matching also covers letters beyond
    // ASCII.
    IniFile(path).WriteString(QStringLiteral("DATABASE"), QStringLiteral("Fælles"), value);
    EXPECT_EQ(IniFile(path).ReadString(QStringLiteral("database"), QStringLiteral("FÆLLES"), QString()), value);
    // The file is plain UTF-8, with no byte order mark and a newline after the value.
    EXPECT_EQ(readBytes(path), QByteArray("[DATABASE]\nFælles=") + value.toUtf8() + "\n");
}

TEST(IniFile, OldWindows1252FileReadsAndIsWrittenBackAsUtf8) {
    vaktest::ScratchDir dir;
    const QString path = dir.file(QStringLiteral("old.ini"));
    // These bytes are not valid UTF-8 and end in CRLF; the reader falls back to Windows-1252, as
    // the expected text shows.
    writeBytes(path, "[DATABASE]\r\nS\xf8nderho=Bed\xe6kkelse \x80 \x96 \xc5\r\n");
    IniFile ini(path);
    const QString expected = QStringLiteral("Bedækkelse € – Å");
    EXPECT_EQ(ini.ReadString(QStringLiteral("DATABASE"), QStringLiteral("Sønderho"), QString()), expected);

    ini.WriteString(QStringLiteral("DATABASE"), QStringLiteral("Data"), QStringLiteral("Default database"));
    // Writing converts the whole file, the old line included, to UTF-8, and the new line also gets
    // CRLF.
    EXPECT_EQ(readBytes(path),
              QStringLiteral("[DATABASE]\r\nSønderho=%1\r\nData=Default database\r\n").arg(expected).toUtf8());
}

TEST(IniFile, ByteOrderMarkIsSkippedAndKept) {
    vaktest::ScratchDir dir;
    const QString path = dir.file(QStringLiteral("bom.ini"));
    // The UTF-8 byte order mark must not become part of the first line, or [SYSTEM] would not be
    // recognised.
    writeBytes(path, "\xEF\xBB\xBF[SYSTEM]\nDEBUG=1\n");
    IniFile ini(path);
    EXPECT_EQ(ini.ReadString(QStringLiteral("SYSTEM"), QStringLiteral("DEBUG"), QString()), QStringLiteral("1"));
    ini.WriteString(QStringLiteral("SYSTEM"), QStringLiteral("DEBUG"), QStringLiteral("0"));
    // The mark is written back ahead of the first line.
    EXPECT_EQ(readBytes(path), QByteArray("\xEF\xBB\xBF[SYSTEM]\nDEBUG=0\n"));
}

TEST(IniFile, LineBreaksInAValueCannotAddKeys) {
    vaktest::ScratchDir dir;
    const QString path = dir.file(QStringLiteral("nl.ini"));
    IniFile ini(path);
    // Each CR and each LF in a value becomes a space, so this value reads back with two spaces
    // where CRLF was, and no SYSTEM section is created.
    ini.WriteString(QStringLiteral("DATABASE"), QStringLiteral("Felt"), QStringLiteral("x\n[SYSTEM]\r\nDEBUG=1"));
    EXPECT_FALSE(ini.SectionExists(QStringLiteral("SYSTEM")));
    EXPECT_EQ(ini.ReadString(QStringLiteral("DATABASE"), QStringLiteral("Felt"), QString()),
              QStringLiteral("x [SYSTEM]  DEBUG=1"));
}

TEST(IniFile, UnwritableFileRaisesAndReadsStillGiveDefaults) {
    vaktest::ScratchDir dir;
    // The file's folder does not exist: reads fall back to their defaults and writes throw.
    IniFile ini(dir.file(QStringLiteral("no-such-folder/Vaktavle3.ini")));
    EXPECT_EQ(ini.ReadString(QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("d")), QStringLiteral("d"));
    EXPECT_THROW(ini.WriteString(QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("v")), vak::IniFileError);
}

TEST(IniFile, UnreadableFileIsNotReplacedByAWrite) {
    vaktest::ScratchDir dir;
    const QString path = dir.file(QStringLiteral("locked.ini"));
    writeBytes(path, "[SYSTEM]\nDATABASE_NAME=Felt\n");
    // Leaving only the owner's write bit makes the file unreadable for an ordinary user.
    QFile::setPermissions(path, QFileDevice::WriteOwner);
    QFile probe(path);
    // A user who can still open the file, such as the superuser, would make the check meaningless,
    // so the test is skipped.
    if (probe.open(QIODevice::ReadOnly))
        GTEST_SKIP() << "permissions do not bind this user";
    IniFile ini(path);
    // A write must first read the old content; when it cannot, it throws instead of replacing the
    // file with only the new key.
    EXPECT_THROW(ini.WriteString(QStringLiteral("SYSTEM"), QStringLiteral("DEBUG"), QStringLiteral("1")),
                 vak::IniFileError);
    // Read permission is restored so the content can be compared.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    EXPECT_EQ(readBytes(path), QByteArray("[SYSTEM]\nDATABASE_NAME=Felt\n"));
}

// Two processes change one file at the same time, each its own keys: the changes are made one after
// the other, so the file ends with every key of both and nothing else.
TEST(IniFile, TwoProcessesChangingOneFileDoSoInTurn) {
    vaktest::ScratchDir dir;
    const QString path = dir.file(QStringLiteral("Vaktavle3.ini"));
    writeBytes(path, "[SYSTEM]\nDATABASE_NAME=Data\n");
    // 150 keys per process make the two writers overlap many times.
    constexpr int Keys = 150;
    auto writer = [&](const QString& section) {
        // The child runs on a copy of this test's memory, and each loop step opens a fresh
        // IniFile, so every write is a separate read and rewrite of the file.
        const pid_t child = ::fork();
        if (child == 0) {
            try {
                for (int i = 0; i < Keys; ++i)
                    IniFile(path).WriteInteger(section, QStringLiteral("KEY%1").arg(i), i);
            } catch (const vak::IniFileError&) {
                // std::_Exit ends the child at once, without destructors or exit handlers, so the
                // child never runs the rest of the test; the status tells the parent whether a
                // write failed.
                std::_Exit(1);
            }
            std::_Exit(0);
        }
        return child;
    };
    const pid_t writers[] = {writer(QStringLiteral("FIRST")), writer(QStringLiteral("SECOND"))};
    for (const pid_t w : writers) {
        int status = 0;
        // Both children are reaped in turn, and a wrong pid or a nonzero exit fails the test.
        ASSERT_EQ(::waitpid(w, &status, 0), w);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a change failed";
    }

    const QList<QByteArray> lines = readBytes(path).split('\n');
    // Two original lines, plus a header and 150 keys for each section, plus the empty piece after
    // the final newline: 2 + 2 * 151 + 1 = 305.
    ASSERT_GE(lines.size(), 2 + 2 * (1 + Keys));
    // The original lines stay first, untouched by either writer.
    EXPECT_EQ(lines.mid(0, 2), (QList<QByteArray>{"[SYSTEM]", "DATABASE_NAME=Data"}));
    const IniFile ini(path);
    for (const char* section : {"FIRST", "SECOND"}) {
        // Each section must hold all 150 keys with their values, so no write from one process was
        // lost by the other's rewrite.
        EXPECT_EQ(ini.ReadSection(QString::fromLatin1(section)).size(), Keys) << section;
        for (int i = 0; i < Keys; ++i)
            EXPECT_EQ(ini.ReadInteger(QString::fromLatin1(section), QStringLiteral("KEY%1").arg(i), -1), i);
    }
    QStringList sections = ini.ReadSections();
    sections.sort();
    EXPECT_EQ(sections, (QStringList{"FIRST", "SECOND", "SYSTEM"}));
    // Exactly 305 pieces leave no room for duplicated or extra lines.
    EXPECT_EQ(lines.size(), 2 + 2 * (1 + Keys) + 1) << "no stray line";
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("Vaktavle3.ini")});
}

// A change that another process keeps waiting for longer than a few seconds gives up with a Danish
// error that says so, and the file stays as it was.
TEST(IniFile, AChangeKeptWaitingByAnotherProcessSaysTheFileIsInUse) {
    vaktest::ScratchDir dir;
    const QString path = dir.file(QStringLiteral("Vaktavle3.ini"));
    writeBytes(path, "[SYSTEM]\nDEBUG=1\n");
    vaktest::LockHolder holder(path, vak::FileLock::Open::ExistingOnly);
    // Unless the lock is really held, the rest of the test would prove nothing.
    ASSERT_TRUE(holder.holds());
    try {
        // With the lock held elsewhere this call must throw; reaching the next line counts as the
        // failure.
        IniFile(path).WriteString(QStringLiteral("SYSTEM"), QStringLiteral("DEBUG"), QStringLiteral("0"));
        ADD_FAILURE() << "written while another process held the file";
    } catch (const vak::IniFileError& e) {
        // The message is the exact Danish text with the file's path filled in.
        EXPECT_EQ(e.message(), QStringLiteral("Filen %1 kan ikke gemmes: Filen er i brug.").arg(path));
    }
    // Killing the holder process releases its lock.
    holder.kill();
    // The refused write left the file as it was.
    EXPECT_EQ(readBytes(path), QByteArray("[SYSTEM]\nDEBUG=1\n"));
    // Its holder gone, the file is changed at once.
    IniFile(path).WriteString(QStringLiteral("SYSTEM"), QStringLiteral("DEBUG"), QStringLiteral("0"));
    EXPECT_EQ(readBytes(path), QByteArray("[SYSTEM]\nDEBUG=0\n"));
}

} // namespace
