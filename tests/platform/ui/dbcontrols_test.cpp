// The single data-aware controls: edit (with masks), memo, check box, combo box and text.
#include "platform/ui/DBCheckBox.h"
#include "platform/ui/DBComboBox.h"
#include "platform/ui/DBEdit.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DBMemo.h"
#include "platform/ui/DBText.h"
#include "platform/ui/DataAware.h"
#include "tests/platform/ui/dbcontrols_fixtures.h"
#include "tests/support/ScriptedPrompts.h"

#include <QPlainTextEdit>
#include <QSignalSpy>

#include <functional>

using namespace vak;
using namespace uitest;

namespace {

// Each test builds its own fixture: a fresh three-row observations table whose cursor is on row 1
// (OBSNR 1, ARTNR "00120", ANTAL 5, DATO 1 May 2024). Every control is bound to one field, and all
// of them sit in a shown window. Members are destroyed in reverse order, so the window and the
// controls it owns go before the table they are bound to, and prompts goes last.
struct Controls {
    // Records the messages the controls would show instead of showing them; errors() reads them
    // back, so a refusal can be counted without a dialog.
    vaktest::ScriptedPrompts prompts;
    std::unique_ptr<MemTable> table = observations();
    Window window;
    // Created without a parent; window.add in the constructor puts each control in the window's
    // layout, and from then on the window's widget deletes it.
    DBEdit* date = new DBEdit;
    DBEdit* count = new DBEdit;
    DBMemo* notes = new DBMemo;
    DBCheckBox* secret = new DBCheckBox;
    DBComboBox* species = new DBComboBox;
    DBText* label = new DBText;

    Controls() {
        // The mask is set on the field, not on the control; the date test expects the edit to turn
        // it into its own input mask while it has the focus.
        table->fieldByName(QStringLiteral("DATO"))->setEditMask(QStringLiteral("!99/99/0000;1;_"));
        // The items are not in the table's row order, and "02690" (ARTNR of a fourth row) is not
        // among them. On row 1 the combo stands on "00120", item 1, so one Down key chooses
        // "01840".
        species->setItems({QStringLiteral("00010"), QStringLiteral("00120"), QStringLiteral("01840")});
        date->setDataSet(table.get());
        date->setDataField(QStringLiteral("DATO"));
        count->setDataSet(table.get());
        count->setDataField(QStringLiteral("ANTAL"));
        notes->setDataSet(table.get());
        notes->setDataField(QStringLiteral("NOTER"));
        secret->setDataSet(table.get());
        secret->setDataField(QStringLiteral("HEMMELIG"));
        species->setDataSet(table.get());
        species->setDataField(QStringLiteral("ARTNR"));
        // The label and the combo share ARTNR, so one change of that field must show in both.
        label->setDataSet(table.get());
        label->setDataField(QStringLiteral("ARTNR"));
        // window.add inserts each control above the plain edit, which stays last and serves to
        // move the focus away.
        for (QWidget* control : std::initializer_list<QWidget*>{date, count, notes, secret, species, label})
            window.add(control);
        // show() waits for the window to become active; the focus changes and key presses in the
        // tests need that.
        window.show();
    }

