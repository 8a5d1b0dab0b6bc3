// The flat entry window driven with real key strokes: typing rows, ditto, lookups, padding, the
// required-field stop, defaults, toggle buttons, widths, and the transfer with its question.
#include "core/MainFormU.h"
#include "entry/dialogs/MemoFormU.h"
#include "entry/dialogs/VakDateDialogU.h"
#include "entry/entrywindow/IndtastOldStyleFormU.h"
#include "entry/entrywindow/IndtastSetupFormU.h"
#include "entry/entrywindow/WrappingToolBar.h"
#include "entry/lookup/OpslagFrm.h"
#include "entry/lookup/OpslagLokFrm.h"
#include "platform/db/DataSet.h"
#include "platform/db/Database.h"
#include "platform/settings/IniFile.h"
#include "platform/ui/DBGrid.h"
#include "tests/core/WindowDriver.h"
#include "tests/entry/WindowDriver.h"
#include "tests/entry/entrywindow/OneLineEntryFixture.h"

#include <QAction>
#include <QCalendarWidget>
#include <QDate>
#include <QDir>
#include <QHeaderView>
#include <QMenu>
#include <QPlainTextEdit>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

using entrytest::OneLineEntryFixture;

// The question asked before Ctrl+F9 moves the entry rows out of this window; tests compare the
// whole text, so a change of wording in the window must be made here too.
const QString Question =
    QStringLiteral("Alle data overføres til standard formatet, og fjernes fra dette vindue. Fortsæt?");
// The question asked when the window closes with rows still in its table; a queued mrNo closes
// without a transfer and keeps the rows, while with no answer queued the transfer runs, and a
// failed transfer keeps the window open.
const QString CloseQuestion = QStringLiteral("Overfør de indtastede data til \"standard formatet\"?");

// Each test gets a fresh fixture, and so a fresh installation; press, enter and type come from
// vaktest::KeyStrokes and send real key events to the focused widget.
class OneLineEntryTest : public ::testing::Test, public vaktest::KeyStrokes {
protected:
    // Valid only once fx.window is set, either by openWindow or by the modal hook in the keyboard
    // session; before that it dereferences a null window.
    vak::DBGrid* grid() const { return fx.window->GridDataEntry; }
    // The first call to dm() opens the data module, so settings written before it, as the
    // required-field test does, are the ones the window reads.
    vak::DataSet* entry() { return fx.dm().tblDataEntry; }
    // Tests follow the cursor through this: after Tab, Enter or a click it gives the grid's
    // selected field, or an empty string when no field is selected.
    QString column() const {
        const vak::Field* field = grid()->selectedField();
        return field ? field->fieldName() : QString();
    }
    // Reads the field from the entry table's current record through asString, for example "00123"
    // once a typed 123 has been padded.
    QString text(const char* field) { return entry()->fieldByName(QLatin1String(field))->asString(); }
    // Trimmed so that a status item cleared to blanks reads as empty, which the wait in the
    // required-field test relies on.
    QString statusText() { return fx.main().mStatus->text().trimmed(); }
    // Starts a new row with the cursor in DATO.
    void newRow() {
        // Insert starts the new row and puts the table in Insert state; the field is then set by
        // hand because the cursor keeps whatever column it was in, and settle lets the queued
        // events run before the next key.
        press(Qt::Key_Insert);
        grid()->setSelectedField(QStringLiteral("DATO"));
        OneLineEntryFixture::settle();
    }
    // Hidden fields have no data column, so this list is how tests see the set-up dialog and the
    // toggle buttons hiding or showing a field.
    QStringList headers() const {
        QStringList titles;
        for (int c = 0; c < grid()->dataColumnCount(); ++c)
            titles << grid()->fieldAt(c)->fieldName();
        return titles;
    }

    // The fixture is destroyed with the test, and it deletes a window that was left open.
    OneLineEntryFixture fx;
};

