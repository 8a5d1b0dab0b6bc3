// IBA breeding-pair assessments: the list with its filters and delete rules, the editor with its
// defaults, supporting grids, checks in their order, duplicate question, key violation and continue mode.
#include "core/VakMessages.h"
#include "platform/db/LocalTable.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/GradientButton.h"
#include "platform/ui/ListGrid.h"
#include "platform/ui/WindowMessages.h"
#include "surveys/assessments/AssessmentEntry.h"
#include "surveys/assessments/AssessmentFilterPanel.h"
#include "surveys/assessments/EmptyDateU.h"
#include "surveys/assessments/frmIBA_YnglEditU.h"
#include "surveys/assessments/frmIBA_YnglU.h"
#include "tests/entry/WindowDriver.h"
#include "tests/surveys/iba/IbaFixture.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <gtest/gtest.h>

#include <functional>

// When an expectation on a QStringList fails, googletest prints it with this, one quoted text on
// each indented line.
inline void PrintTo(const QStringList& texts, std::ostream* os) {
    *os << "\n    \"" << texts.join(QStringLiteral("\"\n    \"")).toStdString() << '"';
}

namespace {

using namespace entrytest;
using surveytest::IbaFixture;

// The result of the wait is ignored, so a test goes on even if the window does not become active
// in time.
void activate(QWidget* window) {
    window->show();
    QApplication::setActiveWindow(window);
    [[maybe_unused]] const bool active = QTest::qWaitForWindowActive(window);
}

// Clears the box with real key events before typing, so the box's handlers react as they would to
// a user; a date box then shows "01052024" typed this way as 01-05-2024.
void retype(QLineEdit* box, const QString& text) {
    box->setFocus();
    box->selectAll();
    key(box, Qt::Key_Delete);
    box->setCursorPosition(0);
    typeText(box, text);
}

QStringList items(const QComboBox* box) {
    QStringList texts;
    for (int i = 0; i < box->count(); ++i)
        texts << box->itemText(i);
    return texts;
}

// Each row becomes its cells joined by '|', for example
// "14-09-2024|301010|Nordstrand|ABC|2|3|YP|Ved vejen".
QStringList gridRows(const vak::ListGrid* grid) {
    QStringList rows;
    for (int r = 0; r < grid->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < grid->columnCount(); ++c)
            cells << grid->cell(r, c);
        rows << cells.join(QLatin1Char('|'));
    }
    return rows;
}

class IbaAssessmentTest : public ::testing::Test {
protected:
    IbaFixture fx;

    void SetUp() override {
        // As the main window does before it opens the list.
        fx.dm->OnBeforeTableOpen(*fx.dm->tblIBAYnglePar);
    }

    // OpenIbaAssessment can close the editor when the id is not found, so the guarded pointer is
    // checked before the editor is activated.
    QPointer<TfrmIBA_YnglEdit> openEditor(int id, QWidget* owner = nullptr) {
        QPointer<TfrmIBA_YnglEdit> editor = new TfrmIBA_YnglEdit(*fx.dm, owner);
        editor->OpenIbaAssessment(id);
        if (editor && !editor->isBeingDestroyed())
            activate(editor);
        return editor;
    }
    // Gives an empty map once the row is gone, which the tests use to see whether it still exists.
    QVariantMap row(int id) {
        return fx.rows(QStringLiteral("SELECT * FROM IBAYNGLEPAR WHERE id = %1").arg(id)).value(0);
    }
    // Counts every IBA assessment row; the tests expect 3 of them before anything is saved.
    int count() { return int(fx.rows(QStringLiteral("SELECT id FROM IBAYNGLEPAR")).size()); }
    // A new assessment of Gråand at Vestfjorden.
    QPointer<TfrmIBA_YnglEdit> newMallard() {
        QPointer<TfrmIBA_YnglEdit> editor = openEditor(-1);
        // The site is chosen by its text, not by its index.
        editor->cbIBA->setCurrentIndex(editor->cbIBA->findText(QStringLiteral("Vestfjorden")));
        typeText(editor->eArt, QStringLiteral("01860"));
        return editor;
    }
};

