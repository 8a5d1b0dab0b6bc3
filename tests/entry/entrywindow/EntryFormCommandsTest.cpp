// The entry window's commands: defaults and the settings written on close, the sort order,
// delete, upload again, lookups by F12, search, notes, the window's position and finding a trip.
#include "entry/dialogs/MemoFormU.h"
#include "entry/dialogs/VakDateDialogU.h"
#include "entry/entrywindow/TripSortOrders.h"
#include "entry/entrywindow/UploadMarks.h"
#include "entry/lookup/OpslagFrm.h"
#include "platform/ui/DBEdit.h"
#include "platform/ui/DBMemo.h"
#include "platform/ui/GradientButton.h"
#include "platform/ui/frmVAK.h"
#include "tests/entry/entrywindow/EntryWindowDriver.h"

#include <QCalendarWidget>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSettings>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>

namespace {

using namespace entrytest;

QString setting(const EntryWindowFixture& fx, const char* section, const char* key) {
    return fx.folder.readSetting(QString::fromLatin1(section), QString::fromLatin1(key), QStringLiteral("<none>"));
}

// Ctrl+Alt+S takes the value already in the current cell as the field's default and reports it.
// Closing the window then writes the whole setup to the settings.
TEST_F(EntryWindowTest, CtrlAltSMakesTheValueTheDefaultAndClosingWritesTheSetUp) {
    open();
    trips()->first();
    go(w->GridFugleData, QStringLiteral("ALDER"));
    enter(QStringLiteral("AD"));
    // enter leaves the cell, so the test returns to ALDER before pressing the shortcut.
    go(w->GridFugleData, QStringLiteral("ALDER"));
    press(Qt::Key_S, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(fx.prompts.lastText(), QStringLiteral("Standard-værdi for feltet\"ALDER\" er ændret til \"AD\""));
    EXPECT_EQ(observations()->fieldByName(QStringLiteral("ALDER"))->defaultExpression(), QStringLiteral("AD"));

    observations()->last();
    observations()->append();
    EXPECT_EQ(text(observations(), "ALDER"), QStringLiteral("AD")) << "a new row starts with it";
    // The appended row is dropped, so closing does not post it.
    observations()->cancel();

    // Widths are set in all three grids to check where each is stored: the trip and observation
    // widths go under "Bredde", the breeding widths under "YNGLEDATA_WIDTH".
    w->GridFugleData->setColumnWidth(QStringLiteral("ANTAL"), 77);
    w->GridTurData->setColumnWidth(QStringLiteral("LOKNR"), 66);
    w->GridYngleData->setColumnWidth(QStringLiteral("ypmin"), 55);
    ASSERT_TRUE(fx.closeWindow());

    EXPECT_EQ(setting(fx, "Default", "ALDER"), QStringLiteral("AD"));
    // Closing also writes settings the test did not touch; these keys are checked with the values
    // they have in this fixture.
    EXPECT_EQ(setting(fx, "Required", "ANTAL"), QStringLiteral("1"));
    EXPECT_EQ(setting(fx, "Visible", "FUGLEDATA_NOTER"), QStringLiteral("1"));
    EXPECT_EQ(setting(fx, "Visible", "TURDATA_NOTER"), QStringLiteral("1"));
    EXPECT_EQ(setting(fx, "YNGLEDATA_TabStop", "artnr"), QStringLiteral("1"));
    EXPECT_EQ(setting(fx, "Bredde", "ANTAL"), QStringLiteral("77"));
    EXPECT_EQ(setting(fx, "Bredde", "LOKNR"), QStringLiteral("66"));
    EXPECT_EQ(setting(fx, "YNGLEDATA_WIDTH", "ypmin"), QStringLiteral("55"));

    // The next window takes the default and the widths again.
    open();
    // The reopened window reads the stored default and widths back.
    EXPECT_EQ(observations()->fieldByName(QStringLiteral("ALDER"))->defaultExpression(), QStringLiteral("AD"));
    EXPECT_EQ(w->GridFugleData->columnWidth(QStringLiteral("ANTAL")), 77);
    EXPECT_EQ(w->GridTurData->columnWidth(QStringLiteral("LOKNR")), 66);
    EXPECT_EQ(w->GridYngleData->columnWidth(QStringLiteral("ypmin")), 55);
}

// Entry 0 is the entered order; choosing an entry switches the trip table's index and stores its
// name under DATAENTRY/SORTINDEX.
TEST_F(EntryWindowTest, TheChosenSortOrderIsKept) {
    open();
    QStringList entries;
    for (int i = 0; i < w->ComboSortering->count(); ++i)
        entries << w->ComboSortering->itemText(i);
    EXPECT_EQ(entries, QStringList({QStringLiteral("Indtastet rækkefølge"), QStringLiteral("Dato,Tid,Loknr"),
                                    QStringLiteral("LOKNR")}));
    EXPECT_EQ(w->ComboSortering->currentIndex(), 0);
    EXPECT_EQ(shown(*trips(), QStringLiteral("TURID")), QStringList({QStringLiteral("1"), QStringLiteral("2")}));

    w->ComboSortering->setCurrentIndex(1);
    // setCurrentIndex does not emit activated, which is a user-only signal in Qt, so the test
    // emits it by hand to run the window's handler.
    emit w->ComboSortering->activated(1);
    fx.settle();
    EXPECT_EQ(trips()->indexName(), QStringLiteral("UNIK-INDEX"));
    // Under UNIK-INDEX the two trips come in the order 2, 1.
    EXPECT_EQ(shown(*trips(), QStringLiteral("TURID")), QStringList({QStringLiteral("2"), QStringLiteral("1")}));
    EXPECT_EQ(setting(fx, "DATAENTRY", "SORTINDEX"), QStringLiteral("UNIK-INDEX"));
    ASSERT_TRUE(fx.closeWindow());

    open();
    EXPECT_EQ(w->ComboSortering->currentText(), QStringLiteral("Dato,Tid,Loknr"));
    EXPECT_EQ(trips()->indexName(), QStringLiteral("UNIK-INDEX"));

    w->ComboSortering->setCurrentIndex(0);
    emit w->ComboSortering->activated(0);
    fx.settle();
    EXPECT_EQ(trips()->indexName(), QString());
    EXPECT_EQ(setting(fx, "DATAENTRY", "SORTINDEX"), QString());
}

TEST_F(EntryWindowTest, DeletingAnObservationAsksFirstATripDoesNot) {
    open();
    trips()->first();
    go(w->GridFugleData, QStringLiteral("ANTAL"));
    // With No, the question is asked but trip 1 keeps both of its observations.
    fx.prompts.messageAnswers.enqueue(vak::mrNo);
    press(Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(fx.prompts.lastText(), QStringLiteral("Slet denne observation"));
    EXPECT_EQ(fx.prompts.asked.last().buttons, vak::mbYesNo);
    EXPECT_EQ(fx.count(QStringLiteral("fugledata_Data"), QStringLiteral("TURID = 1")), 2);

    fx.prompts.messageAnswers.enqueue(vak::mrYes);
    press(Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(fx.count(QStringLiteral("fugledata_Data"), QStringLiteral("TURID = 1")), 1);
    EXPECT_EQ(observations()->recordCount(), 1);

    // A trip without observations goes at once.
    trips()->append();
    trips()->fieldByName(QStringLiteral("DATO"))->setAsDate(QDate(2024, 6, 1));
    trips()->fieldByName(QStringLiteral("LOKNR"))->setAsInteger(103);
    trips()->post();
    fx.settle();
    ASSERT_EQ(fx.count(QStringLiteral("turdata_Data")), 3);
    const qsizetype asked = fx.prompts.asked.size();
    go(w->GridTurData, QStringLiteral("DATO"));
    press(Qt::Key_Delete, Qt::ControlModifier);
    // No prompt was added: the trip went without a question.
    EXPECT_EQ(fx.prompts.asked.size(), asked);
    EXPECT_EQ(fx.count(QStringLiteral("turdata_Data")), 2);
}

TEST_F(EntryWindowTest, UploadAgainTogglesTheMarkOfAnUploadedObservation) {
    open();
    trips()->first();
    go(w->GridFugleData, QStringLiteral("ANTAL"));
    observations()->first(); // Skarv, uploaded
    // Opens the grid's context menu, reads whether the "upload again" item is enabled, and closes
    // the menu again.
    auto popup = [&](vak::DBGrid* grid) {
        emit grid->customContextMenuRequested(QPoint(10, 10));
        fx.settle();
        const bool enabled = w->mnuUploadIgen->isEnabled();
        w->PopupGrid->close();
        fx.settle();
        return enabled;
    };
    EXPECT_TRUE(popup(w->GridFugleData));
    EXPECT_EQ(text(observations(), "UploadMark"), QStringLiteral("U"));
    // Triggering the item on an uploaded observation ("U") sets MARKERING to "UPL" in the table,
    // and the mark shows "A". Triggering it again sets "0" and shows "U" again.
    w->mnuUploadIgen->trigger();
    fx.settle();
    EXPECT_EQ(fx.value(QStringLiteral("SELECT MARKERING FROM fugledata_Data WHERE ARTNR = '00720'")).toString(),
              QStringLiteral("UPL"));
    EXPECT_EQ(text(observations(), "UploadMark"), QStringLiteral("A"));
    // The toggle leaves no pending edit: the observation stays in Browse.
    EXPECT_EQ(observations()->state(), vak::DataSetState::Browse);
    w->mnuUploadIgen->trigger();
    fx.settle();
    EXPECT_EQ(fx.value(QStringLiteral("SELECT MARKERING FROM fugledata_Data WHERE ARTNR = '00720'")).toString(),
              QStringLiteral("0"));
    EXPECT_EQ(text(observations(), "UploadMark"), QStringLiteral("U"));

    observations()->last(); // not uploaded
    fx.settle();
    // For an observation that is not uploaded (mark "N") the item is disabled.
    EXPECT_FALSE(popup(w->GridFugleData));
    EXPECT_EQ(text(observations(), "UploadMark"), QStringLiteral("N"));
    observations()->first();
    EXPECT_TRUE(popup(w->GridFugleData));
    EXPECT_FALSE(popup(w->GridTurData)) << "trips are never marked";
    // A mark text of two letters gives two icons.
    EXPECT_EQ(vak::UploadMarks::icons(QStringLiteral("NT")).size(), 2);
}

TEST_F(EntryWindowTest, F12OnTheBehaviourCodeListsTheCodesOfTheTable) {
    open();
    trips()->first();
    // Moves to the behaviour-code column (named "adf" in the breeding grid, "ADF" in the
    // observation grid), queues a reader of the lookup's KODE list, and presses F12. The reading
    // is queued first because F12 opens the modal lookup. Escape closes the lookup without
    // picking.
    auto listed = [&](vak::DBGrid* grid) {
        QStringList codes;
        go(grid, grid == w->GridYngleData ? QStringLiteral("adf") : QStringLiteral("ADF"));
        whileModal([&codes] {
            auto* lookup = qobject_cast<TLookupForm*>(QApplication::activeModalWidget());
            ASSERT_TRUE(lookup);
            codes = shown(*lookup->ShownData(), QStringLiteral("KODE"));
            key(lookup->Grid, Qt::Key_Escape);
        });
        press(Qt::Key_F12);
        return codes;
    };
    EXPECT_EQ(listed(w->GridFugleData),
              QStringList({QStringLiteral("-"), QStringLiteral("R"), QStringLiteral("T"), QStringLiteral("X")}));
    w->PageControlBottom->setCurrentWidget(w->TabYnglepar);
    EXPECT_EQ(listed(w->GridYngleData),
              QStringList({QStringLiteral("YF"), QStringLiteral("YP"), QStringLiteral("YZ")}));

    // F12 on the species number picks into the row.
    w->PageControlBottom->setCurrentWidget(w->TabObservationer);
    go(w->GridFugleData, QStringLiteral("ARTNR"));
    // Typing "0186" in the lookup and pressing Return picks species 01860 into the current
    // observation, which leaves the row in Edit.
    whileModal([] {
        auto* lookup = qobject_cast<TLookupForm*>(QApplication::activeModalWidget());
        ASSERT_TRUE(lookup);
        typeText(lookup->Grid, QStringLiteral("0186"));
        key(lookup->Grid, Qt::Key_Return);
    });
    press(Qt::Key_F12);
    EXPECT_EQ(text(observations(), "ARTNR"), QStringLiteral("01860"));
    EXPECT_EQ(observations()->state(), vak::DataSetState::Edit);
}

TEST_F(EntryWindowTest, BreedingRecordsShowTheirMethodNameAndPickItFromTheBreedingMethods) {
    // A second breeding method with id 2 is inserted, and the table is refreshed so the lookup
    // lists it.
    fx.dm->LocalDatabase.exec(
        QStringLiteral("INSERT INTO YNGLEMETODE (id, metodenavn) VALUES (2, 'Territoriekortlægning')"));
    fx.dm->tblYngleMetode->refresh();
    open();
    trips()->first();
    w->PageControlBottom->setCurrentWidget(w->TabYnglepar);
    ASSERT_GE(w->GridYngleData->columnOf(QStringLiteral("METODENAVN")), 0);
    EXPECT_EQ(text(breeding(), "METODENAVN"), QStringLiteral("Optælling"));

    // F12 on the name lists the breeding methods and picks the method's id into the row.
    go(w->GridYngleData, QStringLiteral("METODENAVN"));
    QString table;
    // The lookup is on YNGLEMETODE and returns its id column. Picking id 2 writes it to the
    // record's "metode" field, and the shown method name follows.
    whileModal([&table] {
        auto* lookup = qobject_cast<TLookupForm*>(QApplication::activeModalWidget());
        ASSERT_TRUE(lookup);
        table = lookup->LookupTableName;
        EXPECT_EQ(lookup->SelectedColumn(), QStringLiteral("id"));
        EXPECT_EQ(shown(*lookup->ShownData(), QStringLiteral("metodenavn")),
                  (QStringList{QStringLiteral("Optælling"), QStringLiteral("Territoriekortlægning")}));
        typeText(lookup->Grid, QStringLiteral("2"));
        key(lookup->Grid, Qt::Key_Return);
    });
    press(Qt::Key_F12);
    EXPECT_EQ(table, QStringLiteral("YNGLEMETODE"));
    EXPECT_EQ(text(breeding(), "metode"), QStringLiteral("2"));
    EXPECT_EQ(text(breeding(), "METODENAVN"), QStringLiteral("Territoriekortlægning"));
    // Posting writes the picked id to the breeding table.
    breeding()->post();
    EXPECT_EQ(fx.count(QStringLiteral("yngledata_Data"), QStringLiteral("metode = 2")), 1);
}

TEST_F(EntryWindowTest, F12OnTheDatePicksFromTheCalendar) {
    open();
    trips()->first();
    go(w->GridTurData, QStringLiteral("DATO"));
    // The calendar opens on the prompts clock's today, not on the trip's date. Afslut leaves the
    // date at 01-05-2024 and the trip in Browse.
    whileModal([] {
        auto* dialog = qobject_cast<TVakDateDialog*>(QApplication::activeModalWidget());
        ASSERT_TRUE(dialog);
        EXPECT_EQ(dialog->SelectedDate(), QDate(2024, 6, 15)) << "today";
        dialog->BtnAfslut->click();
    });
    press(Qt::Key_F12);
    EXPECT_EQ(text(trips(), "DATO"), QStringLiteral("01-05-2024"));
    EXPECT_EQ(trips()->state(), vak::DataSetState::Browse);

    // OK with 3 June writes that date into the trip and leaves it in Edit.
    whileModal([] {
        auto* dialog = qobject_cast<TVakDateDialog*>(QApplication::activeModalWidget());
        ASSERT_TRUE(dialog);
        dialog->Calendar->setSelectedDate(QDate(2024, 6, 3));
        dialog->BtnOK->click();
    });
    press(Qt::Key_F12);
    EXPECT_EQ(text(trips(), "DATO"), QStringLiteral("03-06-2024"));
    EXPECT_EQ(trips()->state(), vak::DataSetState::Edit);
}

TEST_F(EntryWindowTest, TheRemoveFilterButtonShowsEveryTripAgain) {
    open();
    // A filter to locality 101 leaves 1 of the 2 trips, so the remove-filter button has something
    // to undo.
    trips()->setFilterText(QStringLiteral("(LOKNR = 101)"));
    trips()->setFiltered(true);
    EXPECT_EQ(trips()->recordCount(), 1);
    w->BtnFjernFilter->click();
    EXPECT_FALSE(trips()->filtered());
    EXPECT_EQ(trips()->recordCount(), 2);

    // Ctrl+C copies the selected cell's text.
    go(w->GridTurData, QStringLiteral("Loknavn"));
    // With the Loknavn column current and trip 1 selected, the copied text is trip 1's locality
    // name.
    trips()->first();
    press(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("Amager Fælled"));
}

TEST_F(EntryWindowTest, SearchFindsAnExactValueAndF3GoesOnInTheSameTable) {
    open(); // trips 1 and 2 at 101 and 102; a third at 101
    // A third trip at locality 101 gives the search a second match.
    trips()->append();
    trips()->fieldByName(QStringLiteral("DATO"))->setAsDate(QDate(2024, 6, 2));
    trips()->fieldByName(QStringLiteral("LOKNR"))->setAsInteger(101);
    trips()->post();
    trips()->first();
    go(w->GridTurData, QStringLiteral("LOKNR"));

    // The answer is queued for the "Indtast søgeværdi:" prompt. Ctrl+F searches the current
    // column, LOKNR, for 101 and lands on trip 1.
    fx.prompts.inputAnswers.enqueue(QStringLiteral("101"));
    press(Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(fx.prompts.lastText(), QStringLiteral("Indtast søgeværdi:"));
    EXPECT_EQ(text(trips(), "TURID"), QStringLiteral("1"));
    // F3 continues in the trips even with the focus in the observation grid, and finds the other
    // match, trip 3.
    go(w->GridFugleData, QStringLiteral("ANTAL")); // F3 goes on in the trips wherever the focus is
    press(Qt::Key_F3);
    EXPECT_EQ(text(trips(), "TURID"), QStringLiteral("3"));
    press(Qt::Key_F3);
    EXPECT_EQ(text(trips(), "TURID"), QStringLiteral("3")) << "none after it: the cursor stays";

    // A text that is no number is refused and nothing is remembered.
    go(w->GridTurData, QStringLiteral("LOKNR"));
    // A value that is not a whole number for the integer column is refused with a message.
    fx.prompts.inputAnswers.enqueue(QStringLiteral("abc"));
    press(Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(fx.prompts.lastText(), QStringLiteral("'abc' er ikke et gyldigt heltal."));
}

TEST_F(EntryWindowTest, NotesAreEditedInTheNotesEditor) {
    open();
    trips()->first();
    go(w->GridFugleData, QStringLiteral("ANTAL"));
    // F4 in the observation grid opens the notes editor on the observation's empty notes. Gem
    // writes the text to NOTER and leaves the row in Edit.
    whileModal([] {
        auto* memo = qobject_cast<TMemoForm*>(QApplication::activeModalWidget());
        ASSERT_TRUE(memo);
        EXPECT_EQ(memo->Memo->toPlainText(), QString());
        memo->Memo->setPlainText(QStringLiteral("Fouragerende ved søen"));
        memo->BtnGem->click();
    });
    press(Qt::Key_F4);
    EXPECT_EQ(text(observations(), "NOTER"), QStringLiteral("Fouragerende ved søen"));
    EXPECT_EQ(observations()->state(), vak::DataSetState::Edit);

    // A double click on the trip's notes page edits the trip's notes; Cancel changes nothing.
    observations()->post();
    w->PageControlTop->setCurrentWidget(w->TabVejrNoter);
    whileModal([] {
        auto* memo = qobject_cast<TMemoForm*>(QApplication::activeModalWidget());
        ASSERT_TRUE(memo);
        memo->BtnCancel->click();
    });
    // Double-clicking the trip's notes opens the editor. Cancel in it leaves the trip in Browse.
    QTest::mouseDClick(w->MemoNoter->viewport(), Qt::LeftButton);
    fx.settle();
    EXPECT_EQ(trips()->state(), vak::DataSetState::Browse);
}

TEST_F(EntryWindowTest, TheWindowKeepsItsPositionAndFindsATrip) {
    vaktest::ScratchDir store;
    // Positions go to a scratch file, which is read back below under Forms/ObsForm.
    vak::TfrmVAK::setPositionStoreFile(store.file(QStringLiteral("positions.ini")));
    open();
    EXPECT_EQ(w->Caption(), QStringLiteral("Indtastning"));
    // LocateTrip moves to trip 2 (dated 04-07-2023, with one observation) and returns true; for
    // the unknown trip 99 it returns false.
    EXPECT_TRUE(w->LocateTrip(2));
    EXPECT_EQ(text(trips(), "DATO"), QStringLiteral("04-07-2023"));
    EXPECT_EQ(shown(*observations(), QStringLiteral("ARTNR")), QStringList({QStringLiteral("04930")}));
    EXPECT_FALSE(w->LocateTrip(99));
    w->setGeometry(40, 50, 900, 640);
    ASSERT_TRUE(fx.closeWindow());
    QSettings positions(store.file(QStringLiteral("positions.ini")), QSettings::IniFormat);
    EXPECT_EQ(positions.value(QStringLiteral("Forms/ObsForm/Width")).toInt(), 900);
    EXPECT_EQ(positions.value(QStringLiteral("Forms/ObsForm/Height")).toInt(), 640);
    open();
    EXPECT_EQ(w->size(), QSize(900, 640));
    // The store file is reset, so later tests do not write to the scratch file.
    vak::TfrmVAK::setPositionStoreFile(QString());
}

// The entry window keeps its place even when the other windows do not, and opens in the first data
// column of each grid, past the icon column.
TEST_F(EntryWindowTest, ThePositionIsKeptWhateverFormRestoreSaysAndTheFirstDataColumnIsCurrent) {
    vaktest::ScratchDir store;
    // Sets the position and settings files, and resets both in its destructor, so a failing ASSERT
    // further down still leaves them reset for later tests.
    struct Stores {
        Stores(const QString& positions, const QString& settings) {
            vak::TfrmVAK::setPositionStoreFile(positions);
            vak::TfrmVAK::setSettingsFileName(settings);
        }
        ~Stores() {
            vak::TfrmVAK::setPositionStoreFile({});
            vak::TfrmVAK::setSettingsFileName({});
        }
    } stores(store.file(QStringLiteral("positions.ini")), fx.folder.file(QStringLiteral("Vaktavle3.ini")));
    // FORMRESTORE is off, yet the entry window still restores its position.
    fx.folder.writeSetting(QStringLiteral("SETUP"), QStringLiteral("FORMRESTORE"), QStringLiteral("0"));

    open();
    EXPECT_TRUE(w->restoresPosition());
    // In each grid with rows, the upload-mark icon column is column 0 and the selection starts on
    // column 1. An empty grid is skipped.
    for (vak::DBGrid* grid : {w->GridTurData, w->GridFugleData, w->GridYngleData}) {
        if (grid->dataSet()->isEmpty())
            continue;
        const int icons = grid->columnOf(QStringLiteral("UploadMark"));
        ASSERT_EQ(icons, 0) << grid->objectName().toStdString();
        EXPECT_EQ(grid->selectedIndex(), 1) << grid->objectName().toStdString();
    }
    EXPECT_EQ(cursor(), QStringLiteral("GridTurData:") + w->GridTurData->fieldAt(1)->fieldName());

    w->setGeometry(40, 50, 900, 640);
    ASSERT_TRUE(fx.closeWindow());
    open();
    EXPECT_EQ(w->size(), QSize(900, 640));
}

TEST_F(EntryWindowTest, AFailedPostKeepsTheWindowOpenAndTheSetUpIsSavedAllTheSame) {
    open();
    trips()->first();
    go(w->GridFugleData, QStringLiteral("ANTAL"));
    // The width is set before the failed close, to show that the setup is saved even when the
    // close is refused.
    w->GridFugleData->setColumnWidth(QStringLiteral("ANTAL"), 81);
    observations()->edit();
    // A negative count breaks the save rule. The close is refused with its message, the window
    // stays open, and the width is already written.
    observations()->fieldByName(QStringLiteral("ANTAL"))->setValue(-2); // the save rule refuses it
    EXPECT_FALSE(fx.closeWindow());
    EXPECT_TRUE(fx.prompts.texts().contains(QStringLiteral("Der må ikke indtastes et negativt antal!")));
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(setting(fx, "Bredde", "ANTAL"), QStringLiteral("81"));

    // With a valid count, the same close succeeds and posts the row.
    observations()->fieldByName(QStringLiteral("ANTAL"))->setValue(2);
    EXPECT_TRUE(fx.closeWindow());
    EXPECT_EQ(fx.count(QStringLiteral("fugledata_Data"), QStringLiteral("ANTAL = 2")), 1);
}

TEST_F(EntryWindowTest, FieldSetUpCommandsOfTheGrids) {
    open();
    trips()->first();
    go(w->GridFugleData, QStringLiteral("SEX"));

    // Ctrl+M asks for an edit mask and sets the field's mask to the answer.
    fx.prompts.inputAnswers.enqueue(QStringLiteral(">L"));
    press(Qt::Key_M, Qt::ControlModifier);
    EXPECT_EQ(fx.prompts.lastText(), QStringLiteral("Definer maske"));
    EXPECT_EQ(observations()->fieldByName(QStringLiteral("SEX"))->editMask(), QStringLiteral(">L"));

    // Ctrl+S, without Alt, asks for a new default; the current row takes the changed default and
    // goes into Edit.
    fx.prompts.inputAnswers.enqueue(QStringLiteral("F"));
    press(Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(fx.prompts.lastText(), QStringLiteral("Indtast ny standard værdi"));
    EXPECT_EQ(observations()->fieldByName(QStringLiteral("SEX"))->defaultExpression(), QStringLiteral("F"));
    EXPECT_EQ(text(observations(), "SEX"), QStringLiteral("F")) << "the row takes a changed default";
    EXPECT_EQ(observations()->state(), vak::DataSetState::Edit);

    const int column = w->GridFugleData->columnOf(QStringLiteral("SEX"));
    // A required field is shown by a bold column title, read here from the header's font.
    auto titleBold = [&] {
        return w->GridFugleData->model()->headerData(column, Qt::Horizontal, Qt::FontRole).value<QFont>().bold();
    };
    EXPECT_FALSE(titleBold());
    // Ctrl+O makes SEX required. The context menu's Obligatorisk item shows it as checked, and
    // triggering the item makes the field optional again.
    press(Qt::Key_O, Qt::ControlModifier);
    EXPECT_TRUE(observations()->fieldByName(QStringLiteral("SEX"))->required());
    EXPECT_TRUE(titleBold());
    emit w->GridFugleData->customContextMenuRequested(QPoint(10, 10));
    fx.settle();
    EXPECT_TRUE(w->mnuObligatorisk->isChecked());
    w->mnuObligatorisk->trigger();
    w->PopupGrid->close();
    EXPECT_FALSE(observations()->fieldByName(QStringLiteral("SEX"))->required());
    EXPECT_FALSE(titleBold());
}

TEST_F(EntryWindowTest, KeysMoveBetweenGridsPagesAndObservations) {
    open();
    trips()->first();
    EXPECT_EQ(focusedGrid(), w->GridTurData);
    EXPECT_EQ(w->CurrentTable(), trips());
    // A breeding-record icon on the second bottom tab marks a trip that has breeding records.
    EXPECT_EQ(w->PageControlBottom->tabIcon(1).isNull(), false) << "trip 1 has a breeding record";

    // F7 moves from the trip grid to the observation grid at ARTNR. The trip grid then selects
    // whole rows and takes the inactive color; a second F7 returns and ends the row selection.
    press(Qt::Key_F7);
    EXPECT_EQ(cursor(), QStringLiteral("GridFugleData:ARTNR"));
    EXPECT_EQ(w->CurrentTable(), observations());
    EXPECT_TRUE(w->GridTurData->rowSelect());
    EXPECT_EQ(w->GridTurData->color(), TIndtastFormMD::InactiveColor);
    EXPECT_EQ(w->GridFugleData->color(), QApplication::palette().color(QPalette::Base));
    press(Qt::Key_F7);
    EXPECT_EQ(focusedGrid(), w->GridTurData);
    EXPECT_FALSE(w->GridTurData->rowSelect());

    // Page Down moves to the next observation wherever the focus is.
    w->PageControlTop->setCurrentWidget(w->TabVejrNoter);
    // The focus is in an edit field on the weather page, away from the grids, when the paging keys
    // are pressed.
    w->EdTemperatur->setFocus();
    fx.settle();
    EXPECT_EQ(observations()->currentRow(), 0);
    press(Qt::Key_PageDown);
    EXPECT_EQ(observations()->currentRow(), 1);
    press(Qt::Key_PageUp);
    EXPECT_EQ(observations()->currentRow(), 0);

    // Alt+Y and Alt+O switch the bottom page between breeding records and observations. The
    // current table follows the page.
    press(Qt::Key_Y, Qt::AltModifier);
    EXPECT_EQ(w->PageControlBottom->currentWidget(), w->TabYnglepar);
    EXPECT_EQ(w->CurrentTable(), breeding());
    EXPECT_EQ(w->GridTurData->color(), TIndtastFormMD::InactiveColor);
    press(Qt::Key_O, Qt::AltModifier);
    EXPECT_EQ(w->PageControlBottom->currentWidget(), w->TabObservationer);

    trips()->last(); // trip 2 has no breeding record
    fx.settle();
    EXPECT_TRUE(w->PageControlBottom->tabIcon(1).isNull());

    // Ctrl+Alt+H shows a message whose text here is the class name vak::DBGrid.
    press(Qt::Key_H, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(fx.prompts.lastText(), QStringLiteral("vak::DBGrid"));

    // A status text goes after three seconds.
    w->ShowStatusMessage(QStringLiteral("Feltet DATO skal udfyldes"));
    EXPECT_TRUE(w->StatusTimer->isActive());
    EXPECT_EQ(w->StatusTimer->interval(), 3000);
    // The interval is set to 0 and the timer restarted, so its tick comes without the three-second
    // wait. The status texts are then the message followed by an empty text.
    w->StatusTimer->setInterval(0); // its tick, without the wait
    w->StatusTimer->start();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !w->StatusTimer->isActive(); }));
    EXPECT_EQ(fx.statusTexts, QStringList({QStringLiteral("Feltet DATO skal udfyldes"), QString()}));
    EXPECT_FALSE(w->StatusTimer->isActive());
}

} // namespace
