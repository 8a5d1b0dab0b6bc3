// The breeding-pair assessment editor: new and stored assessments, the supporting breeding records,
// the checks, the duplicate question, continue mode and the lookups.
#include "entry/dialogs/VakDateDialogU.h"
#include "entry/lookup/OpslagFrm.h"
#include "entry/lookup/OpslagLokFrm.h"
#include "platform/db/LocalTable.h"
#include "platform/db/MemTable.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/GradientButton.h"
#include "platform/ui/ListGrid.h"
#include "surveys/assessments/AssessmentEntry.h"
#include "surveys/assessments/EmptyDateU.h"
#include "surveys/assessments/frmYngleparEditU.h"
#include "surveys/assessments/frmYngleparU.h"
#include "tests/entry/WindowDriver.h"
#include "tests/surveys/assessments/AssessmentFixture.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <gtest/gtest.h>

namespace {

using namespace entrytest;
using surveytest::AssessmentFixture;

// Shows the window and waits until it is the active one, so that focus and simulated keys reach
// it; the result of the wait is discarded, so a window that never activates fails later checks
// rather than here.
void activate(QWidget* window) {
    window->show();
    QApplication::setActiveWindow(window);
    [[maybe_unused]] const bool active = QTest::qWaitForWindowActive(window);
}

// Replaces a box's text by typing.
void retype(QLineEdit* box, const QString& text) {
    // Clears and refills through key events rather than setText, so the box's own edit handling
    // runs just as it does when a user types.
    box->setFocus();
    box->selectAll();
    key(box, Qt::Key_Delete);
    // Typing starts from the first position; in the date boxes the digits fill a mask, so
    // "10052023" shows as "10-05-2023".
    box->setCursorPosition(0);
    typeText(box, text);
}

// Each test gets a fresh AssessmentFixture; every test that expects nothing to be written checks
// that the table still holds its 3 rows.
class YngleparEditTest : public ::testing::Test {
protected:
    AssessmentFixture fx;