TEST_F(IbaAssessmentTest, ANewAssessmentStartsWithTheDefaultsAndShowsWhatSupportsIt) {
    QPointer<TfrmIBA_YnglEdit> editor = openEditor(-1);
    EXPECT_EQ(editor->Caption(), QStringLiteral("Opret bestandsvurdering"));
    // Every IBA site, by name, none chosen; the owner as the observer, not to be changed.
    EXPECT_EQ(items(editor->cbIBA), QStringList({QStringLiteral("Vestfjorden"), QStringLiteral("Østmosen")}));
    // The item data holds the site id, and the text holds its name.
    EXPECT_EQ(editor->cbIBA->itemData(0).toInt(), IbaFixture::Vestfjorden);
    EXPECT_EQ(editor->cbIBA->currentIndex(), -1);
    EXPECT_EQ(editor->eObserkode->text(), QStringLiteral("ABC"));
    EXPECT_FALSE(editor->eObserkode->isEnabled());
    // The processing date starts at 15 October 2024 and the year at 2024, while both period dates
    // start empty.
    EXPECT_EQ(editor->eBearbDate->date(), QDate(2024, 10, 15));
    EXPECT_EQ(editor->eYear->text(), QStringLiteral("2024"));
    EXPECT_EQ(editor->eDate1->text(), EmptyDateText());
    // An empty date is shown in gray.
    EXPECT_EQ(editor->eDate2->palette().color(QPalette::Text), QColor(Qt::gray));
    EXPECT_TRUE(editor->cbIBAOnly->isChecked());

    editor->cbIBA->setCurrentIndex(0);
    // Four digits are not enough for a lookup, so no name shows; the fifth digit completes 01860
    // and looks up Gråand.
    typeText(editor->eArt, QStringLiteral("0186"));
    EXPECT_EQ(editor->eArtnavn->text(), QString());
    typeText(editor->eArt, QStringLiteral("0"));
    EXPECT_EQ(editor->eArtnavn->text(), QStringLiteral("Gråand"));
    // The site's method-9 trips of the year; the empty pair boxes take the largest numbers.
    EXPECT_EQ(gridRows(editor->gvObs), QStringList({QStringLiteral("14-09-2024|301010|Nordstrand|ABC|2|3|YP|Ved vejen"),
                                                    QStringLiteral("21-09-2024|301010|Nordstrand|ABC|4|6|YP|")}));
    // The largest numbers come from the two grid rows: the minimum is the larger of 2 and 4, which
    // is 4, and the maximum the larger of 3 and 6, which is 6.
    EXPECT_EQ(editor->eYpMin->text(), QStringLiteral("4"));
    EXPECT_EQ(editor->eYpMax->text(), QStringLiteral("6"));
    EXPECT_EQ(gridRows(editor->gvYP), QStringList({QStringLiteral("2024|301010|Nordstrand|ABC|4|6|")}));
    // All trips; and a period over two years lists the locality assessments of both.
    editor->cbIBAOnly->click();
    // With IBA-only turned off, a third trip appears and sorts first.
    EXPECT_EQ(editor->gvObs->rowCount(), 3);
    EXPECT_EQ(editor->gvObs->cell(0, 0), QStringLiteral("01-06-2024"));
    retype(editor->eDate1, QStringLiteral("01052023"));
    // Changing the first date moves the year along with it.
    EXPECT_EQ(editor->eYear->text(), QStringLiteral("2023"));
    retype(editor->eDate2, QStringLiteral("30092024"));
    EXPECT_EQ(gridRows(editor->gvYP), QStringList({QStringLiteral("2023|302020|Sydengen|JKL|2|2|"),
                                                   QStringLiteral("2024|301010|Nordstrand|ABC|4|6|")}));
    // Another site.
    editor->cbIBA->setCurrentIndex(1);
    // Choosing another site replaces the assessment grid with that site's rows.
    EXPECT_EQ(gridRows(editor->gvYP), QStringList({QStringLiteral("2024|303030|Mosen|ABC|9|9|")}));
    editor->Close();
}

