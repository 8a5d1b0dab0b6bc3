// The Tab key of the entry grids on the observations table in a shown grid, and the painting of
// styled cells.
#include "core/GridUtilsU.h"
#include "core/datamodule/EntryFieldSetup.h"
#include "platform/ui/DBGrid.h"
#include "tests/core/EntryFixture.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using coretest::EntryFixture;

namespace {

// Tests the Tab handling of HandleGridKey in a shown DBGrid over the observations of trip 1, and
// the cell painting of DrawCellText and InitCellStyle. GridKeyTest opens the fixture data and
// routes the grid's onKeyDown to HandleGridKey with the fixture's appendAtEnd flag and an optional
// message callback. It then shows and activates the window and focuses the grid. Its helpers set
// tab stops, move the cursor, press keys and read the current field and dataset row. Each move and
// key press ends with settle, which runs posted events and deferred deletes before any check. The
// painting tests render into a white 120×24 image and compare pixel colours at the fill, the text
// columns and the edge rings.
void settle() {
    for (int i = 0; i < 3; ++i) {
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// The observations of trip 1 (two rows) in an entry grid whose Tab key goes through HandleGridKey.
class GridKeyTest : public ::testing::Test {
protected:
    void SetUp() override {
        dm = fixture.open();
        dm->tblTurData->open();
        // The trip table is positioned on TURID 1 before the observations are opened.
        dm->tblTurData->locate(QStringLiteral("TURID"), 1);
        dm->tblFugleData->open();
        grid = new vak::DBGrid(&window);
        (new QVBoxLayout(&window))->addWidget(grid);
        // A field is a tab stop only if it carries FieldFlagTabStop; tabStops() sets the flag.
        grid->tabStop = [](const vak::Field& f) { return FieldHasFlags(f, FieldFlagTabStop); };
        grid->onKeyDown = [this](QKeyEvent& e) {
            int key = e.key();
            return HandleGridKey(grid, key, e.modifiers(), appendAtEnd,
                                 withMessages ? TShowMessage([this](const QString& t) { messages << t; })
                                              : TShowMessage());
        };
        grid->setDataSet(dm->tblFugleData);
        window.resize(900, 300);
        window.show();
        QApplication::setActiveWindow(&window);
        // The window must be active for QTest key clicks to reach the focused widget.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        grid->setFocus();
        settle();
    }

    // Only the named fields are tab stops.
    void tabStops(const QStringList& names) {
        // Every field gets its flag set or cleared, so fields left out of names lose any earlier
        // tab stop.
        for (vak::Field* f : dm->tblFugleData->fields())
            SetFieldFlags(*f, FieldFlagTabStop, names.contains(f->fieldName(), Qt::CaseInsensitive));
    }
    void go(int row, const char* field) {
        // columnOf maps the field name to the model column of the given row.
        grid->setCurrentIndex(grid->model()->index(row, grid->columnOf(QString::fromUtf8(field))));
        settle();
    }
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        // The click goes to whichever widget holds focus at that moment.
        QTest::keyClick(QApplication::focusWidget(), key, modifiers);
        settle();
    }
    // This returns an empty string when the grid has no selected field.
    QString column() const { return grid->selectedField() ? grid->selectedField()->fieldName() : QString(); }
    // The row comes from the dataset's cursor, not from the grid's view.
    int row() const { return dm->tblFugleData->currentRow(); }

    EntryFixture fixture;
    std::unique_ptr<TVakDataModule> dm;
    QWidget window;
    vak::DBGrid* grid = nullptr;
    bool appendAtEnd = true;
    bool withMessages = true;
    QStringList messages;
};

} // namespace

TEST_F(GridKeyTest, TabWalksTheTabStopsAndAppendsAfterTheLast) {
    tabStops({QStringLiteral("ARTNR"), QStringLiteral("ANTAL"), QStringLiteral("ADF")});
    go(0, "ARTNR");
    press(Qt::Key_Tab);
    EXPECT_EQ(column(), QStringLiteral("ANTAL"));
    press(Qt::Key_Tab);
    EXPECT_EQ(column(), QStringLiteral("ADF"));
    press(Qt::Key_Tab); // the first row's last tab stop: a new row at the end
    EXPECT_EQ(dm->tblFugleData->state(), vak::DataSetState::Insert);
    // The trip has rows 0 and 1, so the inserted row is row 2.
    EXPECT_EQ(row(), 2);
    EXPECT_EQ(column(), QStringLiteral("ARTNR"));
    EXPECT_TRUE(messages.isEmpty());

    press(Qt::Key_Backtab, Qt::ShiftModifier); // Shift+Tab is the grid's own
    EXPECT_EQ(row(), 1);
    EXPECT_EQ(column(), QStringLiteral("ADF"));
}

// With appendAtEnd false, Tab from the last tab stop goes to the first tab stop of the next row.
// The record count stays 2 and the dataset stays in Browse.
TEST_F(GridKeyTest, WithoutAppendTabMovesToTheNextRow) {
    appendAtEnd = false;
    withMessages = false;
    tabStops({QStringLiteral("ARTNR"), QStringLiteral("ADF")});
    go(0, "ADF");
    press(Qt::Key_Tab);
    EXPECT_EQ(row(), 1);
    EXPECT_EQ(column(), QStringLiteral("ARTNR"));
    EXPECT_EQ(dm->tblFugleData->state(), vak::DataSetState::Browse);
    EXPECT_EQ(dm->tblFugleData->recordCount(), 2);
}

TEST_F(GridKeyTest, ARequiredFieldShowingADashKeepsTheCursor) {
    tabStops({QStringLiteral("ARTNR"), QStringLiteral("ADF"), QStringLiteral("NOTER")});
    dm->tblFugleData->fieldByName(QStringLiteral("ADF"))->setRequired(true);
    go(0, "ADF");
    // The empty required field shows "-", which HandleGridKey treats as unfilled while a message
    // callback is present.
    ASSERT_EQ(dm->tblFugleData->fieldByName(QStringLiteral("ADF"))->displayText(), QStringLiteral("-"));
    press(Qt::Key_Tab);
    EXPECT_EQ(messages, QStringList({QStringLiteral("Feltet ADF skal udfyldes")}));
    EXPECT_EQ(column(), QStringLiteral("ADF"));
    EXPECT_EQ(row(), 0);

    withMessages = false; // no callback, no check
    press(Qt::Key_Tab);
    EXPECT_EQ(column(), QStringLiteral("NOTER"));
}

// A single tab stop is both the first and the last, so Tab from the last row inserts row 2 and
// stays in ANTAL.
TEST_F(GridKeyTest, ASingleTabStopGoesToTheNewRow) {
    tabStops({QStringLiteral("ANTAL")});
    go(1, "ANTAL");
    press(Qt::Key_Tab);
    EXPECT_EQ(row(), 2);
    EXPECT_EQ(column(), QStringLiteral("ANTAL"));
    EXPECT_EQ(dm->tblFugleData->state(), vak::DataSetState::Insert);
}

// HandleGridKey returns false and leaves the key as it was for Return, for an object that is not a
// grid, and for Shift+Tab.
TEST_F(GridKeyTest, OtherKeysAndOtherObjectsPassUntouched) {
    int key = Qt::Key_Return;
    EXPECT_FALSE(HandleGridKey(grid, key, Qt::NoModifier, true, {}));
    EXPECT_EQ(key, int(Qt::Key_Return));
    key = Qt::Key_Tab;
    EXPECT_FALSE(HandleGridKey(&window, key, Qt::NoModifier, true, {}));
    EXPECT_FALSE(HandleGridKey(grid, key, Qt::ShiftModifier, true, {}));
    EXPECT_EQ(key, int(Qt::Key_Tab));
}

// ---------------------------------------------------------------- painting

namespace {

// The text is painted with a black default pen over a white background, across the whole image as
// the cell rectangle.
QImage paint(const QString& text, const TCellStyle& style, const QSize& size = QSize(120, 24)) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setPen(Qt::black);
    DrawCellText(p, QRect(QPoint(0, 0), size), text, style);
    return image;
}

// Columns holding a pixel of the colour.
QList<int> columnsWith(const QImage& image, const QColor& colour) {
    // The inner break records each x once, so the list is ascending and gives the leftmost and
    // rightmost painted columns.
    QList<int> columns;
    for (int x = 0; x < image.width(); ++x)
        for (int y = 0; y < image.height(); ++y)
            if (image.pixelColor(x, y) == colour) {
                columns << x;
                break;
            }
    return columns;
}

} // namespace

