// The program's edit masks translated for Qt line edits, and the value text read back from them.
#include "platform/ui/EditMask.h"

#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

using vak::EditMask;

namespace {

struct Translation {
    const char* mask;
    const char* qt;
    bool saveLiterals;
};

TEST(EditMask, TranslatesToQtInputMasks) {
    const Translation cases[] = {
        {"", "", true},
        {"!99/99/0000;1;_", "00-00-9999;_", true}, // optional day and month digits, required year
        {"00/00/0000;1;_", "99-99-9999;_", true},
        {"!90:00;1;_", "09:99;_", true},
        {"00000;0;_", "99999;_", false},
        {"00000;0", "99999;_", false},
        {"0000;1;0", "9999;0", true},
        {">LL<ll", ">AA<aa;_", true},
        {"<>Cc", "!Xx;_", true},
        {"AaCc#", "NnXx#;_", true},
        {"\\A9", "\\A0;_", true},         // a literal A, then an optional digit
        {"Nr. 000", "\\Nr. 999;_", true}, // literals that Qt reads as mask characters
        {"HH-DD", "\\H\\H-\\D\\D;_", true},
        {"99_99", "00 00;_", true},
        {"[0]", "\\[9\\];_", true},
        {"\\;0", "\\;9;_", true},
    };
    for (const Translation& c : cases) {
        const EditMask mask(QString::fromUtf8(c.mask));
        EXPECT_EQ(mask.inputMask(), QString::fromUtf8(c.qt)) << c.mask;
        EXPECT_EQ(mask.saveLiterals(), c.saveLiterals) << c.mask;
    }
}

struct Reading {
    const char* mask;
    const char* typed; // keys typed into an empty masked line edit
    const char* value; // the value text read back
    bool complete;
};

TEST(EditMask, ReadsValuesBackFromMaskedEdits) {
    const Reading cases[] = {
        {"!99/99/0000;1;_", "24052024", "24-05-2024", true},
        {"!99/99/0000;1;_", "", "", true},            // nothing typed: no value
        {"!99/99/0000;1;_", "2405", "24-05-", false}, // the year is required
        {"00:00;0;_", "0730", "0730", true},          // literals left out of the value
        {"!90:00;1;_", "0730", "07:30", true},
        {">LLL", "abc", "ABC", true},
        {"0000;1;_", "12", "12", false},
        {"cccc", "ab", "ab", true},
    };
    for (const Reading& c : cases) {
        const EditMask mask(QString::fromUtf8(c.mask));
        QLineEdit edit;
        edit.setInputMask(mask.inputMask());
        edit.setCursorPosition(0);
        QTest::keyClicks(&edit, QString::fromUtf8(c.typed));
        EXPECT_EQ(mask.valueText(edit.displayText()), QString::fromUtf8(c.value)) << c.mask << " " << c.typed;
        EXPECT_EQ(mask.isComplete(edit.displayText()), c.complete) << c.mask << " " << c.typed;
    }
}

TEST(EditMask, ShowsAStoredValueInTheMask) {
    const EditMask date(QStringLiteral("!99/99/0000;1;_"));
    QLineEdit edit;
    edit.setInputMask(date.inputMask());
    edit.setText(QStringLiteral("05-03-2024"));
    EXPECT_EQ(edit.displayText(), QStringLiteral("05-03-2024"));
    const EditMask time(QStringLiteral("00:00;0;_"));
    edit.setInputMask(time.inputMask());
    edit.setText(QStringLiteral("0730"));
    EXPECT_EQ(edit.displayText(), QStringLiteral("07:30"));
    EXPECT_EQ(time.valueText(edit.displayText()), QStringLiteral("0730"));
}

} // namespace