TEST_F(IbaAssessmentTest, DatesThatCannotBeReadBecomeEmptyWhenLeftAndTheMinimumCannotBeNegative) {
    QPointer<TfrmIBA_YnglEdit> editor = openEditor(-1);
    // The text "3102" is not a complete date, so it is emptied once focus leaves the box.
    retype(editor->eDate1, QStringLiteral("3102"));
    editor->eYear->setFocus();
    EXPECT_EQ(editor->eDate1->text(), EmptyDateText());
    // The year box stays at 2024; it follows only dates that can be read.
    retype(editor->eDate1, QStringLiteral("31022024")); // no such day
    editor->eYear->setFocus();
    EXPECT_EQ(editor->eDate1->text(), EmptyDateText());
    EXPECT_EQ(editor->eYear->text(), QStringLiteral("2024"));
    // A negative minimum is raised to 0 at once, while a negative maximum is left for the save
    // check to refuse.
    retype(editor->eYpMin, QStringLiteral("-4"));
    EXPECT_EQ(editor->eYpMin->text(), QStringLiteral("0"));
    retype(editor->eYpMax, QStringLiteral("-4"));
    EXPECT_EQ(editor->eYpMax->text(), QStringLiteral("-4"));
    editor->Close();
}

// Each case also enters the faults that later checks look for, so the one message shown proves
// which check comes first.
TEST_F(IbaAssessmentTest, TheChecksComeInTheirOrder) {
    struct Case {
        const char* name;
        std::function<void(TfrmIBA_YnglEdit&)> enter;
        QString message;
    };
    const QString site = QStringLiteral("Vestfjorden");
    // The site name is captured by value, so the lambda does not depend on the local string when
    // it runs.
    auto chooseSite = [site](TfrmIBA_YnglEdit& e) { e.cbIBA->setCurrentIndex(e.cbIBA->findText(site)); };
    auto species = [](TfrmIBA_YnglEdit& e) { typeText(e.eArt, QStringLiteral("04930")); };
    auto reversedDates = [](TfrmIBA_YnglEdit& e) {
        retype(e.eDate1, QStringLiteral("01062024"));
        retype(e.eDate2, QStringLiteral("01052024"));
    };
    const QList<Case> cases = {
        {"no site before anything else",
         [&](TfrmIBA_YnglEdit& e) {
             // The species and reversed dates are entered as well, yet the missing site is
             // reported.
             species(e);
             reversedDates(e);
         },
         QStringLiteral("Der er ikke valgt et IBA-område!")},
        {"no species before the dates",
         [&](TfrmIBA_YnglEdit& e) {
             chooseSite(e);
             reversedDates(e);
         },
         QStringLiteral("Der er ikke valgt en art!")},
        {"first date after the last",
         [&](TfrmIBA_YnglEdit& e) {
             chooseSite(e);
             species(e);
             reversedDates(e);
             // With the year cleared too, the date order is still reported ahead of the missing
             // year.
             e.eYear->clear();
         },
         QStringLiteral("Første dato skal være mindre end sidste dato!")},
        {"no year",
         [&](TfrmIBA_YnglEdit& e) {
             chooseSite(e);
             species(e);
             e.eYear->clear();
             // With a negative maximum as well, the missing year is still reported first.
             retype(e.eYpMax, QStringLiteral("-1"));
         },
         QStringLiteral("Der er ikke angivet årstal")},
        {"year outside the period",
         [&](TfrmIBA_YnglEdit& e) {
             chooseSite(e);
             species(e);
             retype(e.eDate1, QStringLiteral("01052023"));
             retype(e.eDate2, QStringLiteral("01062023"));
             // A year of 2024 against a period that lies in 2023.
             retype(e.eYear, QStringLiteral("2024"));
         },
         QStringLiteral("Der er ikke angivet et årstal, der passer med optællingsperioden!")},
        {"negative maximum",
         [&](TfrmIBA_YnglEdit& e) {
             chooseSite(e);
             species(e);
             retype(e.eYpMax, QStringLiteral("-1"));
         },
         QStringLiteral("Bestandsvurdering kan ikke være negativ!")},
        {"minimum above maximum",
         [&](TfrmIBA_YnglEdit& e) {
             chooseSite(e);
             species(e);
             retype(e.eYpMin, QStringLiteral("5"));
             retype(e.eYpMax, QStringLiteral("3"));
             // A future processing date as well, yet the min/max error wins.
             e.eBearbDate->setDate(QDate(2024, 12, 24));
         },
         QStringLiteral("Minimum kan ikke være større end maximum!")},
        {"processing date in the future",
         [&](TfrmIBA_YnglEdit& e) {
             chooseSite(e);
             species(e);
             // One day after the processing date the editor proposes.
             e.eBearbDate->setDate(QDate(2024, 10, 16));
         },
         QStringLiteral("Der er nagivet en fremtidig bearbejdningsdato!")},
    };
    for (const Case& c : cases) {
        QPointer<TfrmIBA_YnglEdit> editor = openEditor(-1);
        c.enter(*editor);
        // Cleared after the input is entered, so only the prompts raised by the save are checked.
        fx.prompts.asked.clear();
        editor->btnGem->click();
        // ASSERT so that first() is not called on an empty list.
        ASSERT_FALSE(fx.prompts.asked.isEmpty()) << c.name;
        EXPECT_EQ(fx.prompts.asked.first().text, c.message) << c.name;
        EXPECT_EQ(fx.prompts.asked.first().type, vak::DialogType::Error) << c.name;
        EXPECT_TRUE(editor->isVisible()) << c.name;
        // A refused save writes nothing.
        EXPECT_EQ(count(), 3) << c.name;
        editor->Close();
        // Frees the closed editor before the next case opens a new one.
        freeClosedWindows();
    }
    // The year may match the last date only; equal dates pass.
    QPointer<TfrmIBA_YnglEdit> editor = openEditor(-1);
    // The period runs from 30 Dec 2023 to 2 Jan 2024, crosses a new year and matches 2024 through
    // its last date, so the save succeeds and the count rises to 4.
    editor->cbIBA->setCurrentIndex(1);
    typeText(editor->eArt, QStringLiteral("00720"));
    retype(editor->eDate1, QStringLiteral("30122023"));
    retype(editor->eDate2, QStringLiteral("02012024"));
    retype(editor->eYear, QStringLiteral("2024"));
    editor->btnGem->click();
    EXPECT_EQ(count(), 4);
    freeClosedWindows();
    // A date in the year 3000 stands for no date: the year need not match the period.
    editor = openEditor(-1);
    editor->cbIBA->setCurrentIndex(1);
    typeText(editor->eArt, QStringLiteral("02590"));
    // The first date is in 2025, yet the year 2026 passes, because the last date is in the year
    // 3000.
    retype(editor->eDate1, QStringLiteral("01052025"));
    retype(editor->eDate2, QStringLiteral("31123000"));
    retype(editor->eYear, QStringLiteral("2026"));
    fx.prompts.asked.clear();
    editor->btnGem->click();
    // On failure, prints the last prompt text.
    EXPECT_TRUE(fx.prompts.asked.isEmpty()) << fx.prompts.lastText().toStdString();
    EXPECT_EQ(count(), 5);
}

