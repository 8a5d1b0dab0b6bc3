// The entry window driven from the keyboard: a whole session, type-ahead into the lookups,
// species-number padding, refused values, undo and ditto.
#include "core/datamodule/EntryFieldSetup.h"
#include "entry/lookup/OpslagFrm.h"
#include "entry/lookup/OpslagLokFrm.h"
#include "tests/entry/entrywindow/EntryWindowDriver.h"

#include <QTabWidget>

namespace {

using namespace entrytest;

class EmptyEntryWindowTest : public EntryWindowTest {
protected:
    EmptyEntryWindowTest() : EntryWindowTest(false) {}
};

// Picks the current row of the lookup that is about to open (Enter), or closes it (Esc), after
// typing more letters.
void inNextLookup(const QString& typed, Qt::Key finish, QString* firstShown = nullptr) {
    whileModal([=] {
        QWidget* dialog = QApplication::activeModalWidget();
        auto* lookup = qobject_cast<TLookupForm*>(dialog);
        auto* lokLookup = qobject_cast<TLookupLokForm*>(dialog);
        ASSERT_TRUE(lookup || lokLookup);
        QWidget* grid = lookup ? static_cast<QWidget*>(lookup->Grid) : static_cast<QWidget*>(lokLookup->Grid);
        if (!typed.isEmpty())
            typeText(grid, typed);
        if (firstShown && lookup)
            *firstShown = lookup->ShownData()->fieldByName(QStringLiteral("ARTNAVN"))->asString();
        key(grid, finish);
    });
}

TEST_F(EmptyEntryWindowTest, AKeyboardSessionRecordsTripsObservationsAndABreedingRecord) {
    useTabStops();
    open();
    ASSERT_EQ(focusedGrid(), w->GridTurData);

    // Trip 1: a new row takes the owner's code; date, times, locality by number.
    press(Qt::Key_Insert);
    EXPECT_EQ(cursor(), QStringLiteral("GridTurData:OBSER_KODE"));
    press(Qt::Key_Tab);
    EXPECT_EQ(cursor(), QStringLiteral("GridTurData:DATO"));
    enter(QStringLiteral("01052024"));
    enter(QStringLiteral("0800"));
    enter(QStringLiteral("1030"));
    enter(QStringLiteral("101"));
    // The trip's last tab stop is not its last column: the trip is saved and the next one begun. The
    // untouched new trip is given up, and F7 leads to the saved trip's observations.
    EXPECT_EQ(fx.count(QStringLiteral("turdata_Data")), 1);
    EXPECT_EQ(trips()->state(), vak::DataSetState::Insert);
    EXPECT_EQ(cursor(), QStringLiteral("GridTurData:DATO"));
    trips()->cancel();
    EXPECT_EQ(text(trips(), "Loknavn"), QStringLiteral("Amager Fælled"));
    press(Qt::Key_F7);
    EXPECT_EQ(cursor(), QStringLiteral("GridFugleData:"));
    EXPECT_EQ(fx.count(QStringLiteral("turdata_Data")), 1);

    // Observation 1: a short species number is padded when the column is left.
    enter(QStringLiteral("720"));
    EXPECT_EQ(text(observations(), "ARTNR"), QStringLiteral("00720"));
    EXPECT_EQ(text(observations(), "ARTNAVN"), QStringLiteral("Skarv"));
    EXPECT_EQ(cursor(), QStringLiteral("GridFugleData:ANTAL"));
    enter(QStringLiteral("3"));
    enter(QStringLiteral("AD"));
    enter(QStringLiteral("R"));
    enter(QStringLiteral("0815")); // the last tab stop: a new row
    EXPECT_EQ(cursor(), QStringLiteral("GridFugleData:ARTNR"));
    EXPECT_EQ(observations()->state(), vak::DataSetState::Insert);

    // Observation 2: the species picked by name through the lookup.
    press(Qt::Key_Right);
    EXPECT_EQ(cursor(), QStringLiteral("GridFugleData:ARTNAVN"));
    inNextLookup(QStringLiteral("r"), Qt::Key_Return);
    type(QStringLiteral("g")); // "g" opens the lookup, "gr" is typed there: Gråand
    EXPECT_EQ(text(observations(), "ARTNR"), QStringLiteral("01860"));
    EXPECT_EQ(cursor(), QStringLiteral("GridFugleData:SHORTCUT"));
    press(Qt::Key_Tab);
    enter(QStringLiteral("12"));
    press(Qt::Key_Tab);
    press(Qt::Key_Tab);
    press(Qt::Key_Tab); // past TID: a new row
    EXPECT_EQ(fx.count(QStringLiteral("fugledata_Data")), 2);

    // The breeding record on its own page.
    press(Qt::Key_Y, Qt::AltModifier);
    EXPECT_EQ(w->PageControlBottom->currentWidget(), w->TabYnglepar);
    EXPECT_EQ(focusedGrid(), w->GridYngleData);
    press(Qt::Key_Insert);
    EXPECT_EQ(cursor(), QStringLiteral("GridYngleData:artnr"));
    enter(QStringLiteral("1860"));
    EXPECT_EQ(text(breeding(), "artnr"), QStringLiteral("01860"));
    enter(QStringLiteral("1"));
    enter(QStringLiteral("2"));
    enter(QStringLiteral("YP"));
    EXPECT_EQ(fx.count(QStringLiteral("yngledata_Data")), 1);

    // Trip 2 after the first one, with one observation.
    press(Qt::Key_F7);
    EXPECT_EQ(focusedGrid(), w->GridTurData);
    press(Qt::Key_Down); // past the last trip: a new one
    EXPECT_EQ(trips()->state(), vak::DataSetState::Insert);
    go(w->GridTurData, QStringLiteral("DATO"));
    enter(QStringLiteral("02052024"));
    enter(QStringLiteral("0600"));
    press(Qt::Key_Tab);
    enter(QStringLiteral("102"));
    trips()->cancel();
    press(Qt::Key_F7);
    EXPECT_EQ(cursor(), QStringLiteral("GridFugleData:"));
    enter(QStringLiteral("4930"));
    enter(QStringLiteral("1"));
    EXPECT_TRUE(fx.closeWindow()); // the observation being typed is saved on the way out

    EXPECT_EQ(fx.rows(QStringLiteral("SELECT TURID, OBSER_KODE, OBSERID, DATO, TIDFRA, TIDTIL, LOKNR, METODE, IFACE, "
                                     "TURWEB_ID FROM turdata_Data ORDER BY TURID")),
              QStringList({QStringLiteral("1|ABC|7|2024-05-01|08:00|10:30|101|1|1|-1"),
                           QStringLiteral("2|ABC|7|2024-05-02|06:00|00:00|102|1|1|-1")}));
    EXPECT_EQ(
        fx.rows(QStringLiteral("SELECT TURID, ARTNR, SHORTCUT, ANTAL, ALDER, ADF, TID, USERID, FUGLWEB_ID "
                               "FROM fugledata_Data ORDER BY OBSNR")),
        QStringList({QStringLiteral("1|00720|SKARV|3|AD|R|08:15|4242|-1"),
                     QStringLiteral("1|01860|GRAAN|12|-|-||4242|-1"), QStringLiteral("2|04930|VIBE|1|-|-||4242|-1")}));
    EXPECT_EQ(fx.rows(QStringLiteral("SELECT turid, artnr, ypmin, ypmax, adf, userid FROM yngledata_Data")),
              QStringList({QStringLiteral("1|01860|1|2|YP|4242")}));
}

// Tab in the trip grid: the last column leads to the observations, a last tab stop elsewhere begins
// the next trip as in the other grids.
TEST_F(EntryWindowTest, TabLeavesTheTripGridOnlyFromItsLastColumn) {
    useTabStops();
    open();
    const int trips0 = fx.count(QStringLiteral("turdata_Data"));
    go(w->GridTurData, QStringLiteral("LOKNR"));
    press(Qt::Key_Tab);
    EXPECT_EQ(focusedGrid(), w->GridTurData);
    EXPECT_EQ(trips()->state(), vak::DataSetState::Insert);
    trips()->cancel();
    EXPECT_EQ(fx.count(QStringLiteral("turdata_Data")), trips0);

    const QString last = w->GridTurData->fieldAt(w->GridTurData->dataColumnCount() - 1)->fieldName();
    go(w->GridTurData, last);
    press(Qt::Key_Tab);
    EXPECT_EQ(focusedGrid(), w->GridFugleData);
    EXPECT_EQ(w->GridFugleData->selectedIndex(), w->GridFugleData->columnOf(QStringLiteral("UploadMark")) + 1)
        << "the observations' first data column, past the icon column";
    EXPECT_NE(trips()->state(), vak::DataSetState::Insert);
}

// Opening the trip and observation tables again while the window is open (as a failed one-line
// transfer does) keeps the icon column a system field: Tab passes it by and the set-up leaves it out.
TEST_F(EntryWindowTest, TheIconColumnStaysASystemFieldWhenItsTableOpensAgain) {
    useTabStops();
    open();
    for (vak::DataSet* table : {trips(), observations()}) {
        table->close();
        table->open();
        const vak::Field* mark = table->findField(QStringLiteral("UploadMark"));
        ASSERT_NE(mark, nullptr);
        EXPECT_TRUE(mark->tag() & FieldFlagSystem);
    }
    w->PageControlBottom->setCurrentWidget(w->TabObservationer);
    go(w->GridFugleData, QStringLiteral("TID"));
    press(Qt::Key_Tab); // the row's last tab stop: a new row, at its first tab stop
    EXPECT_EQ(cursor(), QStringLiteral("GridFugleData:ARTNR"));
    press(Qt::Key_Escape);
}

TEST_F(EntryWindowTest, TypingALetterInTheSpeciesNameOpensTheLookup) {
    open();
    go(w->GridFugleData, QStringLiteral("ARTNAVN"));
    const int row = observations()->currentRow();
    QString firstShown;
    inNextLookup(QString(), Qt::Key_Return, &firstShown);
    type(QStringLiteral("s"));
    EXPECT_EQ(firstShown, QStringLiteral("Skarv")) << "the S species are listed";
    EXPECT_EQ(text(observations(), "ARTNR"), QStringLiteral("00720"));
    EXPECT_EQ(observations()->currentRow(), row);
    EXPECT_EQ(cursor(), QStringLiteral("GridFugleData:SHORTCUT")) << "one column to the right, the key swallowed";
    EXPECT_FALSE(w->GridFugleData->isEditorOpen());
}

TEST_F(EntryWindowTest, EscInTheLookupLetsTheKeyReachTheGrid) {
    open();
    go(w->GridFugleData, QStringLiteral("ARTNAVN"));
    const QString before = text(observations(), "ARTNR");
    inNextLookup(QString(), Qt::Key_Escape);
    type(QStringLiteral("s"));
    EXPECT_EQ(text(observations(), "ARTNR"), before);
    EXPECT_EQ(cursor(), QStringLiteral("GridFugleData:ARTNAVN"));
    EXPECT_EQ(observations()->state(), vak::DataSetState::Browse);
}

TEST_F(EntryWindowTest, WAndNonLookupColumnsOpenNoLookup) {
    open();
    go(w->GridFugleData, QStringLiteral("ARTNAVN"));
    type(QStringLiteral("w"));
    type(QStringLiteral("W"));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(observations()->state(), vak::DataSetState::Browse);

    trips()->first();
    go(w->GridTurData, QStringLiteral("Loknavn"));
    inNextLookup(QStringLiteral("kal"), Qt::Key_Return); // "skal": Skallingen
    type(QStringLiteral("s"));
    EXPECT_EQ(text(trips(), "LOKNR"), QStringLiteral("103"));
    EXPECT_EQ(text(trips(), "Loknavn"), QStringLiteral("Skallingen"));
    EXPECT_EQ(cursor(), QStringLiteral("GridTurData:MEDOBSER"));
}

TEST_F(EntryWindowTest, ASpeciesNumberIsPaddedAlsoWhenTabAppendsARow) {
    // ARTNR is the only tab stop: Tab from it ends the row and begins a new one.
    for (const char* field : {"SHORTCUT", "ARTNAVN", "ANTAL", "SEX", "ALDER", "DRAGT", "ADF", "TID", "TID2", "HEMMELIG",
                              "NOTER", "fulllist"})
        fx.folder.writeSetting(QStringLiteral("TabStop"), QString::fromLatin1(field), QStringLiteral("0"));
    open();
    trips()->first();
    observations()->append();
    fx.settle();
    go(w->GridFugleData, QStringLiteral("ANTAL"));
    type(QStringLiteral("7"));
    go(w->GridFugleData, QStringLiteral("ARTNR"));
    enter(QStringLiteral("12"));
    EXPECT_EQ(observations()->state(), vak::DataSetState::Insert);
    EXPECT_EQ(cursor(), QStringLiteral("GridFugleData:ARTNR"));
    EXPECT_EQ(fx.rows(QStringLiteral("SELECT ARTNR, SHORTCUT, ANTAL FROM fugledata_Data WHERE ANTAL = 7")),
              QStringList({QStringLiteral("00012|RSLOM|7")}));
}

TEST_F(EntryWindowTest, ARefusedValueKeepsTheCellAndTheRow) {
    open();
    trips()->first();
    go(w->GridFugleData, QStringLiteral("ARTNR"));
    const int row = observations()->currentRow();
    enter(QStringLiteral("999"));
    EXPECT_EQ(
        fx.prompts.lastText(),
        QStringLiteral("Dette nummer/forkortelse findes ikke i databasen (999), Tryk F12 for at se tilladte værdier)"));
    EXPECT_EQ(cursor(), QStringLiteral("GridFugleData:ARTNR"));
    EXPECT_EQ(observations()->currentRow(), row);
    ASSERT_TRUE(w->GridFugleData->isEditorOpen());
    EXPECT_EQ(w->GridFugleData->cellEditor()->text(), QStringLiteral("999"));

    // Esc gives the old value back and leaves the cell as it was.
    press(Qt::Key_Escape);
    EXPECT_FALSE(w->GridFugleData->isEditorOpen());
    EXPECT_EQ(text(observations(), "ARTNR"), QStringLiteral("00720"));

    // A required field left empty keeps the cursor and tells so in the status item.
    go(w->GridFugleData, QStringLiteral("ANTAL"));
    type(QStringLiteral("5"));
    w->GridFugleData->cellEditor()->clear();
    press(Qt::Key_Tab);
    EXPECT_EQ(fx.statusTexts.value(0), QStringLiteral("Feltet ANTAL skal udfyldes"));
    EXPECT_EQ(cursor(), QStringLiteral("GridFugleData:ANTAL"));
    EXPECT_EQ(observations()->currentRow(), row);
}

TEST_F(EntryWindowTest, EscUndoesTheFieldAndAltBackspaceTheRow) {
    open();
    trips()->first();
    go(w->GridFugleData, QStringLiteral("ANTAL"));
    enter(QStringLiteral("44")); // written to the row
    EXPECT_EQ(text(observations(), "ANTAL"), QStringLiteral("44"));
    go(w->GridFugleData, QStringLiteral("ANTAL"));
    press(Qt::Key_Escape);
    EXPECT_EQ(text(observations(), "ANTAL"), QStringLiteral("3")) << "the field's old value";
    EXPECT_EQ(observations()->state(), vak::DataSetState::Edit);

    go(w->GridFugleData, QStringLiteral("ALDER"));
    enter(QStringLiteral("AD"));
    fx.prompts.messageAnswers.enqueue(vak::mrNo);
    press(Qt::Key_Backspace, Qt::AltModifier);
    EXPECT_EQ(fx.prompts.lastText(), QStringLiteral("Fortryd ændringer i aktuelle record?"));
    EXPECT_EQ(text(observations(), "ALDER"), QStringLiteral("AD"));
    fx.prompts.messageAnswers.enqueue(vak::mrYes);
    press(Qt::Key_Backspace, Qt::AltModifier);
    EXPECT_EQ(observations()->state(), vak::DataSetState::Browse);
    EXPECT_EQ(text(observations(), "ALDER"), QStringLiteral("-"));
    EXPECT_EQ(fx.count(QStringLiteral("fugledata_Data"), QStringLiteral("ALDER = 'AD'")), 0);
}

TEST_F(EntryWindowTest, DittoCopiesThePreviousRowsValues) {
    open();
    trips()->first();
    // The row last edited: Skarv, 3, age AD, behaviour R at 08:15.
    go(w->GridFugleData, QStringLiteral("ALDER"));
    enter(QStringLiteral("AD"));
    go(w->GridFugleData, QStringLiteral("ADF"));
    enter(QStringLiteral("R"));
    go(w->GridFugleData, QStringLiteral("TID"));
    enter(QStringLiteral("0815"));
    observations()->last();
    fx.settle();
    ASSERT_EQ(fx.count(QStringLiteral("fugledata_Data"), QStringLiteral("ALDER = 'AD'")), 1);

    // Ctrl+Alt+D on a new row copies the fixed fields; the species name follows its number.
    observations()->append();
    fx.settle();
    go(w->GridFugleData, QStringLiteral("ARTNR"));
    press(Qt::Key_D, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(text(observations(), "ARTNR"), QStringLiteral("00720"));
    EXPECT_EQ(text(observations(), "ARTNAVN"), QStringLiteral("Skarv"));
    EXPECT_EQ(text(observations(), "ANTAL"), QStringLiteral("3"));
    EXPECT_EQ(text(observations(), "ALDER"), QStringLiteral("AD"));
    EXPECT_EQ(text(observations(), "ADF"), QStringLiteral("R"));
    EXPECT_EQ(text(observations(), "TID"), QStringLiteral("08:15"));
    EXPECT_TRUE(observations()->fieldByName(QStringLiteral("NOTER"))->isNull()) << "not a ditto field";
    observations()->cancel();

    // Ctrl+D in the species name column brings the species number along.
    observations()->append();
    fx.settle();
    go(w->GridFugleData, QStringLiteral("ARTNAVN"));
    press(Qt::Key_D, Qt::ControlModifier);
    EXPECT_EQ(text(observations(), "ARTNR"), QStringLiteral("00720"));
    EXPECT_EQ(text(observations(), "ANTAL"), QString()) << "one field only";
    observations()->cancel();
    fx.settle();

    // Ctrl+D on a row in browse state puts it in edit first.
    observations()->last();
    go(w->GridFugleData, QStringLiteral("ALDER"));
    ASSERT_EQ(observations()->state(), vak::DataSetState::Browse);
    ASSERT_EQ(text(observations(), "ARTNR"), QStringLiteral("01860"));
    press(Qt::Key_D, Qt::ControlModifier);
    EXPECT_EQ(observations()->state(), vak::DataSetState::Edit);
    EXPECT_EQ(text(observations(), "ALDER"), QStringLiteral("AD"));
    EXPECT_EQ(text(observations(), "ADF"), QStringLiteral("-"));
}

} // namespace
