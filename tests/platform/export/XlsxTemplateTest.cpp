// Template workbooks filled with named values and datasets, read back from the written file.
#include "platform/export/XlsxTemplate.h"
#include "platform/db/MemTable.h"
#include "platform/export/XlsxReader.h"
#include "platform/export/XlsxWorkbook.h"
#include "tests/support/TestSupport.h"

#include <QFile>

#include <gtest/gtest.h>

#include <memory>

namespace {

using vak::XlsxWorkbook;

// Builds an open in-memory table named Obs with a text, an integer and a date field and the given
// number of records. Record i gets species i % 3, count i + 1 and date 18 May 2024 plus i days, so
// three records read Gravand 1, Grå Hejre 2 and Skarv 3. A row count of zero gives an open table
// with its fields but no records.
std::unique_ptr<vak::MemTable> observations(int rows) {
    auto t = std::make_unique<vak::MemTable>();
    t->setObjectName(QStringLiteral("Obs"));
    t->addFieldDef(QStringLiteral("ARTNAVN"), vak::FieldType::String, 30);
    t->addFieldDef(QStringLiteral("ANTAL"), vak::FieldType::Integer);
    t->addFieldDef(QStringLiteral("DATO"), vak::FieldType::Date);
    t->createTable();
    t->open();
    const QStringList species = {QStringLiteral("Gravand"), QStringLiteral("Grå Hejre"), QStringLiteral("Skarv")};
    for (int i = 0; i < rows; ++i) {
        t->append();
        t->fieldByName(QStringLiteral("ARTNAVN"))->setValue(species.at(i % 3));
        t->fieldByName(QStringLiteral("ANTAL"))->setValue(qint64(i + 1));
        t->fieldByName(QStringLiteral("DATO"))->setValue(QDate(2024, 5, 18 + i));
        t->post();
    }
    return t;
}

// Turns a date into a spreadsheet day serial by counting days from 30 December 1899, so 18 May
// 2024 gives 45430. The filled workbook stores dates as such plain numbers, which is why the tests
// compare against this value.
double serial(const QDate& date) {
    return double(QDate(1899, 12, 30).daysTo(date));
}

class XlsxTemplateTest : public ::testing::Test {
protected:
    vaktest::ScratchDir dir;
    // Members are built in declaration order, so the scratch folder exists before these paths are
    // taken from it.
    QString templateFile = dir.file(QStringLiteral("Skabelon.xlsx"));
    QString outputFile = dir.file(QStringLiteral("ud.xlsx"));
    // These are the values for <#Title> and <#Dato>. The tests also write "<#dato>" and expect
    // this value, so tag names are matched regardless of case.
    vak::XlsxTemplate::Values values = {{QStringLiteral("Title"), QStringLiteral("Arter")},
                                        {QStringLiteral("Dato"), QStringLiteral("15.06.2024")}};