TEST_F(IbaAssessmentTest, ADuplicateIsAskedForAndTheTablesKeyRefusesAnExactCopy) {
    QPointer<TfrmIBA_YnglEdit> editor = newMallard();
    retype(editor->eVisits, QStringLiteral("2"));
    editor->eMemo->setPlainText(QStringLiteral("Talt fra båd"));
    // Gråand at Vestfjorden in 2024 exists: No ends the save with the editor open, nothing written.
    fx.answer({vak::mrNo});
    // The first prompt is the duplicate question; after No, the last one reports that the changes
    // could not be saved.
    editor->btnGem->click();
    ASSERT_GE(fx.prompts.asked.size(), 2);
    EXPECT_EQ(fx.prompts.asked[0].text,
              QStringLiteral("Der er allerede registreret en bestandsvurdering for Gråand i 2024 på lokaliteten "
                             "Vestfjorden. Skal den nye bestandsvurdering tilføjes alligevel?"));
    EXPECT_EQ(fx.prompts.lastText(), QStringLiteral("Ændringerne kunne ikke gemmes! (TfrmIBA_YnglEdit.SaveData)"));
    EXPECT_EQ(count(), 3);
    EXPECT_TRUE(editor->isVisible());

    // With Yes, the save goes through and the editor closes with mrOk.
    fx.answer({vak::mrYes});
    editor->btnGem->click();
    EXPECT_EQ(editor->ModalResult(), vak::mrOk);
    freeClosedWindows();
    // The new row is found by observer ABC and species 01860; exactly one row must match.
    const QList<QVariantMap> added = fx.rows(QStringLiteral("SELECT * FROM IBAYNGLEPAR WHERE obserkode = 'ABC' AND "
                                                            "artnr = '01860'"));
    ASSERT_EQ(added.size(), 1);
    const QVariantMap& saved = added.first();
    EXPECT_EQ(saved.value(QStringLiteral("ibaid")).toInt(), IbaFixture::Vestfjorden);
    EXPECT_EQ(saved.value(QStringLiteral("ypyear")).toInt(), 2024);
    // The pair numbers were never typed: 4 and 6 come from the supporting grid, as in the defaults
    // test.
    EXPECT_EQ(saved.value(QStringLiteral("ypmin")).toInt(), 4);
    EXPECT_EQ(saved.value(QStringLiteral("ypmax")).toInt(), 6);
    EXPECT_EQ(saved.value(QStringLiteral("visits")).toInt(), 2);
    EXPECT_EQ(saved.value(QStringLiteral("noter")).toString(), QStringLiteral("Talt fra båd"));
    // The empty first date is stored as AssessmentZeroDate.
    EXPECT_EQ(saved.value(QStringLiteral("datofra")).toDate(), AssessmentZeroDate());
    EXPECT_EQ(saved.value(QStringLiteral("bearbdato")).toDate(), QDate(2024, 10, 15));
    EXPECT_EQ(saved.value(QStringLiteral("userid")).toInt(), IbaFixture::OwnerId);
    // A new row has method 0 and web_id 0, that is, it is not uploaded.
    EXPECT_EQ(saved.value(QStringLiteral("metodeid")).toInt(), 0);
    EXPECT_EQ(saved.value(QStringLiteral("web_id")).toInt(), 0);
    // After the save the table stands on the new row, and its IBANavn field shows the site name.
    EXPECT_EQ(fx.dm->tblIBAYnglePar->fieldByName(QStringLiteral("IBANavn"))->asString(), QStringLiteral("Vestfjorden"));

    // The same again: the table's unique key refuses it with the program's own text; nothing half-written.
    editor = newMallard();
    // Cleared so that lastText gives the text of this save.
    fx.prompts.asked.clear();
    // Yes is given to the duplicate question, so the save goes on to the insert, which the unique
    // key then refuses.
    fx.answer({vak::mrYes});
    editor->btnGem->click();
    EXPECT_EQ(fx.prompts.lastText(),
              QStringLiteral("Posten kan ikke gemmes, da der findes en post i forvejen med samme værdier! "));
    EXPECT_EQ(count(), 4);
    EXPECT_TRUE(editor->isVisible());
    // After the refusal the table is left out of edit mode.
    EXPECT_FALSE(fx.dm->tblIBAYnglePar->isEditing());
    editor->Close();
}