TEST(DrawCellText, FillTextAndEdges) {
    TCellStyle style;
    style.Alignment = caRight;
    style.Edges = ceTop;
    style.FillColour = Qt::red;
    // InitCellStyle resets everything: left alignment, no edges, EdgeKind 2 and invalid colours.
    InitCellStyle(style);
    EXPECT_EQ(style.Alignment, caLeft);
    EXPECT_EQ(style.Edges, 0);
    EXPECT_EQ(style.EdgeKind, 2);
    EXPECT_FALSE(style.FillColour.isValid());
    EXPECT_FALSE(style.LineColour.isValid());
    EXPECT_FALSE(style.FontColour.isValid());

    style.FillColour = QColor(200, 220, 255);
    style.FontColour = QColor(0, 0, 255);
    const QImage fillOnly = paint(QString(), style);
    // The fill is read at the cell's centre, (60, 12).
    EXPECT_EQ(fillOnly.pixelColor(60, 12), style.FillColour);
    EXPECT_EQ(paint(QStringLiteral("@"), style), fillOnly) << "\"@\" paints only the fill";

    const QImage left = paint(QStringLiteral("Gråand"), style);
    style.Alignment = caRight;
    const QImage right = paint(QStringLiteral("Gråand"), style);
    const QList<int> leftText = columnsWith(left, style.FontColour);
    const QList<int> rightText = columnsWith(right, style.FontColour);
    ASSERT_FALSE(leftText.isEmpty());
    ASSERT_FALSE(rightText.isEmpty());
    // Left-aligned text starts at least 2 pixels in and ends before the middle at x 60.
    // Right-aligned text ends at x 116 or earlier, leaving a margin of 4 or more pixels.
    EXPECT_GE(leftText.first(), 2);
    EXPECT_LT(leftText.last(), 60);
    EXPECT_GT(rightText.first(), 60);
    EXPECT_LE(rightText.last(), 120 - 4);

    // With the font colour invalid and the text "@", only the fill and the edges are painted.
    style.FontColour = QColor();
    style.Edges = ceTop | ceRight;
    style.LineColour = QColor(0, 128, 0);
    const QImage lines = paint(QStringLiteral("@"), style);
    // The top edge is at y 0 and the right edge at x 119. The left column x 0 and the bottom row y
    // 23 keep the fill because they are not in Edges.
    EXPECT_EQ(lines.pixelColor(30, 0), style.LineColour);
    EXPECT_EQ(lines.pixelColor(119, 12), style.LineColour);
    EXPECT_EQ(lines.pixelColor(0, 12), style.FillColour);
    EXPECT_EQ(lines.pixelColor(30, 23), style.FillColour);

    // Without a line colour, raised edges: light above, shadow below.
    style.LineColour = QColor();
    style.Edges = ceTop | ceBottom;
    const QImage raised = paint(QStringLiteral("@"), style);
    // EdgeKind is still the default 2, which gives a highlight on top and a shadow at the bottom,
    // as case kind 2 below shows.
    EXPECT_EQ(raised.pixelColor(30, 0), QColor(255, 255, 255));
    EXPECT_EQ(raised.pixelColor(30, 23), QColor(160, 160, 160));
    EXPECT_EQ(raised.pixelColor(0, 12), style.FillColour);
}

