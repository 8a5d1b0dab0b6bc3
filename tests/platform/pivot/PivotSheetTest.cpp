// The sheet the grid shows and the exports write, and the measure formats.
#include "platform/pivot/PivotSheet.h"
#include "platform/pivot/PivotCube.h"
#include "platform/pivot/PivotMap.h"
#include "platform/pivot/PivotNumberFormat.h"
#include "tests/platform/pivot/PivotFixture.h"

#include <gtest/gtest.h>

using namespace vak;

namespace {

// Fixture: the cube reads the six bird rows, takes every field as a dimension and ANTAL as one
// measure with the pattern "#0". Each test sets the map's rows and columns, and may add measures,
// before it calls texts.
class Sheet : public ::testing::Test {
protected:
    void SetUp() override {
        table = pivottest::resultTable(pivottest::birds());
        cube.setFactTable(table.get());
        for (const QString& f : table->fieldNames())
            cube.addDimension(f, f);
        cube.addMeasure(QStringLiteral("ANTAL"), QStringLiteral("#0"));
    }
    // The cube is activated only here, so a measure a test adds after SetUp still counts. The
    // sheet is built from the map, and each row's cell texts are returned: header rows first, then
    // the value rows, then the column totals row.
    QList<QStringList> texts(const PivotSheet::Options& options = {}) {
        cube.activate();
        const PivotSheet sheet = PivotSheet::fromMap(map, options);
        QList<QStringList> rows;
        for (int r = 0; r < sheet.rowCount(); ++r)
            rows << sheet.rowTexts(r);
        return rows;
    }
    std::unique_ptr<MemTable> table;
    PivotCube cube;
    PivotMap map{&cube};
};

} // namespace

// Worked totals: Ederfugl has 40 in 2023 and 25 in 2024, giving 65. The 2024 column is 25 + 50 + 1
// + 2 = 78, and all six counts give 418. Ørn has no 2023 row, so its cell is a zero cell shown as
// "0".
TEST_F(Sheet, OneLevelEachWayWithTotalsAndZeroCells) {
    map.setRows({"ARTNAVN"});
    map.setColumns({"AAR"});
    const QList<QStringList> expected = {{"AAR", "2023", "2024", "Rækketotaler"},
                                         {"ARTNAVN", "ANTAL", "ANTAL", "ANTAL"},
                                         {"Ederfugl", "40", "25", "65"},
                                         {"Stær", "300", "50", "350"},
                                         {"Ørn", "0", "3", "3"},
                                         {"Kolonnetotaler", "340", "78", "418"}};
    EXPECT_EQ(texts(), expected);

    // Without zero cells and dimension names
    const QList<QStringList> bare = texts({false, false});
    // With both options off, the two corner cells that held the dimension names are empty, and
    // Ørn's missing 2023 cell is an empty text instead of "0".
    EXPECT_EQ(bare.at(0).at(0), QString());
    EXPECT_EQ(bare.at(1).at(0), QString());
    EXPECT_EQ(bare.at(4), QStringList({"Ørn", "", "3", "3"}));
}

