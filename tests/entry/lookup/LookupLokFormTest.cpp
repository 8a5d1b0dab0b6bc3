// The locality pick list: groups, lookups by name, number and coordinates, the pick and its usage
// counter, search and the map page.
#include "entry/lookup/OpslagLokFrm.h"
#include "platform/db/LocalTable.h"
#include "platform/db/MemTable.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DBMemo.h"
#include "platform/ui/GradientButton.h"
#include "platform/ui/ListGrid.h"
#include "tests/entry/WindowDriver.h"
#include "tests/entry/lookup/LookupFixture.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPointer>
#include <QSpinBox>
#include <QTreeWidgetItem>
#include <gtest/gtest.h>

namespace {

using namespace entrytest;

// Each test gets a fresh LookupFixture, so groups, HITS counters and settings start from the
// seeded state.
class LookupLokFormTest : public ::testing::Test {
protected:
    // A locality lookup as the entry window opens it from the locality name column.
    TLookupLokForm* localityLookup(const QString& focus = QStringLiteral("LOKNAVN")) {
        auto* form = new TLookupLokForm;
        form->KeyFieldName = QStringLiteral("LOKNR");
        form->LookupTableName = QStringLiteral("LOKALITETDATA");
        // LOKNAVN as the default focus means typed text narrows by locality name.
        form->FocusFieldName = focus;
        return form;
    }
    // numbers() and names() read the data module's shared tblMemLok. The locality form narrows
    // that table in place, so these lists show what the grid shows.
    QStringList numbers() { return shown(*fx.dm->tblMemLok, QStringLiteral("LOKNR")); }
    QStringList names() { return shown(*fx.dm->tblMemLok, QStringLiteral("LOKNAVN")); }
    // groupRow returns the first GroupList row whose first cell equals name, or -1 when there is
    // none.
    int groupRow(const QString& name, TLookupLokForm* form) {
        for (int r = 0; r < form->GroupList->rowCount(); ++r)
            if (form->GroupList->cell(r, 0) == name)
                return r;
        return -1;
    }