    // Writes a new template workbook through the callback and closes it, so fill reads a finished
    // file.
    void writeTemplate(const std::function<void(XlsxWorkbook&)>& cells) {
        XlsxWorkbook book(templateFile);
        cells(book);
        book.close();
    }
};

TEST_F(XlsxTemplateTest, ValuesAndRecordBandsAreFilledAndRowsBelowMoveDown) {
    writeTemplate([](XlsxWorkbook& book) {
        book.addSheet(QStringLiteral("Liste"));
        book.setColumnWidth(0, 30);
        book.write(0, 0, QStringLiteral("<#Title>"), XlsxWorkbook::Bold);
        book.write(0, 1, 42);
        book.write(1, 0, QStringLiteral("Udskrevet <#dato>"));
        book.write(2, 0, QStringLiteral("<#Ukendt>"));
        // Row 4 is a record band: tags that name a dataset field repeat the row once per record.
        // Three records therefore fill rows 4 to 6 and move every row below down by two.
        book.write(4, 0, QStringLiteral("<#Obs.ARTNAVN>"));
        book.write(4, 1, QStringLiteral("<#Obs.ANTAL>"));
        // A tag inside other text is replaced as text, and a plain value tag may share a band cell
        // with field tags.
        book.write(4, 2, QStringLiteral("i alt <#Obs.ANTAL> stk. (<#Title>)"));
        book.write(4, 3, QStringLiteral("<#obs.dato>"));
        book.write(6, 0, QStringLiteral("Slut"));
    });
    auto obs = observations(3);
    vak::XlsxTemplate::fill(templateFile, outputFile, values, {{QStringLiteral("Obs"), obs.get()}});

    const QList<vak::XlsxSheet> sheets = vak::XlsxReader::read(outputFile);
    ASSERT_EQ(sheets.size(), 1);
    const vak::XlsxSheet& s = sheets[0];
    EXPECT_EQ(s.name, QStringLiteral("Liste"));
    EXPECT_EQ(s.value(0, 0), QVariant(QStringLiteral("Arter")));
    EXPECT_TRUE(s.cells.value({0, 0}).bold);
    EXPECT_EQ(s.value(0, 1), QVariant(42.0));
    EXPECT_EQ(s.value(1, 0), QVariant(QStringLiteral("Udskrevet 15.06.2024")));
    EXPECT_EQ(s.value(2, 0), QVariant(QStringLiteral("<#Ukendt>"))) << "a tag of no value stays";
    const QStringList names = {"Gravand", "Grå Hejre", "Skarv"};
    for (int r = 0; r < 3; ++r) {
        EXPECT_EQ(s.value(4 + r, 0), QVariant(names[r]));
        EXPECT_EQ(s.value(4 + r, 1), QVariant(double(r + 1))) << "a lone tag keeps the number";
        EXPECT_EQ(s.value(4 + r, 2), QVariant(QStringLiteral("i alt %1 stk. (Arter)").arg(r + 1)));
        // The date field comes back as the day serial of its record's date, not as text.
        EXPECT_EQ(s.value(4 + r, 3), QVariant(serial(QDate(2024, 5, 18 + r))));
    }
    // Slut was written at row 6. The band grew from one row to three, so Slut must now be at row
    // 8, and the empty row 5 must land at row 7.
    EXPECT_EQ(s.value(8, 0), QVariant(QStringLiteral("Slut")));
    EXPECT_FALSE(s.cells.contains({7, 0})) << "the empty row keeps its place below the band";
    // Column widths are compared within one unit, not exactly.
    EXPECT_NEAR(s.columnWidths.value(0), 30, 1);
}

TEST_F(XlsxTemplateTest, AListingTagWritesFieldNamesAndRecordsAndAnEmptyBandVanishes) {
    writeTemplate([](XlsxWorkbook& book) {
        book.addSheet(QStringLiteral("Første"));
        book.write(0, 0, QStringLiteral("Antal:"));
        // A listing tag writes the dataset's field names in bold across the row from its own cell,
        // ARTNAVN to DATO in columns 1 to 3. Below them it writes one row per record.
        book.write(0, 1, QStringLiteral("<#Obs.*>"));
        // A band over a dataset with no records is removed, so the row below it moves up.
        book.write(1, 0, QStringLiteral("<#Tom.ARTNAVN>"));
        book.write(2, 0, QStringLiteral("Efter"));
        book.addSheet(QStringLiteral("Anden"));
        book.write(0, 0, QStringLiteral("<#Title>"));
    });
    auto obs = observations(2);
    auto empty = observations(0);
    vak::XlsxTemplate::fill(templateFile, outputFile, values,
                            {{QStringLiteral("Obs"), obs.get()}, {QStringLiteral("Tom"), empty.get()}});

    const QList<vak::XlsxSheet> sheets = vak::XlsxReader::read(outputFile);
    ASSERT_EQ(sheets.size(), 2);
    const vak::XlsxSheet& s = sheets[0];
    EXPECT_EQ(s.value(0, 0), QVariant(QStringLiteral("Antal:")));
    EXPECT_EQ(s.value(0, 1), QVariant(QStringLiteral("ARTNAVN")));
    EXPECT_EQ(s.value(0, 3), QVariant(QStringLiteral("DATO")));
    EXPECT_TRUE(s.cells.value({0, 1}).bold);
    EXPECT_EQ(s.value(1, 1), QVariant(QStringLiteral("Gravand")));
    EXPECT_EQ(s.value(2, 2), QVariant(2.0));
    // Efter started in row 2. The listing adds two record rows, and the empty band at row 1
    // disappears, so Efter ends in row 2 + 2 − 1 = 3.
    EXPECT_EQ(s.value(3, 0), QVariant(QStringLiteral("Efter"))) << "two records below, the empty band gone";
    // Eleven cells remain on the first sheet: Antal:, three field names, two records of three
    // fields, and Efter.
    EXPECT_EQ(s.cells.size(), 1 + 3 + 2 * 3 + 1);
    EXPECT_EQ(sheets[1].name, QStringLiteral("Anden"));
    EXPECT_EQ(sheets[1].value(0, 0), QVariant(QStringLiteral("Arter")));
}

// Each failure must throw ExportError and leave no output file. The first call fails because no
// template exists yet. The second fails because the template path holds a plain text file.
TEST_F(XlsxTemplateTest, FailuresLeaveNoWorkbook) {
    auto obs = observations(1);
    const vak::XlsxTemplate::DataSets sets = {{QStringLiteral("Obs"), obs.get()}};
    EXPECT_THROW(vak::XlsxTemplate::fill(templateFile, outputFile, values, sets), vak::ExportError) << "no template";

    QFile notAWorkbook(templateFile);
    ASSERT_TRUE(notAWorkbook.open(QIODevice::WriteOnly));
    notAWorkbook.write("Title;Dato\n");
    notAWorkbook.close();
    EXPECT_THROW(vak::XlsxTemplate::fill(templateFile, outputFile, values, sets), vak::ExportError);

    // A tag naming a field that the dataset lacks fails with a message that names both the field
    // and the dataset.
    writeTemplate([](XlsxWorkbook& book) { book.write(0, 0, QStringLiteral("<#Obs.LOKALITET>")); });
    try {
        vak::XlsxTemplate::fill(templateFile, outputFile, values, sets);
        FAIL() << "a field the dataset lacks";
    } catch (const vak::ExportError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Feltet LOKALITET findes ikke i Obs."));
    }
    EXPECT_FALSE(QFile::exists(outputFile));
}

// cellPosition turns an A1-style reference into a zero-based (row, column) pair. In AB12 the
// letters give 1 × 26 + 2 = 28, so column 27, and 12 gives row 11. A reference without letters, or
// with row 0, gives (-1, -1).
TEST(XlsxReader, CellReferences) {
    EXPECT_EQ(vak::XlsxReader::cellPosition(QStringLiteral("A1")), (QPair<int, int>{0, 0}));
    EXPECT_EQ(vak::XlsxReader::cellPosition(QStringLiteral("AB12")), (QPair<int, int>{11, 27}));
    EXPECT_EQ(vak::XlsxReader::cellPosition(QStringLiteral("12")), (QPair<int, int>{-1, -1}));
    EXPECT_EQ(vak::XlsxReader::cellPosition(QStringLiteral("B0")), (QPair<int, int>{-1, -1}));
}

} // namespace
