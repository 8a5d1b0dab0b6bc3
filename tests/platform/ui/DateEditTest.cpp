// The date field takes a date typed whole, from wherever the typing starts and with or without
// separators, and says why when the typed date does not exist.
#include "platform/ui/DateEdit.h"
#include "platform/ui/DateTyping.h"
#include "tests/support/KeyStrokes.h"
#include "tests/support/ScriptedPrompts.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

// Every case starts from this date, and parts that are not typed keep its values, so typing only
// the year 2020 gives 17-05-2020.
const QDate Shown(2023, 5, 17);
// The refusal text is appended to the typed date as it is echoed back, with day and month padded
// to two digits.
const QString NotADate = QStringLiteral(" er ikke en gyldig dato. Skriv datoen som dd-mm-åååå.");

class DateEditTest : public ::testing::Test {
protected:
    // The prompts clock is fixed and prompts records what is asked. The window must be active and
    // the edit focused before the key events, or the keys would not reach the field.
    void SetUp() override {
        prompts.clock = QDateTime(QDate(2025, 3, 1), QTime(12, 0));
        edit = new vak::DateEdit(Shown, &window);
        after = new QPushButton(QStringLiteral("Næste"), &window);
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(edit);
        layout->addWidget(after);
        window.show();
        QApplication::setActiveWindow(&window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        edit->setFocus();
        vaktest::settle();
    }

    // The inner line edit shows the text as typed, which can differ from date() while a section is
    // only half typed.
    QString shown() const { return edit->findChild<QLineEdit*>()->text(); }

    vaktest::ScriptedPrompts prompts;
    QWidget window;
    vak::DateEdit* edit = nullptr;
    QPushButton* after = nullptr;
};

TEST_F(DateEditTest, ADateTypedWholeIsTakenOrRefusedWithItsReason) {
    struct Case {
        const char* what;
        QKeySequence before; // where the typing starts
        QString typed;
        Qt::Key end; // Qt::Key_unknown: nothing after the typing
        QDate expected;
        QString refusal; // empty: none
    };
    const QKeySequence home(Qt::Key_Home), selectAll(QKeySequence::SelectAll), end(Qt::Key_End);
    const Case cases[] = {
        {"Home, with separators", home, QStringLiteral("01-01-2024"), Qt::Key_unknown, QDate(2024, 1, 1), {}},
        {"Ctrl+A, without separators", selectAll, QStringLiteral("01012024"), Qt::Key_unknown, QDate(2024, 1, 1), {}},
        {"Ctrl+A, with separators", selectAll, QStringLiteral("01-01-2024"), Qt::Key_unknown, QDate(2024, 1, 1), {}},
        {"Home, without separators", home, QStringLiteral("24122024"), Qt::Key_unknown, QDate(2024, 12, 24), {}},
        {"one-digit day and month", home, QStringLiteral("1.2.2024"), Qt::Key_unknown, QDate(2024, 2, 1), {}},
        {"day 5 cannot grow", home, QStringLiteral("5/6/2024"), Qt::Key_unknown, QDate(2024, 6, 5), {}},
        {"two-digit year, then Tab", home, QStringLiteral("3-4-24"), Qt::Key_Tab, QDate(2024, 4, 3), {}},
        {"two-digit year, last century", home, QStringLiteral("010199"), Qt::Key_Return, QDate(1999, 1, 1), {}},
        {"the year alone", end, QStringLiteral("2020"), Qt::Key_unknown, QDate(2020, 5, 17), {}},
        {"the day alone, then Tab", home, QStringLiteral("9"), Qt::Key_Tab, QDate(2023, 5, 9), {}},
        {"an impossible date", home, QStringLiteral("31022024"), Qt::Key_unknown, Shown,
         QStringLiteral("31-02-2024") + NotADate},
        {"day 32", selectAll, QStringLiteral("32-01-2024"), Qt::Key_unknown, Shown,
         QStringLiteral("32-01-2024") + NotADate},
        {"month 13", home, QStringLiteral("1-13-2024"), Qt::Key_unknown, Shown,
         QStringLiteral("01-13-2024") + NotADate},
        {"a three-digit year, then Tab", home, QStringLiteral("1-1-202"), Qt::Key_Tab, Shown,
         QStringLiteral("01-01-202") + NotADate},
        {"Esc takes the typing back", home, QStringLiteral("0101"), Qt::Key_Escape, Shown, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case resets the date, the focus and the recorded prompts. The spy is created only
        // afterwards, so the change made by setDate is not counted.
        edit->setDate(Shown);
        edit->setFocus();
        vaktest::settle();
        prompts.asked.clear();
        QSignalSpy changes(edit, &QDateEdit::dateChanged);

        QTest::keySequence(edit, c.before);
        QTest::keyClicks(edit, c.typed);
        if (c.end != Qt::Key_unknown)
            QTest::keyClick(edit, c.end);
        vaktest::settle();

        EXPECT_EQ(edit->date(), c.expected);
        EXPECT_EQ(shown(), c.expected.toString(QStringLiteral("dd-MM-yyyy"))) << "the field shows its date";
        // A date that stays unchanged must emit no dateChanged; otherwise the last value emitted
        // must be the new date.
        if (c.expected == Shown)
            EXPECT_TRUE(changes.isEmpty());
        else
            EXPECT_EQ(changes.value(changes.count() - 1).value(0).toDate(), c.expected) << "the change is told";
        // A refusal must be a single Error prompt, and the field must keep the focus so the date
        // can be typed again.
        if (c.refusal.isEmpty()) {
            EXPECT_TRUE(prompts.asked.isEmpty()) << prompts.lastText().toStdString();
        } else {
            ASSERT_EQ(prompts.asked.size(), 1);
            EXPECT_EQ(prompts.asked[0].text, c.refusal);
            EXPECT_EQ(prompts.asked[0].type, vak::DialogType::Error);
            EXPECT_TRUE(edit->hasFocus()) << "the field keeps the focus to be typed again";
        }
    }
}

// The traced steps show how typing fills the sections. After "1" the field shows "1-05-2023", and
// the separator pads the day to 01 and moves on to the month. Typing "2" in the year section shows
// "01-01-2", so the date becomes 2024 only after the fourth digit.
TEST_F(DateEditTest, TheDateFollowsTheSectionsAsTheyAreTyped) {
    QStringList steps;
    QTest::keyClick(edit, Qt::Key_Home);
    for (const QChar c : QStringLiteral("1-1-2024")) {
        QTest::keyClick(edit, c.toLatin1());
        steps << shown();
    }
    EXPECT_EQ(steps, (QStringList{"1-05-2023", "01-05-2023", "01-1-2023", "01-01-2023", "01-01-2", "01-01-20",
                                  "01-01-202", "01-01-2024"}));
    EXPECT_EQ(edit->date(), QDate(2024, 1, 1));
}

// "30-2" followed by Up means 30-02 in the shown year 2023, which does not exist. It is refused,
// and Up must not step the old date.
TEST_F(DateEditTest, ARefusedDateKeepsTheKeyThatEndedItFromActing) {
    QTest::keyClick(edit, Qt::Key_Home);
    QTest::keyClicks(edit, QStringLiteral("30-2"));
    QTest::keyClick(edit, Qt::Key_Up);
    vaktest::settle();
    EXPECT_EQ(edit->date(), Shown) << "Up did not step the old date";
    EXPECT_EQ(prompts.lastText(), QStringLiteral("30-02-2023") + NotADate);
}

// 1 January 1999 is a real date but lies outside the range, so the range message is shown instead
// of the invalid-date one.
TEST_F(DateEditTest, ADateOutsideTheFieldsRangeIsRefused) {
    edit->setDateRange(QDate(2000, 1, 1), QDate(2030, 12, 31));
    QTest::keyClick(edit, Qt::Key_Home);
    QTest::keyClicks(edit, QStringLiteral("01011999"));
    vaktest::settle();
    EXPECT_EQ(edit->date(), Shown);
    EXPECT_EQ(prompts.lastText(), QStringLiteral("Datoen skal ligge mellem 01-01-2000 og 31-12-2030."));
}

// In "dd-mm-yyyy", positions 0 and 2 (right after the day digits) start in Day, 3 and 5 in Month,
// and 6 and 10 in Year.
TEST(DateTypingTest, TheSectionToStartInFollowsTheCursor) {
    const int positions[] = {0, 2, 3, 5, 6, 10};
    const vak::DateTyping::Section sections[] = {vak::DateTyping::Day,   vak::DateTyping::Day,  vak::DateTyping::Month,
                                                 vak::DateTyping::Month, vak::DateTyping::Year, vak::DateTyping::Year};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(vak::DateTyping::sectionAt(positions[i]), sections[i]) << positions[i];
}

} // namespace
