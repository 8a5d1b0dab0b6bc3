// The date dialog, the notes editor and the trip filter.
#include "entry/dialogs/MemoFormU.h"
#include "entry/dialogs/VakDateDialogU.h"
#include "entry/entrywindow/FilterFormU.h"
#include "platform/db/LocalTable.h"
#include "platform/ui/GradientButton.h"
#include "tests/entry/WindowDriver.h"
#include "tests/entry/lookup/LookupFixture.h"

#include <QAbstractItemView>
#include <QCalendarWidget>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <gtest/gtest.h>

namespace {

using namespace entrytest;

// ---------------------------------------------------------------- date dialog

class DateDialogTest : public ::testing::Test {
protected:
    // Scripted prompts for each test; the dialog takes its notion of today from this object's
    // clock, as the expected dates below show.
    vaktest::ScriptedPrompts prompts;
    // The clock is set before any dialog is built, so every dialog in these tests opens on 15 June
    // 2024.
    void SetUp() override { prompts.clock = QDateTime(QDate(2024, 6, 15), QTime(9, 30)); }
};

// The new dialog has its caption and button texts, selects today, and shows ISO week numbers down
// the side of the calendar.
TEST_F(DateDialogTest, OpensOnTodayWithWeekNumbers) {
    TVakDateDialog dialog;
    EXPECT_EQ(dialog.Caption(), QStringLiteral("Vælg dato:"));
    EXPECT_EQ(dialog.SelectedDate(), QDate(2024, 6, 15));
    EXPECT_EQ(dialog.Calendar->verticalHeaderFormat(), QCalendarWidget::ISOWeekNumbers);
    EXPECT_EQ(dialog.BtnOK->text(), QStringLiteral("OK"));
    EXPECT_EQ(dialog.BtnAfslut->text(), QStringLiteral("Afslut"));
}

// whileModal queues the action before ShowModal starts the loop, so the clicks run inside that
// loop. The same dialog is then shown a second time to check Afslut.
TEST_F(DateDialogTest, OkGivesTheChosenDateAndAfslutCancels) {
    TVakDateDialog dialog;
    whileModal([&] {
        dialog.Calendar->setSelectedDate(QDate(2024, 5, 2));
        dialog.BtnOK->click();
    });
    // OK ends the loop with mrOk, and the date picked inside the loop is read back afterwards.
    EXPECT_EQ(dialog.ShowModal(), vak::mrOk);
    EXPECT_EQ(dialog.SelectedDate(), QDate(2024, 5, 2));
    // After OK the dialog is only hidden, so it can be shown again below.
    EXPECT_FALSE(dialog.isVisible()); // hidden, the caller frees it

    // Reopened, Afslut ends the loop with mrCancel.
    whileModal([&] { dialog.BtnAfslut->click(); });
    EXPECT_EQ(dialog.ShowModal(), vak::mrCancel);
}

// The dialog starts on 15 June; Right moves the selection to 16 June, and Return accepts it as OK
// would.
TEST_F(DateDialogTest, EnterInTheCalendarPicksTheDay) {
    TVakDateDialog dialog;
    whileModal([&] {
        // The keys go to the calendar's day view, which is found as its item view child. If the
        // ASSERT fails, it leaves only the lambda; whileModal then reports the dialog as still
        // open and closes it, so the test cannot hang.
        QWidget* days = dialog.Calendar->findChild<QAbstractItemView*>();
        ASSERT_NE(days, nullptr);
        key(days, Qt::Key_Right);
        key(days, Qt::Key_Return);
    });
    EXPECT_EQ(dialog.ShowModal(), vak::mrOk);
    EXPECT_EQ(dialog.SelectedDate(), QDate(2024, 6, 16));
}

// ---------------------------------------------------------------- notes editor

struct MemoCase {
    // Used as the suffix of the generated test name.
    const char* name;
    // Whether text is typed into the memo inside the loop, which makes the content count as
    // changed.
    bool change;
    // How the form is closed: a button, Escape, or the window's own close().
    std::function<void(TMemoForm&)> close;
    QList<int> answers; // to the question, when asked
    // Whether the save question "Skal ændringerne gemmes?" must appear among the prompts.
    bool asked;
    // The value ShowModal must return.
    int result;
    bool stillOpenAfterClose; // the question's Cancel keeps it open (then Cancel closes it)
};

class MemoFormTest : public ::testing::TestWithParam<MemoCase> {
protected:
    vaktest::ScriptedPrompts prompts;
};

TEST_P(MemoFormTest, ClosesAsAsked) {
    const MemoCase& c = GetParam();
    // Answers are queued before the form opens, so the save question consumes them in order.
    for (int answer : c.answers)
        prompts.messageAnswers.enqueue(answer);
    TMemoForm form;
    // Text set before the modal loop is the starting content. Without typing, closing asks
    // nothing, as in "CloseWithoutChangeDoesNotAsk".
    form.Memo->setPlainText(QStringLiteral("Sås ved søen."));
    whileModal([&] {
        if (c.change)
            typeText(form.Memo, QStringLiteral(" To ad gangen."));
        c.close(form);
        EXPECT_EQ(form.isVisible(), c.stillOpenAfterClose);
        // Only in the Cancel-on-question case is the form still open at this point. Its Cancel
        // button ends the loop, and ShowModal then returns mrCancel.
        if (form.isVisible())
            form.BtnCancel->click();
    });
    EXPECT_EQ(form.ShowModal(), c.result);
    EXPECT_EQ(prompts.texts().contains(QStringLiteral("Skal ændringerne gemmes?")), c.asked);
    if (c.asked) {
        // In every case that asks, the save question is the first prompt, and it offers Yes, No
        // and Cancel.
        EXPECT_EQ(prompts.asked[0].buttons, vak::mbYesNoCancel);
    }
}

// Example: "CloseAfterChangeYesKeeps" types a change, closes the window, answers mrYes, and so
// expects mrOk. "CloseAfterChangeNoDrops" answers mrNo and expects mrCancel.
INSTANTIATE_TEST_SUITE_P(
    Closing, MemoFormTest,
    ::testing::Values(
        MemoCase{"GemKeepsWithoutAsking", true, [](TMemoForm& f) { f.BtnGem->click(); }, {}, false, vak::mrOk, false},
        MemoCase{"CancelDropsWithoutAsking",
                 true,
                 [](TMemoForm& f) { f.BtnCancel->click(); },
                 {},
                 false,
                 vak::mrCancel,
                 false},
        MemoCase{
            "EscIsCancel", true, [](TMemoForm& f) { key(f.Memo, Qt::Key_Escape); }, {}, false, vak::mrCancel, false},
        MemoCase{
            "CloseAfterChangeYesKeeps", true, [](TMemoForm& f) { f.close(); }, {vak::mrYes}, true, vak::mrOk, false},
        MemoCase{
            "CloseAfterChangeNoDrops", true, [](TMemoForm& f) { f.close(); }, {vak::mrNo}, true, vak::mrCancel, false},
        MemoCase{"CloseAfterChangeCancelStays",
                 true,
                 [](TMemoForm& f) { f.close(); },
                 {vak::mrCancel},
                 true,
                 vak::mrCancel,
                 true},
        MemoCase{
            "CloseWithoutChangeDoesNotAsk", false, [](TMemoForm& f) { f.close(); }, {}, false, vak::mrCancel, false}),
    [](const ::testing::TestParamInfo<MemoCase>& info) { return std::string(info.param.name); });

TEST(MemoForm, TheCallerReadsTheEditedText) {
    vaktest::ScriptedPrompts prompts;
    TMemoForm form;
    EXPECT_EQ(form.Caption(), QStringLiteral("Bemærkninger"));
    form.Memo->setPlainText(QStringLiteral("Første linje"));
    whileModal([&] {
        // Ctrl+End moves the cursor to the end of the text, so Return and the typed words form a
        // second line.
        QTest::keyClick(form.Memo, Qt::Key_End, Qt::ControlModifier);
        key(form.Memo, Qt::Key_Return);
        typeText(form.Memo, QStringLiteral("Anden linje"));
        form.BtnGem->click();
    });
    ASSERT_EQ(form.ShowModal(), vak::mrOk);
    EXPECT_EQ(form.Memo->toPlainText(), QStringLiteral("Første linje\nAnden linje"));
}

// ---------------------------------------------------------------- trip filter

class FilterFormTest : public ::testing::Test {
protected:
    // The trip table must be open before the form is built, because the combos are checked for the
    // trips' localities and observers.
    void SetUp() override { fx.dm->tblTurData->open(); }
    // Item texts of the combo, in list order.
    QStringList entries(QComboBox* combo) {
        QStringList texts;
        for (int i = 0; i < combo->count(); ++i)
            texts << combo->itemText(i);
        return texts;
    }
    // Selects the entry by its text. An empty text finds the empty first entry, which clears that
    // part of the filter.
    static void choose(QComboBox* combo, const QString& text) { combo->setCurrentIndex(combo->findText(text)); }