TEST_F(IbaAssessmentTest, AStoredAssessmentIsShownAndUpdatedAndAGoneOneClosesTheEditor) {
    QPointer<TfrmIBA_YnglEdit> editor = openEditor(fx.LapwingEast);
    EXPECT_EQ(editor->cbIBA->currentText(), QStringLiteral("Østmosen"));
    EXPECT_EQ(editor->eArtnavn->text(), QStringLiteral("Vibe"));
    EXPECT_EQ(editor->eDate1->text(), QStringLiteral("01-04-2023"));
    EXPECT_EQ(editor->eDate2->text(), QStringLiteral("30-06-2023"));
    EXPECT_EQ(editor->eYear->text(), QStringLiteral("2023"));
    EXPECT_EQ(editor->eVisits->text(), QStringLiteral("3"));
    EXPECT_EQ(editor->eYpMax->text(), QStringLiteral("4"));
    retype(editor->eYpMax, QStringLiteral("5"));
    editor->btnGem->click();
    // Editing an uploaded row saves the new maximum in place.
    EXPECT_EQ(row(fx.LapwingEast).value(QStringLiteral("ypmax")).toInt(), 5);
    // The server id stays.
    EXPECT_EQ(row(fx.LapwingEast).value(QStringLiteral("web_id")).toInt(), 55);
    // The saved editor closed itself and is freed here.
    freeClosedWindows();

    editor = openEditor(fx.MallardWest);
    // The assessment's visits and first date both show empty.
    EXPECT_EQ(editor->eVisits->text(), QString());
    EXPECT_EQ(editor->eDate1->text(), EmptyDateText());
    editor->Close();
    freeClosedWindows();

    // The row is deleted outside the table, and refresh makes the table lose it too; the editor
    // then closes itself, and freeing closed windows nulls the guarded pointer.
    fx.dm->LocalDatabase.exec(QStringLiteral("DELETE FROM IBAYNGLEPAR WHERE id = %1").arg(fx.MallardWest));
    fx.dm->tblIBAYnglePar->refresh();
    editor = openEditor(fx.MallardWest);
    freeClosedWindows();
    EXPECT_TRUE(editor.isNull());
}