// Three header rows: two column levels and the dimension-name row. Hiding empty rows leaves the
// four species and locality pairs that have counts. With the totals row that makes 3 + 4 + 1. The
// value columns are the four year and locality pairs. The Skagen totals are 40 in 2023 and 25 + 50
// = 75 in 2024.
TEST_F(Sheet, TwoLevelsSpanTheirOuterMembers) {
    map.setRows({"ARTNAVN", "LOKNAVN"});
    map.setColumns({"AAR", "LOKNAVN"});
    map.setHideEmptyRows(true);
    const QList<QStringList> rows = texts();
    ASSERT_EQ(rows.size(), 3 + 4 + 1);
    // Only the first cell of a spanning member carries its text; the cells it covers read as
    // empty.
    EXPECT_EQ(rows.at(0), QStringList({"AAR", "", "2023", "", "2024", "", "Rækketotaler"}));
    EXPECT_EQ(rows.at(1), QStringList({"LOKNAVN", "", "Amager", "Skagen", "Amager", "Skagen", ""}));
    EXPECT_EQ(rows.at(2), QStringList({"ARTNAVN", "LOKNAVN", "ANTAL", "ANTAL", "ANTAL", "ANTAL", "ANTAL"}));
    EXPECT_EQ(rows.at(4), QStringList({"Stær", "Amager", "300", "0", "0", "0", "300"}));
    EXPECT_EQ(rows.at(5), QStringList({"", "Skagen", "0", "0", "0", "50", "50"}));
    EXPECT_EQ(rows.at(7), QStringList({"Kolonnetotaler", "", "300", "40", "3", "75", "418"}));

    // The sheet is built again, outside texts, to inspect spans and cell kinds; the cube is still
    // active from the call above.
    const PivotSheet sheet = PivotSheet::fromMap(map, {});
    EXPECT_EQ(sheet.headerRowCount(), 3);
    EXPECT_EQ(sheet.headerColumnCount(), 2);
    EXPECT_EQ(sheet.cell(0, 2).columnSpan, 2); // 2023 over its two localities
    EXPECT_EQ(sheet.cell(0, 6).rowSpan, 2);    // the row totals' title over both column levels
    EXPECT_EQ(sheet.cell(4, 0).rowSpan, 2);    // Stær over its two localities
    EXPECT_TRUE(sheet.cell(5, 0).covered);
    EXPECT_EQ(sheet.cell(4, 2).kind, PivotCell::Value);
    EXPECT_EQ(sheet.cell(4, 2).value.toDouble(), 300);
    EXPECT_EQ(sheet.cell(7, 6).kind, PivotCell::Total);
}

// A second measure on the same field gives each year, and the row totals, two adjacent columns.
// The second column uses "#,##0.00", which writes a comma as the decimal mark, so 300 becomes
// "300,00".
TEST_F(Sheet, EveryMeasureGetsAColumnUnderEachMember) {
    cube.addMeasure(QStringLiteral("ANTAL"), QStringLiteral("#,##0.00"));
    map.setRows({"ARTNAVN"});
    map.setColumns({"AAR"});
    const QList<QStringList> rows = texts();
    EXPECT_EQ(rows.at(0), QStringList({"AAR", "2023", "", "2024", "", "Rækketotaler", ""}));
    EXPECT_EQ(rows.at(3), QStringList({"Stær", "300", "300,00", "50", "50,00", "350", "350,00"}));
}

// With no column level there is one ANTAL column and no row-totals title. Amager is 300 + 1 + 2 =
// 303, and Skagen is 40 + 25 + 50 = 115.
TEST_F(Sheet, NoColumnLevelGivesOneColumnWithoutRowTotals) {
    map.setRows({"LOKNAVN"});
    const QList<QStringList> expected = {
        {"LOKNAVN", "ANTAL"}, {"Amager", "303"}, {"Skagen", "115"}, {"Kolonnetotaler", "418"}};
    EXPECT_EQ(texts(), expected);
}

// Values are rounded to the pattern's decimal places. A "," in the pattern groups thousands with a
// period, and the decimal mark is a comma. So 12.6 becomes "13", and -0.2 becomes "0" with no
// minus sign.
TEST(PivotNumberFormat, Formats) {
    struct Case {
        double value;
        const char* format;
        const char* text;
    };
    const Case cases[] = {{12.6, "#0", "13"},         {-0.2, "#0", "0"},
                          {1234567, "#0", "1234567"}, {1234567, "#,##0", "1.234.567"},
                          {2.5, "0.00", "2,50"},      {-1234.5, "#,##0.0", "-1.234,5"}};
    for (const Case& c : cases)
        EXPECT_EQ(FormatPivotNumber(c.value, QString::fromLatin1(c.format)), QString::fromUtf8(c.text)) << c.format;
}