// The main window's action shows the entry window modal, so the whole key session runs inside the
// whileModal callback, and Ctrl+F9 at its end closes the window and ends the modal loop.
TEST_F(OneLineEntryTest, KeyboardSessionTypesThreeRowsAndTransfersThem) {
    // An ASSERT inside the callback only leaves the callback; ran also catches the case where no
    // modal window ever appeared and the callback never ran.
    bool ran = false;
    entrytest::whileModal([&] {
        ran = true;
        // While the window is modal it can only be reached as the active modal widget; storing it
        // in fx.window is what makes grid() work.
        fx.window = qobject_cast<TIndtastOldStyleForm*>(QApplication::activeModalWidget());
        ASSERT_NE(fx.window, nullptr);
        // The caption is compared exactly, including its trailing space.
        EXPECT_EQ(fx.window->Caption(), QStringLiteral("Indtastning af "));
        // Keys go to the focused widget, so the grid must hold the focus before the first press.
        grid()->setFocus();
        OneLineEntryFixture::settle();

        // Row 1, typed; the species number is padded when its column is left.
        newRow();
        // Each enter fills one tab stop and moves on: DATO, TIDFRA, TIDTIL and LOKNR, which leaves
        // the cursor in the fifth stop.
        enter(QStringLiteral("02-05-2024"));
        enter(QStringLiteral("08:00"));
        enter(QStringLiteral("09:00"));
        enter(QStringLiteral("101"));
        EXPECT_EQ(column(), QStringLiteral("OBSER_KODE"));
        // OBSER_KODE already holds the default observer code before anything is typed, so Tab
        // passes it unchanged.
        EXPECT_EQ(text("OBSER_KODE"), QStringLiteral("ABC")); // the default
        press(Qt::Key_Tab);
        enter(QStringLiteral("123"));
        // Leaving ARTNR pads the number to five digits (123 becomes 00123), and SHORTCUT is filled
        // in from the species table.
        EXPECT_EQ(text("ARTNR"), QStringLiteral("00123"));
        EXPECT_EQ(text("SHORTCUT"), QStringLiteral("SKARV"));
        // ANTAL is the last tab stop: leaving it posts the row and inserts the next one, so the
        // table is back in Insert with the cursor in DATO.
        enter(QStringLiteral("2"));
        // After the last tab stop a new row, in the first tab stop.
        EXPECT_EQ(entry()->state(), vak::DataSetState::Insert);
        EXPECT_EQ(column(), QStringLiteral("DATO"));

        // Row 2: the trip's values by ditto.
        for (const char* field : {"DATO", "TIDFRA", "TIDTIL", "LOKNR"}) {
            EXPECT_EQ(column(), QLatin1String(field));
            press(Qt::Key_D, Qt::ControlModifier);
            press(Qt::Key_Tab);
        }
        EXPECT_EQ(text("DATO"), QStringLiteral("02-05-2024"));
        EXPECT_EQ(text("LOKNR"), QStringLiteral("101"));
        // This Tab passes OBSER_KODE with its default; 4560 then becomes 04560, and leaving ANTAL
        // with 5 posts the row.
        press(Qt::Key_Tab);
        enter(QStringLiteral("4560"));
        enter(QStringLiteral("5"));

        // Row 3, another trip, Enter as Tab; the last value is still in its editor.
        EXPECT_EQ(column(), QStringLiteral("DATO"));
        type(QStringLiteral("03-05-2024"));
        // Return acts as Tab here. The second and third Return leave TIDFRA and TIDTIL empty, and
        // these are later stored as 00:00. After LOKNR, one Return passes OBSER_KODE, and the
        // count 1 is typed but never left.
        press(Qt::Key_Return);
        press(Qt::Key_Return);
        press(Qt::Key_Return);
        type(QStringLiteral("102"));
        press(Qt::Key_Return);
        press(Qt::Key_Return);
        type(QStringLiteral("12345"));
        press(Qt::Key_Return);
        type(QStringLiteral("1"));
        // Only rows 1 and 2 are posted at this point; yet the HUMLE row is found among the
        // transferred rows below, so Ctrl+F9 must post the open row before it transfers.
        EXPECT_EQ(fx.core.count(QStringLiteral("dataentry_Data")), 2);

        EXPECT_EQ(column(), QStringLiteral("ANTAL"));
        // Typing the session raised no prompt at all; on failure the message joins every text that
        // was asked.
        EXPECT_TRUE(fx.core.prompts.asked.isEmpty()) << fx.core.prompts.texts().join(QLatin1Char('/')).toStdString();
        // The transfer question gets the prompts' default answer; a successful transfer then
        // closes the window, which ends the modal loop.
        press(Qt::Key_F9, Qt::ControlModifier);
    });
    // trigger returns only after the callback's session has closed the modal window.
    fx.main().ActDataEntryOldStyle->trigger();
    OneLineEntryFixture::settle();
    // The window deleted itself on close; clearing the pointer stops the fixture from deleting it
    // a second time.
    fx.window = nullptr; // freed on close
    ASSERT_TRUE(ran);

    // Exactly one prompt was asked during the whole session: the transfer question.
    EXPECT_EQ(fx.core.prompts.texts(), QStringList({Question}));
    // Rows that share their trip fields share one trip: rows 1 and 2 make trip 3 and row 3 makes
    // trip 4. Ids continue after the fixture's trips, which is why the query uses TURID > 2.
    // OBSERID comes from the owner.
    EXPECT_EQ(fx.rows(QStringLiteral("SELECT TURID, DATO, TIDFRA, TIDTIL, LOKNR, OBSERID, OBSER_KODE FROM turdata_Data "
                                     "WHERE TURID > 2 ORDER BY TURID")),
              QStringList({QStringLiteral("3|2024-05-02|08:00|09:00|101|7|ABC"),
                           QStringLiteral("4|2024-05-03|00:00|00:00|102|7|ABC")}));
    // Each observation carries the id of its trip, and SEX and ADF, never typed, are stored as
    // '-'.
    EXPECT_EQ(fx.rows(QStringLiteral("SELECT TURID, ARTNR, SHORTCUT, ANTAL, SEX, ADF, USERID FROM fugledata_Data "
                                     "WHERE OBSNR > 3 ORDER BY OBSNR")),
              QStringList({QStringLiteral("3|00123|SKARV|2|-|-|4242"), QStringLiteral("3|04560|GRAAND|5|-|-|4242"),
                           QStringLiteral("4|12345|HUMLE|1|-|-|4242")}));
    // After a successful transfer the entry table is empty and closed, and no entry window of this
    // kind remains.
    EXPECT_EQ(fx.core.count(QStringLiteral("dataentry_Data")), 0);
    EXPECT_FALSE(entry()->isActive());
    EXPECT_EQ(vak::FindForm<TIndtastOldStyleForm>(), nullptr);
}

