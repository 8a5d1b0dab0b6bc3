// The master-table browser: one table per window, type-ahead, search, the species shortcut as the
// only editable value, and refused inserts and deletes.
#include "entry/RecordNavigator.h"
#include "entry/lookup/LookupBrowseFormU.h"
#include "platform/db/LocalTable.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/GradientButton.h"
#include "tests/entry/WindowDriver.h"
#include "tests/entry/lookup/LookupFixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

using namespace entrytest;

// The shared LookupFixture seeds the database and opens the master tables that each test browses.
class LookupBrowseFormTest : public ::testing::Test {
protected:
    // Field names of the grid's data columns in display order, used to check which columns the
    // browser shows or hides.
    QStringList titles(TLookupBrowseForm* form) {
        QStringList texts;
        for (int c = 0; c < form->Grid->dataColumnCount(); ++c)
            texts << form->Grid->fieldAt(c)->fieldName();
        return texts;
    }
    LookupFixture fx;
};

// OpenTable gives a new window on each call. The record counts match the fixture's 32 species and
// 3 ADF codes. Escape on the grid and Luk both close a window, and freeClosedWindows then frees
// both.
TEST_F(LookupBrowseFormTest, EachOpeningIsANewModelessWindowThatFreesItself) {
    QPointer<TLookupBrowseForm> first = OpenTable(QStringLiteral("ARTDATA"));
    QPointer<TLookupBrowseForm> second = OpenTable(QStringLiteral("ADF"));
    EXPECT_NE(first.data(), second.data());
    EXPECT_TRUE(first->isVisible());
    EXPECT_FALSE(first->isModal());
    EXPECT_EQ(first->Caption(), QStringLiteral("ARTDATA"));
    EXPECT_EQ(second->Caption(), QStringLiteral("ADF"));
    EXPECT_EQ(first->property("helpContext").toInt(), 9001);
    EXPECT_EQ(first->LabelRecords->text(), QStringLiteral("32 records"));
    EXPECT_EQ(second->LabelRecords->text(), QStringLiteral("3 records"));
    key(first->Grid, Qt::Key_Escape);
    second->BtnLuk->click();
    freeClosedWindows();
    EXPECT_TRUE(first.isNull());
    EXPECT_TRUE(second.isNull());
}

TEST_F(LookupBrowseFormTest, SpeciesShortcutIsTheOnlyEditableValue) {
    TLookupBrowseForm* form = OpenTable(QStringLiteral("ARTDATA"));
    EXPECT_FALSE(titles(form).contains(QStringLiteral("OLD_ARTNR")));
    EXPECT_TRUE(titles(form).contains(QStringLiteral("SHORTCUT")));
    // Typing R on SHORTCUT opens the cell editor holding R. After that, keys go to the editor and
    // not to the type-ahead. Leaving the row writes RSL over RSLOM on the first row, species
    // 00070.
    form->Grid->setSelectedField(QStringLiteral("SHORTCUT"));
    typeText(form->Grid, QStringLiteral("R"));
    ASSERT_TRUE(form->Grid->isEditorOpen());
    typeText(form->Grid->cellEditor(), QStringLiteral("SL")); // the editor has the keys now
    EXPECT_EQ(form->TypeAheadText(), QString());
    key(form->Grid, Qt::Key_Down); // leaves the row: the shortcut is saved
    EXPECT_EQ(fx.value(QStringLiteral("SELECT SHORTCUT FROM ARTDATA WHERE ARTNR = '00070'")).toString(),
              QStringLiteral("RSL"));

    form->Grid->setSelectedField(QStringLiteral("ARTNAVN"));
    // openEditor returns false on a column that may not be edited.
    EXPECT_FALSE(form->Grid->openEditor(QStringLiteral("x"))); // a read-only value
    form->Close();
}