    Field* field(const char* name) const { return table->fieldByName(QString::fromLatin1(name)); }
    // Messages accumulate over the whole test, so later checks count the refusals made so far.
    QStringList errors() const { return prompts.texts(); }
};

TEST(DBEdit, DateMaskTakesTypedDigitsAndWritesOnLeaving) {
    Controls c;
    // Without the focus the date is shown day first with dashes: 2024-05-01 reads "01-05-2024".
    EXPECT_EQ(c.date->text(), QStringLiteral("01-05-2024"));
    c.date->setFocus();
    settle();
    // The input mask is expected only once the control has the focus, derived from the field's
    // edit mask.
    EXPECT_EQ(c.date->inputMask(), QStringLiteral("00-00-9999;_"));
    c.date->selectAll();
    press(Qt::Key_Delete);
    EXPECT_EQ(c.table->state(), DataSetState::Edit); // the user's first change begins the edit
    c.date->setCursorPosition(0);
    // From position 0, "17062024" fills day 17, month 06 and year 2024. The field keeps 1 May
    // until the focus leaves.
    type(QStringLiteral("17062024"));
    EXPECT_EQ(c.field("DATO")->asDate(), QDate(2024, 5, 1)); // nothing written while typing
    c.window.elsewhere->setFocus();
    settle();
    EXPECT_EQ(c.field("DATO")->asDate(), QDate(2024, 6, 17));
    EXPECT_EQ(c.date->text(), QStringLiteral("17-06-2024"));
    EXPECT_TRUE(c.errors().isEmpty());

    // Emptied: no date.
    c.date->setFocus();
    c.date->selectAll();
    press(Qt::Key_Delete);
    c.window.elsewhere->setFocus();
    settle();
    // A mask with every position cleared writes a null date, not an error.
    EXPECT_TRUE(c.field("DATO")->isNull());

    // A year left open is refused and the focus stays.
    c.date->setFocus();
    c.date->setCursorPosition(0);
    // "0107" fills only day and month. Leaving must then give exactly one message, keep the focus
    // in the date, and leave the field null from the step before.
    type(QStringLiteral("0107"));
    c.window.elsewhere->setFocus();
    settle();
    EXPECT_EQ(c.errors().size(), 1);
    EXPECT_EQ(focused(), c.date);
    EXPECT_TRUE(c.field("DATO")->isNull());
    press(Qt::Key_Escape);
    // Esc gives back the field's null value, shown as the mask's placeholders, and clears the
    // dirty flag.
    EXPECT_EQ(c.date->displayText(), QStringLiteral("__-__-____"));
    EXPECT_FALSE(c.date->isDirty());
}

TEST(DBEdit, RefusedValueKeepsTheFocusAndEscGivesTheValueBack) {
    Controls c;
    QSignalSpy refused(c.count, &DBEdit::refused);
    c.count->setFocus();
    c.count->selectAll();
    type(QStringLiteral("0"));
    press(Qt::Key_Return);
    // onValidate on ANTAL throws for 0; Return reports its text, emits refused once, keeps 5 in
    // the field and keeps the typed "0" in the edit.
    EXPECT_EQ(c.errors(), QStringList({QStringLiteral("Antal skal være større end 0")}));
    EXPECT_EQ(refused.count(), 1);
    EXPECT_EQ(c.field("ANTAL")->asInteger(), 5);
    EXPECT_EQ(c.count->text(), QStringLiteral("0"));
    c.window.elsewhere->setFocus();
    settle();
    EXPECT_EQ(focused(), c.count);
    press(Qt::Key_Escape);
    EXPECT_EQ(c.count->text(), QStringLiteral("5"));
    c.window.elsewhere->setFocus();
    settle();
    EXPECT_EQ(focused(), c.window.elsewhere);
    // Two messages: one from Return, one from the refused focus change. Once Esc has given back
    // "5", leaving validates nothing new.
    EXPECT_EQ(c.errors().size(), 2);
}

TEST(DBEdit, TypedTextSurvivesChangesToOtherFieldsButNotToItsOwn) {
    Controls c;
    c.count->setFocus();
    c.count->selectAll();
    type(QStringLiteral("8"));
    // Another field of the same row changes; the unwritten "8" must survive, with its dirty flag.
    c.field("NOTER")->setAsString(QStringLiteral("Fra koden")); // a command sets another field
    EXPECT_EQ(c.count->text(), QStringLiteral("8"));
    EXPECT_TRUE(c.count->isDirty());
    // A change to the control's own field replaces the typed text and drops the dirty flag.
    c.field("ANTAL")->setAsInteger(12); // a ditto sets this one
    EXPECT_EQ(c.count->text(), QStringLiteral("12"));
    EXPECT_FALSE(c.count->isDirty());
}

TEST(DataAwareControls, FollowTheCursorAndTheValues) {
    Controls c;
    c.table->next();
    // Row 2 holds ANTAL 10 (5 × 2), NOTER "Note 2", HEMMELIG true (odd index) and ARTNR "00010".
    EXPECT_EQ(c.count->text(), QStringLiteral("10"));
    EXPECT_EQ(c.notes->toPlainText(), QStringLiteral("Note 2"));
    EXPECT_TRUE(c.secret->isChecked());
    EXPECT_EQ(c.species->currentText(), QStringLiteral("00010"));
    EXPECT_EQ(c.label->text(), QStringLiteral("00010"));
    c.table->edit();
    c.field("ARTNR")->setAsString(QStringLiteral("01840"));
    EXPECT_EQ(c.label->text(), QStringLiteral("01840"));
    EXPECT_EQ(c.species->currentText(), QStringLiteral("01840"));
    // Cancelling the edit restores "00010" in the label as well.
    c.table->cancel();
    EXPECT_EQ(c.label->text(), QStringLiteral("00010"));
    c.table->close();
    // A closed dataset empties the edit and leaves the combo with no current item.
    EXPECT_EQ(c.count->text(), QString());
    EXPECT_EQ(c.species->currentIndex(), -1);
}

TEST(DataAwareControls, MemoCheckBoxAndComboWriteThroughTheField) {
    Controls c;
    c.notes->setFocus();
    c.notes->selectAll();
    type(QStringLiteral("Set ved søen"));
    EXPECT_EQ(c.table->state(), DataSetState::Edit);
    c.window.elsewhere->setFocus();
    settle();
    EXPECT_EQ(c.field("NOTER")->asString(), QStringLiteral("Set ved søen"));

    c.secret->setFocus();
    press(Qt::Key_Space);
    EXPECT_TRUE(c.field("HEMMELIG")->asBoolean());

    c.species->setFocus();
    // From "00120" (item 1) Down picks item 2, "01840", and writes it to the field at once.
    press(Qt::Key_Down); // the next item of the list is chosen
    EXPECT_EQ(c.field("ARTNR")->asString(), QStringLiteral("01840"));
    c.table->post();
    EXPECT_EQ(c.table->state(), DataSetState::Browse);

    // A dataset that cannot be modified takes nothing.
    c.table->setReadOnly(true);
    c.secret->setFocus();
    press(Qt::Key_Space);
    EXPECT_TRUE(c.secret->isChecked());
    c.count->setFocus();
    type(QStringLiteral("9"));
    EXPECT_EQ(c.count->text(), QStringLiteral("5"));
    EXPECT_TRUE(c.errors().isEmpty());
}

TEST(DataAwareControls, CheckBoxOnATextFieldUsesItsValues) {
    Controls c;
    c.secret->setDataField(QStringLiteral("NOTER"));
    // NOTER holds "Note 1", neither "Ja" nor "Nej", so the box starts unchecked; Space writes the
    // checked text.
    c.secret->setValueChecked(QStringLiteral("Ja"));
    c.secret->setValueUnchecked(QStringLiteral("Nej"));
    EXPECT_FALSE(c.secret->isChecked());
    c.secret->setFocus();
    press(Qt::Key_Space);
    EXPECT_EQ(c.field("NOTER")->asString(), QStringLiteral("Ja"));
    EXPECT_TRUE(c.secret->isChecked());
}

TEST(DataAwareControls, EditableComboWritesTypedTextOnLeaving) {
    Controls c;
    c.species->setEditable(true);
    c.species->reset();
    c.species->setFocus();
    c.species->lineEdit()->selectAll();
    type(QStringLiteral("02690"));
    EXPECT_EQ(c.table->state(), DataSetState::Edit);
    // Typing starts the edit, but the field keeps "00120" until the focus leaves the combo.
    EXPECT_EQ(c.field("ARTNR")->asString(), QStringLiteral("00120"));
    c.window.elsewhere->setFocus();
    settle();
    EXPECT_EQ(c.field("ARTNR")->asString(), QStringLiteral("02690"));
}

TEST(DataAwareControls, TypedTextIsWrittenWhenCodePostsOrMovesTheDataSet) {
    // The focus stays in the control: a command (a menu key, a button of the window) ends the edit.
    const struct {
        const char* name;
        std::function<void(DataSet&)> command;
        // 1-based record number: post stays on 1, next goes to 2, close leaves 0 for a closed
        // dataset.
        int recNo; // where the cursor is afterwards
    } commands[] = {
        {"post", [](DataSet& t) { t.post(); }, 1},
        {"next", [](DataSet& t) { t.next(); }, 2},
        {"close", [](DataSet& t) { t.close(); }, 0},
    };
    for (const auto& command : commands) {
        // A fresh fixture for each command, so one command's edits never reach the next.
        Controls c;
        c.species->setEditable(true);
        c.species->reset();
        c.count->setFocus();
        c.count->selectAll();
        type(QStringLiteral("8"));
        c.notes->setFocus();
        c.notes->selectAll();
        type(QStringLiteral("Fouragerende"));
        c.species->setFocus();
        c.species->lineEdit()->selectAll();
        // The count and the memo lose the focus before the command runs; only the combo's typed
        // text is still held in a control that has the focus.
        type(QStringLiteral("02690"));
        ASSERT_EQ(c.table->state(), DataSetState::Edit) << command.name;
        command.command(*c.table);
        settle();
        EXPECT_EQ(c.table->recNo(), command.recNo) << command.name;
        // After close the test reopens the table and reads row 1 again, which shows that closing
        // wrote and posted all three values.
        if (!c.table->isActive())
            c.table->open();
        c.table->first();
        EXPECT_EQ(c.field("ANTAL")->asInteger(), 8) << command.name;
        EXPECT_EQ(c.field("NOTER")->asString(), QStringLiteral("Fouragerende")) << command.name;
        EXPECT_EQ(c.field("ARTNR")->asString(), QStringLiteral("02690")) << command.name;
        EXPECT_FALSE(c.count->isDirty());
        EXPECT_TRUE(c.errors().isEmpty()) << command.name;
    }
}

TEST(DataAwareControls, ARefusedTypedValueStopsThePostOrMoveFromCode) {
    Controls c;
    c.count->setFocus();
    c.count->selectAll();
    type(QStringLiteral("0"));
    // Post and next are both stopped with SilentAbort. Each adds one message, and the dataset
    // stays in Edit on record 1 with "0" still typed.
    EXPECT_THROW(c.table->post(), SilentAbort);
    EXPECT_THROW(c.table->next(), SilentAbort);
    settle();
    EXPECT_EQ(c.errors(), QStringList({QStringLiteral("Antal skal være større end 0"),
                                       QStringLiteral("Antal skal være større end 0")}));
    EXPECT_EQ(c.table->state(), DataSetState::Edit);
    EXPECT_EQ(c.table->recNo(), 1);
    EXPECT_EQ(c.count->text(), QStringLiteral("0"));
    // Cancelling drops the typed text.
    c.table->cancel();
    EXPECT_EQ(c.count->text(), QStringLiteral("5"));
    c.table->next();
    EXPECT_EQ(c.table->recNo(), 2);
}

TEST(DataAwareControls, AreMarkedForTheEnterKeyFilter) {
    Controls c;
    DBGrid grid;
    EXPECT_TRUE(isDataAwareEditOrGrid(c.date));
    EXPECT_TRUE(isDataAwareEditOrGrid(&grid));
    EXPECT_TRUE(c.date->property("vakDataAware").toBool());
    // A memo is data aware but not one of the kinds the Enter key filter handles; a plain edit is
    // neither.
    EXPECT_FALSE(isDataAwareEditOrGrid(c.notes));
    EXPECT_FALSE(isDataAwareEditOrGrid(c.window.elsewhere));
    EXPECT_EQ(dataAwareKind(c.notes), DataAwareKind::Memo);
    EXPECT_EQ(dataAwareKind(c.secret), DataAwareKind::CheckBox);
    EXPECT_EQ(dataAwareKind(c.label), DataAwareKind::Text);
    c.species->setEditable(true);
    EXPECT_EQ(dataAwareKind(c.species->lineEdit()), DataAwareKind::ComboBox);
    // The combo's inner line edit reports the combo's kind, and dataAwareControl maps it back to
    // the combo itself.
    EXPECT_EQ(dataAwareControl(c.species->lineEdit()), c.species);
}

} // namespace
