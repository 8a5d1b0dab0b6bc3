// The grid on screen and the field bars, driven with the mouse.
#include "platform/pivot/PivotGrid.h"
#include "platform/pivot/PivotCube.h"
#include "platform/pivot/PivotFieldBar.h"
#include "platform/pivot/PivotMap.h"
#include "platform/pivot/PivotSheetPainter.h"
#include "tests/platform/pivot/PivotFixture.h"

#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace vak;

namespace {

QList<QVariantList> manyRows(int count) {
    QList<QVariantList> rows;
    for (int i = 0; i < count; ++i)
        rows.append({QStringLiteral("Art %1").arg(i, 3, 10, QLatin1Char('0')), i % 2 ? "Skagen" : "Amager", 2024, 1});
    return rows;
}

class Grid : public ::testing::Test {
protected:
    void build(const QList<QVariantList>& rows) {
        table = pivottest::resultTable(rows);
        cube.setFactTable(table.get());
        for (const QString& f : table->fieldNames())
            cube.addDimension(f, f);
        cube.addMeasure(QStringLiteral("ANTAL"), QStringLiteral("#0"));
        cube.activate();
        map.setRows({"ARTNAVN"});
        map.setColumns({"LOKNAVN"});
    }
    std::unique_ptr<MemTable> table;
    PivotCube cube;
    PivotMap map{&cube};
};

// Drags a field chip with the mouse to a point of another widget.
void drag(QWidget* chip, QWidget* target, QPoint at) {
    const QPoint start = chip->rect().center();
    QTest::mousePress(chip, Qt::LeftButton, {}, start);
    QTest::mouseMove(chip, start + QPoint(10, 10));
    const QPoint end = chip->mapFromGlobal(target->mapToGlobal(at));
    QTest::mouseMove(chip, end);
    QTest::mouseRelease(chip, Qt::LeftButton, {}, end);
    QCoreApplication::processEvents();
}

} // namespace

TEST_F(Grid, ColumnTotalsStayAtTheBottomWhileTheRowsScroll) {
    build(manyRows(60));
    PivotGrid grid;
    grid.setMap(&map);
    grid.resize(400, 260);
    grid.show();
    const int footer = grid.sheet().rowCount() - 1;
    const int viewHeight = grid.viewport()->height();
    EXPECT_EQ(grid.visualCellRect(footer, 0).bottom(), viewHeight - 1);
    EXPECT_EQ(grid.sheet().cell(footer, 3).text, QStringLiteral("60"));

    grid.verticalScrollBar()->setValue(grid.verticalScrollBar()->maximum());
    EXPECT_EQ(grid.visualCellRect(footer, 0).bottom(), viewHeight - 1);
    const QRect lastRow = grid.visualCellRect(footer - 1, 0);
    EXPECT_EQ(lastRow.bottom() + 1, grid.visualCellRect(footer, 0).top()); // the last row right above
    EXPECT_TRUE(grid.visualCellRect(2, 0).isEmpty());                      // the first rows scrolled away
    EXPECT_EQ(grid.visualCellRect(0, 1).top(), 0);                         // the headers stay

    // The footer is painted where it is said to be: the totals' colour, not a row's white.
    const QImage shot = grid.viewport()->grab().toImage();
    const QRect total = grid.visualCellRect(footer, 1);
    EXPECT_NE(shot.pixelColor(total.left() + 2, total.center().y()), QColor(Qt::white));
    EXPECT_EQ(shot.pixelColor(lastRow.right() + 3, lastRow.top() + 2), QColor(Qt::white));

    grid.setFixedColumnTotals(false);
    grid.verticalScrollBar()->setValue(0);
    EXPECT_TRUE(grid.visualCellRect(footer, 0).isEmpty()); // scrolls with the rows, out of sight now
}

TEST_F(Grid, FewRowsKeepTheTotalsRightBelowThem) {
    build(pivottest::birds());
    PivotGrid grid;
    grid.setMap(&map);
    grid.resize(500, 400);
    grid.show();
    const int footer = grid.sheet().rowCount() - 1;
    EXPECT_EQ(grid.visualCellRect(footer, 0).top(), grid.sheetPainter().rowY(footer));
}

TEST_F(Grid, LongHeadersWrapOntoMoreLines) {
    build({{"Art", "En meget lang lokalitet ved den jyske vestkyst", 2024, 1}});
    PivotGrid grid;
    grid.setMap(&map);
    const PivotSheetPainter& p = grid.sheetPainter();
    EXPECT_LE(p.cellRect(0, 1).width(), 140);
    EXPECT_GT(p.rowHeight(0), 2 * QFontMetrics(grid.font()).height());
    EXPECT_LT(p.rowHeight(2), p.rowHeight(0));
}

TEST_F(Grid, FieldsAreDraggedBetweenTheBars) {
    build(pivottest::birds());
    QWidget window;
    auto* available = new PivotFieldBar(PivotFieldBar::Available, "Tilgængelige felter");
    auto* columns = new PivotFieldBar(PivotFieldBar::Columns, "Kolonner");
    auto* rows = new PivotFieldBar(PivotFieldBar::Rows, "Rækker");
    auto* measures = new PivotFieldBar(PivotFieldBar::Measures, "Measures");
    auto* layout = new QVBoxLayout(&window);
    for (PivotFieldBar* bar : {available, columns, rows, measures}) {
        bar->setMap(&map);
        layout->addWidget(bar);
    }
    window.resize(600, 300);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(available->fields(), QStringList({"AAR", "ANTAL"}));
    EXPECT_EQ(rows->fields(), QStringList({"ARTNAVN"}));
    EXPECT_EQ(measures->fields(), QStringList({"ANTAL"}));

    // AAR onto the rows bar, left of ARTNAVN: the outer row level.
    const QRect artnavn = rows->chip("ARTNAVN")->geometry();
    drag(available->chip("AAR"), rows, QPoint(artnavn.left() + 2, artnavn.center().y()));
    EXPECT_EQ(map.rows(), QStringList({"AAR", "ARTNAVN"}));
    EXPECT_EQ(rows->fields(), QStringList({"AAR", "ARTNAVN"}));
    EXPECT_EQ(available->fields(), QStringList({"ANTAL"}));

    // LOKNAVN from the columns to the end of the rows bar; the columns are then empty.
    drag(columns->chip("LOKNAVN"), rows, QPoint(rows->width() - 5, rows->height() / 2));
    EXPECT_EQ(map.rows(), QStringList({"AAR", "ARTNAVN", "LOKNAVN"}));
    EXPECT_TRUE(map.columns().isEmpty());

    // ARTNAVN back to the available fields; a drop on the measures changes nothing.
    drag(rows->chip("ARTNAVN"), available, QPoint(available->width() - 5, 5));
    EXPECT_EQ(map.rows(), QStringList({"AAR", "LOKNAVN"}));
    EXPECT_EQ(available->fields(), QStringList({"ARTNAVN", "ANTAL"}));
    drag(rows->chip("AAR"), measures, QPoint(measures->width() - 5, 5));
    EXPECT_EQ(map.rows(), QStringList({"AAR", "LOKNAVN"}));

    // A click without moving is no drag.
    QTest::mouseClick(available->chip("ANTAL"), Qt::LeftButton);
    EXPECT_EQ(available->fields(), QStringList({"ARTNAVN", "ANTAL"}));
}