TEST_F(IbaAssessmentTest, ContinueModeKeepsTheSiteAndPeriodForTheNextSpeciesAndTellsTheList) {
    QPointer<TfrmIBA_Yngl> list = new TfrmIBA_Yngl(*fx.dm);
    activate(list);
    QPointer<TfrmIBA_YnglEdit> editor = openEditor(-1, list);
    editor->cbIBA->setCurrentIndex(1); // Østmosen
    typeText(editor->eArt, QStringLiteral("00720"));
    retype(editor->eDate1, QStringLiteral("01052024"));
    retype(editor->eDate2, QStringLiteral("30062024"));
    retype(editor->eYpMin, QStringLiteral("7"));
    retype(editor->eYpMax, QStringLiteral("9"));
    // In continue mode the editor stays open after saving, is ready for a new row (EditedId -1),
    // clears the species and sets the pair numbers to 0, but keeps the site, the dates and the
    // year.
    editor->chbContinue->setChecked(true);
    editor->btnGem->click();
    EXPECT_EQ(fx.prompts.lastText(), QStringLiteral("Bestandsvurderingen er nu gemt"));
    EXPECT_TRUE(editor->isVisible());
    EXPECT_EQ(editor->EditedId(), -1);
    EXPECT_EQ(editor->eArt->text(), QString());
    EXPECT_EQ(editor->eArtnavn->text(), QString());
    EXPECT_EQ(editor->eYpMin->text(), QStringLiteral("0"));
    EXPECT_EQ(editor->eYpMax->text(), QStringLiteral("0"));
    EXPECT_EQ(editor->cbIBA->currentText(), QStringLiteral("Østmosen"));
    EXPECT_EQ(editor->eDate1->text(), QStringLiteral("01-05-2024"));
    EXPECT_EQ(editor->eYear->text(), QStringLiteral("2024"));
    // The list reads its table again and moves to the saved row.
    QCoreApplication::processEvents();
    // The list's refresh arrives as a posted event, so events are processed first; the list's
    // current row must then be the saved id.
    const QList<QVariantMap> saved = fx.rows(QStringLiteral("SELECT id FROM IBAYNGLEPAR WHERE artnr = '00720'"));
    ASSERT_EQ(saved.size(), 1);
    EXPECT_EQ(list->CurrentId(), saved.first().value(QStringLiteral("id")).toInt());

    // The same species once more is caught by the duplicate question.
    typeText(editor->eArt, QStringLiteral("00720"));
    // No is given to the duplicate question for the same species at the same site and period.
    fx.answer({vak::mrNo});
    editor->btnGem->click();
    // The second-to-last prompt is the duplicate question; the last one is the failure message
    // that follows No.
    EXPECT_EQ(fx.prompts.asked.at(fx.prompts.asked.size() - 2).text.left(40),
              QStringLiteral("Der er allerede registreret en bestandsv"));
    EXPECT_EQ(fx.rows(QStringLiteral("SELECT id FROM IBAYNGLEPAR WHERE artnr = '00720'")).size(), 1);
    editor->Close();
    list->Close();
}

// Records the ids of the refresh messages a window gets.
class RefreshMessages : public QObject {
public:
    // The wParam of each WM_VAK_REFRESH_GRID message; the test compares these with the saved row's
    // id.
    QList<qintptr> ids;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == vak::WindowMessageEvent::eventType()) {
            const auto* message = static_cast<vak::WindowMessageEvent*>(event);
            if (message->message() == WM_VAK_REFRESH_GRID)
                ids << message->wParam();
        }
        // Returns false, so the list still gets every event.
        return false;
    }
};