    LookupFixture fx;
};

TEST_F(FilterFormTest, ListsTheLocalitiesAndObserversOfTheTrips) {
    auto* form = new TFilterForm;
    EXPECT_EQ(form->Caption(), QStringLiteral("Filter..."));
    QStringList localities = entries(form->ComboLokalitet);
    QStringList observers = entries(form->ComboObserKode);
    // The order of the entries is not under test, so both lists are sorted. Only the empty entry's
    // first place is checked below.
    std::sort(localities.begin(), localities.end());
    std::sort(observers.begin(), observers.end());
    EXPECT_EQ(localities, (QStringList{"", "101  Amager Fælled", "102  Skagen Gren"}));
    EXPECT_EQ(observers, (QStringList{"", "ABC  Anne Bech", "JKL  Jens Kristensen"}));
    EXPECT_EQ(form->ComboLokalitet->itemText(0), QString());
    delete form;
}

TEST_F(FilterFormTest, AnvendFiltersTheTripsAndNulstilShowsAllAgain) {
    vak::LocalTable* trips = fx.dm->tblTurData;
    struct Case {
        QString locality, observer, filter;
        int rows;
    };
    // Each case gives the expected filter text and row count. Example: locality 101 with observer
    // JKL builds "(OBSERID = 8) AND (LOKNR = 101)", with the observer part first, and leaves 1
    // trip. Both empty give an empty filter, an unfiltered table and all 3 trips.
    const QList<Case> cases = {
        {QStringLiteral("101  Amager Fælled"), QString(), QStringLiteral("(LOKNR = 101)"), 2},
        {QString(), QStringLiteral("JKL  Jens Kristensen"), QStringLiteral("(OBSERID = 8)"), 2},
        {QStringLiteral("101  Amager Fælled"), QStringLiteral("JKL  Jens Kristensen"),
         QStringLiteral("(OBSERID = 8) AND (LOKNR = 101)"), 1},
        {QString(), QString(), QString(), 3},
    };
    // QPointer turns null once the form is deleted, which is how the tests see that closing frees
    // it.
    QPointer<TFilterForm> form = new TFilterForm;
    form->Show();
    for (const Case& c : cases) {
        choose(form->ComboLokalitet, c.locality);
        choose(form->ComboObserKode, c.observer);
        EXPECT_EQ(form->FilterText(), c.filter);
        form->BtnAnvend->click();
        EXPECT_EQ(trips->recordCount(), c.rows) << c.filter.toStdString();
        EXPECT_EQ(trips->filtered(), !c.filter.isEmpty());
    }
    // A filter is applied first, so that Nulstil has one to remove.
    choose(form->ComboLokalitet, QStringLiteral("102  Skagen Gren"));
    form->BtnAnvend->click();
    EXPECT_EQ(trips->recordCount(), 1);
    // Nulstil removes the table's filter and puts both combos back on the empty entry.
    form->BtnNulstil->click();
    EXPECT_FALSE(trips->filtered());
    EXPECT_EQ(trips->recordCount(), 3);
    EXPECT_EQ(form->ComboLokalitet->currentIndex(), 0);
    EXPECT_EQ(form->ComboObserKode->currentIndex(), 0);

    choose(form->ComboObserKode, QStringLiteral("ABC  Anne Bech"));
    // Only observer ABC is chosen after the reset, so 1 trip remains.
    form->BtnOk->click(); // applies and closes
    EXPECT_EQ(trips->recordCount(), 1);
    // The form is deleted through a deferred delete, which is processed here.
    freeClosedWindows();
    EXPECT_TRUE(form.isNull());
}

TEST_F(FilterFormTest, AfslutClosesWithoutApplying) {
    QPointer<TFilterForm> form = new TFilterForm;
    form->Show();
    choose(form->ComboLokalitet, QStringLiteral("102  Skagen Gren"));
    form->BtnAfslut->click();
    // Afslut leaves the table unfiltered even though a locality was chosen.
    EXPECT_FALSE(fx.dm->tblTurData->filtered());
    freeClosedWindows();
    EXPECT_TRUE(form.isNull());
}

} // namespace