TEST_F(OneLineEntryTest, FailedTransferLeavesEverythingAndKeepsTheWindowOpen) {
    // The third row clashes with the Skarv that the fixture's trip 1 has.
    fx.addEntry(QDate(2024, 5, 3), "07:00", 102, "04560", 1);
    // This row and the next share a trip with the clashing row, so the failure must also keep them
    // from being stored.
    fx.addEntry(QDate(2024, 5, 1), "08:00", 101, "12345", 1);
    fx.addEntry(QDate(2024, 5, 1), "08:00", 101, "00123", 4);
    vak::Database db;
    db.open(fx.core.folder.file(QStringLiteral("Data")), fx.core.folder.file(QStringLiteral("System")));
    // Trip 1 is changed directly in the database, outside the data module, before the snapshots
    // are taken below, so the comparisons after the transfer include the change.
    db.exec(QStringLiteral("UPDATE turdata_Data SET TIDTIL = '10:00' WHERE TURID = 1"));
    db.close();
    // Snapshots of both tables: a failed transfer must leave them row for row as they were, so the
    // transfer is all or nothing.
    const QStringList trips = fx.rows(QStringLiteral("SELECT * FROM turdata_Data ORDER BY TURID"));
    const QStringList observations = fx.rows(QStringLiteral("SELECT * FROM fugledata_Data ORDER BY OBSNR"));

    fx.openWindow();
    // Opening the window loads the three stored rows into its grid.
    EXPECT_EQ(grid()->model()->rowCount(), 3);
    // No answer is queued, so the question gets the default answer and the transfer is tried.
    press(Qt::Key_F9, Qt::ControlModifier);

    // The question comes first, then an error dialog. Its text ends with the failing row: the date
    // as dd-mm-yyyy, the LOKNR, and the ARTNR without leading zeros (00123 appears as 123), with a
    // \r before it.
    ASSERT_EQ(fx.core.prompts.asked.size(), 2);
    EXPECT_EQ(fx.core.prompts.asked[0].text, Question);
    EXPECT_EQ(fx.core.prompts.asked[1].type, vak::DialogType::Error);
    EXPECT_TRUE(fx.core.prompts.asked[1].text.endsWith(
        QStringLiteral("\rFejl ved overførsel af observationen: (01-05-2024 LOKNR: 101 ARTNR:123)")))
        << fx.core.prompts.asked[1].text.toStdString();
    // After the failure the window, its three grid rows and the stored tables are all unchanged.
    EXPECT_TRUE(fx.window->isVisible());
    EXPECT_EQ(grid()->model()->rowCount(), 3);
    EXPECT_EQ(fx.rows(QStringLiteral("SELECT * FROM turdata_Data ORDER BY TURID")), trips);
    EXPECT_EQ(fx.rows(QStringLiteral("SELECT * FROM fugledata_Data ORDER BY OBSNR")), observations);
    EXPECT_EQ(fx.core.count(QStringLiteral("dataentry_Data")), 3);

    // Closing asks again; No keeps the rows for the next time.
    fx.core.prompts.asked.clear();
    // The queued No answers the close question: the window closes without a transfer and the three
    // rows stay for next time, though the entry table itself is closed.
    fx.core.prompts.messageAnswers.enqueue(vak::mrNo);
    EXPECT_TRUE(fx.closeWindow());
    EXPECT_EQ(fx.core.prompts.texts(), QStringList({CloseQuestion}));
    EXPECT_EQ(fx.core.count(QStringLiteral("dataentry_Data")), 3);
    EXPECT_FALSE(entry()->isActive());
}