TEST_F(LookupBrowseFormTest, SeveralRowsCanBeSelected) {
    TLookupBrowseForm* form = OpenTable(QStringLiteral("ADF"));
    form->show();
    ASSERT_TRUE(form->Grid->multiSelect());
    const auto click = [&](int row, Qt::KeyboardModifiers modifiers) {
        const QRect cell = form->Grid->visualRect(form->Grid->model()->index(row, 1));
        QTest::mouseClick(form->Grid->viewport(), Qt::LeftButton, modifiers, cell.center());
    };
    // A plain click moves the current row without selecting rows. Ctrl-click adds row 2, Shift+Up
    // extends the selection to row 1, and Ctrl-click on a selected row removes it. A plain click
    // then clears the whole selection.
    click(0, {});
    EXPECT_TRUE(form->Grid->selectedRows().isEmpty()) << "a plain click selects the cell";
    EXPECT_EQ(form->Table->currentRow(), 0);
    click(2, Qt::ControlModifier);
    EXPECT_EQ(form->Grid->selectedRows(), (QList<int>{2}));
    EXPECT_EQ(form->Table->currentRow(), 2);
    key(form->Grid, Qt::Key_Up, Qt::ShiftModifier);
    EXPECT_EQ(form->Grid->selectedRows(), (QList<int>{1, 2}));
    click(0, Qt::ControlModifier);
    EXPECT_EQ(form->Grid->selectedRows(), (QList<int>{0, 1, 2}));
    click(1, Qt::ControlModifier);
    EXPECT_EQ(form->Grid->selectedRows(), (QList<int>{0, 2}));
    click(1, {});
    EXPECT_TRUE(form->Grid->selectedRows().isEmpty());
    form->Close();
}

TEST_F(LookupBrowseFormTest, TypingInANameColumnFiltersByTheBeginning) {
    TLookupBrowseForm* form = OpenTable(QStringLiteral("ARTDATA"));
    form->Grid->setSelectedField(QStringLiteral("ARTNAVN"));
    // "gr" matches names starting with Gr regardless of case. Rows keep the table's ARTNR order,
    // which is why Gravand (01730) comes before Gråand (01860).
    typeText(form->Grid, QStringLiteral("gr"));
    EXPECT_EQ(form->EditTypeAhead->text(), QStringLiteral("gr"));
    EXPECT_FALSE(form->Grid->isEditorOpen());
    EXPECT_EQ(shown(*form->Table, QStringLiteral("ARTNAVN")),
              (QStringList{"Gråstrubet Lappedykker", "Grågås", "Gravand", "Gråand", "Grønirisk"}));
    // "grå" leaves Gråstrubet Lappedykker, Grågås and Gråand.
    typeText(form->Grid, QStringLiteral("å"));
    EXPECT_EQ(shown(*form->Table, QStringLiteral("ARTNAVN")).size(), 3);
    key(form->Grid, Qt::Key_Backspace);
    key(form->Grid, Qt::Key_Backspace);
    key(form->Grid, Qt::Key_Backspace);
    EXPECT_EQ(form->TypeAheadText(), QString());
    // 32 includes the species seeded with VIS false, so the browser hides nothing on its own.
    EXPECT_EQ(form->Table->recordCount(), 32); // the browser has no species rules
    // A leading * matches the text anywhere in the name rather than only at its start.
    typeText(form->Grid, QStringLiteral("*hejre"));
    EXPECT_EQ(shown(*form->Table, QStringLiteral("ARTNAVN")), (QStringList{"Sølvhejre", "Fiskehejre"}));
    key(form->Grid, Qt::Key_Left); // leaving the column empties the text
    EXPECT_EQ(form->TypeAheadText(), QString());
    form->Close();
}

// Both buttons answer with a prompt, and the delete prompt is an error. Neither the open table nor
// the stored table loses or gains a row.
TEST_F(LookupBrowseFormTest, InsertAndDeleteAreRefusedAndTheRowsStay) {
    TLookupBrowseForm* form = OpenTable(QStringLiteral("ARTDATA"));
    form->Navigator->button(vak::RecordNavigator::Insert)->click();
    EXPECT_EQ(fx.prompts.lastText(), QStringLiteral("Nye records er ikke tilladt!"));
    form->Navigator->button(vak::RecordNavigator::Delete)->click();
    EXPECT_EQ(fx.prompts.lastText(), QStringLiteral("Sletning er ikke tilladt"));
    EXPECT_EQ(fx.prompts.asked.last().type, vak::DialogType::Error);
    EXPECT_EQ(form->Table->recordCount(), 32);
    EXPECT_EQ(fx.count(QStringLiteral("ARTDATA")), 32);
    form->Close();
}