    // An id of -1 opens a blank new assessment. The QPointer becomes null once a closed editor is
    // deleted by freeClosedWindows, which is how the tests see that saving or Esc closed the
    // window.
    QPointer<TfrmYngleparEdit> open(int id) {
        QPointer<TfrmYngleparEdit> editor = new TfrmYngleparEdit(*fx.dm);
        editor->LoadAssessment(id);
        activate(editor);
        return editor;
    }
    // Gives the first row with that id, or an empty map if there is none.
    QVariantMap row(int id) { return fx.assessments(QStringLiteral("id = %1").arg(id)).value(0); }
    // Collects one grid column from top to bottom, so the tests can compare the order of the rows
    // as well as their texts.
    QStringList gridColumn(const TfrmYngleparEdit& editor, int column) {
        QStringList texts;
        for (int r = 0; r < editor.Grid->rowCount(); ++r)
            texts << editor.Grid->cell(r, column);
        return texts;
    }
};

// A new assessment starts from year 2024, zero pairs, the observer code ABC, a processing date of
// 15 June 2024 and an empty first date shown in gray.
TEST_F(YngleparEditTest, NewAssessmentIsTypedCheckedForDuplicatesAndInserted) {
    QPointer<TfrmYngleparEdit> editor = open(-1);
    EXPECT_EQ(editor->Caption(), QStringLiteral("Registrering af ynglepar"));
    EXPECT_EQ(editor->eYear->text(), QStringLiteral("2024"));
    EXPECT_EQ(editor->eMin->text(), QStringLiteral("0"));
    EXPECT_EQ(editor->eMax->text(), QStringLiteral("0"));
    EXPECT_EQ(editor->eDatoFra->text(), QStringLiteral("00-00-0000"));
    EXPECT_EQ(editor->eDatoFra->palette().color(QPalette::Text), QColor(Qt::gray));
    EXPECT_EQ(editor->eObserkode->text(), QStringLiteral("ABC"));
    EXPECT_EQ(editor->dtBearbDato->date(), QDate(2024, 6, 15));

    // Five digits show no locality name; the sixth digit makes 101010, which then shows its name.
    typeText(editor->eLoknr, QStringLiteral("10101"));
    EXPECT_EQ(editor->eLoknavn->text(), QString());
    typeText(editor->eLoknr, QStringLiteral("0"));
    EXPECT_EQ(editor->eLoknavn->text(), QStringLiteral("Amager Fælled"));
    typeText(editor->eArtnr, QStringLiteral("01860"));
    EXPECT_EQ(editor->eArtnavn->text(), QStringLiteral("Gråand"));

    // The year's breeding records of the species on the locality; the method-9 trip stands out.
    EXPECT_EQ(gridColumn(*editor, 0), QStringList({QStringLiteral("01-05-2024"), QStringLiteral("20-05-2024")}));
    // Column 7 of the second record holds its text, and column 4 of the first record holds its
    // number.
    EXPECT_EQ(editor->Grid->cell(1, 7), QStringLiteral("Ved søen"));
    EXPECT_EQ(editor->Grid->cell(0, 4), QStringLiteral("2"));
    // Only the second record has a background, the palette's tooltip color; the first has no brush
    // at all.
    EXPECT_EQ(editor->Grid->topLevelItem(1)->background(0).color(),
              QApplication::palette().color(QPalette::ToolTipBase));
    EXPECT_EQ(editor->Grid->topLevelItem(0)->background(0).style(), Qt::NoBrush);
    // After the grid is filled, the current row is the last record.
    EXPECT_EQ(editor->Grid->currentRow(), 1);

    // The number of visits and the maximum are typed, while the minimum keeps its default of 0.
    typeText(editor->eVisits, QStringLiteral("4"));
    typeText(editor->eMax, QStringLiteral("3"));
    // Gråand at Amager Fælled in 2024 is there already: No keeps the editor open and writes nothing.
    fx.answer({vak::mrNo});
    editor->btnGem->click();
    EXPECT_EQ(fx.prompts.lastText(),
              QStringLiteral("Der er allerede registreret en bestandsvurdering for Gråand i 2024 på lokaliteten "
                             "Amager Fælled. Skal den nye bestandsvurdering tilføjes alligevel?"));
    // The count of 3 shows that the No answer wrote nothing.
    EXPECT_EQ(fx.count(), 3);
    EXPECT_TRUE(editor->isVisible());

    // After Yes the row is inserted and the editor closes, so once it is freed the pointer is
    // null.
    fx.answer({vak::mrYes});
    editor->btnGem->click();
    freeClosedWindows();
    EXPECT_TRUE(editor.isNull());
    // The new row is found by observer code and by the locality as a number.
    const QList<QVariantMap> added = fx.assessments(QStringLiteral("obserkode = 'ABC' AND loknr = 101010"));
    ASSERT_EQ(added.size(), 1);
    const QVariantMap& saved = added.first();
    EXPECT_EQ(saved.value(QStringLiteral("artnr")).toString(), QStringLiteral("01860"));
    EXPECT_EQ(saved.value(QStringLiteral("ypyear")).toInt(), 2024);
    EXPECT_EQ(saved.value(QStringLiteral("ypmin")).toInt(), 0);
    EXPECT_EQ(saved.value(QStringLiteral("ypmax")).toInt(), 3);
    EXPECT_EQ(saved.value(QStringLiteral("visits")).toInt(), 4);
    // Empty date boxes are stored as AssessmentZeroDate rather than left empty.
    EXPECT_EQ(saved.value(QStringLiteral("datofra")).toDate(), AssessmentZeroDate());
    EXPECT_EQ(saved.value(QStringLiteral("datotil")).toDate(), AssessmentZeroDate());
    EXPECT_EQ(saved.value(QStringLiteral("bearbdato")).toDate(), QDate(2024, 6, 15));
    // A new row gets the fixture's owner id, a web id of 0 and is not marked secret.
    EXPECT_EQ(saved.value(QStringLiteral("userid")).toInt(), AssessmentFixture::OwnerId);
    EXPECT_EQ(saved.value(QStringLiteral("ypweb_id")).toInt(), 0);
    EXPECT_FALSE(saved.value(QStringLiteral("hemmelig")).toBool());
}

TEST_F(YngleparEditTest, TheFirstDateGivesTheYearAndBothDatesThePeriodOfTheRecords) {
    QPointer<TfrmYngleparEdit> editor = open(-1);
    typeText(editor->eLoknr, QStringLiteral("101010"));
    typeText(editor->eArtnr, QStringLiteral("01860"));
    ASSERT_EQ(editor->Grid->rowCount(), 2);

    // A valid first date sets the year to 2023, turns the text back to the normal color and limits
    // the grid to the record of that date, so the two 2024 records leave it.
    retype(editor->eDatoFra, QStringLiteral("10052023"));
    EXPECT_EQ(editor->eDatoFra->text(), QStringLiteral("10-05-2023"));
    EXPECT_EQ(editor->eDatoFra->palette().color(QPalette::Text), QApplication::palette().color(QPalette::Text));
    EXPECT_EQ(editor->eYear->text(), QStringLiteral("2023"));
    EXPECT_EQ(gridColumn(*editor, 0), QStringList({QStringLiteral("10-05-2023")}));

    // A last date of 20 May 2024 widens the period, and all three records come back in date order.
    retype(editor->eDatoTil, QStringLiteral("20052024"));
    EXPECT_EQ(gridColumn(*editor, 0),
              QStringList({QStringLiteral("10-05-2023"), QStringLiteral("01-05-2024"), QStringLiteral("20-05-2024")}));

    // Empty pair boxes receive the largest numbers of the records.
    editor->eMin->clear();
    // With both pair boxes empty, reloading the records fills them from the records' largest
    // numbers: 3 for the minimum and 5 for the maximum.
    editor->eMax->clear();
    editor->LoadSupportingObservations();
    EXPECT_EQ(editor->eMin->text(), QStringLiteral("3"));
    EXPECT_EQ(editor->eMax->text(), QStringLiteral("5"));

    // A whole first date that is no date leaves the year and the grid as they were.
    editor->eDatoFra->setText(QStringLiteral("31-02-2024"));
    EXPECT_EQ(editor->eYear->text(), QStringLiteral("2023"));
    EXPECT_EQ(editor->Grid->rowCount(), 3);
    editor->Close();
}

TEST_F(YngleparEditTest, StoredAssessmentIsShownAndUpdated) {
    QPointer<TfrmYngleparEdit> lapwing = open(fx.LapwingVejlerne);
    EXPECT_EQ(lapwing->EditedId(), fx.LapwingVejlerne);
    EXPECT_EQ(lapwing->eLoknavn->text(), QStringLiteral("Vejlerne"));
    EXPECT_EQ(lapwing->eArtnavn->text(), QStringLiteral("Vibe"));
    EXPECT_EQ(lapwing->eDatoFra->text(), QStringLiteral("01-04-2023"));
    EXPECT_EQ(lapwing->eDatoTil->text(), QStringLiteral("30-06-2023"));
    EXPECT_EQ(lapwing->eYear->text(), QStringLiteral("2023"));
    EXPECT_EQ(lapwing->eVisits->text(), QStringLiteral("3"));
    EXPECT_EQ(lapwing->dtBearbDato->date(), QDate(2024, 6, 1));
    lapwing->Close();

    QPointer<TfrmYngleparEdit> mallard = open(fx.MallardAmager);
    // A stored zero date is shown as the empty date text, and the visits box is left empty.
    EXPECT_EQ(mallard->eDatoFra->text(), EmptyDateText());
    EXPECT_EQ(mallard->eVisits->text(), QString());
    EXPECT_EQ(mallard->eObserkode->text(), QStringLiteral("JKL"));
    EXPECT_EQ(mallard->eMin->text(), QStringLiteral("2"));
    // The maximum is changed on a stored row; the count of 3 afterwards shows that an update adds
    // no row.
    retype(mallard->eMax, QStringLiteral("9"));
    mallard->cbHemmelig->setChecked(true);
    mallard->mNoter->setPlainText(QStringLiteral("Optalt fra tårnet"));
    mallard->btnGem->click();
    freeClosedWindows();
    EXPECT_TRUE(mallard.isNull());
    EXPECT_EQ(fx.count(), 3);
    const QVariantMap saved = row(fx.MallardAmager);
    EXPECT_EQ(saved.value(QStringLiteral("ypmax")).toInt(), 9);
    // An empty visits box is written back as NoVisits, and the zero first date stays a zero date.
    EXPECT_EQ(saved.value(QStringLiteral("visits")).toInt(), NoVisits);
    EXPECT_EQ(saved.value(QStringLiteral("datofra")).toDate(), AssessmentZeroDate());
    EXPECT_EQ(saved.value(QStringLiteral("obserkode")).toString(), QStringLiteral("JKL"));
    EXPECT_TRUE(saved.value(QStringLiteral("hemmelig")).toBool());
    EXPECT_EQ(saved.value(QStringLiteral("noter")).toString(), QStringLiteral("Optalt fra tårnet"));
}

TEST_F(YngleparEditTest, RefusedEntriesShowTheMessageAndWriteNothing) {
    QPointer<TfrmYngleparEdit> editor = open(-1);
    // The check goes by the shown name: with no name shown, the locality counts as missing even
    // though a number was typed.
    typeText(editor->eLoknr, QStringLiteral("12345")); // a locality of five digits shows no name
    typeText(editor->eArtnr, QStringLiteral("00720"));
    editor->btnGem->click();
    // A refused entry gives exactly one prompt, an error with only an OK button.
    ASSERT_EQ(fx.prompts.asked.size(), 1);
    EXPECT_EQ(fx.prompts.asked[0].text, QStringLiteral("Der er ikke valgt en lokalitet!"));
    EXPECT_EQ(fx.prompts.asked[0].type, vak::DialogType::Error);
    EXPECT_EQ(fx.prompts.asked[0].buttons, vak::mbOK);

    retype(editor->eLoknr, QStringLiteral("202020"));
    // The date check quotes the date as shown in the box, with its dashes.
    retype(editor->eDatoFra, QStringLiteral("31022024"));
    editor->btnGem->click();
    EXPECT_EQ(fx.prompts.lastText(), QStringLiteral("'31-02-2024' er ikke en gyldig dato"));
    EXPECT_EQ(fx.count(), 3);
    EXPECT_TRUE(editor->isVisible());

    // A negative number of pairs is set back to 0 as it is typed.
    retype(editor->eMin, QStringLiteral("-4"));
    EXPECT_EQ(editor->eMin->text(), QStringLiteral("0"));
    editor->Close();
}

TEST_F(YngleparEditTest, ADatabaseErrorIsShownAndTheEditorStaysOpen) {
    // Same observer, species and locality without dates as the 2024 row: the table's unique key refuses it.
    QPointer<TfrmYngleparEdit> editor = open(-1);
    // This locality, species and year 2023 raise no duplicate question, so the only prompt comes
    // from the failed insert.
    typeText(editor->eLoknr, QStringLiteral("202020"));
    typeText(editor->eArtnr, QStringLiteral("01860"));
    retype(editor->eYear, QStringLiteral("2023"));
    editor->btnGem->click();
    ASSERT_EQ(fx.prompts.asked.size(), 1);
    EXPECT_EQ(fx.prompts.asked[0].type, vak::DialogType::Error);
    EXPECT_EQ(fx.count(), 3);
    EXPECT_TRUE(editor->isVisible());
    // A failed insert gives the editor no id, so a second save would still try to insert.
    EXPECT_EQ(editor->EditedId(), -1);
    editor->Close();
}

// One case of the check: a name used as the test's suffix, a change made to a valid baseline
// entry, and the expected message, empty when the entry must pass.
struct ValidationCase {
    const char* name;
    std::function<void(TAssessmentEntry&)> change;
    const char* message;
};

class AssessmentValidationTest : public ::testing::TestWithParam<ValidationCase> {};

TEST_P(AssessmentValidationTest, FirstFailingCheckGivesItsMessage) {
    // The baseline passes all checks; its processing date equals the reference date passed below,
    // so only a later day fails.
    TAssessmentEntry entry;
    entry.speciesName = QStringLiteral("Gråand");
    entry.localityName = QStringLiteral("Vejlerne");
    entry.year = 2024;
    entry.minimum = 1;
    entry.maximum = 2;
    entry.processingDate = QDate(2024, 6, 15);
    GetParam().change(entry);
    // The second argument is the day the processing date is compared with: 15 June passes, while
    // 16 June gives the future-date message.
    EXPECT_EQ(AssessmentValidationMessage(entry, QDate(2024, 6, 15)), QString::fromUtf8(GetParam().message));
}

// A lone first date in any year passes with year 2024, so the year only has to fit a period when
// both dates are set.
INSTANTIATE_TEST_SUITE_P(
    Cases, AssessmentValidationTest,
    ::testing::Values(
        ValidationCase{"valid", [](TAssessmentEntry&) {}, ""},
        ValidationCase{"same_dates", [](TAssessmentEntry& e) { e.firstDate = e.lastDate = QDate(2024, 5, 1); }, ""},
        ValidationCase{"year_of_last_date",
                       [](TAssessmentEntry& e) {
                           // A period from December 2023 to February 2024 passes with year 2024,
                           // so the year may be that of the last date.
                           e.firstDate = QDate(2023, 12, 1);
                           e.lastDate = QDate(2024, 2, 1);
                       },
                       ""},
        ValidationCase{"one_date_any_year", [](TAssessmentEntry& e) { e.firstDate = QDate(2019, 5, 1); }, ""},
        ValidationCase{"first_after_last",
                       [](TAssessmentEntry& e) {
                           // The species is also cleared, yet the date-order message is the one
                           // returned, so date order is checked before the species.
                           e.firstDate = QDate(2024, 5, 2);
                           e.lastDate = QDate(2024, 5, 1);
                           e.speciesName.clear();
                       },
                       "Første dato skal være mindre end sidste dato!"},
        ValidationCase{"no_species", [](TAssessmentEntry& e) { e.speciesName.clear(); }, "Der er ikke valgt en art!"},
        ValidationCase{"no_locality", [](TAssessmentEntry& e) { e.localityName.clear(); },
                       "Der er ikke valgt en lokalitet!"},
        ValidationCase{"no_year", [](TAssessmentEntry& e) { e.year = 0; }, "Der er ikke angivet årstal"},
        ValidationCase{"year_outside_period",
                       [](TAssessmentEntry& e) {
                           // Both dates fall in 2023 while the year is 2024, so the year fits
                           // neither end of the period.
                           e.firstDate = QDate(2023, 5, 1);
                           e.lastDate = QDate(2023, 6, 1);
                       },
                       "Der er ikke angivet et årstal, der passer med optællingsperioden!"},
        ValidationCase{"negative", [](TAssessmentEntry& e) { e.maximum = -1; },
                       "Bestandsvurdering kan ikke være negativ!"},
        ValidationCase{"max_below_min", [](TAssessmentEntry& e) { e.minimum = 3; },
                       "Minimum kan ikke være større end maximum!"},
        ValidationCase{"future_processing", [](TAssessmentEntry& e) { e.processingDate = QDate(2024, 6, 16); },
                       "Der er nagivet en fremtidig bearbejdningsdato!"}),
    [](const ::testing::TestParamInfo<ValidationCase>& info) { return std::string(info.param.name); });

TEST_F(YngleparEditTest, ContinueModeKeepsTheLocalityAndMovesTheListToTheSavedRow) {
    // The list window opens the editor itself, so this test covers both windows.
    QPointer<TfrmYnglepar> list = new TfrmYnglepar(*fx.dm);
    list->show();
    int listIdAfterSave = 0;
    QStringList texts;
    // The lambda drives the modal editor that ActNew->trigger() opens further down; it must be set
    // up before the trigger starts the modal loop.
    whileModal([&] {
        auto* editor = qobject_cast<TfrmYngleparEdit*>(QApplication::activeModalWidget());
        ASSERT_NE(editor, nullptr);
        typeText(editor->eLoknr, QStringLiteral("202020"));
        typeText(editor->eArtnr, QStringLiteral("00720"));
        retype(editor->eMin, QStringLiteral("2"));
        retype(editor->eMax, QStringLiteral("3"));
        editor->mNoter->setPlainText(QStringLiteral("Koloni"));
        // With continue checked, a save shows an information prompt and keeps the editor open for
        // the next entry at the same locality.
        editor->cbFortsaet->setChecked(true);
        editor->btnGem->click();
        EXPECT_EQ(fx.prompts.lastText(), QStringLiteral("Bestandsvurderingen er nu gemt"));
        EXPECT_EQ(fx.prompts.asked.last().type, vak::DialogType::Information);
        EXPECT_TRUE(editor->isVisible());
        // After the save the editor is reset to a new entry: id -1, no species, zero pairs and
        // empty notes, while the locality and its name stay.
        EXPECT_EQ(editor->EditedId(), -1);
        EXPECT_EQ(editor->eArtnr->text(), QString());
        EXPECT_EQ(editor->eArtnavn->text(), QString());
        EXPECT_EQ(editor->eLoknavn->text(), QStringLiteral("Vejlerne"));
        EXPECT_EQ(editor->eMin->text(), QStringLiteral("0"));
        EXPECT_EQ(editor->mNoter->toPlainText(), QString());
        // Posted events are delivered so the list can move to the saved row before its current id
        // is read.
        QCoreApplication::sendPostedEvents();
        listIdAfterSave = list->CurrentId();

        // The same species again is caught by the duplicate question.
        typeText(editor->eArtnr, QStringLiteral("00720"));
        fx.answer({vak::mrNo});
        editor->btnGem->click();
        // The prompt texts are copied before the editor closes, since the checks on them run after
        // the modal loop ends.
        texts = fx.prompts.texts();
        // Closing the editor ends the modal loop and lets trigger() return.
        editor->btnAfslut->click();
    });
    list->ActNew->trigger();
    const QList<QVariantMap> saved = fx.assessments(QStringLiteral("artnr = '00720'"));
    // Only one 00720 row exists, so the No answer to the repeated species kept the second one out.
    ASSERT_EQ(saved.size(), 1);
    EXPECT_EQ(listIdAfterSave, saved.first().value(QStringLiteral("id")).toInt());
    EXPECT_EQ(saved.first().value(QStringLiteral("noter")).toString(), QStringLiteral("Koloni"));
    EXPECT_TRUE(texts.last().startsWith(QStringLiteral("Der er allerede registreret en bestandsvurdering for Skarv")));
    // The list refilled its boxes after the editor closed.
    EXPECT_GE(list->cbArt->findText(QStringLiteral("Skarv")), 0);
    list->Close();
}

TEST_F(YngleparEditTest, F12AndTheButtonsOpenTheLookups) {
    QPointer<TfrmYngleparEdit> editor = open(-1);
    QString lookupTable;
    // The species lookup shows the ARTDATA table with the ARTNAVN column selected; choosing 04930
    // fills both the number and the name.
    whileModal([&] {
        auto* lookup = qobject_cast<TLookupForm*>(QApplication::activeModalWidget());
        ASSERT_NE(lookup, nullptr);
        lookupTable = lookup->LookupTableName;
        EXPECT_EQ(lookup->SelectedColumn(), QStringLiteral("ARTNAVN"));
        ASSERT_TRUE(lookup->ShownData()->locate(QStringLiteral("ARTNR"), QStringLiteral("04930")));
        lookup->Select();
    });
    editor->eArtnr->setFocus();
    key(editor->eArtnr, Qt::Key_F12);
    EXPECT_EQ(lookupTable, QStringLiteral("ARTDATA"));
    EXPECT_EQ(editor->eArtnr->text(), QStringLiteral("04930"));
    EXPECT_EQ(editor->eArtnavn->text(), QStringLiteral("Vibe"));

    // The locality button opens the locality lookup; choosing 202020 fills both the number and the
    // name.
    whileModal([&] {
        auto* lookup = qobject_cast<TLookupLokForm*>(QApplication::activeModalWidget());
        ASSERT_NE(lookup, nullptr);
        ASSERT_TRUE(lookup->Grid->dataSet()->locate(QStringLiteral("LOKNR"), 202020));
        lookup->Select();
    });
    editor->btnLok->click();
    EXPECT_EQ(editor->eLoknr->text(), QStringLiteral("202020"));
    EXPECT_EQ(editor->eLoknavn->text(), QStringLiteral("Vejlerne"));

    // F12 in a date box opens the date dialog, and the chosen date is written as dd-MM-yyyy.
    whileModal([&] {
        auto* dialog = qobject_cast<TVakDateDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        dialog->Calendar->setSelectedDate(QDate(2024, 4, 20));
        dialog->BtnOK->click();
    });
    // The editor is activated again so that the next key press reaches it after the lookups have
    // closed.
    activate(editor);
    editor->eDatoTil->setFocus();
    key(editor->eDatoTil, Qt::Key_F12);
    EXPECT_EQ(editor->eDatoTil->text(), QStringLiteral("20-04-2024"));

    // Esc closes without saving.
    activate(editor);
    // Esc closes the editor without saving; the count of 3 shows that nothing was written.
    key(editor->eYear, Qt::Key_Escape);
    freeClosedWindows();
    EXPECT_TRUE(editor.isNull());
    EXPECT_EQ(fx.count(), 3);
}

} // namespace
