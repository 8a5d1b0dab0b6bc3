// Files in, rows out: small VK3 files and old exports read into the staging table Import22 of a real
// installation, with the messages and side files of each format.
#include "core/VakError.h"
#include "entry/import/Import22Reader.h"
#include "entry/import/Import22Staging.h"
#include "platform/settings/IniFile.h"
#include "tests/exchange/LocalInstallation.h"
#include "tests/support/FileOpHook.h"
#include "tests/support/ScriptedPrompts.h"

#include <QDir>
#include <QFile>

#include <cerrno>

#include <gtest/gtest.h>

using namespace exchangetest;

namespace {

// The literals are UTF-8 in the source, so the bytes pass through unchanged.
QByteArray utf8(const char* text) {
    return QByteArray(text);
}
// An 8-bit file of an older installation.
QByteArray windows1252(const char* text) {
    // Latin-1 and Windows-1252 give the same byte for the letters these files use, such as ø, æ
    // and å, so toLatin1 yields the 8-bit file.
    return QString::fromUtf8(text).toLatin1();
}

QString fixtureFile(const QString& name) {
    return vaktest::sourceDir() + QStringLiteral("/tests/entry/fixtures/") + name;
}

class Import22ReadTest : public ::testing::Test {
protected:
    // Opening WriteOnly truncates, so a name reused across cases holds only the newest bytes. The
    // file closes when out goes out of scope at the return, before the caller reads it.
    QString file(const QString& name, const QByteArray& bytes) {
        const QString path = m_files.file(name);
        QFile out(path);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
        return path;
    }
    QStringList staged(const QString& columns) {
        // Rows come in RECID order, the order in which they were staged. The expected rows show
        // values joined by '|' and NULL as "null".
        return m_local.rows(QStringLiteral("SELECT %1 FROM Import22 ORDER BY RECID").arg(columns));
    }
    // The local database's System file (where the staging table is), as messages name it.
    QString systemFile() {
        // Native separators match the way the disk-full message spells the path.
        return QDir::toNativeSeparators(m_local.dm().LocalDatabase.systemFolder() + QLatin1Char('/') +
                                        vak::Database::SystemFileName);
    }
    // The message of the error that ends the read; empty when it ended without one.
    QString readError(const QString& path) {
        // The result is kept in m_result for the tests to check. An exception other than EVakError
        // is not caught here and fails the test.
        try {
            m_result = m_reader.ReadSourceFile(path, path);
        } catch (const EVakError& e) {
            return e.message();
        }
        return {};
    }