TEST_F(OneLineEntryTest, FailedTransferWhileClosingKeepsTheWindowOpen) {
    fx.addEntry(QDate(2024, 5, 2), "07:00", 102, "04560", 1);
    // Inserted directly with a count of -1, which the transfer refuses.
    fx.core.insert(QStringLiteral("dataentry_Data"), {{{QStringLiteral("DATO"), QDate(2024, 5, 2)},
                                                       {QStringLiteral("TIDFRA"), QStringLiteral("07:00")},
                                                       {QStringLiteral("TIDTIL"), QStringLiteral("10:00")},
                                                       {QStringLiteral("LOKNR"), 102},
                                                       {QStringLiteral("OBSERID"), 7},
                                                       {QStringLiteral("OBSER_KODE"), QStringLiteral("ABC")},
                                                       {QStringLiteral("ARTNR"), QStringLiteral("00123")},
                                                       {QStringLiteral("ANTAL"), -1}}});
    fx.openWindow();
    // closeWindow returns false because the refused transfer kept the window open.
    EXPECT_FALSE(fx.closeWindow()); // Yes to the question; the negative count stops the transfer
    EXPECT_EQ(fx.core.prompts.asked.size(), 2);
    // The reason comes first, then after \r the same kind of row line as in a failed Ctrl+F9.
    EXPECT_EQ(fx.core.prompts.lastText(),
              QStringLiteral("Der må ikke indtastes et negativt antal!\r"
                             "Fejl ved overførsel af observationen: (02-05-2024 LOKNR: 102 ARTNR:123)"));
    // Nothing moved: the entry table still has its two rows and the trip table still has only the
    // fixture's two trips.
    EXPECT_EQ(fx.core.count(QStringLiteral("dataentry_Data")), 2);
    EXPECT_EQ(fx.core.count(QStringLiteral("turdata_Data")), 2);

    // Put right, the next close transfers both rows.
    grid()->setSelectedField(QStringLiteral("ANTAL"));
    // last() moves to the last record of the entry table; the 3 typed there is left in its editor,
    // and the close posts it before transferring.
    entry()->last();
    OneLineEntryFixture::settle();
    type(QStringLiteral("3"));
    EXPECT_TRUE(fx.closeWindow());
    EXPECT_EQ(fx.core.count(QStringLiteral("dataentry_Data")), 0);
    // Both observations land under one new trip, id 3.
    EXPECT_EQ(fx.core.count(QStringLiteral("fugledata_Data"), QStringLiteral("TURID = 3")), 2);
}

// With no rows in the table, the close asks no question and the entry table is closed.
TEST_F(OneLineEntryTest, ClosingAnEmptyTableAsksNothing) {
    fx.openWindow();
    EXPECT_TRUE(fx.closeWindow());
    EXPECT_TRUE(fx.core.prompts.asked.isEmpty());
    EXPECT_FALSE(entry()->isActive());
}

TEST_F(OneLineEntryTest, RequiredFieldLeftEmptyShowsTheStatusTextForASecond) {
    // A required flag is read from the DATAENTRY_Required section when the window opens, so it
    // must be written before openWindow.
    fx.core.folder.writeSetting(QStringLiteral("DATAENTRY_Required"), QStringLiteral("LOKNR"), QStringLiteral("1"));
    fx.openWindow();
    newRow();
    enter(QStringLiteral("02-05-2024"));
    press(Qt::Key_Tab);
    press(Qt::Key_Tab);
    EXPECT_EQ(column(), QStringLiteral("LOKNR"));
    // Tab out of the empty required LOKNR is refused: the cursor stays in LOKNR and the status
    // item names the field.
    press(Qt::Key_Tab);
    EXPECT_EQ(column(), QStringLiteral("LOKNR"));
    EXPECT_EQ(statusText(), QStringLiteral("Feltet LOKNR skal udfyldes"));
    EXPECT_TRUE(fx.window->StatusTimer->isActive());
    EXPECT_EQ(fx.window->StatusTimer->interval(), 1000);
    // qWaitFor keeps processing events, so the one-second timer can fire and clear the text well
    // within the 3000 ms limit.
    EXPECT_TRUE(QTest::qWaitFor([this] { return statusText().isEmpty(); }, 3000));
    EXPECT_FALSE(fx.window->StatusTimer->isActive());
    // The title of a visible required field is bold.
    EXPECT_TRUE(grid()
                    ->model()
                    ->headerData(grid()->columnOf(QStringLiteral("LOKNR")), Qt::Horizontal, Qt::FontRole)
                    .value<QFont>()
                    .bold());
}

// F12 in ADF opens the general pick list; the callback counts its rows, locates the code TR, and
// Return in the list picks it and closes the dialog.
TEST_F(OneLineEntryTest, LookupOnBehaviourListsEveryCodeAndPicksOne) {
    fx.openWindow();
    newRow();
    grid()->setSelectedField(QStringLiteral("ADF"));
    int listed = 0;
    entrytest::whileModal([&] {
        auto* lookup = qobject_cast<TLookupForm*>(QApplication::activeModalWidget());
        ASSERT_NE(lookup, nullptr);
        listed = lookup->ShownData()->recordCount();
        ASSERT_TRUE(lookup->ShownData()->locate(QStringLiteral("KODE"), QStringLiteral("TR")));
        OneLineEntryFixture::settle();
        entrytest::key(lookup->Grid, Qt::Key_Return);
    });
    press(Qt::Key_F12);
    // Seven is every behaviour code, so the list applies no filter by code number.
    EXPECT_EQ(listed, 7); // no restriction by code number
    EXPECT_EQ(text("ADF"), QStringLiteral("TR"));
    // Picking only sets the field; the row is still being inserted and is not posted.
    EXPECT_EQ(entry()->state(), vak::DataSetState::Insert);
    EXPECT_TRUE(fx.window->isActiveWindow());
}