    LookupFixture fx;
};

// The group list is filled when the form is built. The test reads it without showing the form and
// deletes it itself.
TEST_F(LookupLokFormTest, GroupListShowsAllThenEachTypeWithItsGroups) {
    auto* form = localityLookup();
    QStringList rows;
    for (int r = 0; r < form->GroupList->rowCount(); ++r)
        rows << form->GroupList->cell(r, 0);
    // "<Alle lokaliteter>" comes first, then each group type as a heading in descending type
    // number 7, 5, 2, each followed by its groups. Type 3 does not appear at all.
    EXPECT_EQ(rows,
              (QStringList{"<Alle lokaliteter>", "Vådområder", "Vadehavet", "Ringkøbing Fjord", "Kommuner", "København",
                           "Tårnby", "Stevns", "Varde", "Lemvig", "Ringkøbing-Skjern", "Thisted", "Frederikshavn",
                           "Lokalafdelinger", "DOF København", "DOF Nordjylland", "DOF Sydvestjylland"}));
    EXPECT_EQ(form->GroupList->headerItem()->text(0), QStringLiteral("Navn"));
    // Column 1 holds the type number, 7 for the first heading, and is hidden.
    EXPECT_TRUE(form->GroupList->isColumnHidden(1));
    // The "all" row, the type headings and the groups are told apart by their background: light
    // blue, green, and no brush.
    EXPECT_EQ(form->GroupList->topLevelItem(0)->background(0).color(), QColor(0xA6, 0xCA, 0xF0));
    EXPECT_EQ(form->GroupList->topLevelItem(1)->background(0).color(), QColor(0xC0, 0xDC, 0xC0));
    EXPECT_EQ(form->GroupList->cell(1, 1), QStringLiteral("7"));
    EXPECT_EQ(form->GroupList->topLevelItem(2)->background(0).style(), Qt::NoBrush);
    // With no PRIMARY_AREA setting the "all" row is current.
    EXPECT_EQ(form->GroupList->currentRow(), 0);
    delete form;
}

struct PrimaryAreaCase {
    const char* setting;
    const char* selectedRow;
    QStringList localities; // numbers listed, in name order
};

class PrimaryAreaTest : public LookupLokFormTest, public ::testing::WithParamInterface<PrimaryAreaCase> {};

// PRIMARY_AREA holds a group id. The form opens with that group current and tblMemLok limited to
// its localities in name order. The ids 999, 0 and -1 name no group and fall back to every
// locality.
TEST_P(PrimaryAreaTest, OpensOnThePreferredGroup) {
    const PrimaryAreaCase& c = GetParam();
    fx.folder.writeSetting(QStringLiteral("SYSTEM"), QStringLiteral("PRIMARY_AREA"), QString::fromLatin1(c.setting));
    auto* form = localityLookup();
    whileModal([&] {
        EXPECT_EQ(form->GroupList->cell(form->GroupList->currentRow(), 0), QString::fromUtf8(c.selectedRow));
        EXPECT_EQ(numbers(), c.localities);
        key(form->Grid, Qt::Key_Escape);
    });
    form->ShowLookup(true);
}

// Fifteen numbers in name order, each appearing once even when the locality is in several groups.
// 130 and 140 are not among them.
const QStringList kEveryLocalityOnce = {"200", "101", "110", "112", "109", "111", "107", "102",
                                        "103", "104", "123", "108", "150", "106", "105"};

INSTANTIATE_TEST_SUITE_P(
    Settings, PrimaryAreaTest,
    ::testing::Values(PrimaryAreaCase{"11", "DOF Nordjylland", {"110", "111", "102", "123", "105"}},
                      PrimaryAreaCase{"31", "København", {"101", "109"}},
                      PrimaryAreaCase{"-1", "<Alle lokaliteter>", kEveryLocalityOnce},
                      PrimaryAreaCase{"0", "<Alle lokaliteter>", kEveryLocalityOnce},
                      PrimaryAreaCase{"999", "<Alle lokaliteter>", kEveryLocalityOnce}));

TEST_F(LookupLokFormTest, GridShowsTheLocalityColumnsInTheirOrderAndTheDescription) {
    auto* form = localityLookup();
    whileModal([&] {
        QStringList titles;
        // Titles are read in visual order through logicalIndex, so the check covers the order on
        // screen rather than the model's column order.
        const QHeaderView* header = form->Grid->horizontalHeader();
        for (int visual = 0; visual < header->count(); ++visual)
            titles << form->Grid->model()->headerData(header->logicalIndex(visual), Qt::Horizontal).toString();
        EXPECT_EQ(titles, (QStringList{"Loknr", "Loknavn", "Kommune", "UTM32NORD", "UTM32OST"}));
        // The typed text may contain a space; "ho b" narrows the names to locality 112 alone.
        typeText(form->Grid, QStringLiteral("ho b"));
        EXPECT_EQ(numbers(), (QStringList{"112"}));
        EXPECT_EQ(fx.dm->tblMemLok->fieldByName(QStringLiteral("lgname"))->asString(), QStringLiteral("Varde"));
        // The memo follows the current row and shows locality 112's description.
        EXPECT_EQ(form->MemoDescription->toPlainText(), QStringLiteral("Lavvandet bugt i Vadehavets nordende."));
        key(form->Grid, Qt::Key_Escape);
    });
    form->ShowLookup(true);
}

TEST_F(LookupLokFormTest, TypingANameNarrowsTheChosenGroupAndBackspaceWidensIt) {
    // With group 11 current, the list starts with its five localities, and typing narrows only
    // within them.
    fx.folder.writeSetting(QStringLiteral("SYSTEM"), QStringLiteral("PRIMARY_AREA"), QStringLiteral("11"));
    auto* form = localityLookup();
    whileModal([&] {
        typeText(form->Grid, QStringLiteral("sk"));
        EXPECT_EQ(form->EditTypeAhead->text(), QStringLiteral("sk"));
        EXPECT_EQ(names(), (QStringList{"Skagen Gren", "Skovbakken"}));
        typeText(form->Grid, QStringLiteral("a"));
        EXPECT_EQ(names(), (QStringList{"Skagen Gren"}));
        key(form->Grid, Qt::Key_Backspace);
        key(form->Grid, Qt::Key_Backspace);
        EXPECT_EQ(form->TypeAheadText(), QStringLiteral("s"));
        EXPECT_EQ(names().size(), 2);
        // The third backspace empties the text and restores the five localities of the group, not
        // every locality.
        key(form->Grid, Qt::Key_Backspace);
        EXPECT_EQ(names().size(), 5);
        key(form->Grid, Qt::Key_Escape);
    });
    form->ShowLookup(true);
}

TEST_F(LookupLokFormTest, ChoosingAGroupListsItsLocalities) {
    auto* form = localityLookup();
    whileModal([&] {
        typeText(form->Grid, QStringLiteral("s"));
        // Before any group is chosen the "all" row is current, so "s" keeps seven names.
        EXPECT_EQ(names(), (QStringList{"Saltholm", "Skagen Gren", "Skallingen", "Skjern Enge", "Skovbakken",
                                        "Stevns Klint", "Sønderstrand"}));
        const QRect row = form->GroupList->visualItemRect(form->GroupList->topLevelItem(groupRow("Varde", form)));
        // Clicking a group applies the typed "s" inside it: Varde leaves Skallingen and
        // Sønderstrand.
        QTest::mouseClick(form->GroupList->viewport(), Qt::LeftButton, {}, row.center());
        EXPECT_EQ(names(), (QStringList{"Skallingen", "Sønderstrand"}));
        // After a group click the grid takes the focus when the window is active.
        EXPECT_TRUE(form->Grid->hasFocus() || !form->isActiveWindow());
        // Making row 0 current goes back to every locality, still narrowed by "s".
        form->GroupList->setCurrentRow(0);
        EXPECT_EQ(names().size(), 7);
        key(form->Grid, Qt::Key_Escape);
    });
    form->ShowLookup(true);
}

TEST_F(LookupLokFormTest, NumbersAndCoordinatesListWhatIsAtLeastTheTypedNumber) {
    struct Case {
        QString column, typed;
        QStringList numbers;
    };
    // Number and coordinate columns keep rows whose value is at least the typed number, still
    // listed in name order. For example, "123" keeps 123, 150 and 200.
    const QList<Case> cases = {
        {QStringLiteral("LOKNR"), QStringLiteral("123"), {"200", "123", "150"}}, // in name order
        {QStringLiteral("UTM32NORD"), QStringLiteral("6330000"), {"110", "111", "102"}},
        {QStringLiteral("UTM32OST"), QStringLiteral("727000"), {"107", "108"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.column.toStdString());
        auto* form = localityLookup(c.column);
        whileModal([&] {
            // On show the name column takes the focus; the user goes back to the number column.
            form->Grid->setSelectedField(c.column);
            EXPECT_EQ(form->SelectedColumn(), c.column);
            typeText(form->Grid, c.typed);
            QStringList listed = numbers();
            EXPECT_EQ(listed, c.numbers);
            typeText(form->Grid, QStringLiteral("x")); // no number: the text goes, the list stays
            EXPECT_EQ(form->TypeAheadText(), QString());
            EXPECT_EQ(numbers(), listed);
            key(form->Grid, Qt::Key_Escape);
        });
        form->ShowLookup(true);
    }
}

// Inside group 11, LOKNR of at least 106 keeps 110, 111 and 123, while 102 and 105 drop out.
TEST_F(LookupLokFormTest, ANumberInAGroupListsOnlyThatGroup) {
    fx.folder.writeSetting(QStringLiteral("SYSTEM"), QStringLiteral("PRIMARY_AREA"), QStringLiteral("11"));
    auto* form = localityLookup(QStringLiteral("LOKNR"));
    whileModal([&] {
        form->Grid->setSelectedField(QStringLiteral("LOKNR"));
        typeText(form->Grid, QStringLiteral("106"));
        EXPECT_EQ(numbers(), (QStringList{"110", "111", "123"}));
        key(form->Grid, Qt::Key_Escape);
    });
    form->ShowLookup(true);
}

TEST_F(LookupLokFormTest, TheTypedLetterOfTheEntryWindowStartsTheList) {
    auto* form = localityLookup();
    whileModal([&] {
        EXPECT_EQ(form->SelectedColumn(), QStringLiteral("LOKNAVN"));
        EXPECT_EQ(form->TypeAheadText(), QStringLiteral("v"));
        EXPECT_EQ(names(), (QStringList{"Vejlerne"}));
        key(form->Grid, Qt::Key_Escape);
    });
    // The text "ve" from the entry window becomes the type-ahead "v". Only its first character is
    // used, with its case kept, which leaves Vejlerne.
    form->ShowLookup(true, QStringLiteral("ve"), 1);
}

TEST_F(LookupLokFormTest, PickingCountsTheLocalityAndEscChangesNothing) {
    QLineEdit edit(QStringLiteral("0"));
    {
        auto* form = localityLookup();
        form->Target = &edit;
        whileModal([&] {
            typeText(form->Grid, QStringLiteral("tip"));
            key(form->Grid, Qt::Key_Escape);
        });
        EXPECT_FALSE(form->ShowLookup(true).Picked);
        EXPECT_EQ(edit.text(), QStringLiteral("0"));
        // Every seeded locality has HITS 1000, so any counted pick would leave a row differing
        // from it.
        EXPECT_EQ(fx.count(QStringLiteral("LOKALITETDATA"), QStringLiteral("HITS <> 1000")), 0);
    }
    QPointer<TLookupLokForm> form = localityLookup();
    form->Target = &edit;
    whileModal([&] {
        typeText(form->Grid, QStringLiteral("tip"));
        // Return picks Tipperne, number 106, into the line edit and counts the pick.
        key(form->Grid, Qt::Key_Return);
    });
    const vak::LookupResult result = form->ShowLookup(true);
    freeClosedWindows();
    EXPECT_TRUE(form.isNull());
    EXPECT_TRUE(result.Picked);
    EXPECT_EQ(result.ModalResult, vak::mrOk);
    EXPECT_EQ(edit.text(), QStringLiteral("106"));
    // The pick lowers HITS for 106 from 1000 to 999, and no other row changes.
    EXPECT_EQ(fx.value(QStringLiteral("SELECT HITS FROM LOKALITETDATA WHERE LOKNR = 106")).toInt(), 999);
    EXPECT_EQ(fx.count(QStringLiteral("LOKALITETDATA"), QStringLiteral("HITS <> 1000")), 1);
    // The shared locality table is left whole for its other users.
    EXPECT_FALSE(fx.dm->tblMemLok->hasRange());
    // NSEARCH is again the active index of the shared table after the form is freed.
    EXPECT_EQ(fx.dm->tblMemLok->indexName(), QStringLiteral("NSEARCH"));
}

TEST_F(LookupLokFormTest, TargetsTakeTheNumberAndOtherKindsAreRefused) {
    QSpinBox spin;
    spin.setRange(0, 100000);
    auto* form = localityLookup();
    form->Target = &spin;
    whileModal([&] {
        typeText(form->Grid, QStringLiteral("vej"));
        form->BtnSelect->click();
    });
    EXPECT_TRUE(form->ShowLookup(true).Picked);
    // A spin box target receives the locality number, here 105 for "vej".
    EXPECT_EQ(spin.value(), 105);

    vak::LocalTable* trips = fx.dm->tblTurData;
    // tblTurData is opened so its LOKNR field can serve as a target. The pick puts it into Edit
    // with 107 written.
    trips->open();
    auto* second = localityLookup();
    second->Target = trips->fieldByName(QStringLiteral("LOKNR"));
    whileModal([&] {
        typeText(second->Grid, QStringLiteral("saltholm"));
        key(second->Grid, Qt::Key_Return);
    });
    EXPECT_TRUE(second->ShowLookup(true).Picked);
    EXPECT_EQ(trips->state(), vak::DataSetState::Edit);
    EXPECT_EQ(trips->fieldByName(QStringLiteral("LOKNR"))->asInteger(), 107);
    trips->cancel();

    QComboBox combo;
    auto* third = localityLookup();
    third->Target = &combo;
    whileModal([&] {
        // This form refuses a combo as target. Return shows the message, keeps the form open and
        // adds no item, unlike the general lookup.
        key(third->Grid, Qt::Key_Return);
        EXPECT_EQ(fx.prompts.lastText(), QStringLiteral("Opslaget har et mål af en ukendt type."));
        EXPECT_TRUE(third->isVisible());
        key(third->Grid, Qt::Key_Escape);
    });
    EXPECT_FALSE(third->ShowLookup(true).Picked);
    EXPECT_EQ(combo.count(), 0);
}

TEST_F(LookupLokFormTest, WithoutTargetTheNumberIsTheResult) {
    auto* form = localityLookup();
    whileModal([&] {
        typeText(form->Grid, QStringLiteral("agger"));
        key(form->Grid, Qt::Key_Return);
    });
    // Without a target, the picked LOKNR comes back as ResultValue: 200 for "agger".
    EXPECT_EQ(form->ShowLookup(true).ResultValue.toInt(), 200);
}

TEST_F(LookupLokFormTest, F12SearchesTheFocusedColumnAndF3SearchesOn) {
    fx.prompts.inputAnswers.enqueue(QStringLiteral("strand"));
    auto* form = localityLookup();
    whileModal([&] {
        // Here F12 asks for search text and finds the first name in the focused LOKNAVN column
        // that contains "strand".
        key(form->Grid, Qt::Key_F12);
        EXPECT_EQ(fx.prompts.asked.value(0).text, QStringLiteral("Søg efter:"));
        vak::MemTable& table = *fx.dm->tblMemLok;
        EXPECT_EQ(table.fieldByName(QStringLiteral("LOKNAVN"))->asString(), QStringLiteral("Sønderstrand"));
        key(form->Grid, Qt::Key_F3);
        // No later row contains "strand", so F3 reports it not found and keeps Sønderstrand
        // current.
        EXPECT_EQ(fx.prompts.lastText(), QStringLiteral("strand blev ikke fundet"));
        EXPECT_EQ(table.fieldByName(QStringLiteral("LOKNAVN"))->asString(), QStringLiteral("Sønderstrand"));
        key(form->Grid, Qt::Key_Escape);
    });
    form->ShowLookup(true);
}

TEST_F(LookupLokFormTest, MapButtonOpensTheLocalitysMapPage) {
    // SERVERHOST becomes the host of the map address, which takes the current LOKNR as its loknr
    // parameter.
    fx.folder.writeSetting(QStringLiteral("SYSTEM"), QStringLiteral("SERVERHOST"), QStringLiteral("www.example.dk"));
    auto* form = localityLookup();
    whileModal([&] {
        typeText(form->Grid, QStringLiteral("skj"));
        form->BtnMap->click();
        ASSERT_EQ(fx.prompts.openedUrls.size(), 1);
        // The scripted prompts record the opened address instead of passing it to a browser.
        EXPECT_EQ(fx.prompts.openedUrls[0].toString(), QStringLiteral("http://www.example.dk/googlemap.php?loknr=104"));
        typeText(form->Grid, QStringLiteral("zz")); // no row: nothing to show
        form->BtnMap->click();
        EXPECT_EQ(fx.prompts.openedUrls.size(), 1);
        EXPECT_EQ(form->BtnMap->toolTip(), QStringLiteral("Vis lokaliteten på kort (åbner internet-browser)"));
        key(form->Grid, Qt::Key_Escape);
    });
    form->ShowLookup(true);
}

} // namespace
