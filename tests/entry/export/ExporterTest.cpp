// The CSV and spreadsheet exporters on a real memory table, and the memory-table export.
#include "entry/export/CsvExporterU.h"
#include "entry/export/ExcelExporterU.h"
#include "entry/export/ExportMemTable.h"
#include "entry/export/ExportTarget.h"
#include "platform/db/MemTable.h"
#include "tests/entry/export/ExportXlsxReader.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QLocale>

#include <gtest/gtest.h>

namespace {

using entrytest::ReadXlsx;
using vak::FieldType;

// gtest uses this to print QString values in failure messages as quoted text.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

// Fixture with a memory table of seven fields, one of each field type the exporters handle. Tests
// add rows by field position.
class ExporterTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The program's number format.
        QLocale::setDefault(QLocale(QLocale::Danish, QLocale::Denmark));
        m_table.addFieldDef(QStringLiteral("NAVN"), FieldType::String, 40);
        m_table.addFieldDef(QStringLiteral("ANTAL"), FieldType::Integer);
        m_table.addFieldDef(QStringLiteral("WEBID"), FieldType::LargeInt);
        m_table.addFieldDef(QStringLiteral("VAEGT"), FieldType::Float);
        m_table.addFieldDef(QStringLiteral("DATO"), FieldType::Date);
        m_table.addFieldDef(QStringLiteral("HEMMELIG"), FieldType::Boolean);
        m_table.addFieldDef(QStringLiteral("TID"), FieldType::Time);
        m_table.createTable();
        m_table.open();
    }
    void TearDown() override { QLocale::setDefault(QLocale::c()); }

    void add(const QVariantList& values) {
        m_table.append();
        // The values are set in field order, and an invalid QVariant leaves the field null.
        for (int i = 0; i < values.size(); ++i)
            m_table.field(i)->setValue(values.at(i));
        m_table.post();
    }
    void addSampleRows() {
        // The first row puts a semicolon and double quotes in the text. The second row is all
        // null, and the third has a negative count.
        add({QStringLiteral("Sø; \"ny\""), 5, 1234567890123LL, 1.5, QDate(2024, 5, 17), true, QTime(6, 30)});
        add({QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant()});
        add({QStringLiteral("Vibe"), -3, 7, 2.0, QDate(2023, 1, 2), false, QTime(18, 5)});
    }
    QByteArray fileBytes(const QString& path) {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        return file.readAll();
    }

    vaktest::ScratchDir m_dir;
    vak::MemTable m_table;
};

TEST_F(ExporterTest, CsvLinesQuoteEverythingButNumbers) {
    addSampleRows();
    TCsvExporter exporter;
    exporter.FieldNamesInFirstLine = true;
    exporter.SetDataSet(&m_table);
    exporter.Execute();
    const QString file = m_dir.file(QStringLiteral("ud.csv"));
    exporter.SaveToFile(file);
    // Every field is followed by ';', including the last, and each line ends in CRLF. Integer and
    // Float fields are unquoted, with 2.0 written as 2, while the large integer is quoted like
    // text. A null field becomes "" whatever its type. Inside text, ';' becomes '#' and '"'
    // becomes '\''.
    EXPECT_EQ(QString::fromUtf8(fileBytes(file)),
              QStringLiteral("NAVN;ANTAL;WEBID;VAEGT;DATO;HEMMELIG;TID;\r\n"
                             "\"Sø# 'ny'\";5;\"1234567890123\";1,5;\"17-05-2024\";\"True\";\"06:30\";\r\n"
                             "\"\";\"\";\"\";\"\";\"\";\"\";\"\";\r\n"
                             "\"Vibe\";-3;\"7\";2;\"02-01-2023\";\"False\";\"18:05\";\r\n"));
    // Count is the number of data rows; the header line is not included.
    EXPECT_EQ(exporter.Count, 3);
}

TEST_F(ExporterTest, CsvOfAnEmptyTableIsAnEmptyFileEvenWithFieldNames) {
    TCsvExporter exporter;
    exporter.FieldNamesInFirstLine = true;
    exporter.SetDataSet(&m_table);
    exporter.Execute();
    const QString file = m_dir.file(QStringLiteral("tom.csv"));
    QFile old(file);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    // The old content must be replaced, so an empty result can be told apart from a file that was
    // never written.
    old.write("gammelt indhold");
    old.close();
    exporter.SaveToFile(file);
    EXPECT_TRUE(QFile::exists(file));
    // A table with no rows gives an empty file even though field names were asked for.
    EXPECT_EQ(fileBytes(file), QByteArray());
}

TEST_F(ExporterTest, ProgressCountsAndTheCurrentRowStays) {
    addSampleRows();
    m_table.setRecNo(2);
    QList<int> seen;
    TCsvExporter exporter;
    exporter.SetDataSet(&m_table);
    exporter.SetOnProgress([&](int count) {
        seen << count;
        EXPECT_TRUE(m_table.controlsDisabled());
    });
    exporter.Execute();
    // The progress callback gets the running row count, and controls stay disabled for the whole
    // walk.
    EXPECT_EQ(seen, (QList<int>{1, 2, 3}));
    // After the walk the table is back on the row it was on before, and its controls are enabled
    // again.
    EXPECT_EQ(m_table.recNo(), 2);
    EXPECT_FALSE(m_table.controlsDisabled());
    EXPECT_EQ(exporter.Lines.size(), 3); // no field names unless asked
}