TEST_F(IbaAssessmentTest, ContinueModeUnderAListFilterTellsTheListTheSavedRow) {
    QPointer<TfrmIBA_Yngl> list = new TfrmIBA_Yngl(*fx.dm);
    activate(list);
    RefreshMessages messages;
    list->installEventFilter(&messages);
    // Opens the filter panel and limits the list to Gråand.
    list->btnFilter->click();
    list->cbArt->setCurrentIndex(list->cbArt->findText(QStringLiteral("Gråand")));
    ASSERT_GT(fx.dm->tblIBAYnglePar->recordCount(), 0);

    // A species the filter does not show.
    QPointer<TfrmIBA_YnglEdit> editor = openEditor(-1, list);
    // Skarv at Østmosen does not pass the Gråand filter.
    editor->cbIBA->setCurrentIndex(1);
    typeText(editor->eArt, QStringLiteral("00720"));
    retype(editor->eYpMin, QStringLiteral("3"));
    retype(editor->eYpMax, QStringLiteral("4"));
    editor->chbContinue->setChecked(true);
    editor->btnGem->click();
    EXPECT_EQ(fx.prompts.lastText(), QStringLiteral("Bestandsvurderingen er nu gemt"));
    QCoreApplication::processEvents();

    const QList<QVariantMap> saved = fx.rows(QStringLiteral("SELECT id FROM IBAYNGLEPAR WHERE artnr = '00720'"));
    ASSERT_EQ(saved.size(), 1);
    // Exactly one refresh message reaches the list, and it carries the saved id even though the
    // filter hides that row.
    EXPECT_EQ(messages.ids, QList<qintptr>{saved.first().value(QStringLiteral("id")).toInt()});
    // Removed before messages goes out of scope.
    list->removeEventFilter(&messages);
    editor->Close();
    list->Close();
}

TEST_F(IbaAssessmentTest, TheListFiltersByYearSpeciesAndSiteAndKeepsItsFilterValues) {
    QPointer<TfrmIBA_Yngl> list = new TfrmIBA_Yngl(*fx.dm);
    activate(list);
    EXPECT_EQ(list->Caption(), QStringLiteral("IBA - Ynglepar"));
    // "[Alle]" comes first, then the years, newest first.
    EXPECT_EQ(items(list->cbYear),
              QStringList({QStringLiteral("[Alle]"), QStringLiteral("2024"), QStringLiteral("2023")}));
    EXPECT_EQ(items(list->cbArt),
              QStringList({QStringLiteral("[Alle]"), QStringLiteral("Gråand"), QStringLiteral("Vibe")}));
    EXPECT_EQ(items(list->cbLok),
              QStringList({QStringLiteral("[Alle]"), QStringLiteral("Vestfjorden"), QStringLiteral("Østmosen")}));
    EXPECT_EQ(list->cbLok->itemData(2).toInt(), IbaFixture::Oestmosen);
    // The shown columns, in order.
    QStringList titles;
    // Only data columns are listed, each under its display label.
    for (int c = 0; c < list->Grid->dataColumnCount(); ++c)
        titles << list->Grid->fieldAt(c)->displayLabel();
    EXPECT_EQ(titles,
              QStringList({"Årstal", "IBA", "artnr", "Artsnavn", "Min.", "Max.", "Obserkode", "Bearbejdet", "Upl"}));

    // The filter panel stays hidden until btnFilter is clicked; the action's text then reads "Vis
    // Alle".
    EXPECT_FALSE(list->pnlFilter->isVisibleTo(list));
    list->btnFilter->click();
    EXPECT_EQ(list->Action5->text(), QStringLiteral("Vis Alle"));
    EXPECT_TRUE(list->pnlFilter->isVisibleTo(list));
    list->cbLok->setCurrentIndex(1);
    // Vestfjorden shows two species; adding Vibe leaves one row, and adding 2023 leaves none.
    EXPECT_EQ(shown(*fx.dm->tblIBAYnglePar, QStringLiteral("artnr")),
              QStringList({QStringLiteral("01860"), QStringLiteral("04930")}));
    list->cbArt->setCurrentIndex(2);
    EXPECT_EQ(fx.dm->tblIBAYnglePar->recordCount(), 1);
    list->cbYear->setCurrentIndex(2);
    EXPECT_EQ(fx.dm->tblIBAYnglePar->recordCount(), 0);

    // Deleting the only assessment of a year leaves the year in its box.
    list->btnFilter->click();
    // Clicking btnFilter again removes the filter, and all three rows show.
    EXPECT_EQ(fx.dm->tblIBAYnglePar->recordCount(), 3);
    ASSERT_TRUE(fx.dm->tblIBAYnglePar->locate(QStringLiteral("id"), fx.LapwingEast));
    // Yes confirms the delete and No keeps the row on the server, so LapwingEast is deleted here
    // only.
    fx.answer({vak::mrYes, vak::mrNo});
    list->btnSlet->click();
    EXPECT_EQ(fx.dm->tblIBAYnglePar->recordCount(), 2);
    EXPECT_EQ(items(list->cbYear),
              QStringList({QStringLiteral("[Alle]"), QStringLiteral("2024"), QStringLiteral("2023")}));
    list->Close();
    // Closing the list also takes the filter off the shared table.
    EXPECT_FALSE(fx.dm->tblIBAYnglePar->filtered());
}