// Each kind of three-dimensional edge is a set of borders, one pixel ring each from the outside in:
// raised outer (light / dark shadow), sunken outer (shadow / highlight), raised inner (highlight /
// shadow), sunken inner (dark shadow / light). Read at the top and the bottom edge of a cell.
TEST(DrawCellText, EdgeKindsDrawTheirBorders) {
    const QColor highlight(255, 255, 255), light(227, 227, 227), shadow(160, 160, 160), dark(105, 105, 105);
    const QColor fill(200, 220, 255);
    struct Case {
        int kind;
        QList<QColor> top;    // rings 0.. at the top edge
        QList<QColor> bottom; // rings 0.. at the bottom edge
    };
    // Each list ends with the fill to mark where the border stops. Kind 1 has four rings, and kind
    // 7 paints the same as kind 2.
    const QList<Case> cases = {
        {0, {light, shadow, fill}, {dark, highlight, fill}},
        {1, {light, shadow, highlight, dark, fill}, {dark, highlight, shadow, light, fill}},
        {2, {highlight, fill}, {shadow, fill}},
        {3, {shadow, highlight, fill}, {highlight, shadow, fill}},
        {7, {highlight, fill}, {shadow, fill}},
    };
    for (const Case& c : cases) {
        TCellStyle style;
        InitCellStyle(style);
        style.FillColour = fill;
        style.Edges = ceLeft | ceRight | ceTop | ceBottom;
        style.EdgeKind = quint8(c.kind);
        const QImage image = paint(QStringLiteral("@"), style);
        for (int ring = 0; ring < c.top.size(); ++ring) {
            EXPECT_EQ(image.pixelColor(60, ring), c.top[ring]) << "kind " << c.kind << " top ring " << ring;
            // Bottom rings are read from y 23 upward, at the cell's horizontal middle.
            EXPECT_EQ(image.pixelColor(60, 23 - ring), c.bottom[ring]) << "kind " << c.kind << " bottom ring " << ring;
        }
    }
    // Only the chosen edges are drawn.
    TCellStyle style;
    InitCellStyle(style);
    style.FillColour = fill;
    style.Edges = ceLeft;
    style.EdgeKind = 1;
    const QImage left = paint(QStringLiteral("@"), style);
    // With kind 1 on the left edge only, x 0 is the outer light ring and x 3 the innermost dark
    // ring, while the top and right stay fill.
    EXPECT_EQ(left.pixelColor(0, 12), light);
    EXPECT_EQ(left.pixelColor(3, 12), dark);
    EXPECT_EQ(left.pixelColor(60, 0), fill);
    EXPECT_EQ(left.pixelColor(119, 12), fill);
}