TEST_F(ExporterTest, AnErrorLeavesTheRowAndControlsAsTheyWere) {
    addSampleRows();
    m_table.setRecNo(3);
    TExcelExporter exporter;
    exporter.SetDataSet(&m_table);
    // Throwing from the callback on the second row ends the walk halfway.
    exporter.SetOnProgress([](int count) {
        if (count == 2)
            throw std::runtime_error("stop");
    });
    // The exception passes through Execute unchanged, and the row and controls are still restored.
    EXPECT_THROW(exporter.Execute(), std::runtime_error);
    EXPECT_EQ(m_table.recNo(), 3);
    EXPECT_FALSE(m_table.controlsDisabled());
}

TEST_F(ExporterTest, SpreadsheetCells) {
    addSampleRows();
    TExcelExporter exporter;
    exporter.SetDataSet(&m_table);
    exporter.Execute();
    const QString file = m_dir.file(QStringLiteral("ud.xlsx"));
    exporter.SaveToFile(file);

    const entrytest::XlsxSheet sheet = ReadXlsx(file);
    EXPECT_EQ(sheet.name, QStringLiteral("Vaktavle3"));
    // There is one header row and three data rows.
    EXPECT_EQ(sheet.rowCount(), 4);
    const QString grey = QStringLiteral("FFC0C0C0");
    EXPECT_EQ(sheet.cell(QStringLiteral("A1")).value, QStringLiteral("NAVN"));
    EXPECT_EQ(sheet.cell(QStringLiteral("G1")).value, QStringLiteral("TID"));
    // The header is grey from A through Z even past the seven fields, but nothing is written in
    // AA1.
    for (const char* ref : {"A1", "G1", "H1", "Z1"})
        EXPECT_EQ(sheet.cell(QString::fromLatin1(ref)).fill, grey) << ref;
    EXPECT_FALSE(sheet.cells.contains(QStringLiteral("AA1")));

    struct Expected {
        const char* ref;
        const char* value;
        const char* kind;
    };
    // The float is stored as 1.5 with a point whatever the locale. The large integer, date,
    // boolean and time are stored as text. The all-null row gives blank cells, and data cells have
    // no fill.
    for (const Expected& e :
         {Expected{"A2", "Sø; \"ny\"", "s"}, Expected{"B2", "5", "n"}, Expected{"C2", "1234567890123", "s"},
          Expected{"D2", "1.5", "n"}, Expected{"E2", "17-05-2024", "s"}, Expected{"F2", "True", "s"},
          Expected{"G2", "06:30", "s"}, Expected{"A3", "", ""}, Expected{"B3", "", ""}, Expected{"B4", "-3", "n"}}) {
        const entrytest::XlsxCell cell = sheet.cell(QString::fromLatin1(e.ref));
        EXPECT_EQ(cell.value, QString::fromUtf8(e.value)) << e.ref;
        EXPECT_EQ(cell.kind, QString::fromLatin1(e.kind)) << e.ref;
        EXPECT_TRUE(cell.fill.isEmpty()) << e.ref;
    }
}

// The rows go into a workbook in a temporary folder as they come: it is gone after the save, and
// after a walk that an error ended.
TEST_F(ExporterTest, SpreadsheetRowsWaitInATemporaryFolderThatIsRemoved) {
    addSampleRows();
    const QString temp = m_dir.file(QStringLiteral("tmp"));
    ASSERT_TRUE(QDir().mkpath(temp));
    const QByteArray oldTemp = qgetenv("TMPDIR");
    // TMPDIR is pointed at a folder of the test's own so that the exporter's temporary folder can
    // be counted. The old value is restored at the end.
    qputenv("TMPDIR", temp.toLocal8Bit());
    const auto leftovers = [&] { return QDir(temp).entryList(QDir::AllEntries | QDir::NoDotAndDotDot); };
    {
        TExcelExporter exporter;
        exporter.SetDataSet(&m_table);
        exporter.SetOnProgress([&](int count) {
            // While rows are being written, exactly one entry exists in the temporary location.
            EXPECT_EQ(leftovers().size(), 1);
            if (count == 2)
                throw std::runtime_error("stop");
        });
        EXPECT_THROW(exporter.Execute(), std::runtime_error);
    }
    // The folder is gone after the walk that the exception ended.
    EXPECT_TRUE(leftovers().isEmpty());
    {
        TExcelExporter exporter;
        exporter.SetDataSet(&m_table);
        exporter.Execute();
        const QString file = m_dir.file(QStringLiteral("ud.xlsx"));
        exporter.SaveToFile(file);
        // After a save the folder is also gone, and the saved workbook holds all four rows.
        EXPECT_TRUE(leftovers().isEmpty());
        EXPECT_EQ(ReadXlsx(file).rowCount(), 4);
    }
    if (oldTemp.isNull())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", oldTemp);
}