// F12 in a column: which dialog opens on which table and key, the row to pick there, and what the
// entry row shows afterwards.
struct LookupCase {
    const char* column;
    bool locality; // the locality dialog, else the general pick list
    const char* table;
    // Both the key field name the dialog should report and the field used to locate the picked
    // row.
    const char* key;
    QVariant pick; // the key value of the row picked
    const char* target;
    const char* expected; // the target's text afterwards
};

// gtest prints a parameter with this in failure messages; the column name alone tells the cases
// apart.
void PrintTo(const LookupCase& c, std::ostream* os) {
    *os << c.column;
}

class OneLineLookupTest : public OneLineEntryTest, public ::testing::WithParamInterface<LookupCase> {};

TEST_P(OneLineLookupTest, F12OpensTheLookupOfTheColumn) {
    const LookupCase& c = GetParam();
    {
        // The species list shows the species marked to be shown.
        vak::Database db;
        db.open(fx.core.folder.file(QStringLiteral("Data")), fx.core.folder.file(QStringLiteral("System")));
        // Every species row is updated so that the whole species table is shown in the list; the
        // block ends the database object's life before the window opens.
        db.exec(QStringLiteral("UPDATE ARTDATA SET DK = 'A', KATEGORI = 1, SUART = FALSE, VIS = TRUE"));
    }
    fx.openWindow();
    newRow();
    grid()->setSelectedField(QLatin1String(c.column));
    QString table;
    QString key;
    entrytest::whileModal([&] {
        QWidget* modal = QApplication::activeModalWidget();
        vak::DBGrid* list = nullptr;
        vak::DataSet* rows = nullptr;
        // The locality dialog gives its rows through its grid's data set, while the general list
        // gives them through ShownData.
        if (c.locality) {
            auto* lookup = qobject_cast<TLookupLokForm*>(modal);
            ASSERT_NE(lookup, nullptr);
            table = lookup->LookupTableName;
            key = lookup->KeyFieldName;
            list = lookup->Grid;
            rows = list->dataSet();
        } else {
            auto* lookup = qobject_cast<TLookupForm*>(modal);
            ASSERT_NE(lookup, nullptr);
            table = lookup->LookupTableName;
            key = lookup->KeyFieldName;
            list = lookup->Grid;
            rows = lookup->ShownData();
        }
        // locate puts the picked row first, and Return in the dialog's grid then picks it.
        ASSERT_TRUE(rows->locate(QLatin1String(c.key), c.pick));
        OneLineEntryFixture::settle();
        entrytest::key(list, Qt::Key_Return);
    });
    press(Qt::Key_F12);
    EXPECT_EQ(table, QLatin1String(c.table));
    EXPECT_EQ(key, QLatin1String(c.key));
    EXPECT_EQ(text(c.target), QLatin1String(c.expected));
    EXPECT_TRUE(fx.window->isActiveWindow());
}

// A pick by SHORTCUT (HUMLE) is checked in ARTNR (12345), so picking by short name writes the
// species number. LOKNR picks by the number 102; the last argument names each test after its
// column.
INSTANTIATE_TEST_SUITE_P(
    Columns, OneLineLookupTest,
    ::testing::Values(LookupCase{"ARTNR", false, "ARTDATA", "ARTNR", QStringLiteral("04560"), "ARTNR", "04560"},
                      LookupCase{"SHORTCUT", false, "ARTDATA", "SHORTCUT", QStringLiteral("HUMLE"), "ARTNR", "12345"},
                      LookupCase{"LOKNR", true, "LOKALITETDATA", "LOKNR", 102, "LOKNR", "102"},
                      LookupCase{"OBSER_KODE", false, "OBSERDATA", "OBSERKODE", QStringLiteral("ABC"), "OBSER_KODE",
                                 "ABC"},
                      LookupCase{"ALDER", false, "ALDER", "KODE", QStringLiteral("AD"), "ALDER", "AD"}),
    [](const ::testing::TestParamInfo<LookupCase>& info) { return std::string(info.param.column); });

TEST_F(OneLineEntryTest, F12InAColumnWithoutLookupDoesNothing) {
    fx.openWindow();
    newRow();
    grid()->setSelectedField(QStringLiteral("ANTAL"));
    press(Qt::Key_F12);
    // ANTAL has no lookup, so F12 opens no dialog and asks nothing.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(fx.core.prompts.asked.isEmpty());
    EXPECT_TRUE(fx.window->isActiveWindow());
}