TEST_F(LookupBrowseFormTest, ObserversHideTheirPrivateColumnsAndStayReadOnly) {
    TLookupBrowseForm* form = OpenTable(QStringLiteral("OBSERDATA"));
    // OBSERID, seeded for every observer, is left out of the grid.
    EXPECT_EQ(titles(form), (QStringList{"INITIALER", "OBSERKODE", "AREA", "FORNAVN", "EFTERNAVN", "POSTNR", "CITY",
                                         "LAND", "SIDSTEBIDRAG"}));
    form->Grid->setSelectedField(QStringLiteral("FORNAVN"));
    EXPECT_FALSE(form->Grid->openEditor(QStringLiteral("x")));
    typeText(form->Grid, QStringLiteral("je"));
    EXPECT_EQ(shown(*form->Table, QStringLiteral("FORNAVN")), (QStringList{"Jens"}));
    form->Close();
}

TEST_F(LookupBrowseFormTest, OtherTablesAreReadOnlyAndTheTableIsWritableAgainAfterClosing) {
    QPointer<TLookupBrowseForm> form = OpenTable(QStringLiteral("LOKALITETDATA"));
    EXPECT_TRUE(form->Grid->isReadOnly());
    EXPECT_TRUE(form->Table->readOnly());
    EXPECT_FALSE(form->Navigator->button(vak::RecordNavigator::Insert)->isEnabled());
    form->Grid->setSelectedField(QStringLiteral("LOKNR"));
    typeText(form->Grid, QStringLiteral("12"));
    // "12" filters by the start of the number: of the seeded localities 101–112, 123, 130, 140,
    // 150 and 200, only 123 begins with 12.
    EXPECT_EQ(shown(*form->Table, QStringLiteral("LOKNR")), (QStringList{"123"}));
    typeText(form->Grid, QStringLiteral("a")); // no number: the text goes
    EXPECT_EQ(form->TypeAheadText(), QString());
    // The table is kept so its state can be checked after the form closes: it is writable again
    // and no longer active.
    vak::LocalTable* table = form->Table;
    form->Close();
    EXPECT_FALSE(table->readOnly());
    EXPECT_FALSE(table->isActive());
}

TEST_F(LookupBrowseFormTest, F12SearchesAndF3SearchesOn) {
    // The answer is queued before F12 asks for it.
    fx.prompts.inputAnswers.enqueue(QStringLiteral("and"));
    TLookupBrowseForm* form = OpenTable(QStringLiteral("ARTDATA"));
    form->Grid->setSelectedField(QStringLiteral("ARTNAVN"));
    key(form->Grid, Qt::Key_F12);
    EXPECT_EQ(fx.prompts.asked.value(0).text, QStringLiteral("Søg efter:"));
    // From the first row, Gravand is the first name containing "and". F3 continues from there to
    // Pibeand, and from the last row it finds nothing and says so.
    EXPECT_EQ(form->Table->fieldByName(QStringLiteral("ARTNAVN"))->asString(), QStringLiteral("Gravand"));
    key(form->Grid, Qt::Key_F3);
    EXPECT_EQ(form->Table->fieldByName(QStringLiteral("ARTNAVN"))->asString(), QStringLiteral("Pibeand"));
    form->Table->last();
    key(form->Grid, Qt::Key_F3);
    EXPECT_EQ(fx.prompts.lastText(), QStringLiteral("and blev ikke fundet"));
    form->Close();
}

TEST_F(LookupBrowseFormTest, CtrlCDoesNothing) {
    TLookupBrowseForm* form = OpenTable(QStringLiteral("ARTDATA"));
    form->Grid->setSelectedField(QStringLiteral("ARTNAVN"));
    EXPECT_EQ(form->ActCopy->text(), QStringLiteral("Kopier yil Clipboard"));
    // Ctrl+C neither starts type-ahead nor changes the rows shown.
    key(form->Grid, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(form->TypeAheadText(), QString());
    EXPECT_EQ(form->Table->recordCount(), 32);
    form->Close();
}

} // namespace