TEST_F(IbaAssessmentTest, DeletingFollowsTheUploadState) {
    QPointer<TfrmIBA_Yngl> list = new TfrmIBA_Yngl(*fx.dm);
    activate(list);
    // The list and these cases share the data module's table, so the state each case leaves is
    // what the next one starts from.
    vak::LocalTable* table = fx.dm->tblIBAYnglePar;
    // Locates the row, clears earlier prompts and answers, queues the given answers and clicks
    // delete.
    auto deleteWith = [&](int id, const QList<int>& answers) {
        ASSERT_TRUE(table->locate(QStringLiteral("id"), id));
        fx.prompts.asked.clear();
        fx.prompts.messageAnswers.clear();
        for (int answer : answers)
            fx.prompts.messageAnswers.enqueue(answer);
        list->btnSlet->click();
    };
    struct Case {
        const char* name;
        int id;
        QList<int> answers;
        bool exists;
        int webId;
    };
    // The cases run in order on the same rows: the first Yes/Yes marks LapwingEast with web_id
    // -55, the next Yes/Yes unmarks it back to 55, and Yes/No then deletes it; a row that was
    // never uploaded is deleted after one question.
    const QList<Case> cases = {
        {"not sure", fx.LapwingEast, {vak::mrNo}, true, 55},
        {"uploaded, cancel", fx.LapwingEast, {vak::mrYes, vak::mrCancel}, true, 55},
        {"uploaded, also on the server", fx.LapwingEast, {vak::mrYes, vak::mrYes}, true, -55},
        {"marked, once more: unmarked", fx.LapwingEast, {vak::mrYes, vak::mrYes}, true, 55},
        {"uploaded, only here", fx.LapwingEast, {vak::mrYes, vak::mrNo}, false, 0},
        {"never uploaded", fx.MallardWest, {vak::mrYes}, false, 0},
    };
    for (const Case& c : cases) {
        deleteWith(c.id, c.answers);
        // Every delete starts with the same confirmation question.
        EXPECT_EQ(fx.prompts.asked.value(0).text,
                  QStringLiteral("Er du sikker på at bestandsvorderingen skal slettes?"))
            << c.name;
        const QVariantMap stored = row(c.id);
        EXPECT_EQ(!stored.isEmpty(), c.exists) << c.name;
        if (c.exists) {
            EXPECT_EQ(stored.value(QStringLiteral("web_id")).toInt(), c.webId) << c.name;
        }
    }
    // A marked assessment is struck through and cannot be opened.
    ASSERT_TRUE(table->locate(QStringLiteral("id"), fx.LapwingWest));
    vak::CellAppearance look;
    // The cell style is asked for directly: a marked row's species cell is struck through, while
    // its Upl cell is not.
    list->Grid->onCellStyle(*table->fieldByName(QStringLiteral("artnr")), table->currentRow(), look);
    EXPECT_TRUE(look.font.strikeOut());
    vak::CellAppearance upload;
    list->Grid->onCellStyle(*table->fieldByName(QStringLiteral("Upl")), table->currentRow(), upload);
    EXPECT_FALSE(upload.font.strikeOut());
    // Opening a marked assessment shows no modal editor.
    list->btnAaben->click();
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    list->Close();
}

} // namespace
