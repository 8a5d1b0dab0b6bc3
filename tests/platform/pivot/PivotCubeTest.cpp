// The cube's activation and the map's arrangement and sums.
#include "platform/pivot/PivotCube.h"
#include "platform/pivot/PivotError.h"
#include "platform/pivot/PivotMap.h"
#include "tests/platform/pivot/PivotFixture.h"

#include <gtest/gtest.h>

using namespace vak;

namespace {

// Runs the action and returns the PivotError message, or an empty string when nothing is thrown.
// Any other exception passes through.
QString errorOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const PivotError& e) {
        return e.message();
    }
    return {};
}

class Cube : public ::testing::Test {
protected:
    // Every field of the fixture's result table becomes a dimension of the same name, and ANTAL is
    // the one measure, formatted "#0". The cube stays inactive, so each test activates it itself.
    void SetUp() override {
        table = pivottest::resultTable(pivottest::birds());
        cube.setFactTable(table.get());
        for (const QString& f : table->fieldNames())
            cube.addDimension(f, f);
        cube.addMeasure(QStringLiteral("ANTAL"), QStringLiteral("#0"));
    }
    std::unique_ptr<MemTable> table;
    PivotCube cube;
};

} // namespace

TEST(PivotCube, ActivationWantsAMeasureAndExistingFields) {
    auto table = pivottest::resultTable(pivottest::birds());
    PivotCube cube;
    cube.setFactTable(table.get());
    cube.addDimension(QStringLiteral("ARTNAVN"), QStringLiteral("ARTNAVN"));
    // With dimensions but no measure, activation fails and the cube stays inactive.
    EXPECT_EQ(errorOf([&] { cube.activate(); }), QStringLiteral("Der skal angives mindst en measure"));
    EXPECT_FALSE(cube.isActive());

    cube.addMeasure(QStringLiteral("VAEGT"), QStringLiteral("#0"));
    // A measure on a field the fact table lacks also fails. The message names the table as
    // MemResult1.
    EXPECT_EQ(errorOf([&] { cube.activate(); }), QStringLiteral("Feltet VAEGT findes ikke i MemResult1"));
    EXPECT_FALSE(cube.isActive());
}

TEST(PivotCube, MembersFollowTheValueOrder) {
    // Numbers by size, empty values first, text in Danish order (æ, ø, å last).
    auto table = pivottest::resultTable(
        {{"Årfugl", "B", 10, 1}, {"Ørn", "a", 9, 1}, {"Ænder", QVariant(), 100, 1}, {"Agerhøne", "C", QVariant(), 1}});
    PivotCube cube;
    cube.setFactTable(table.get());
    for (const QString f : {"ARTNAVN", "LOKNAVN", "AAR"})
        cube.addDimension(f, f);
    cube.addMeasure(QStringLiteral("ANTAL"), QStringLiteral("#0"));
    cube.activate();
    EXPECT_EQ(cube.members(0), QStringList({"Agerhøne", "Ænder", "Ørn", "Årfugl"}));
    // Case is ignored, so a comes before B.
    EXPECT_EQ(cube.members(1), QStringList({"", "a", "B", "C"}));
    // Numbers sort by value: 9 before 10 and 100. As text, "10" and "100" would come before "9".
    EXPECT_EQ(cube.members(2), QStringList({"", "9", "10", "100"}));
}