    vaktest::ScriptedPrompts m_prompts;
    LocalInstallation m_local;
    vaktest::ScratchDir m_files;
    // Members are built in declaration order, so m_local exists before m_staging and m_reader take
    // its data module, and m_staging exists before the reader that takes it. Reordering these
    // fields would hand them an unbuilt object.
    TImport22Staging m_staging{m_local.dm()};
    TImport22Reader m_reader{m_local.dm(), m_staging};
    TImportReadResult m_result;
};

TEST_F(Import22ReadTest, VK3FilesReadIntoTheirColumns) {
    // Each case writes its bytes to the same obs.txt and reads it. Each file's first line is a
    // separator followed by VK3 in either case, and that same character separates the fields. A
    // field line names the columns in file order; without one, the default order applies.
    const struct {
        const char* name;
        QByteArray content;
        const char* columns;
        // Worked: 12-05-2024 stages as 2024-05-12. Species 1020 and 123 pad to 01020 and 00123,
        // while 1234567 is longer and kept as it is. Times stay as written (630, 07:45), and a
        // missing or empty field stages as null.
        QStringList rows;
    } cases[] = {
        {"semicolon, default order, species padded",
         utf8(";VK3 Fra andet system\r\n12-05-2024;101001;EJ;1020;3;0630;0815\r\n"
              "13-05-2024;101002;AN;1234567;1\r\n;VK3SLUT\r\n"),
         "DATO, LOKNR, OBSER, ARTNR, ANTAL, TID1, TID2",
         {"2024-05-12|101001|EJ|01020|3|0630|0815", "2024-05-13|101002|AN|1234567|1|null|null"}},
        {"bar separator; opening and closing separators add no field; dates with . and /",
         utf8("|vk3\n|12.05.2024|101001|EJ|123|2|\n|01/06/2024|101001||5110|1\n|vk3slut\n"),
         "DATO, LOKNR, OBSER, ARTNR, ANTAL",
         {"2024-05-12|101001|EJ|00123|2", "2024-06-01|101001|null|05110|1"}},
        {"field line in UTF-8 names KØN, TIDFRA and TIDTIL",
         utf8(";VK3\n;FELTER;DATO;LOKNR;OBSER;ARTNR;ANTAL;KØN;TIDFRA;TIDTIL;METODE\n"
              "1-6-2024;101001;EJ;01020;1;K;0630;07:45;3\n;VK3SLUT\n"),
         "DATO, SEX, TID1, TID2, METODE",
         {"2024-06-01|K|0630|07:45|3"}},
        {"field line in Windows-1252, lower case",
         windows1252(";VK3\r\n;felter;dato;loknr;obser;artnr;antal;køn;tidfra;tidtil\r\n"
                     "01-06-2024;101001;EJ;01020;1;H;630;1815\r\n;VK3SLUT\r\n"),
         "DATO, SEX, TID1, TID2",
         {"2024-06-01|H|630|1815"}},
        {"a quoted field keeps the separator, the quotes go; values in Windows-1252",
         windows1252(";VK3\n;FELTER;DATO;LOKNR;OBSER;ARTNR;ANTAL;NOTER;TURNOTER\n"
                     "12-05-2024;101001;EJ;01020;1;\"ved søen; nordbredden\";\"Blæst\"\n;VK3SLUT\n"),
         "NOTER, TURNOTER",
         {"ved søen; nordbredden|Blæst"}},
        {"a line read twice is staged once",
         utf8(";VK3\n12-05-2024;101001;EJ;01020;1\n12-05-2024;101001;EJ;01020;1\n;VK3SLUT\n"),
         "ARTNR",
         {"01020"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = file(QStringLiteral("obs.txt"), c.content);
        EXPECT_EQ(readError(path), QString());
        EXPECT_EQ(m_reader.Kind(), TImportFileKind::Vk3);
        EXPECT_EQ(staged(QString::fromLatin1(c.columns)), c.rows);
        // Rows counts staged rows, so the line read twice counts once.
        EXPECT_EQ(m_result.Rows, c.rows.size());
        EXPECT_EQ(staged(QStringLiteral("COUNT(*)")), QStringList(QString::number(c.rows.size())))
            << "the staging table was emptied first";
    }
    // After the loop, the setting holds the path of the last case's file, obs.txt.
    EXPECT_EQ(m_local.dm().ReadIniString(QStringLiteral("LAST_V22_FILE"), QStringLiteral("FILENAME"), QString()),
              m_files.file(QStringLiteral("obs.txt")));
}

TEST_F(Import22ReadTest, TheFieldLineAndTheDefaultOrderGiveTheColumnOfEachField) {
    // A file with no field line and no rows leaves the default order: 26 columns, from DATO at 0
    // to OBSTID2 at 25.
    readError(file(QStringLiteral("a.txt"), utf8(";VK3\n;VK3SLUT\n")));
    EXPECT_EQ(m_reader.ColumnFieldName(0), QStringLiteral("DATO"));
    EXPECT_EQ(m_reader.ColumnFieldName(25), QStringLiteral("OBSTID2"));
    EXPECT_EQ(m_reader.ColumnFieldName(26), QString()) << "a further field has no column";

    // Here '#' separates. FieldLineNames keeps the names as written, while ColumnFieldName maps
    // them to staging columns whatever their case: KØN to SEX, TidFra to TID1, TIDTIL to TID2.
    readError(file(QStringLiteral("b.txt"), utf8("#VK3\n#FELTER#ARTNR#KØN#TidFra#TIDTIL\n#VK3SLUT\n")));
    EXPECT_EQ(m_reader.FieldLineNames(), (QStringList{"ARTNR", "KØN", "TidFra", "TIDTIL"}));
    EXPECT_EQ(m_reader.ColumnFieldName(1), QStringLiteral("SEX"));
    EXPECT_EQ(m_reader.ColumnFieldName(2), QStringLiteral("TID1"));
    EXPECT_EQ(m_reader.ColumnFieldName(3), QStringLiteral("TID2"));

    // A .vak file without the VK3 line reads as an old export, whose columns follow the staging
    // table rather than the VK3 default order.
    readError(file(QStringLiteral("c.vak"), utf8("Eksport\n")));
    EXPECT_EQ(m_reader.Kind(), TImportFileKind::OldExport);
    EXPECT_EQ(m_reader.ColumnFieldName(3), QStringLiteral("TID1")) << "the staging table's own order";
    EXPECT_EQ(m_reader.ColumnFieldName(31), QStringLiteral("SUPPLERENDE"));
}

TEST_F(Import22ReadTest, AVK3FileThatCannotBeReadEndsTheReadWithAMessage) {
    // Worked: in "more fields than columns" the field line names 3 columns and the second data
    // line has 4 fields. The read stops there with "Linie 2" and that line's text after '\r',
    // keeping only the first line's 01020; the third line is never staged.
    const struct {
        const char* name;
        QByteArray content;
        // Line numbers count data lines from 1, leaving out the VK3 and field lines. For example,
        // 31-02-2024 sits on the file's third line but is reported as Linie 2.
        QString error;
        QStringList kept; // ARTNR of the rows staged before the error
    } cases[] = {
        {"missing end line",
         utf8(";VK3\n12-05-2024;101001;EJ;01020;1\n"),
         QStringLiteral("Filen mangler slutlinie!"),
         {}},
        {"the row's own column in the field line",
         utf8(";VK3\n;FELTER;DATO;LOKNR;RECID\n12-05-2024;101001;7\n;VK3SLUT\n"),
         QStringLiteral("Feltnavnet \"RECID\" i FELTER-linien kan ikke indlæses. Filen kan ikke indlæses!"),
         {}},
        {"an unknown name in the field line",
         utf8(";VK3\n;FELTER;DATO;ANTAL;KOMMENTAR\n;VK3SLUT\n"),
         QStringLiteral("Feltnavnet \"KOMMENTAR\" i FELTER-linien kan ikke indlæses. Filen kan ikke indlæses!"),
         {}},
        {"more fields than columns",
         utf8(";VK3\n;FELTER;DATO;LOKNR;ARTNR\n12-05-2024;101001;01020\n12-05-2024;101001;05110;7\n"
              "12-05-2024;101002;01020\n;VK3SLUT\n"),
         QStringLiteral("Linie 2: Linien har 4 felter, men der er kun 3 kolonner. Indlæsningen stopper ved denne "
                        "linie!\r12-05-2024;101001;05110;7"),
         {"01020"}},
        {"a date that is no date",
         utf8(";VK3\n12-05-2024;101001;EJ;01020;1\n31-02-2024;101001;EJ;05110;1\n;VK3SLUT\n"),
         QStringLiteral("Linie 2: \"31-02-2024\" er ikke en gyldig værdi for feltet DATO. Indlæsningen stopper ved "
                        "denne linie!\r31-02-2024;101001;EJ;05110;1"),
         {"01020"}},
        {"a year with more digits than an int holds",
         utf8(";VK3\n12-05-2024;101001;EJ;01020;1\n12-05-20240000000000;101001;EJ;05110;1\n;VK3SLUT\n"),
         QStringLiteral("Linie 2: \"12-05-20240000000000\" er ikke en gyldig værdi for feltet DATO. Indlæsningen "
                        "stopper ved denne linie!\r12-05-20240000000000;101001;EJ;05110;1"),
         {"01020"}},
        {"a count that is no number",
         utf8(";VK3\n12-05-2024;101001;EJ;01020;mange\n;VK3SLUT\n"),
         QStringLiteral("Linie 1: \"mange\" er ikke en gyldig værdi for feltet ANTAL. Indlæsningen stopper ved "
                        "denne linie!\r12-05-2024;101001;EJ;01020;mange"),
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A leftover row is planted before each case, and the kept rows never include it. So a
        // read empties the staging table at its start, even when it then fails, and rows staged
        // before the failing line stay.
        m_local.dm().LocalDatabase.exec(QStringLiteral("INSERT INTO Import22 (ARTNR) VALUES ('left over')"));
        EXPECT_EQ(readError(file(QStringLiteral("bad.txt"), c.content)), c.error);
        EXPECT_EQ(staged(QStringLiteral("ARTNR")), c.kept);
    }
}

TEST_F(Import22ReadTest, TheOldExportFixtureJoinsNotesAndReadsEveryColumn) {
    const QString path = fixtureFile(QStringLiteral("old-export.vak"));
    EXPECT_EQ(readError(path), QString());
    EXPECT_EQ(m_reader.Kind(), TImportFileKind::OldExport);
    // No prompt comes, although the fixture's 999999 is an unknown locality, as a later test
    // shows.
    EXPECT_TRUE(m_prompts.asked.isEmpty()) << m_prompts.lastText().toStdString();
    // The first two rows carry the same trip fields, so each bird row holds its trip's data. The
    // third row has only times among its trip fields, and the rest stage as null.
    EXPECT_EQ(staged(QStringLiteral("DATO, LOKNR, OBSER, TID1, TID2, MEDOBSER, VINDRETNING, VINDSTYRKE, SKYDAEKKE, "
                                    "TEMPERATUR, NEDBOERTYPE, NEDBOER, SIGTBARHED, TURNOTER")),
              (QStringList{"1998-05-12|101001|EJ|630|915|Hans Hansen|SV|4|6|12|Regn|2|5000|Blæsende morgen",
                           "1998-05-12|101001|EJ|630|915|Hans Hansen|SV|4|6|12|Regn|2|5000|Blæsende morgen",
                           "1998-05-13|999999|AB|1800|1930|null|null|null|null|null|null|null|null|null"}));
    // A note with a line break inside, "Flok på marken,\nset fra tårnet", comes through as one
    // value.
    EXPECT_EQ(staged(QStringLiteral("ARTNR, ANTAL, ADF, SEX, ALDER, DRAGT, NOTER, YNGLMIN, YNGLMAX, ADULTE, "
                                    "JUVENILE, IMMATURE, PULL, HANNER, HUNNER, DKNING, DATOSPEC, SUPPLERENDE")),
              (QStringList{"02945|3|B|K|AD|-|Ved reden|1|2|0|0|0|0|0|0|X|M|null",
                           "02051|5|-|-|-|-|Flok på marken,\nset fra tårnet|0|0|3|2|0|0|0|0|null|null|F",
                           "01020|1|-|-|-|-|null|0|0|0|0|0|0|0|0|null|null|null"}));
    // Freshly read rows are all unconverted.
    EXPECT_EQ(staged(QStringLiteral("TRANS")), (QStringList{"false", "false", "false"}));
}

TEST_F(Import22ReadTest, AnOldExportLineWithOtherThanThirtyQuotesIsRefusedWithItsMessage) {
    // A line in the old export layout: quoted text fields and bare numbers.
    const QByteArray good = "\"12-05-1998\",101001,\"EJ\",630,915,\"\",\"\",,,,\"\",,,\"\",\"01020\",1,\"-\",\"-\","
                            "\"-\",\"-\",\"\",0,0,0,0,0,0,0,0,\"\",\"\",\"\"";
    QByteArray missing = good; // 29 quotes: DATOSPEC lost one
    missing.replace(",\"\",\"\"", ",\"\",\"");
    QByteArray extra = good; // 31 quotes
    extra.replace("\"EJ\"", "\"E\"J\"");
    // The extra line gets locality 101002, so that if it were staged it would show in the staged
    // rows below.
    extra.replace("101001", "101002");
    const QString path =
        file(QStringLiteral("gl.vak"), "Vaktavle 2.2\r\n" + good + "\r\n" + missing + "\r\n" + extra + "\r\n");
    // A refused line does not end the read with an error; the read goes on with the lines after
    // it.
    EXPECT_EQ(readError(path), QString());
    const QString message = QStringLiteral("Filen indeholder ugyldige data. I linie %1 er der for mange \"-tegn. "
                                           "Linien kan ikke importeres!\r%2\rFilen kan muligvis ikke indlæses "
                                           "korrekt!");
    EXPECT_EQ(m_prompts.texts(), (QStringList{message.arg(3).arg(QString::fromLatin1(extra)),
                                              message.arg(2).arg(QString::fromLatin1(missing))}));
    // Only the good line is staged.
    EXPECT_EQ(staged(QStringLiteral("LOKNR, OBSER")), QStringList{"101001|EJ"});
}

TEST_F(Import22ReadTest, UnknownLocalitiesAreStagedLoggedListedAndSavedBesideTheProgram) {
    QList<TUnknownLocality> reported;
    TImportReadEvents events;
    // The callback is called for each unknown locality, besides the list kept in the result.
    events.UnknownLocality = [&](const TUnknownLocality& line) { reported << line; };
    const QString typed = fixtureFile(QStringLiteral("old-export.vak"));
    // The second argument names the file in the log section below, while the first is the path
    // read.
    m_result = m_reader.ReadSourceFile(typed, QStringLiteral("old-export.vak"), events);

    ASSERT_EQ(m_result.Unknown.size(), 1);
    const TUnknownLocality& unknown = m_result.Unknown.first();
    EXPECT_EQ(reported.size(), 1);
    // NumberStart and NumberLength locate the locality number inside the line.
    EXPECT_EQ(unknown.Line.mid(unknown.NumberStart, unknown.NumberLength), QStringLiteral("999999"));
    EXPECT_EQ(m_local.value(QStringLiteral("SELECT LOKNR FROM Import22 WHERE RECID = :R"),
                            {{QStringLiteral("R"), unknown.RecId}}),
              QVariant(qint64(999999)))
        << "the line stays staged";

    // The unknown line is written, with a trailing '\n', to VakImportError.vak in the program
    // folder, and the result names that file.
    const QString errorFile = m_local.programFolder() + QStringLiteral("/VakImportError.vak");
    EXPECT_EQ(QDir::cleanPath(m_result.ErrorFile), QDir::cleanPath(errorFile));
    QFile saved(errorFile);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(saved.readAll()), unknown.Line + QLatin1Char('\n'));

    // The log is an INI file in the program folder, with a section named by the second argument of
    // the read.
    const vak::IniFile log(m_local.programFolder() + QStringLiteral("/_importfejl.log"));
    const auto entries = log.ReadSectionValues(QStringLiteral("old-export.vak"));
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries.first().second, QStringLiteral("ukendt lok-nr i linien: ") + unknown.Line);
}

TEST_F(Import22ReadTest, AStagingTableOfAnOlderInstallationGetsTheThreeLaterColumns) {
    vak::Database& db = m_local.dm().LocalDatabase;
    const QString table = QLatin1Char('"') + m_staging.TablePath() + QLatin1Char('"');
    // Dropping the three later columns gives the table of an older installation.
    for (const char* column : {"METODE", "OBSTID2", "OBSTID1"})
        db.exec(QStringLiteral("ALTER TABLE ") + table + QStringLiteral(" DROP ") + QLatin1String(column));
    ASSERT_FALSE(m_staging.DataColumns().contains(QStringLiteral("OBSTID1")));
    auto upgrades = [this] {
        return vak::IniFile(m_local.dm().GetLogFileName()).ReadSectionValues(QStringLiteral("DB_UPGRADE IMPORT22"));
    };

    // Reading a file upgrades the table first; a VK3 file may then fill the new columns.
    EXPECT_EQ(readError(file(QStringLiteral("obs.txt"),
                             utf8(";VK3\n;FELTER;DATO;LOKNR;ARTNR;OBSTID1;OBSTID2\n12-05-2024;101001;01020;0700;0715\n"
                                  "12-05-2024;101001;05110\n;VK3SLUT\n"))),
              QString());
    // The upgrade appends the three columns last, in this order.
    EXPECT_EQ(m_staging.DataColumns().mid(m_staging.DataColumns().size() - 3),
              (QStringList{"OBSTID1", "OBSTID2", "METODE"}));
    EXPECT_EQ(staged(QStringLiteral("ARTNR, OBSTID1, OBSTID2, METODE")),
              (QStringList{"01020|0700|0715|1", "05110|null|null|1"}))
        << "METODE defaults to 1";
    // The DB_UPGRADE IMPORT22 section gets one entry, valued with the program version that
    // upgraded the table.
    ASSERT_EQ(upgrades().size(), 1);
    EXPECT_EQ(upgrades().first().second, m_local.dm().ProgramVersion);

    // Called again on a table that already has the columns, it adds no log entry.
    m_staging.UpgradeImportTable();
    EXPECT_EQ(upgrades().size(), 1) << "an upgraded table is left as it is";
}

TEST(Import22Fields, SeparatorsAndQuotesSplitALine) {
    // Worked: leading and trailing separators add no field, and an empty field between two
    // separators stays. Quotes keep a separator inside their field and are removed. Doubled quotes
    // inside quotes drop out ("x ""y"" z" gives x y z), and a line of one separator gives no
    // field.
    const struct {
        const char* line;
        char separator;
        QStringList fields;
    } cases[] = {
        {"a;b;c", ';', {"a", "b", "c"}},
        {";a;b;", ';', {"a", "b"}},
        {"a;;b", ';', {"a", "", "b"}},
        {"\"a;b\";c", ';', {"a;b", "c"}},
        {"\"x \"\"y\"\" z\",2", ',', {"x y z", "2"}},
        {"a;\"\"", ';', {"a", ""}},
        {";", ';', {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(TImport22Reader::SplitFields(QString::fromUtf8(c.line), QLatin1Char(c.separator)), c.fields);
    }
    QList<QPair<int, int>> spans;
    // The optional third argument receives each field's start and length in the line, quotes
    // included: "12" at 1 length 2, "ab" with its quotes at 4 length 4, and c at 9 length 1.
    TImport22Reader::SplitFields(QStringLiteral(";12;\"ab\";c"), QLatin1Char(';'), &spans);
    EXPECT_EQ(spans, (QList<QPair<int, int>>{{1, 2}, {4, 4}, {9, 1}}));
}

TEST(Import22Fields, LinesAreTrimmedAndEmptyOnesDropped) {
    // Worked: the UTF-8 byte order mark goes and CR LF ends lines. Blank and whitespace-only lines
    // drop, and spaces and tabs around a line are trimmed.
    EXPECT_EQ(TImport22Reader::LoadLines("\xEF\xBB\xBF;VK3\r\n  \r\n\t a;b \t\r\n\r\n;VK3SLUT"),
              (QStringList{";VK3", "a;b", ";VK3SLUT"}));
    // A lone CR also ends a line. The byte that is not valid UTF-8 makes the text read as
    // Windows-1252, giving køn.
    EXPECT_EQ(TImport22Reader::LoadLines("k\xF8n\rx"), (QStringList{QStringLiteral("køn"), "x"}))
        << "8-bit text reads as Windows-1252";
}

} // namespace

TEST_F(Import22ReadTest, ADatabaseThatCannotBeWrittenEndsTheReadWithItsCauseAndStagesNothing) {
    // Long lines: the staging table outgrows the page cache, so rows are written before the end.
    QStringList lines{QStringLiteral(";VK3")};
    // The file holds 400 rows of over 6000 characters each, about 2.4 million characters in all.
    for (int i = 1; i <= 400; ++i)
        lines << QStringLiteral("12-05-2024;101001;EJ;01020;%1;;;;;;;;;;").arg(i) + QString(6000, QLatin1Char('n'));
    lines << QStringLiteral(";VK3SLUT");
    const QString path = file(QStringLiteral("lang.txt"), lines.join(QLatin1Char('\n')).toUtf8());
    QString message;
    // Only files named system.db are hooked, armed to fail with ENOSPC, the error of a full disk.
    vaktest::fileops::onlyFilesNamed("system.db");
    vaktest::fileops::arm(1, vaktest::fileops::Action::Fail, ENOSPC);
    try {
        m_reader.ReadSourceFile(path, path);
        ADD_FAILURE() << "read on a full disk";
    } catch (const std::exception& e) {
        // ExceptionMessage gives the text of whatever std::exception ends the read.
        message = ExceptionMessage(e);
    }
    // The hook is disarmed and unfiltered before the checks, so the second read below runs on the
    // disk as normal.
    vaktest::fileops::disarm();
    vaktest::fileops::onlyFilesNamed(nullptr);
    // The message names the System file by its native path and gives the cause of ENOSPC in
    // Danish.
    EXPECT_EQ(message, QStringLiteral("Databasefilen ") + systemFile() +
                           QStringLiteral(" kan ikke skrives: Der er ikke mere plads på disken."));
    // A failed write leaves no staged row and no open transaction, so the read is undone as a
    // whole.
    EXPECT_EQ(m_staging.RowCount(), 0);
    EXPECT_FALSE(m_local.dm().LocalDatabase.inTransaction());

    // With room again the same file reads whole.
    m_result = m_reader.ReadSourceFile(path, path);
    // All 400 lines stage once the disk has room again.
    EXPECT_EQ(m_result.Rows, 400);
}