TEST_F(ExporterTest, SpreadsheetNamesBeyondColumnZHaveNoGreyBackground) {
    vak::MemTable wide;
    // 28 integer fields go two columns past Z, ending at AB.
    for (int i = 1; i <= 28; ++i)
        wide.addFieldDef(QStringLiteral("F%1").arg(i), FieldType::Integer);
    wide.createTable();
    wide.open();
    TExcelExporter exporter;
    exporter.SetDataSet(&wide);
    exporter.Execute();
    const QString file = m_dir.file(QStringLiteral("bred.xlsx"));
    exporter.SaveToFile(file);
    const entrytest::XlsxSheet sheet = ReadXlsx(file);
    EXPECT_EQ(sheet.rowCount(), 1); // only the header of an empty table
    EXPECT_EQ(sheet.cell(QStringLiteral("Z1")).value, QStringLiteral("F26"));
    // Z, the 26th column, is the last grey header. AA and AB carry their names without a fill.
    EXPECT_EQ(sheet.cell(QStringLiteral("Z1")).fill, QStringLiteral("FFC0C0C0"));
    EXPECT_EQ(sheet.cell(QStringLiteral("AA1")).value, QStringLiteral("F27"));
    EXPECT_EQ(sheet.cell(QStringLiteral("AB1")).value, QStringLiteral("F28"));
    EXPECT_TRUE(sheet.cell(QStringLiteral("AB1")).fill.isEmpty());
}

TEST_F(ExporterTest, SpreadsheetThatCannotBeWrittenRaises) {
    TExcelExporter exporter;
    exporter.SetDataSet(&m_table);
    exporter.Execute();
    // Saving into a folder that does not exist throws, and no prompt is involved.
    EXPECT_ANY_THROW(exporter.SaveToFile(m_dir.file(QStringLiteral("findes/ikke/ud.xlsx"))));
}

TEST_F(ExporterTest, MemTableExportReplacesTheExtension) {
    addSampleRows();
    const QString folder = m_dir.file(QStringLiteral("a.b"));
    ASSERT_TRUE(QDir().mkpath(folder));
    // The third argument puts the field names in the first line. The target's extension is
    // replaced by the format's, and the dot in the folder name "a.b" is not taken for one.
    ExportMemTable(m_table, folder + QStringLiteral("/obs.txt"), true, ekCsv);
    EXPECT_TRUE(QString::fromUtf8(fileBytes(folder + QStringLiteral("/obs.csv"))).startsWith(QStringLiteral("NAVN;")));
    // Without field names the file starts with the first data row and overwrites the earlier
    // obs.csv.
    ExportMemTable(m_table, folder + QStringLiteral("/obs"), false, ekCsv);
    EXPECT_TRUE(QString::fromUtf8(fileBytes(folder + QStringLiteral("/obs.csv"))).startsWith(QStringLiteral("\"Sø")));
    ExportMemTable(m_table, folder + QStringLiteral("/obs.txt"), false, ekSpreadsheet);
    EXPECT_EQ(ReadXlsx(folder + QStringLiteral("/obs.xlsx")).rowCount(), 4);
    // None of the three exports created the named .txt file.
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/obs.txt")));
}

TEST(ExportTargetTest, FolderAndBaseName) {
    struct Case {
        QString target, folder, base;
    };
    const QString here = QDir::currentPath();
    // Split trims surrounding spaces and resolves a relative target against the current folder.
    // The base name is everything up to the first dot of the file name. A trailing slash or a name
    // that starts with a dot leaves the base name empty.
    for (const Case& c :
         {Case{"/data/obs.txt", "/data", "obs"}, Case{"/data/x.y.z", "/data", "x"}, Case{"/data/obs", "/data", "obs"},
          Case{"/data/", "/data", ""}, Case{"/data/.kbm", "/data", ""}, Case{"/a.b/obs.csv", "/a.b", "obs"},
          Case{"obs.csv", here, "obs"}, Case{" /data/obs.kbm ", "/data", "obs"}}) {
        const TExportTarget t = TExportTarget::Split(c.target);
        EXPECT_EQ(t.Folder, c.folder) << c.target.toStdString();
        EXPECT_EQ(t.BaseName, c.base) << c.target.toStdString();
    }
    // FileName joins folder, base name and the given extension. "/data/x.y.z" becomes
    // "/data/x.csv", and the root folder gives "/obs.kbm" with a single slash.
    EXPECT_EQ(TExportTarget::Split(QStringLiteral("/data/x.y.z")).FileName(QStringLiteral(".csv")),
              QStringLiteral("/data/x.csv"));
    EXPECT_EQ(TExportTarget::Split(QStringLiteral("/obs")).FileName(QStringLiteral(".kbm")),
              QStringLiteral("/obs.kbm"));
}

} // namespace