TEST_F(OneLineEntryTest, F9OpensTheSetUpOnTheSelectedFieldAndTheButtonsFollowIt) {
    fx.openWindow();
    newRow();
    grid()->setSelectedField(QStringLiteral("MEDOBSER"));
    QString selected;
    // The handler is registered before F9 opens the set-up. Space unticks the selected field,
    // Escape closes the dialog, and the hidden column still stays hidden afterwards.
    setuptest::onNextModal<TIndtastSetupForm>([&](TIndtastSetupForm& setup) {
        EXPECT_EQ(setup.DataSet(), entry());
        selected = setup.ListFields->currentItem()->text(TIndtastSetupForm::ColName);
        // Space hides the field.
        entrytest::key(setup.ListFields, Qt::Key_Space);
        entrytest::key(setup.ListFields, Qt::Key_Escape);
    });
    press(Qt::Key_F9);
    EXPECT_EQ(selected, QStringLiteral("MEDOBSER"));
    EXPECT_FALSE(headers().contains(QStringLiteral("MEDOBSER")));
    // The toggle button for the field follows the set-up and is unticked too.
    EXPECT_FALSE(fx.window->ToggleButton(QStringLiteral("MEDOBSER"))->isChecked());
    EXPECT_TRUE(fx.window->isActiveWindow());
}

