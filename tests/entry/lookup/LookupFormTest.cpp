// The general pick list: the calling protocol, targets, type-ahead, SU species, search and the
// data module's way in.
#include "entry/lookup/OpenLookupForm.h"
#include "entry/lookup/OpslagFrm.h"
#include "entry/lookup/OpslagLokFrm.h"
#include "platform/db/LocalTable.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/GradientButton.h"
#include "tests/entry/WindowDriver.h"
#include "tests/entry/lookup/LookupFixture.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QSpinBox>
#include <gtest/gtest.h>

namespace {

using namespace entrytest;

class LookupFormTest : public ::testing::Test {
protected:
    // A species lookup as the entry window opens it.
    TLookupForm* speciesLookup(const QString& focus = QStringLiteral("ARTNAVN")) {
        auto* form = new TLookupForm;
        form->KeyFieldName = QStringLiteral("ARTNR");
        form->LookupTableName = QStringLiteral("ARTDATA");
        form->FocusFieldName = focus;
        return form;
    }
    // The form shown right now.
    static TLookupForm* shownForm() { return vak::FindForm<TLookupForm>(); }

    LookupFixture fx;
};

// The lookup is created on the heap and never deleted here. Once it has closed, freeClosedWindows
// destroys it, which this test checks.
TEST_F(LookupFormTest, EnterPicksAndTheResultOutlivesTheWindow) {
    // QPointer turns null when the form is destroyed, so the test can see the free instead of
    // keeping a dangling pointer.
    QPointer<TLookupForm> form = speciesLookup();
    // The key presses are queued before ShowLookup(true) because a modal show does not return
    // until the form closes. The scripted Return is what closes it.
    whileModal([&] {
        typeText(form->Grid, QStringLiteral("gråa"));
        key(form->Grid, Qt::Key_Return);
    });
    // ShowLookup returns a LookupResult by value. That is why the picked key can still be read
    // after the form is gone.
    const vak::LookupResult result = form->ShowLookup(true);
    EXPECT_EQ(result.ModalResult, vak::mrOk);
    EXPECT_TRUE(result.Picked);
    // "gråa" narrows ARTNAVN to names beginning with it, ignoring case, and Return picks the
    // current row. With no Target, the row's ARTNR "01860" comes back in ResultValue.
    EXPECT_EQ(result.ResultValue.toString(), QStringLiteral("01860"));
    freeClosedWindows();
    EXPECT_TRUE(form.isNull()); // freed; the caller still holds its result
    // Reading the value again after freeClosedWindows proves the result does not depend on the
    // destroyed form or its data set.
    EXPECT_EQ(result.ResultValue.toString(), QStringLiteral("01860"));
}

TEST_F(LookupFormTest, EscClosesWithoutPickAndLeavesTheTargetAlone) {
    QLineEdit edit(QStringLiteral("before"));
    QPointer<TLookupForm> form = speciesLookup();
    // A line edit as Target would receive a pick. Esc must leave its text as "before".
    form->Target = &edit;
    whileModal([&] {
        typeText(form->Grid, QStringLiteral("sk"));
        key(form->Grid, Qt::Key_Escape);
    });
    const vak::LookupResult result = form->ShowLookup(true);
    // Esc gives a modal result other than mrOk, Picked false and an invalid ResultValue, so
    // callers may test any of the three.
    EXPECT_NE(result.ModalResult, vak::mrOk);
    EXPECT_FALSE(result.Picked);
    EXPECT_FALSE(result.ResultValue.isValid());
    EXPECT_EQ(edit.text(), QStringLiteral("before"));
    freeClosedWindows();
    EXPECT_TRUE(form.isNull());
}

TEST_F(LookupFormTest, DoubleClickPicksTheRow) {
    auto* form = speciesLookup();
    whileModal([&] {
        typeText(form->Grid, QStringLiteral("vib"));
        // The first row of the list narrowed by "vib" is clicked once and then double-clicked in
        // column 2. That row's ARTNR "04930" is the pick.
        const QRect cell = form->Grid->visualRect(form->Grid->model()->index(0, 2));
        QTest::mouseClick(form->Grid->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(form->Grid->viewport(), Qt::LeftButton, {}, cell.center());
    });
    const vak::LookupResult result = form->ShowLookup(true);
    EXPECT_TRUE(result.Picked);
    EXPECT_EQ(result.ResultValue.toString(), QStringLiteral("04930"));
}

// Every kind of target receives the picked key value in its own way.
TEST_F(LookupFormTest, EachKindOfTargetReceivesThePick) {
    // The targets live on the test's stack and outlive every form opened in the loop below.
    QLineEdit edit;
    QSpinBox spin;
    // QSpinBox defaults to the range 0 to 99. It is widened so a picked OBSERID is never clamped.
    spin.setRange(0, 100000);
    QComboBox combo;
    // The combo starts with items A and B. The check later expects three items with "ABC" current,
    // so a pick is added as a new item rather than matched to an existing one.
    combo.addItems({QStringLiteral("A"), QStringLiteral("B")});
    QDateTimeEdit picker;
    struct Case {
        vak::LookupTarget target;
        QString table, key, typed;
        std::function<void()> check;
    };
    // Each case gives the target, the lookup table, the key field, the text typed into the grid
    // and a check run on the target afterwards. The date case types nothing and picks the first
    // row of PKTTAELLING.
    const QList<Case> cases = {
        {&edit, QStringLiteral("OBSERDATA"), QStringLiteral("OBSERKODE"), QStringLiteral("jk"),
         [&] { EXPECT_EQ(edit.text(), QStringLiteral("JKL")); }},
        {&spin, QStringLiteral("OBSERDATA"), QStringLiteral("OBSERID"), QStringLiteral("mp"),
         [&] { EXPECT_EQ(spin.value(), 9); }},
        {&combo, QStringLiteral("OBSERDATA"), QStringLiteral("OBSERKODE"), QStringLiteral("ab"),
         [&] {
             EXPECT_EQ(combo.count(), 3);
             EXPECT_EQ(combo.currentText(), QStringLiteral("ABC"));
         }},
        {&picker, QStringLiteral("PKTTAELLING"), QStringLiteral("Dato"), QString(),
         [&] { EXPECT_EQ(picker.date(), QDate(2024, 5, 12)); }},
    };
    for (const Case& c : cases) {
        // Every case opens its own form, which its Enter closes. The outcome of one case cannot
        // reach the next.
        auto* form = new TLookupForm;
        form->Target = c.target;
        form->KeyFieldName = c.key;
        form->LookupTableName = c.table;
        // INITIALER is the focused column, so "jk", "mp" and "ab" narrow observers by their
        // initials whichever key field is returned.
        form->FocusFieldName = QStringLiteral("INITIALER");
        whileModal([&] {
            typeText(form->Grid, c.typed);
            // The keypad Enter, sent with KeypadModifier, picks just as Return does in the other
            // tests.
            key(form->Grid, Qt::Key_Enter, Qt::KeypadModifier);
        });
        const vak::LookupResult result = form->ShowLookup(true);
        SCOPED_TRACE(c.key.toStdString());
        EXPECT_TRUE(result.Picked);
        EXPECT_FALSE(result.ResultValue.isValid()); // the value went to the target
        // The check runs after ShowLookup has returned, so it sees what the closed form left in
        // the target.
        c.check();
    }
}

TEST_F(LookupFormTest, AFieldTargetIsPutInEditStateAndSetThroughItsText) {
    // tblSystem is moved to its first row so the field target belongs to a current record.
    vak::LocalTable* owner = fx.dm->tblSystem;
    owner->first();
    auto* form = new TLookupForm;
    // With a table field as Target, the pick puts the owning table into Edit and writes the
    // observer id 8 into USERID.
    form->Target = owner->fieldByName(QStringLiteral("USERID"));
    form->KeyFieldName = QStringLiteral("OBSERID");
    form->LookupTableName = QStringLiteral("OBSERDATA");
    whileModal([&] {
        typeText(form->Grid, QStringLiteral("8"));
        key(form->Grid, Qt::Key_Return);
    });
    EXPECT_TRUE(form->ShowLookup(true).Picked);
    EXPECT_EQ(owner->state(), vak::DataSetState::Edit);
    EXPECT_EQ(owner->fieldByName(QStringLiteral("USERID"))->asInteger(), 8);
    // cancel drops the unposted edit, so the system table is not left in Edit for the rest of the
    // test run.
    owner->cancel();
}

TEST_F(LookupFormTest, TypingNarrowsTheFocusedColumnAndBackspaceWidensAgain) {
    auto* form = speciesLookup();
    whileModal([&] {
        typeText(form->Grid, QStringLiteral("Grå"));
        // The typed text is echoed in EditTypeAhead as well as being kept as TypeAheadText.
        EXPECT_EQ(form->EditTypeAhead->text(), QStringLiteral("Grå"));
        // Only the focused ARTNAVN column is filtered, by prefix. "Grå" keeps three names, in the
        // list's own order rather than alphabetically.
        EXPECT_EQ(shown(*form->ShownData(), QStringLiteral("ARTNAVN")),
                  (QStringList{"Gråstrubet Lappedykker", "Grågås", "Gråand"}));
        typeText(form->Grid, QStringLiteral("g"));
        EXPECT_EQ(shown(*form->ShownData(), QStringLiteral("ARTNAVN")), (QStringList{"Grågås"}));
        // A letter that matches nothing is still accepted: "Gråg" + "x" leaves an empty list, not
        // a refused key.
        typeText(form->Grid, QStringLiteral("x"));
        EXPECT_TRUE(shown(*form->ShownData(), QStringLiteral("ARTNAVN")).isEmpty());
        // The two backspaces remove "x" and "g", and the list widens back to the three "Grå" rows.
        key(form->Grid, Qt::Key_Backspace);
        key(form->Grid, Qt::Key_Backspace);
        EXPECT_EQ(form->TypeAheadText(), QStringLiteral("Grå"));
        EXPECT_EQ(shown(*form->ShownData(), QStringLiteral("ARTNAVN")).size(), 3);
        key(form->Grid, Qt::Key_Escape);
    });
    form->ShowLookup(true);
}

TEST_F(LookupFormTest, StarTypesContainsInsteadOfBeginning) {
    auto* form = speciesLookup();
    whileModal([&] {
        // A leading "*" turns prefix matching into "contains". "AND" is then found anywhere in a
        // name regardless of case, so "Strandskade" qualifies too.
        typeText(form->Grid, QStringLiteral("*AND"));
        EXPECT_EQ(
            shown(*form->ShownData(), QStringLiteral("ARTNAVN")),
            (QStringList{"Gravand", "Pibeand", "Krikand", "Gråand", "Spidsand", "Atlingand", "Skeand", "Strandskade"}));
        key(form->Grid, Qt::Key_Backspace);
        key(form->Grid, Qt::Key_Backspace);
        key(form->Grid, Qt::Key_Backspace);
        EXPECT_EQ(form->TypeAheadText(), QStringLiteral("*"));
        EXPECT_EQ(shown(*form->ShownData(), QStringLiteral("ARTNAVN")).size(), 31 - 3); // a lone "*": all shown
        key(form->Grid, Qt::Key_Escape);
    });
    form->ShowLookup(true);
}

TEST_F(LookupFormTest, SuSpeciesAreHiddenUntilF12AndThenDrawnBoldMaroon) {
    auto* form = speciesLookup();
    whileModal([&] {
        // Before F12 the status bar and BtnSU both offer to show the hidden SU species.
        EXPECT_EQ(form->StatusPanel2->text(), QStringLiteral("Tryk F12 for også at se SU-arter"));
        EXPECT_TRUE(form->BtnSU->isVisible());
        EXPECT_EQ(form->BtnSU->text(), QStringLiteral("Vis SU-arter"));
        typeText(form->Grid, QStringLiteral("a"));
        // With SU species hidden, "a" finds only two names. "Amerikansk Krikand" and "Alpesejler"
        // join after F12.
        EXPECT_EQ(shown(*form->ShownData(), QStringLiteral("ARTNAVN")), (QStringList{"Atlingand", "Agerhøne"}));
        // Down makes Agerhøne current, so the test can check that switching SU species on keeps
        // the current record.
        key(form->Grid, Qt::Key_Down);
        EXPECT_EQ(form->ShownData()->fieldByName(QStringLiteral("ARTNAVN"))->asString(), QStringLiteral("Agerhøne"));

        key(form->Grid, Qt::Key_F12);
        EXPECT_TRUE(form->ShowingSuSpecies());
        EXPECT_EQ(form->StatusPanel2->text(), QStringLiteral("Tryk F12 for ikke at se SU-arter"));
        const QStringList names = shown(*form->ShownData(), QStringLiteral("ARTNAVN"));
        // After F12 the "a" filter still applies, the SU rows are merged into the list's order,
        // and Agerhøne stays current.
        EXPECT_EQ(names, (QStringList{"Amerikansk Krikand", "Atlingand", "Agerhøne", "Alpesejler"}));
        EXPECT_EQ(form->ShownData()->fieldByName(QStringLiteral("ARTNAVN"))->asString(), QStringLiteral("Agerhøne"));

        // An SU row is drawn bold in maroon, the others as the grid draws them.
        const vak::Field* name = form->ShownData()->fieldByName(QStringLiteral("ARTNAVN"));
        // paint draws one ARTNAVN cell through the grid's onDrawCell hook into a white image. It
        // returns the hook's result and reports the darkest pixel, taken as the ink colour. A
        // false result means the form left the cell to the grid.
        auto paint = [&](const QString& species, bool selected, QColor* ink) {
            QImage image(240, 22, QImage::Format_RGB32);
            image.fill(Qt::white);
            QPainter painter(&image);
            vak::GridCellPaint cell;
            cell.painter = &painter;
            cell.rect = image.rect();
            // GridCellPaint holds a non-const Field pointer, hence the const_cast.
            cell.field = const_cast<vak::Field*>(name);
            // The row index is taken from names, the list as shown after F12. For example,
            // Alpesejler is row 3.
            cell.row = int(names.indexOf(species));
            cell.text = species;
            cell.selected = selected;
            const bool drawn = form->Grid->onDrawCell(cell);
            painter.end();
            *ink = Qt::white;
            // Starting from white and keeping the darkest pixel finds the text colour. An image
            // the hook never drew on reports white.
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    if (QColor(image.pixel(x, y)).lightness() < ink->lightness())
                        *ink = QColor(image.pixel(x, y));
            return drawn;
        };
        QColor ink;
        EXPECT_TRUE(paint(QStringLiteral("Alpesejler"), false, &ink));
        // An unselected SU row is drawn in RGB(128, 0, 0).
        EXPECT_EQ(ink, QColor(0x80, 0, 0));
        EXPECT_TRUE(paint(QStringLiteral("Alpesejler"), true, &ink));
        // Selected, the same SU row uses the form's WindowText colour instead of maroon.
        EXPECT_EQ(ink, form->palette().color(QPalette::WindowText));
        // A Danish species returns false, so the form leaves its drawing to the grid.
        EXPECT_FALSE(paint(QStringLiteral("Atlingand"), false, &ink));

        // F11 hides the SU species again, and the list falls back to the two Danish "a" names.
        key(form->Grid, Qt::Key_F11); // F11 switches back as well
        EXPECT_FALSE(form->ShowingSuSpecies());
        EXPECT_EQ(shown(*form->ShownData(), QStringLiteral("ARTNAVN")).size(), 2);
        // BtnSU toggles the same state as the keys do.
        form->BtnSU->click();
        EXPECT_TRUE(form->ShowingSuSpecies());
        key(form->Grid, Qt::Key_Escape);
    });
    form->ShowLookup(true);
}

TEST_F(LookupFormTest, SpeciesOrderFollowsTheSortSetting) {
    // The setting is written before each form is built, and the second form sees the new value.
    // The sort order is therefore read anew for every lookup.
    for (const QString& setting : {QStringLiteral("0"), QStringLiteral("1")}) {
        fx.folder.writeSetting(QStringLiteral("SETUP"), QStringLiteral("SORTING_ART"), setting);
        auto* form = speciesLookup();
        QStringList first;
        whileModal([&] {
            first = shown(*form->ShownData(), QStringLiteral("ARTNAVN")).mid(0, 3);
            key(form->Grid, Qt::Key_Escape);
        });
        form->ShowLookup(true);
        // "1" lists species by name. "0" keeps the other order, which begins with Rødstrubet Lom.
        if (setting == QStringLiteral("1"))
            EXPECT_EQ(first, (QStringList{"Agerhøne", "Atlingand", "Bogfinke"}));
        else
            EXPECT_EQ(first, (QStringList{"Rødstrubet Lom", "Toppet Lappedykker", "Gråstrubet Lappedykker"}));
    }
}

TEST_F(LookupFormTest, OnlyTheFirstCharacterOfTheInitialKeyIsTypedAhead) {
    auto* form = speciesLookup();
    whileModal([&] {
        // Of the initial key "Sk" passed to ShowLookup, only "S" becomes type-ahead. The list
        // opens narrowed to names beginning with S, Skarv through Stær.
        EXPECT_EQ(form->TypeAheadText(), QStringLiteral("S"));
        EXPECT_EQ(form->SelectedColumn(), QStringLiteral("ARTNAVN"));
        EXPECT_EQ(
            shown(*form->ShownData(), QStringLiteral("ARTNAVN")),
            (QStringList{"Skarv", "Sølvhejre", "Spidsand", "Skeand", "Strandskade", "Sanglærke", "Solsort", "Stær"}));
        key(form->Grid, Qt::Key_Escape);
    });
    form->ShowLookup(true, QStringLiteral("Sk"));
}

TEST_F(LookupFormTest, ALetterInANumberColumnEmptiesTheTypedText) {
    // With no FocusFieldName, the key column LOKNR gets the selection. This general form shows two
    // data columns of LOKALITETDATA.
    auto* form = new TLookupForm;
    form->KeyFieldName = QStringLiteral("LOKNR");
    form->LookupTableName = QStringLiteral("LOKALITETDATA");
    whileModal([&] {
        EXPECT_EQ(form->SelectedColumn(), QStringLiteral("LOKNR"));
        EXPECT_EQ(form->Grid->dataColumnCount(), 2);
        typeText(form->Grid, QStringLiteral("1"));
        EXPECT_EQ(form->TypeAheadText(), QStringLiteral("1"));
        // "1" matches number text by prefix. The 16 rows are 101–112, 123, 130, 140 and 150, so
        // this form also lists the hidden 130 and the ungrouped 140.
        EXPECT_EQ(shown(*form->ShownData(), QStringLiteral("LOKNR")).size(), 16);
        typeText(form->Grid, QStringLiteral("5"));
        // "15" narrows the rows to 150 alone.
        EXPECT_EQ(shown(*form->ShownData(), QStringLiteral("LOKNR")), (QStringList{"150"}));
        typeText(form->Grid, QStringLiteral("x"));
        // A non-digit in a number column clears the typed text altogether, both TypeAheadText and
        // the edit box.
        EXPECT_EQ(form->TypeAheadText(), QString());
        EXPECT_EQ(form->EditTypeAhead->text(), QString());
        key(form->Grid, Qt::Key_Escape);
    });
    form->ShowLookup(true);
}

TEST_F(LookupFormTest, LeavingAColumnEmptiesTheTypedText) {
    auto* form = speciesLookup();
    whileModal([&] {
        typeText(form->Grid, QStringLiteral("sk"));
        // Left moves the selection from ARTNAVN to SHORTCUT, and leaving the column clears the
        // type-ahead that narrowed it.
        key(form->Grid, Qt::Key_Left);
        EXPECT_EQ(form->SelectedColumn(), QStringLiteral("SHORTCUT"));
        EXPECT_EQ(form->TypeAheadText(), QString());
        key(form->Grid, Qt::Key_Escape);
    });
    form->ShowLookup(true);
}

TEST_F(LookupFormTest, SearchFindsAnywhereInTheColumnAndSearchNextGoesOn) {
    // The queued answer is upper case while the names are not. Finding "Sølvhejre" therefore shows
    // that search ignores case.
    fx.prompts.inputAnswers.enqueue(QStringLiteral("HEJRE"));
    auto* form = speciesLookup();
    whileModal([&] {
        // F3 repeats the last search. With nothing remembered it neither prompts nor moves the
        // row.
        key(form->Grid, Qt::Key_F3); // nothing remembered yet: nothing happens
        EXPECT_TRUE(fx.prompts.asked.isEmpty());
        // Ctrl+F asks for the text and jumps to the first row whose ARTNAVN contains it anywhere,
        // not only at the start.
        key(form->Grid, Qt::Key_F, Qt::ControlModifier);
        ASSERT_EQ(fx.prompts.asked.size(), 1);
        EXPECT_EQ(fx.prompts.asked[0].text, QStringLiteral("Søg efter:"));
        vak::DataSet& data = *form->ShownData();
        EXPECT_EQ(data.fieldByName(QStringLiteral("ARTNAVN"))->asString(), QStringLiteral("Sølvhejre"));
        key(form->Grid, Qt::Key_F3);
        EXPECT_EQ(data.fieldByName(QStringLiteral("ARTNAVN"))->asString(), QStringLiteral("Fiskehejre"));
        // Past the last match, F3 reports "not found" through the prompts and leaves Fiskehejre
        // current.
        key(form->Grid, Qt::Key_F3);
        EXPECT_EQ(fx.prompts.lastText(), QStringLiteral("HEJRE blev ikke fundet"));
        EXPECT_EQ(data.fieldByName(QStringLiteral("ARTNAVN"))->asString(), QStringLiteral("Fiskehejre"));
        form->BtnSearch->click(); // cancelled: the remembered text stays
        key(form->Grid, Qt::Key_Escape);
    });
    form->ShowLookup(true);
}

TEST_F(LookupFormTest, SqlTextShowsEveryColumnOfItsResult) {
    auto* form = new TLookupForm;
    form->KeyFieldName = QStringLiteral("KODE");
    // LookupTableName is ADF, but the SQL text given to ShowLookup decides the rows and columns.
    // All three columns of its result are shown, and the WHERE clause leaves only R and T.
    form->LookupTableName = QStringLiteral("ADF");
    whileModal([&] {
        EXPECT_EQ(form->Grid->dataColumnCount(), 3);
        EXPECT_EQ(shown(*form->ShownData(), QStringLiteral("KODE")), (QStringList{"R", "T"}));
        // "t" narrows KODE, which is focused by default as the key column, to T. Return picks it
        // as ResultValue.
        typeText(form->Grid, QStringLiteral("t"));
        key(form->Grid, Qt::Key_Return);
    });
    const vak::LookupResult result =
        form->ShowLookup(true, QString(), QStringLiteral("SELECT * FROM ADF WHERE (KODENR < 89) OR (KODENR > 103)"));
    EXPECT_EQ(result.ResultValue.toString(), QStringLiteral("T"));
}

TEST_F(LookupFormTest, ObserversAreListedByInitialsUnderABoldTitle) {
    auto* form = new TLookupForm;
    form->KeyFieldName = QStringLiteral("OBSERID");
    form->LookupTableName = QStringLiteral("OBSERDATA");
    whileModal([&] {
        QStringList titles;
        for (int c = 0; c < form->Grid->dataColumnCount(); ++c)
            titles << form->Grid->model()->headerData(c, Qt::Horizontal).toString();
        // Column titles are the raw field names in table order. No captions are applied in this
        // form.
        EXPECT_EQ(titles, (QStringList{"OBSERID", "INITIALER", "OBSERKODE", "FORNAVN", "EFTERNAVN"}));
        // Column 1, INITIALER, has a bold header.
        const QFont initials = form->Grid->model()->headerData(1, Qt::Horizontal, Qt::FontRole).value<QFont>();
        EXPECT_TRUE(initials.bold());
        // The SU button stands in the bar for every table; here it changes nothing.
        EXPECT_TRUE(form->BtnSU->isVisible());
        // BtnSU can be clicked for any table, but the SU state only changes for species, so it
        // stays false for observers.
        form->BtnSU->click();
        EXPECT_FALSE(form->ShowingSuSpecies());
        EXPECT_EQ(shown(*form->ShownData(), QStringLiteral("INITIALER")), (QStringList{"ABC", "JKL", "MPN"}));
        // The lookup window carries the Qt::Tool flag.
        EXPECT_TRUE(form->windowFlags().testFlag(Qt::Tool));
        key(form->Grid, Qt::Key_Escape);
    });
    form->ShowLookup(true);
}

TEST_F(LookupFormTest, EnterOnAnEmptyListPicksNothing) {
    auto* form = speciesLookup();
    whileModal([&] {
        typeText(form->Grid, QStringLiteral("zz"));
        key(form->Grid, Qt::Key_Return);
        // Enter on an empty list neither picks nor closes the form, so Esc is still needed to end
        // the modal loop.
        EXPECT_TRUE(form->isVisible());
        key(form->Grid, Qt::Key_Escape);
    });
    EXPECT_FALSE(form->ShowLookup(true).Picked);
}

TEST_F(LookupFormTest, ModelessLookupReportsItsOutcomeWhenItCloses) {
    auto* form = speciesLookup();
    vak::LookupResult reported;
    // ShowLookup(false) returns at once, so a modeless caller learns the outcome only through
    // lookupFinished.
    QObject::connect(form, &TLookupForm::lookupFinished, [&](const vak::LookupResult& r) { reported = r; });
    const vak::LookupResult atShow = form->ShowLookup(false);
    // The result returned at show time never holds a pick.
    EXPECT_FALSE(atShow.Picked);
    EXPECT_TRUE(form->isVisible());
    typeText(form->Grid, QStringLiteral("solso"));
    // BtnSelect picks the current row just as Enter does. On the modeless form it emits
    // lookupFinished with mrOk and ARTNR "11870".
    form->BtnSelect->click();
    EXPECT_TRUE(reported.Picked);
    EXPECT_EQ(reported.ModalResult, vak::mrOk);
    EXPECT_EQ(reported.ResultValue.toString(), QStringLiteral("11870"));
}

TEST_F(LookupFormTest, OpenLookupFormSendsLocalitiesToTheLocalityDialog) {
    QLineEdit edit;
    bool sawLocalityDialog = false;
    // OpenLookupForm decides which dialog to show. For LOKALITETDATA the modal form found is a
    // TLookupLokForm, which Esc closes.
    whileModal([&] {
        auto* dialog = vak::FindForm<TLookupLokForm>();
        sawLocalityDialog = dialog != nullptr;
        if (dialog)
            key(dialog->Grid, Qt::Key_Escape);
    });
    const vak::LookupResult result = OpenLookupForm(&edit, QStringLiteral("LOKALITETDATA"), QStringLiteral("LOKNR"));
    EXPECT_TRUE(sawLocalityDialog);
    EXPECT_FALSE(result.Picked);
}

TEST_F(LookupFormTest, OpenLookupFormPicksAnObserverIntoTheOwnerRow) {
    vak::LocalTable* owner = fx.dm->tblSystem;
    owner->first();
    // For OBSERDATA keyed on OBSERID, OpenLookupForm opens the general form with the key column
    // selected, so "9" narrows by id.
    whileModal([&] {
        auto* dialog = vak::FindForm<TLookupForm>();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->SelectedColumn(), QStringLiteral("OBSERID"));
        typeText(dialog->Grid, QStringLiteral("9"));
        key(dialog->Grid, Qt::Key_Return);
    });
    // The USERID field is the target. The pick leaves tblSystem in Edit with 9 written, and cancel
    // drops it.
    const vak::LookupResult result = OpenLookupForm(owner->fieldByName(QStringLiteral("USERID")),
                                                    QStringLiteral("OBSERDATA"), QStringLiteral("OBSERID"));
    EXPECT_TRUE(result.Picked);
    EXPECT_EQ(owner->fieldByName(QStringLiteral("USERID"))->asInteger(), 9);
    owner->cancel();
}

} // namespace