TEST_F(Cube, MapSumsPerRowAndColumnWithTotals) {
    cube.activate();
    PivotMap map(&cube);
    map.setRows({"ARTNAVN"});
    map.setColumns({"AAR"});
    ASSERT_TRUE(map.isReady());
    ASSERT_EQ(map.rowCount(), 3);
    ASSERT_EQ(map.columnCount(), 2);
    EXPECT_EQ(map.rowMember(2, 0), QStringLiteral("Ørn"));
    EXPECT_EQ(map.columnMember(1, 0), QStringLiteral("2024"));
    // cell takes a row, a column and a measure index.
    EXPECT_DOUBLE_EQ(map.cell(2, 1, 0), 3); // two rows of Ørn in 2024
    // No Ørn record exists in the first year, so that cell has no value.
    EXPECT_FALSE(map.hasCell(2, 0));
    EXPECT_DOUBLE_EQ(map.rowTotal(1, 0), 350);
    EXPECT_DOUBLE_EQ(map.columnTotal(0, 0), 340);
    // The first year's column total is 340, and with the other year's 78 the grand total is 418.
    // Stær's row total is 350.
    EXPECT_DOUBLE_EQ(map.grandTotal(0), 418);
}

TEST_F(Cube, EmptyRowsShowUnlessHidden) {
    cube.activate();
    PivotMap map(&cube);
    map.setRows({"ARTNAVN", "LOKNAVN"});
    map.setColumns({"AAR"});
    // There are six rows, three species times two localities, even where no record exists.
    EXPECT_EQ(map.rowCount(), 6); // every species at every locality
    map.setHideEmptyRows(true);
    QStringList rows;
    for (int r = 0; r < map.rowCount(); ++r)
        rows << map.rowMember(r, 0) + "/" + map.rowMember(r, 1);
    // Hiding empty rows drops the two combinations without records, which leaves four.
    EXPECT_EQ(rows, QStringList({"Ederfugl/Skagen", "Stær/Amager", "Stær/Skagen", "Ørn/Amager"}));
}

TEST_F(Cube, PlacingDimensionsMovesThemBetweenAxes) {
    cube.activate();
    PivotMap map(&cube);
    map.setRows({"ARTNAVN", "LOKNAVN"});
    map.setColumns({"AAR"});
    int changes = 0;
    QObject::connect(&map, &PivotMap::changed, [&] { ++changes; });

    // Placing AAR among the rows removes it from the columns.
    map.placeDimension("AAR", PivotAxis::Rows, 0);
    EXPECT_EQ(map.rows(), QStringList({"AAR", "ARTNAVN", "LOKNAVN"}));
    EXPECT_TRUE(map.columns().isEmpty());
    EXPECT_EQ(map.columnCount(), 1); // one column of everything
    EXPECT_DOUBLE_EQ(map.columnTotal(0, 0), 418);

    // The index counts positions in the rows as they were shown: AAR, ARTNAVN, LOKNAVN. Index 3 is
    // after LOKNAVN, so AAR ends up last.
    map.placeDimension("AAR", PivotAxis::Rows, 3); // after LOKNAVN as the levels were shown
    EXPECT_EQ(map.rows(), QStringList({"ARTNAVN", "LOKNAVN", "AAR"}));
    // Dimension names are matched regardless of case.
    map.placeDimension("lokNavn", PivotAxis::Columns);
    EXPECT_EQ(map.columns(), QStringList({"LOKNAVN"}));
    map.placeDimension("ARTNAVN", PivotAxis::None);
    EXPECT_EQ(map.rows(), QStringList({"AAR"}));
    EXPECT_EQ(map.axisOf("ARTNAVN"), PivotAxis::None);
    // Each of the four placements emitted changed once. The failing placement below is checked
    // after this count.
    EXPECT_EQ(changes, 4);
    EXPECT_EQ(errorOf([&] { map.placeDimension("VAEGT", PivotAxis::Rows); }),
              QStringLiteral("Dimensionen VAEGT findes ikke"));
}

// The map can be set up before the cube is active. It becomes ready when the cube is activated,
// with no further call, and deactivating empties it again.
TEST_F(Cube, MapFollowsTheCube) {
    PivotMap map(&cube);
    map.setRows({"ARTNAVN"});
    EXPECT_FALSE(map.isReady());
    cube.activate();
    EXPECT_TRUE(map.isReady());
    cube.deactivate();
    EXPECT_FALSE(map.isReady());
    EXPECT_EQ(map.rowCount(), 0);
}