TEST_F(OneLineEntryTest, NewDefaultCurrentValueAsDefaultAndRequiredFlag) {
    fx.openWindow();
    newRow();
    grid()->setSelectedField(QStringLiteral("LOKNR"));
    // Ctrl+S: the answer is the default and the field's value.
    fx.core.prompts.inputAnswers.enqueue(QStringLiteral("103"));
    // Ctrl+S asks for the new default through an input prompt; the answer 103 becomes both the
    // field's default expression and its value.
    press(Qt::Key_S, Qt::ControlModifier);
    ASSERT_EQ(fx.core.prompts.asked.size(), 1);
    EXPECT_EQ(fx.core.prompts.asked[0].kind, QStringLiteral("input"));
    EXPECT_EQ(entry()->fieldByName(QStringLiteral("LOKNR"))->defaultExpression(), QStringLiteral("103"));
    EXPECT_EQ(text("LOKNR"), QStringLiteral("103"));

    // Ctrl+Alt+S on the observer code.
    grid()->setSelectedField(QStringLiteral("MEDOBSER"));
    type(QStringLiteral("Bo"));
    // Ctrl+Alt+S turns the value typed in the field into its default and reports the change in a
    // message.
    press(Qt::Key_S, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(fx.core.prompts.lastText(), QStringLiteral("Standard-værdi for feltet\"MEDOBSER\" er ændret til \"Bo\""));
    EXPECT_EQ(entry()->fieldByName(QStringLiteral("MEDOBSER"))->defaultExpression(), QStringLiteral("Bo"));

    // Ctrl+A toggles the selected field's required flag; Ctrl+T does nothing.
    press(Qt::Key_A, Qt::ControlModifier);
    EXPECT_TRUE(entry()->fieldByName(QStringLiteral("MEDOBSER"))->required());
    press(Qt::Key_T, Qt::ControlModifier);
    // The first Ctrl+A set the flag and this one clears it; the Ctrl+T in between leaves it alone.
    // The third Ctrl+A sets it again, which is why the settings file holds 1.
    press(Qt::Key_A, Qt::ControlModifier);
    EXPECT_FALSE(entry()->fieldByName(QStringLiteral("MEDOBSER"))->required());
    press(Qt::Key_A, Qt::ControlModifier);

    // The set-up goes to the settings file when the window closes.
    entry()->cancel();
    ASSERT_TRUE(fx.closeWindow());
    EXPECT_EQ(fx.core.folder.readSetting(QStringLiteral("DATAENTRY_Default"), QStringLiteral("LOKNR")),
              QStringLiteral("103"));
    EXPECT_EQ(fx.core.folder.readSetting(QStringLiteral("DATAENTRY_Default"), QStringLiteral("MEDOBSER")),
              QStringLiteral("Bo"));
    EXPECT_EQ(fx.core.folder.readSetting(QStringLiteral("DATAENTRY_Required"), QStringLiteral("MEDOBSER")),
              QStringLiteral("1"));
}

TEST_F(OneLineEntryTest, PopupMenuShowsTheItemsAndTheRequiredFlag) {
    fx.core.folder.writeSetting(QStringLiteral("DATAENTRY_Required"), QStringLiteral("LOKNR"), QStringLiteral("1"));
    fx.openWindow();
    QStringList items;
    // The menu's items in order, each as text|shortcut; the comparison covers both names and keys.
    for (const QAction* a : fx.window->PopupMenu1->actions())
        items << a->text() + QLatin1Char('|') + a->shortcut().toString();
    EXPECT_EQ(items,
              QStringList({QStringLiteral("Overfør alle data til std. format|Ctrl+F9"), QStringLiteral("Opsætning|F9"),
                           QStringLiteral("Aktuelle værdi som standardværdi|Ctrl+Alt+S"),
                           QStringLiteral("Ny standard værdi|Ctrl+S"), QStringLiteral("AutoStop|Ctrl+A"),
                           QStringLiteral("TabStop|Ctrl+T")}));
    newRow();
    grid()->setSelectedField(QStringLiteral("LOKNR"));
    const QRect cell = grid()->visualRect(grid()->currentIndex());
    // The signal is emitted directly at the cell's centre instead of sending a real right click.
    emit grid()->customContextMenuRequested(cell.center());
    OneLineEntryFixture::settle();
    EXPECT_TRUE(fx.window->mnuAutoStop->isChecked());
    // Closing the popup keeps it from holding the input for the steps that follow.
    fx.window->PopupMenu1->close();
    // Unticking the item clears the flag.
    fx.window->mnuAutoStop->trigger();
    EXPECT_FALSE(entry()->fieldByName(QStringLiteral("LOKNR"))->required());
}

TEST_F(OneLineEntryTest, ToggleButtonsShowAndHideColumnsAndTheStateIsSaved) {
    fx.openWindow();
    QStringList captions;
    for (const QToolButton* b : fx.window->ToggleButtons)
        captions << b->text();
    // There is one toggle button for each field, in the table's field order.
    EXPECT_EQ(captions,
              QStringList({"DATO",  "TIDFRA", "TIDTIL",   "LOKNR",    "LOKSHORTCOT", "OBSER_KODE", "MEDOBSER",
                           "NOTER", "ARTNR",  "SHORTCUT", "ANTAL",    "SEX",         "ALDER",      "DRAGT",
                           "ADF",   "TID",    "TID2",     "YNGLEMIN", "YNGLEMAX",    "HEMMELIG",   "MARKERING"}));
    // A narrow window wraps the buttons onto more lines; every one stays in sight.
    fx.window->resize(420, 400);
    OneLineEntryFixture::settle();
    for (const QToolButton* b : fx.window->ToggleButtons)
        EXPECT_TRUE(b->isVisible() && fx.window->ToolBar1->rect().contains(b->geometry())) << b->text().toStdString();
    // Taller than three buttons shows that the narrow bar grew to take several lines.
    EXPECT_GT(fx.window->ToolBar1->height(), 3 * fx.window->ToggleButtons.first()->height());
    QToolButton* medobser = fx.window->ToggleButton(QStringLiteral("MEDOBSER"));
    ASSERT_NE(medobser, nullptr);
    EXPECT_TRUE(medobser->isChecked());
    EXPECT_FALSE(fx.window->ToggleButton(QStringLiteral("MARKERING"))->isChecked()); // always hidden
    EXPECT_TRUE(headers().contains(QStringLiteral("MEDOBSER")));
    // A click on a ticked button hides the column; the close then writes 0 for the field under
    // DATAENTRY_Visible, and the next opening reads it back.
    QTest::mouseClick(medobser, Qt::LeftButton);
    OneLineEntryFixture::settle();
    EXPECT_FALSE(headers().contains(QStringLiteral("MEDOBSER")));
    EXPECT_FALSE(medobser->isChecked());
    ASSERT_TRUE(fx.closeWindow());
    EXPECT_EQ(fx.core.folder.readSetting(QStringLiteral("DATAENTRY_Visible"), QStringLiteral("MEDOBSER")),
              QStringLiteral("0"));

    fx.openWindow();
    EXPECT_FALSE(headers().contains(QStringLiteral("MEDOBSER")));
    EXPECT_FALSE(fx.window->ToggleButton(QStringLiteral("MEDOBSER"))->isChecked());
}

TEST_F(OneLineEntryTest, WidthsComeFromTheSettingsAndADraggedWidthIsSaved) {
    fx.core.folder.writeSetting(QStringLiteral("DATAENTRY_WIDTH"), QStringLiteral("MEDOBSER"), QStringLiteral("30"));
    fx.openWindow();
    // The width from the settings becomes the field's display width in characters, which makes the
    // MEDOBSER column wider than SEX.
    EXPECT_EQ(entry()->fieldByName(QStringLiteral("MEDOBSER"))->displayWidth(), 30);
    const int wide = grid()->columnWidth(QStringLiteral("MEDOBSER"));
    const int narrow = grid()->columnWidth(QStringLiteral("SEX"));
    EXPECT_GT(wide, narrow);

    // A drag of the title's right edge.
    QHeaderView* header = grid()->horizontalHeader();
    const int column = grid()->columnOf(QStringLiteral("ANTAL"));
    // The last pixel of the ANTAL section in viewport coordinates: its start plus its size minus
    // 1.
    const int edge = header->sectionViewportPosition(column) + header->sectionSize(column) - 1;
    const int charWidth = grid()->fontMetrics().horizontalAdvance(QLatin1Char('0'));
    const QPoint from(edge, header->height() / 2);
    const QPoint to(edge + 20 * charWidth, header->height() / 2);
    QTest::mousePress(header->viewport(), Qt::LeftButton, {}, from);
    // The move is built by hand so that it carries the held left button, which the header needs
    // before it resizes the section.
    QMouseEvent move(QEvent::MouseMove, to, header->viewport()->mapToGlobal(to), Qt::LeftButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(header->viewport(), &move);
    QTest::mouseRelease(header->viewport(), Qt::LeftButton, {}, to);
    const int antal = entry()->fieldByName(QStringLiteral("ANTAL"))->displayWidth();
    // A drag of 20 character widths gives a display width above 20, so the width is kept in
    // characters and not pixels.
    EXPECT_GT(antal, 20);

    ASSERT_TRUE(fx.closeWindow());
    EXPECT_EQ(fx.core.folder.readSetting(QStringLiteral("DATAENTRY_WIDTH"), QStringLiteral("MEDOBSER")),
              QStringLiteral("30"));
    EXPECT_EQ(fx.core.folder.readSetting(QStringLiteral("DATAENTRY_WIDTH"), QStringLiteral("ANTAL")),
              QString::number(antal));
    // On close every field's width is written, including the ones never touched, such as SEX with
    // 1.
    EXPECT_EQ(fx.core.folder.readSetting(QStringLiteral("DATAENTRY_WIDTH"), QStringLiteral("SEX")),
              QStringLiteral("1"));
}

TEST_F(OneLineEntryTest, SpeciesNumberIsPaddedWhenItsColumnIsLeftByClick) {
    fx.openWindow();
    newRow();
    grid()->setSelectedField(QStringLiteral("ARTNR"));
    type(QStringLiteral("4560"));
    const QRect other = grid()->visualRect(
        grid()->model()->index(grid()->currentIndex().row(), grid()->columnOf(QStringLiteral("ANTAL"))));
    // Clicking another cell leaves ARTNR just as Tab does: the number is padded and the cursor
    // moves to ANTAL.
    QTest::mouseClick(grid()->viewport(), Qt::LeftButton, {}, other.center());
    OneLineEntryFixture::settle();
    EXPECT_EQ(text("ARTNR"), QStringLiteral("04560"));
    EXPECT_EQ(column(), QStringLiteral("ANTAL"));
}

TEST_F(OneLineEntryTest, NotesOpenOnDoubleClickAndDateDialogOnF12) {
    fx.openWindow();
    newRow();
    // OK in the date dialog gives the date it shows.
    entrytest::whileModal([] {
        auto* dialog = qobject_cast<TVakDateDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        dialog->Calendar->setSelectedDate(QDate(2024, 6, 1));
        dialog->setModalResult(vak::mrOk);
    });
    press(Qt::Key_F12);
    EXPECT_EQ(text("DATO"), QStringLiteral("01-06-2024"));

    grid()->setSelectedField(QStringLiteral("NOTER"));
    const QRect cell = grid()->visualRect(grid()->currentIndex());
    // The handler is registered before the double click that opens the notes dialog; OK writes the
    // edited text into NOTER.
    setuptest::onNextModal<TMemoForm>([](TMemoForm& memo) {
        memo.Memo->setPlainText(QStringLiteral("set fra skjul"));
        memo.setModalResult(vak::mrOk);
    });
    // A real double click: press and release, then the double click.
    QTest::mouseClick(grid()->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(grid()->viewport(), Qt::LeftButton, {}, cell.center());
    OneLineEntryFixture::settle();
    EXPECT_EQ(text("NOTER"), QStringLiteral("set fra skjul"));
}

TEST(OneLineEntryScreens, WindowWithRows) {
    // The screenshot is only taken when the folder is named in the environment; otherwise the test
    // is skipped.
    const QString folder = qEnvironmentVariable("VAK_SCREENSHOT_DIR");
    if (folder.isEmpty())
        GTEST_SKIP() << "VAK_SCREENSHOT_DIR not set";
    OneLineEntryFixture fx;
    fx.addEntry(QDate(2024, 5, 2), "08:00", 101, "00123", 2);
    fx.addEntry(QDate(2024, 5, 2), "08:00", 101, "04560", 5);
    fx.addEntry(QDate(2024, 5, 3), "06:30", 102, "12345", 1);
    fx.openWindow();
    fx.window->resize(1100, 320);
    fx.window->GridDataEntry->setSelectedField(QStringLiteral("ANTAL"));
    OneLineEntryFixture::settle();
    EXPECT_TRUE(fx.window->grab().save(QDir(folder).filePath(QStringLiteral("oneline-entry.png"))));
    // The queued No answers a close question if one comes while the fixture tears the window down,
    // so the rows are not transferred.
    fx.core.prompts.messageAnswers.enqueue(vak::mrNo);
}

} // namespace
