// The data grid over a memory table, driven with keys and mouse clicks in a shown window.
#include "platform/ui/DBGrid.h"
#include "platform/ui/DataAware.h"
#include "tests/platform/ui/dbcontrols_fixtures.h"
#include "tests/support/ScriptedPrompts.h"

#include <QHeaderView>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSignalSpy>

using namespace vak;
using namespace uitest;

namespace {

// Same pattern as Controls, with one grid over observations(rows). The window, which owns the
// grid, is destroyed before the table it shows. The focus starts on the grid, so press() and
// type() send keys to it or to its open cell editor.
struct GridWindow {
    vaktest::ScriptedPrompts prompts;
    std::unique_ptr<MemTable> table;
    Window window;
    DBGrid* grid = new DBGrid;

    // Tests also use 0, 4, 200 and 100000 rows. Row i holds OBSNR i + 1, ANTAL 5 × (i + 1) and
    // "Note i+1".
    explicit GridWindow(int rows = 3) : table(observations(rows)) {
        grid->setDataSet(table.get());
        window.add(grid);
        window.show();
        grid->setFocus();
        settle();
    }

    Field* field(const char* name) const { return table->fieldByName(QString::fromLatin1(name)); }
    // Asks the grid for the column, because hidden or moved fields change the positions.
    int column(const char* name) const { return grid->columnOf(QString::fromLatin1(name)); }
    // Reads the stored value through the table, not the grid, so text still in an open editor does
    // not show here.
    QString value(int row, const char* name) const { return table->displayTextAt(row, *field(name)); }
    QStringList titles() const {
        QStringList out;
        for (int c = 0; c < grid->model()->columnCount(); ++c)
            out << grid->model()->headerData(c, Qt::Horizontal).toString();
        return out;
    }
    // Grid rows are 0-based while recNo() is 1-based: cell row 1 is record 2.
    QModelIndex cell(int row, const char* name) const { return grid->model()->index(row, column(name)); }
    // Sets the current cell directly, not through the mouse or keys.
    void go(int row, const char* name) {
        grid->setCurrentIndex(cell(row, name));
        settle();
    }
    void click(int row, const char* name) {
        // Clicks the centre of the cell's visible rectangle, so the cell must be on screen, and
        // the click takes the same path as a user's.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(cell(row, name)).center());
        settle();
    }
    // Keeps only prompts of type Error, unlike Controls::errors, which takes every text.
    QStringList errors() const {
        QStringList out;
        for (const auto& a : prompts.asked)
            if (a.type == DialogType::Error)
                out << a.text;
        return out;
    }
};

TEST(DBGrid, ColumnsAreTheVisibleFieldsAndFollowChangesAtOnce) {
    GridWindow g;
    // By default every field is a column, in definition order.
    EXPECT_EQ(g.titles(), QStringList({"OBSNR", "ARTNR", "ANTAL", "DATO", "HEMMELIG", "NOTER"}));
    const auto bold = [&](int c) {
        return g.grid->model()->headerData(c, Qt::Horizontal, Qt::FontRole).value<QFont>().bold();
    };
    // The ARTNR title is bold because that field is required.
    EXPECT_TRUE(bold(g.column("ARTNR"))); // required
    EXPECT_FALSE(bold(g.column("ANTAL")));

    g.field("OBSNR")->setVisible(false);
    g.field("NOTER")->setIndex(1);
    g.field("ANTAL")->setDisplayLabel(QStringLiteral("Antal"));
    g.field("ANTAL")->setRequired(true);
    // setIndex(1) places NOTER after OBSNR; with OBSNR hidden, NOTER becomes the first column. The
    // header must follow at once, without settle().
    EXPECT_EQ(g.titles(), QStringList({"NOTER", "ARTNR", "Antal", "DATO", "HEMMELIG"}));
    EXPECT_EQ(g.grid->horizontalHeader()->count(), 5);
    EXPECT_TRUE(bold(g.column("ANTAL")));
    EXPECT_EQ(g.grid->model()->data(g.cell(1, "NOTER")).toString(), QStringLiteral("Note 2"));

    // The title hook styles after the default; refreshTitles repaints for it.
    g.grid->onTitleStyle = [](const Field& f, CellAppearance& look) {
        if (f.fieldName() == QLatin1String("DATO"))
            look.textColor = Qt::darkRed;
    };
    // The hook only takes effect after refreshTitles(); the DATO title then carries the colour the
    // hook set.
    g.grid->refreshTitles();
    EXPECT_EQ(g.grid->model()->headerData(g.column("DATO"), Qt::Horizontal, Qt::ForegroundRole).value<QBrush>().color(),
              QColor(Qt::darkRed));
}

TEST(DBGrid, CurrentRowAndCursorFollowEachOther) {
    GridWindow g;
    g.table->last();
    EXPECT_EQ(g.grid->currentIndex().row(), 2);
    g.click(1, "NOTER");
    // Clicking grid row 1 moves the dataset to record 2 and selects the clicked field.
    EXPECT_EQ(g.table->recNo(), 2);
    EXPECT_EQ(g.grid->selectedField(), g.field("NOTER"));
    press(Qt::Key_Up);
    EXPECT_EQ(g.table->recNo(), 1);
}

TEST(DBGrid, TypedCellIsWrittenAndPostedByMovingToAnotherRow) {
    GridWindow g;
    g.go(0, "ANTAL");
    type(QStringLiteral("7"));
    // The first typed key opens the editor with that key's text and puts the dataset in Edit.
    ASSERT_TRUE(g.grid->isEditorOpen());
    EXPECT_EQ(g.table->state(), DataSetState::Edit); // typing begins the edit
    EXPECT_EQ(g.grid->cellEditor()->text(), QStringLiteral("7"));
    type(QStringLiteral("2"));
    press(Qt::Key_Down);
    EXPECT_FALSE(g.grid->isEditorOpen());
    EXPECT_EQ(g.table->state(), DataSetState::Browse);
    EXPECT_EQ(g.table->recNo(), 2);
    // Down writes "72", posts it and moves to record 2, closing the editor.
    EXPECT_EQ(g.value(0, "ANTAL"), QStringLiteral("72"));
    EXPECT_TRUE(g.errors().isEmpty());
}

TEST(DBGrid, OpenEditorTextGoesAlongWhenCodePostsOrMovesTheDataSet) {
    GridWindow g;
    g.go(0, "ANTAL");
    type(QStringLiteral("9"));
    ASSERT_TRUE(g.grid->isEditorOpen());
    g.table->next();
    settle();
    // A move made by code takes the editor's "9" along, closes the editor and moves the grid's row
    // with the cursor.
    EXPECT_EQ(g.value(0, "ANTAL"), QStringLiteral("9"));
    EXPECT_EQ(g.table->recNo(), 2);
    EXPECT_EQ(g.grid->currentIndex().row(), 1);
    EXPECT_FALSE(g.grid->isEditorOpen());

    g.go(1, "ANTAL");
    type(QStringLiteral("4"));
    g.table->post();
    // A post by code writes "4" too, but unlike next() it leaves the editor open.
    EXPECT_EQ(g.value(1, "ANTAL"), QStringLiteral("4"));
    EXPECT_EQ(g.table->state(), DataSetState::Browse);

    // A refused text stops the move and stays in its editor.
    ASSERT_TRUE(g.grid->isEditorOpen());
    g.grid->cellEditor()->selectAll();
    type(QStringLiteral("0"));
    // The refused "0" makes next() throw SilentAbort. The cursor stays on record 2 with the text
    // in the editor and one Error prompt, and the stored 4 is kept.
    EXPECT_THROW(g.table->next(), SilentAbort);
    settle();
    EXPECT_EQ(g.table->recNo(), 2);
    ASSERT_TRUE(g.grid->isEditorOpen());
    EXPECT_EQ(g.grid->cellEditor()->text(), QStringLiteral("0"));
    EXPECT_EQ(g.errors(), QStringList({QStringLiteral("Antal skal være større end 0")}));
    EXPECT_EQ(g.value(1, "ANTAL"), QStringLiteral("4"));
}

TEST(DBGrid, ClickBelowAnUntouchedNewRowLandsOnTheClickedRow) {
    GridWindow g(4);
    g.click(1, "NOTER");
    press(Qt::Key_Insert);
    ASSERT_EQ(g.table->state(), DataSetState::Insert);
    // Insert puts the blank row at grid row 1, pushing the "Note 2" row down to 2.
    ASSERT_EQ(g.grid->currentIndex().row(), 1);
    g.click(2, "NOTER"); // the row that showed "Note 2", below the new row
    EXPECT_EQ(g.table->state(), DataSetState::Browse);
    EXPECT_EQ(g.field("NOTER")->asString(), QStringLiteral("Note 2"));
    // Clicking away from the untouched new row drops it, so the clicked record moves up to row 1
    // and the cursor lands there; the record count stays 4.
    EXPECT_EQ(g.grid->currentIndex().row(), 1);
    EXPECT_EQ(g.table->recordCount(), 4);
}

TEST(DBGrid, RefusedValueKeepsTheEditorTheTextAndTheFocus) {
    GridWindow g;
    QSignalSpy refused(g.grid, &DBGrid::editRefused);
    g.go(0, "ANTAL");
    type(QStringLiteral("0"));
    press(Qt::Key_Down);
    EXPECT_EQ(g.errors(), QStringList({QStringLiteral("Antal skal være større end 0")}));
    // The refused Down emits editRefused once and shows one Error prompt, and the cell, the record
    // and the stored 5 all stay.
    ASSERT_EQ(refused.count(), 1);
    ASSERT_TRUE(g.grid->isEditorOpen());
    EXPECT_EQ(g.grid->cellEditor()->text(), QStringLiteral("0"));
    EXPECT_EQ(focused(), g.grid->cellEditor());
    EXPECT_EQ(g.grid->currentIndex(), g.cell(0, "ANTAL"));
    EXPECT_EQ(g.table->recNo(), 1);
    EXPECT_EQ(g.value(0, "ANTAL"), QStringLiteral("5"));

    // Moving the focus away is refused the same way and the focus comes back.
    g.window.elsewhere->setFocus();
    settle();
    // Each refusal adds one Error prompt: the focus change brings the count to 2, the click below
    // to 3.
    EXPECT_EQ(g.errors().size(), 2);
    EXPECT_EQ(focused(), g.grid->cellEditor());

    // A click on another row is refused too; the grid stays on the row.
    g.click(2, "NOTER");
    EXPECT_EQ(g.errors().size(), 3);
    EXPECT_EQ(g.grid->currentIndex(), g.cell(0, "ANTAL"));
    EXPECT_EQ(g.table->recNo(), 1);
    // The refused click must also leave the selection on the edited cell.
    EXPECT_TRUE(g.grid->selectionModel()->isSelected(g.cell(0, "ANTAL")));

    // Esc gives the old text back and closes the editor; the value was never written.
    press(Qt::Key_Escape);
    EXPECT_FALSE(g.grid->isEditorOpen());
    EXPECT_EQ(focused(), g.grid);
    type(QStringLiteral("9"));
    press(Qt::Key_Return);
    // Esc closes the editor without writing; typing "9" then opens a new one and Return writes it.
    EXPECT_EQ(g.value(0, "ANTAL"), QStringLiteral("9"));
}

TEST(DBGrid, EscUndoesTheFieldThenASecondEscTheRow) {
    GridWindow g;
    g.go(1, "ANTAL");
    type(QStringLiteral("33"));
    press(Qt::Key_Tab); // written, the row stays in edit
    // Tab writes 33 and moves to DATO, but the row is not posted.
    EXPECT_EQ(g.value(1, "ANTAL"), QStringLiteral("33"));
    EXPECT_EQ(g.grid->selectedField(), g.field("DATO"));
    type(QStringLiteral("1"));
    press(Qt::Key_Escape);
    EXPECT_FALSE(g.grid->isEditorOpen());
    // The first Esc drops only DATO's editor; DATO keeps row 2's date and the row stays in Edit.
    EXPECT_EQ(g.value(1, "DATO"), QStringLiteral("02-05-2024"));
    EXPECT_EQ(g.table->state(), DataSetState::Edit);
    press(Qt::Key_Escape);
    EXPECT_EQ(g.table->state(), DataSetState::Browse);
    // The second Esc cancels the row, so ANTAL goes back to its stored 10.
    EXPECT_EQ(g.value(1, "ANTAL"), QStringLiteral("10"));
    for (Qt::Key key : {Qt::Key_Escape, Qt::Key_Backspace, Qt::Key_Delete})
        press(key); // nothing to undo: no editor, no edit
    EXPECT_FALSE(g.grid->isEditorOpen());
    EXPECT_EQ(g.table->state(), DataSetState::Browse);
    EXPECT_TRUE(g.errors().isEmpty());
}

TEST(DBGrid, DownOnTheLastRowAppendsOneRow) {
    GridWindow g;
    g.go(2, "ARTNR");
    press(Qt::Key_Down);
    EXPECT_EQ(g.table->state(), DataSetState::Insert);
    // Down on the last row appends an Insert row; the model then has 4 rows.
    EXPECT_EQ(g.grid->model()->rowCount(), 4);
    EXPECT_EQ(g.grid->currentIndex().row(), 3);
    press(Qt::Key_Down); // an untouched new row gets no second one
    EXPECT_EQ(g.grid->model()->rowCount(), 4);
    // Leaving an untouched appended row removes it without posting.
    press(Qt::Key_Up); // leaving it untouched drops it
    EXPECT_EQ(g.grid->model()->rowCount(), 3);
    EXPECT_EQ(g.table->state(), DataSetState::Browse);
    EXPECT_EQ(g.grid->currentIndex().row(), 2);

    press(Qt::Key_Down);
    type(QStringLiteral("03070"));
    press(Qt::Key_Down); // posts the typed row and starts another
    EXPECT_EQ(g.table->recordCount(), 4);
    EXPECT_EQ(g.value(3, "ARTNR"), QStringLiteral("03070"));
    // Down from the typed new row posts it as record 4 and starts another Insert row, so the model
    // shows 5 rows.
    EXPECT_EQ(g.grid->model()->rowCount(), 5);
    EXPECT_EQ(g.table->state(), DataSetState::Insert);
}

TEST(DBGrid, TabVisitsTabStopColumnsAndAppendsAfterTheLastOne) {
    GridWindow g;
    for (const char* name : {"ARTNR", "ANTAL", "NOTER"})
        g.field(name)->setTag(4);
    // Only fields whose tag has the 4 bit set are tab stops; the hook decides this for each field.
    g.grid->tabStop = [](const Field& f) { return (f.tag() & 4) != 0; };
    g.go(1, "ARTNR");
    press(Qt::Key_Tab);
    EXPECT_EQ(g.grid->currentIndex(), g.cell(1, "ANTAL"));
    press(Qt::Key_Tab);
    EXPECT_EQ(g.grid->currentIndex(), g.cell(1, "NOTER"));
    press(Qt::Key_Tab);
    // Tab past the last tab stop of a row goes to the first tab stop of the next row, and Backtab
    // returns.
    EXPECT_EQ(g.grid->currentIndex(), g.cell(2, "ARTNR"));
    press(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(g.grid->currentIndex(), g.cell(1, "NOTER"));

    g.go(2, "NOTER");
    type(QStringLiteral("Sidst"));
    press(Qt::Key_Tab); // past the last tab stop of the last row
    EXPECT_EQ(g.value(2, "NOTER"), QStringLiteral("Sidst"));
    // Tab past the last stop of the last row writes the typed text and appends a new row at its
    // first tab stop.
    EXPECT_EQ(g.table->state(), DataSetState::Insert);
    EXPECT_EQ(g.grid->currentIndex(), g.cell(3, "ARTNR"));
    EXPECT_EQ(g.grid->nextTabStop(g.column("ARTNR"), true), g.column("ANTAL"));
    // nextTabStop returns -1 when no tab stop follows.
    EXPECT_EQ(g.grid->nextTabStop(g.column("NOTER"), true), -1);
}

TEST(DBGrid, KeyHookSeesKeysBeforeTheGridAndItsEditor) {
    GridWindow g;
    QStringList seen;
    g.grid->onKeyDown = [&](QKeyEvent& e) {
        seen << e.text();
        return e.key() == Qt::Key_S; // a lookup would take this one
    };
    g.go(0, "NOTER");
    type(QStringLiteral("s"));
    // The hook returns true for S, which swallows the key, so no editor opens.
    EXPECT_FALSE(g.grid->isEditorOpen());
    type(QStringLiteral("ab")); // opens the editor with the typed text, then goes into it
    ASSERT_TRUE(g.grid->isEditorOpen());
    // "a" opens the editor with its text and "b" goes into it; the later "s" is swallowed inside
    // the editor too. Every key still reaches the hook first.
    EXPECT_EQ(g.grid->cellEditor()->text(), QStringLiteral("ab"));
    type(QStringLiteral("s"));
    EXPECT_EQ(g.grid->cellEditor()->text(), QStringLiteral("ab"));
    EXPECT_EQ(seen, QStringList({"s", "a", "b", "s"}));
}

TEST(DBGrid, CheckBoxCellsToggleTheirFieldByClickAndSpace) {
    GridWindow g;
    EXPECT_FALSE(g.table->fieldByName(QStringLiteral("HEMMELIG"))->asBoolean());
    // A Boolean field is shown as a check box column without any setting.
    EXPECT_TRUE(g.grid->isCheckBoxColumn(g.column("HEMMELIG")));
    g.go(0, "ARTNR");
    g.click(0, "HEMMELIG");
    EXPECT_EQ(g.table->state(), DataSetState::Edit);
    EXPECT_TRUE(g.field("HEMMELIG")->asBoolean());
    // A click toggles the value and starts the edit, but opens no editor.
    EXPECT_FALSE(g.grid->isEditorOpen());
    press(Qt::Key_Space);
    EXPECT_FALSE(g.field("HEMMELIG")->asBoolean());
    press(Qt::Key_Space);
    press(Qt::Key_Down);
    // Space toggles twice back to true, and Down posts it; the stored display text is "True".
    EXPECT_EQ(g.value(0, "HEMMELIG"), QStringLiteral("True"));

    // Any field can be a check box with the texts it takes.
    g.grid->setCheckBoxField(QStringLiteral("NOTER"), QStringLiteral("1"), QStringLiteral("0"));
    g.click(1, "NOTER");
    // NOTER of row 1 read "Note 2"; clicking writes the checked text "1".
    EXPECT_EQ(g.value(1, "NOTER"), QStringLiteral("1"));
    EXPECT_TRUE(g.grid->isCellChecked(1, g.column("NOTER")));

    g.grid->setReadOnly(true);
    g.click(1, "NOTER");
    // A read-only grid ignores the click, so "1" stays.
    EXPECT_EQ(g.value(1, "NOTER"), QStringLiteral("1"));
}

TEST(DBGrid, ColumnEnterAndExitComeWithTheField) {
    GridWindow g;
    QStringList events;
    QObject::connect(g.grid, &DBGrid::columnEnter, [&](Field* f) { events << "enter " + f->fieldName(); });
    QObject::connect(g.grid, &DBGrid::columnExit, [&](Field* f) { events << "exit " + f->fieldName(); });
    g.go(0, "ARTNR");
    events.clear();
    press(Qt::Key_Right);
    press(Qt::Key_Down);
    // Right leaves ARTNR for ANTAL; Down stays in ANTAL and adds no events.
    EXPECT_EQ(events, QStringList({"exit ARTNR", "enter ANTAL"}));
}

TEST(DBGrid, WidthsByFieldNameOutliveAHiddenColumn) {
    GridWindow g;
    // Widths are kept by field name without regard to case: "noter" sets NOTER.
    g.grid->setColumnWidth(QStringLiteral("noter"), 150);
    EXPECT_EQ(g.grid->columnWidth(g.column("NOTER")), 150);
    g.field("NOTER")->setVisible(false);
    EXPECT_EQ(g.grid->columnWidth(QStringLiteral("NOTER")), 150);
    g.grid->setColumnWidth(QStringLiteral("NOTER"), 90);
    g.grid->horizontalHeader()->resizeSection(g.column("ANTAL"), 61); // as a user drags it
    g.field("NOTER")->setVisible(true);
    // A width set while the column was hidden is applied when it is shown again.
    EXPECT_EQ(g.grid->columnWidth(g.column("NOTER")), 90);
    // A section resized in the header is read back by field name.
    EXPECT_EQ(g.grid->columnWidth(QStringLiteral("ANTAL")), 61);
    EXPECT_GT(g.grid->columnWidth(QStringLiteral("DATO")), 0);
}

TEST(DBGrid, FrozenColumnsStayOutOfTheCellCursorsWay) {
    GridWindow g;
    g.grid->setFrozenColumns(2);
    g.go(0, "ANTAL");
    press(Qt::Key_Left);
    // With 2 frozen columns, OBSNR and ARTNR cannot hold the cell cursor: Left from ANTAL stays,
    // and Home returns to ANTAL.
    EXPECT_EQ(g.grid->currentIndex(), g.cell(0, "ANTAL"));
    press(Qt::Key_End);
    press(Qt::Key_Home);
    EXPECT_EQ(g.grid->currentIndex(), g.cell(0, "ANTAL"));
    g.grid->setSelectedIndex(0);
    // Selecting frozen column 0 lands on column 2, the first free one.
    EXPECT_EQ(g.grid->selectedIndex(), 2);
    EXPECT_FALSE(g.grid->isTabStopColumn(1));
}

// Collects the regions of the paint events a widget receives.
struct PaintSpy : QObject {
    QRegion painted;
    int events = 0;
    explicit PaintSpy(QWidget* widget) { widget->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            painted += static_cast<QPaintEvent*>(event)->region();
            ++events;
        }
        return false;
    }
};

TEST(DBGrid, AMoveRepaintsTheTwoRowsAndTheirIndicatorsOnly) {
    GridWindow g(200);
    g.grid->setFrozenColumns(1);
    g.grid->setRowIndicator(true);
    g.go(2, "ANTAL");
    PaintSpy scrollBar(g.grid->verticalScrollBar());
    PaintSpy indicator(g.grid->verticalHeader()->viewport());
    // The spies are attached after go(), so only the repaints caused by the one Down press are
    // counted.
    PaintSpy cells(g.grid->viewport());
    press(Qt::Key_Down);
    EXPECT_EQ(g.table->recNo(), 4);
    // The row indicator moves its marker from row 2 to row 3.
    EXPECT_EQ(g.grid->model()->headerData(3, Qt::Vertical).toString(), QString(QChar(0x25B6)));
    EXPECT_EQ(g.grid->model()->headerData(2, Qt::Vertical).toString(), QString());
    // The markers of the old and the new row are repainted; the scroll bar did not move.
    const QHeaderView* header = g.grid->verticalHeader();
    for (int row : {2, 3})
        EXPECT_TRUE(indicator.painted.contains(QPoint(header->width() / 2, header->sectionViewportPosition(row) + 2)))
            << "row " << row;
    EXPECT_EQ(scrollBar.events, 0);
    EXPECT_GT(cells.events, 0);
    // Row 10's cell is far from both rows and must not be repainted.
    EXPECT_FALSE(cells.painted.contains(g.grid->visualRect(g.cell(10, "ANTAL")).center()));
}

TEST(DBGrid, MaskedCellTakesTheTypedDate) {
    GridWindow g;
    g.field("DATO")->setEditMask(QStringLiteral("!99/99/0000;1;_"));
    g.go(0, "DATO");
    type(QStringLiteral("24062024"));
    // The editor shows the field's mask as "24-06-2024" while the user types.
    EXPECT_EQ(g.grid->cellEditor()->displayText(), QStringLiteral("24-06-2024"));
    press(Qt::Key_Return);
    EXPECT_EQ(g.field("DATO")->asDate(), QDate(2024, 6, 24));
    type(QStringLiteral("0107")); // the year left open
    press(Qt::Key_Return);
    EXPECT_EQ(g.errors().size(), 1);
    EXPECT_TRUE(g.grid->isEditorOpen());
    // "0107" leaves the year open, so Return is refused once, the editor stays, and the date
    // written before is kept.
    EXPECT_EQ(g.field("DATO")->asDate(), QDate(2024, 6, 24));
}

TEST(DBGrid, ReadOnlyAndRowSelectGridsDoNotEdit) {
    GridWindow g;
    g.grid->setReadOnly(true);
    g.go(2, "NOTER");
    type(QStringLiteral("x"));
    press(Qt::Key_Down);
    EXPECT_FALSE(g.grid->isEditorOpen());
    // Read-only: typing opens no editor, and Down on the last row appends nothing.
    EXPECT_EQ(g.grid->model()->rowCount(), 3);
    EXPECT_EQ(g.table->state(), DataSetState::Browse);
    g.grid->setReadOnly(false);
    g.grid->setRowSelect(true);
    g.go(1, "NOTER");
    EXPECT_TRUE(g.grid->selectionModel()->isRowSelected(1, {}));
    // In row select mode the whole row is selected and openEditor refuses.
    EXPECT_FALSE(g.grid->openEditor());
    EXPECT_EQ(dataAwareKind(g.grid), DataAwareKind::Grid);
}

TEST(DBGrid, OpenEditorWithATypedCharacterStartsTheEdit) {
    GridWindow g;
    g.go(0, "NOTER");
    ASSERT_TRUE(g.grid->openEditor(QStringLiteral("K")));
    EXPECT_EQ(g.table->state(), DataSetState::Edit);
    // The editor takes the focus and counts as a data-aware edit for the Enter key filter.
    EXPECT_TRUE(isDataAwareEditOrGrid(focused()));
    type(QStringLiteral("rage"));
    // commitEditor writes the open text "K" + "rage" to the field.
    ASSERT_TRUE(g.grid->commitEditor());
    EXPECT_EQ(g.value(0, "NOTER"), QStringLiteral("Krage"));
}

TEST(DBGrid, AlwaysShownEditorFollowsTheCursor) {
    GridWindow g;
    g.grid->setAlwaysShowEditor(true);
    g.go(0, "NOTER");
    ASSERT_TRUE(g.grid->isEditorOpen());
    EXPECT_EQ(focused(), g.grid->cellEditor());
    press(Qt::Key_Down);
    // With the editor always shown, it reopens on the new cell and loads that row's text.
    ASSERT_TRUE(g.grid->isEditorOpen());
    EXPECT_EQ(g.grid->currentIndex(), g.cell(1, "NOTER"));
    EXPECT_EQ(g.grid->cellEditor()->text(), QStringLiteral("Note 2"));
    g.grid->cellEditor()->selectAll();
    type(QStringLiteral("Ny"));
    press(Qt::Key_Escape); // the typed text goes, the editor stays
    ASSERT_TRUE(g.grid->isEditorOpen());
    EXPECT_EQ(g.grid->cellEditor()->text(), QStringLiteral("Note 2"));
    // The first Esc restores "Note 2" but keeps the editor and the Edit state; the next Esc, with
    // nothing typed, cancels the row.
    EXPECT_EQ(g.table->state(), DataSetState::Edit);
    press(Qt::Key_Escape); // nothing typed: the row is given up
    EXPECT_EQ(g.table->state(), DataSetState::Browse);
}

TEST(DBGrid, TypingIntoAnEmptyGridStartsARow) {
    GridWindow g(0);
    EXPECT_EQ(g.grid->model()->rowCount(), 0);
    type(QStringLiteral("4"));
    // The first key in an empty grid starts an Insert row and opens the editor on the first
    // column, OBSNR.
    EXPECT_EQ(g.table->state(), DataSetState::Insert);
    ASSERT_TRUE(g.grid->isEditorOpen());
    press(Qt::Key_Tab);
    type(QStringLiteral("00120"));
    press(Qt::Key_Return);
    // Return only writes the cell; the post here stores the row.
    g.table->post();
    EXPECT_EQ(g.table->recordCount(), 1);
    EXPECT_EQ(g.value(0, "OBSNR"), QStringLiteral("4"));
    EXPECT_EQ(g.value(0, "ARTNR"), QStringLiteral("00120"));
}

TEST(DBGrid, ABigTableOpensWithoutReadingEveryRowAndPaintsThroughTheHooks) {
    vaktest::ScriptedPrompts prompts;
    auto table = observations(100000);
    int texts = 0;
    // Counts every NOTER text requested; fewer than 500 out of 100000 rows shows that only rows
    // near the view are read.
    table->fieldByName(QStringLiteral("NOTER"))->onGetText = [&texts](const Field& f, bool) {
        ++texts;
        return f.asString();
    };
    Window window;
    DBGrid* grid = new DBGrid;
    grid->setFrozenColumns(1);
    grid->setRowIndicator(true);
    grid->setTitleColor(QColor(0x76, 0x9B, 0xA3));
    grid->setFixedColor(QColor(0xBE, 0xD0, 0xD3));
    grid->setImageField(QStringLiteral("OBSNR"), [](const QString& text) {
        QPixmap marker(12, 12);
        marker.fill(text.toInt() % 2 ? Qt::darkGreen : Qt::red);
        QList<QIcon> icons{QIcon(marker)};
        // OBSNR 50000 gives 50000 % 3 = 2, one icon; 49998 % 3 = 0, two icons.
        if (text.toInt() % 3 == 0)
            icons << QIcon(marker);
        return icons;
    });
    int painted = 0;
    grid->onCellStyle = [](const Field& f, int row, CellAppearance& look) {
        if (f.fieldName() == QLatin1String("ARTNR") && row % 3 == 0) {
            look.font.setBold(true);
            look.textColor = QColor(0x80, 0, 0);
        }
    };
    grid->onDrawCell = [&painted](const GridCellPaint& cell) {
        ++painted;
        // Returning false leaves the cell to the default painting; only ANTAL on rows divisible by
        // 4 is drawn here.
        if (cell.field->fieldName() != QLatin1String("ANTAL") || cell.row % 4 != 0)
            return false;
        cell.painter->fillRect(cell.rect.adjusted(1, 1, -1, -1), QColor(0xF3, 0xF3, 0xF3));
        cell.painter->drawText(cell.rect.adjusted(2, 0, -4, 0), Qt::AlignRight | Qt::AlignVCenter,
                               cell.text + QStringLiteral(" !"));
        return true;
    };
    grid->setDataSet(table.get());
    window.add(grid);
    window.show(760, 360);
    grid->setFocus();
    // Record 50000 is grid row 49999.
    table->setRecNo(50000);
    settle();
    const QImage shot = window.widget.grab().toImage();
    EXPECT_LT(texts, 500);
    EXPECT_GT(painted, 0);
    EXPECT_LT(painted, 500);
    EXPECT_EQ(grid->currentIndex().row(), 49999);
    EXPECT_EQ(grid->cellImages(49999, 0).size(), 1); // OBSNR 50000
    EXPECT_EQ(grid->cellImages(49997, 0).size(), 2); // OBSNR 49998
    EXPECT_EQ(grid->model()->headerData(49999, Qt::Vertical).toString(), QString(QChar(0x25B6)));
    // The screenshot is saved only when this variable names a folder.
    const QString folder = qEnvironmentVariable("VAK_SCREENSHOT_DIR");
    if (!folder.isEmpty())
        shot.save(folder + QStringLiteral("/dbgrid.png"));
}

} // namespace
