// The list of breeding-pair assessments: filters, deleting and marking, the editor calls, closing.
#include "core/FormRegistry.h"
#include "platform/db/LocalTable.h"
#include "platform/settings/IniFile.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/GradientButton.h"
#include "surveys/SurveyForms.h"
#include "surveys/assessments/frmYngleparEditU.h"
#include "surveys/assessments/frmYngleparU.h"
#include "tests/entry/WindowDriver.h"
#include "tests/surveys/assessments/AssessmentFixture.h"

#include <QComboBox>
#include <QPointer>
#include <gtest/gtest.h>

namespace {

using namespace entrytest;
using surveytest::AssessmentFixture;

// Collects the item texts of a combo box in order, so one expectation can compare a whole list of
// choices, "[Alle]" included.
QStringList items(const QComboBox* box) {
    QStringList texts;
    for (int i = 0; i < box->count(); ++i)
        texts << box->itemText(i);
    return texts;
}

// Each test gets a fresh AssessmentFixture; table() is the data module's assessment table, which
// the list form filters and navigates.
class YngleparListTest : public ::testing::Test {
protected:
    AssessmentFixture fx;
    vak::LocalTable& table() { return *fx.dm->tblYnglepar; }
    // Gives the ypyear of each row in the current (possibly filtered) view, in view order.
    QStringList years() { return shown(table(), QStringLiteral("ypyear")); }
    // Reads ypweb_id from the stored row with that id, not from the table's current record, so it
    // shows what a delete wrote to the database; with no such row value(0) is an empty map and the
    // result is 0.
    int webId(int id) {
        return fx.assessments(QStringLiteral("id = %1").arg(id)).value(0).value(QStringLiteral("ypweb_id")).toInt();
    }
};

// All three rows show unfiltered. The year box lists 2024 before 2023, and species and localities
// come sorted by name, each after "[Alle]".
TEST_F(YngleparListTest, OpensOnEveryRowWithNamesAndFilterChoices) {
    QPointer<TfrmYnglepar> list = new TfrmYnglepar(*fx.dm);
    EXPECT_EQ(list->Caption(), QStringLiteral("Bearbejdning af ynglepar"));
    EXPECT_EQ(table().viewCount(), 3);
    EXPECT_EQ(shown(table(), QStringLiteral("artnavn")),
              QStringList({QStringLiteral("Gråand"), QStringLiteral("Vibe"), QStringLiteral("Gråand")}));
    EXPECT_EQ(shown(table(), QStringLiteral("loknavn")),
              QStringList({QStringLiteral("Amager Fælled"), QStringLiteral("Vejlerne"), QStringLiteral("Vejlerne")}));
    EXPECT_EQ(items(list->cbYear),
              QStringList({QStringLiteral("[Alle]"), QStringLiteral("2024"), QStringLiteral("2023")}));
    EXPECT_EQ(items(list->cbArt),
              QStringList({QStringLiteral("[Alle]"), QStringLiteral("Gråand"), QStringLiteral("Vibe")}));
    EXPECT_EQ(items(list->cbLok),
              QStringList({QStringLiteral("[Alle]"), QStringLiteral("Amager Fælled"), QStringLiteral("Vejlerne")}));
    // The item data holds the species code as text and the locality number as an integer, not the
    // name; index 2 is Vibe and Vejlerne.
    EXPECT_EQ(list->cbArt->itemData(2).toString(), QStringLiteral("04930"));
    EXPECT_EQ(list->cbLok->itemData(2).toInt(), 202020);
    EXPECT_FALSE(list->pnlFilter->isVisibleTo(list));
    EXPECT_FALSE(table().filtered());

    // The names follow the year; the upload state shows as a check box.
    const int yearColumn = list->Grid->columnOf(QStringLiteral("ypyear"));
    // The name columns sit right after the year column, so moving either breaks these offsets.
    EXPECT_EQ(list->Grid->columnOf(QStringLiteral("artnavn")), yearColumn + 1);
    EXPECT_EQ(list->Grid->columnOf(QStringLiteral("loknavn")), yearColumn + 2);
    EXPECT_EQ(table().fieldByName(QStringLiteral("artnavn"))->displayLabel(), QStringLiteral("Art"));
    EXPECT_EQ(table().fieldByName(QStringLiteral("ypmin"))->displayLabel(), QStringLiteral("Yp-min"));
    // ASSERT stops here if the column is missing, so the check-box calls below never get column
    // -1.
    const int upl = list->Grid->columnOf(QStringLiteral("Upl"));
    ASSERT_GE(upl, 0);
    EXPECT_TRUE(list->Grid->isCheckBoxColumn(upl));
    // Row 0 (Gråand at Amager Fælled) has not been uploaded; row 1 (Vibe at Vejlerne) has.
    EXPECT_FALSE(list->Grid->isCellChecked(0, upl));
    EXPECT_TRUE(list->Grid->isCellChecked(1, upl));

    // A fresh set-up shows the list's own columns and hides the keys, dates and codes.
    for (const char* name : {"id", "datofra", "datotil", "visits", "noter", "userid", "metodeid", "hemmelig",
                             "markering", "artnr", "loknr", "ypweb_id"})
        EXPECT_EQ(list->Grid->columnOf(QString::fromLatin1(name)), -1) << name;
    // With no stored set-up, these columns are the ones shown by default.
    for (const char* name : {"ypyear", "artnavn", "loknavn", "ypmin", "ypmax", "bearbdato", "obserkode", "Upl"})
        EXPECT_GE(list->Grid->columnOf(QString::fromLatin1(name)), 0) << name;
    list->Close();
}

// A stored "1" under YNGLEPAR_Visible for a field shows it even though it is hidden by default.
// Fields with no stored value keep their default, as datofra shows.
TEST_F(YngleparListTest, TheSetUpCanShowAHiddenByDefaultColumn) {
    fx.folder.writeSetting(QStringLiteral("YNGLEPAR_Visible"), QStringLiteral("loknr"), QStringLiteral("1"));
    QPointer<TfrmYnglepar> list = new TfrmYnglepar(*fx.dm);
    EXPECT_GE(list->Grid->columnOf(QStringLiteral("loknr")), 0);
    EXPECT_EQ(list->Grid->columnOf(QStringLiteral("datofra")), -1);
    list->Close();
}

// drawsNothing returns onDrawCell's answer for one cell; true means the grid draws it empty. Row 0
// has no dates or visits, while row 1 has them and ypmin is always drawn.
TEST_F(YngleparListTest, EmptyDatesAndVisitsNotGivenAreDrawnEmpty) {
    QPointer<TfrmYnglepar> list = new TfrmYnglepar(*fx.dm);
    auto drawsNothing = [&](const char* field, int row) {
        vak::GridCellPaint cell;
        cell.field = table().fieldByName(QString::fromLatin1(field));
        cell.row = row;
        return list->Grid->onDrawCell(cell);
    };
    EXPECT_TRUE(drawsNothing("visits", 0));
    EXPECT_TRUE(drawsNothing("datofra", 0));
    EXPECT_TRUE(drawsNothing("datotil", 0));
    EXPECT_FALSE(drawsNothing("visits", 1));
    EXPECT_FALSE(drawsNothing("datofra", 1));
    EXPECT_FALSE(drawsNothing("ypmin", 0));
    list->Close();
}

// The filter button toggles the panel and its caption, and the action's text follows. Each box
// filters as soon as its index changes.
TEST_F(YngleparListTest, FilterPanelNarrowsByYearSpeciesAndLocality) {
    QPointer<TfrmYnglepar> list = new TfrmYnglepar(*fx.dm);
    list->btnFilter->click();
    EXPECT_EQ(list->Action5->text(), QStringLiteral("Vis Alle"));
    EXPECT_EQ(list->btnFilter->text(), QStringLiteral("Vis Alle"));
    EXPECT_TRUE(list->pnlFilter->isVisibleTo(list));

    list->cbYear->setCurrentIndex(1); // 2024
    // The filters combine. 2024 leaves two rows, and Vejlerne narrows those to MallardVejlerne.
    // Vibe then leaves none, because the only Vibe row is from 2023.
    EXPECT_EQ(years(), QStringList({QStringLiteral("2024"), QStringLiteral("2024")}));
    list->cbLok->setCurrentIndex(2); // Vejlerne
    EXPECT_EQ(table().viewCount(), 1);
    EXPECT_EQ(table().fieldByName(QStringLiteral("id"))->asInteger(), fx.MallardVejlerne);
    list->cbArt->setCurrentIndex(2); // Vibe
    EXPECT_EQ(table().viewCount(), 0);
    // Putting every box back on "[Alle]" lifts the filter entirely.
    for (QComboBox* box : {list->cbYear, list->cbArt, list->cbLok})
        box->setCurrentIndex(0);
    EXPECT_EQ(table().viewCount(), 3);

    list->cbYear->setCurrentIndex(2); // 2023
    EXPECT_EQ(table().viewCount(), 1);
    // Hiding the panel drops the 2023 filter, so all three rows come back.
    list->btnFilter->click();
    EXPECT_EQ(list->Action5->text(), QStringLiteral("Filtrér"));
    EXPECT_FALSE(list->pnlFilter->isVisibleTo(list));
    EXPECT_EQ(table().viewCount(), 3);

    // Showing the panel again puts every box on "[Alle]" without filtering anew.
    list->btnFilter->click();
    EXPECT_EQ(list->cbYear->currentIndex(), 0);
    EXPECT_EQ(table().viewCount(), 3);
    list->Close();
}

// The first delete is answered No and removes nothing. After Yes, a row that was never uploaded is
// asked about once and removed. Its locality leaves the box, because the filters are filled again
// from the remaining rows.
TEST_F(YngleparListTest, DeletingALocalRowAsksOnceAndRefillsTheFilters) {
    QPointer<TfrmYnglepar> list = new TfrmYnglepar(*fx.dm);
    ASSERT_TRUE(table().locate(QStringLiteral("id"), fx.MallardAmager));
    fx.answer({vak::mrNo});
    list->ActDelete->trigger();
    EXPECT_EQ(fx.count(), 3);

    // Clearing the asked list makes the text check see only the second delete's question.
    fx.prompts.asked.clear();
    fx.answer({vak::mrYes});
    list->ActDelete->trigger();
    EXPECT_EQ(fx.prompts.texts(), QStringList({QStringLiteral("Skal bearbejdningen slettes?")}));
    EXPECT_EQ(fx.count(QStringLiteral("id = %1").arg(fx.MallardAmager)), 0);
    EXPECT_EQ(table().viewCount(), 2);
    EXPECT_EQ(items(list->cbLok), QStringList({QStringLiteral("[Alle]"), QStringLiteral("Vejlerne")}));
    list->Close();
}

// An uploaded row (web id 55) gets a second question. Yes twice negates the web id to -55 and
// keeps the row and the cursor on it. A second delete of the marked row with Yes, Yes turns it
// back to 55, and no row is ever removed.
TEST_F(YngleparListTest, DeletingAnUploadedRowMarksAndUnmarksIt) {
    QPointer<TfrmYnglepar> list = new TfrmYnglepar(*fx.dm);
    ASSERT_TRUE(table().locate(QStringLiteral("id"), fx.LapwingVejlerne));
    fx.answer({vak::mrYes, vak::mrYes});
    list->ActDelete->trigger();
    ASSERT_EQ(fx.prompts.asked.size(), 2);
    EXPECT_EQ(fx.prompts.asked[1].text,
              QStringLiteral("Bearbejdningen er allerede uploadet, og kan ikke slettes definitivt før sletningen "
                             "efterfølgende er blevet uploadet til vaktavlen.example. Vil du fortsætte?"));
    EXPECT_EQ(webId(fx.LapwingVejlerne), -55);
    EXPECT_EQ(table().fieldByName(QStringLiteral("id"))->asInteger(), fx.LapwingVejlerne);

    // A No to the second question leaves the mark.
    fx.answer({vak::mrYes, vak::mrNo});
    list->ActDelete->trigger();
    EXPECT_EQ(webId(fx.LapwingVejlerne), -55);

    fx.answer({vak::mrYes, vak::mrYes});
    list->ActDelete->trigger();
    EXPECT_EQ(webId(fx.LapwingVejlerne), 55);
    EXPECT_EQ(fx.count(), 3);
    list->Close();
}

// Amager Fælled sits at index 1 and has one row. Deleting that row removes the locality from the
// box, and the box stays at index 1, which is now Vejlerne.
TEST_F(YngleparListTest, DeletingTheOnlyRowOfAChoiceKeepsTheBoxPosition) {
    QPointer<TfrmYnglepar> list = new TfrmYnglepar(*fx.dm);
    list->btnFilter->click();
    list->cbLok->setCurrentIndex(1); // Amager Fælled: one row, never uploaded
    ASSERT_EQ(table().viewCount(), 1);
    fx.answer({vak::mrYes});
    list->ActDelete->trigger();
    EXPECT_EQ(fx.count(), 2);
    // The box keeps its position, where another locality is now.
    EXPECT_EQ(items(list->cbLok), QStringList({QStringLiteral("[Alle]"), QStringLiteral("Vejlerne")}));
    EXPECT_EQ(list->cbLok->currentText(), QStringLiteral("Vejlerne"));
    list->Close();
}

TEST_F(YngleparListTest, DoubleClickOpensTheEditorAtTheRowOrForANewAssessment) {
    QPointer<TfrmYnglepar> list = new TfrmYnglepar(*fx.dm);
    list->show();
    ASSERT_TRUE(table().locate(QStringLiteral("id"), fx.LapwingVejlerne));
    int editedId = 0;
    QString species;
    // The handler drives the modal editor that the double click opens: it records which id and
    // values the editor shows, then closes it with btnAfslut.
    whileModal([&] {
        auto* editor = qobject_cast<TfrmYngleparEdit*>(QApplication::activeModalWidget());
        ASSERT_NE(editor, nullptr);
        editedId = editor->EditedId();
        species = editor->eArtnavn->text();
        editor->btnAfslut->click();
    });
    QTest::mouseDClick(list->Grid->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(editedId, fx.LapwingVejlerne);
    EXPECT_EQ(species, QStringLiteral("Vibe"));

    // An empty list reads id 0: a new assessment.
    fx.dm->LocalDatabase.exec(QStringLiteral("DELETE FROM \"ynglepar_Data\""));
    list->FillFilters();
    ASSERT_EQ(table().viewCount(), 0);
    QString observer;
    whileModal([&] {
        auto* editor = qobject_cast<TfrmYngleparEdit*>(QApplication::activeModalWidget());
        ASSERT_NE(editor, nullptr);
        editedId = editor->EditedId();
        observer = editor->eObserkode->text();
        editor->btnAfslut->click();
    });
    // On an empty list the double click reads id 0, so the editor opens a new assessment; its
    // observer code comes from the fixture's settings.
    QTest::mouseDClick(list->Grid->viewport(), Qt::LeftButton, {}, QPoint(20, 40));
    EXPECT_EQ(editedId, 0);
    EXPECT_EQ(observer, QStringLiteral("ABC"));
    list->Close();
}

// Esc closes the form. freeClosedWindows lets the deferred deletion run, so the QPointer turns
// null. Each field's visibility is stored as "0" or "1" under YNGLEPAR_Visible, and the table is
// closed.
TEST_F(YngleparListTest, EscClosesSavingTheFieldSetupAndClosingTheTable) {
    QPointer<TfrmYnglepar> list = new TfrmYnglepar(*fx.dm);
    list->show();
    QApplication::setActiveWindow(list);
    ASSERT_TRUE(QTest::qWaitForWindowActive(list));
    table().fieldByName(QStringLiteral("noter"))->setVisible(false);
    key(list->Grid, Qt::Key_Escape);
    freeClosedWindows();
    EXPECT_TRUE(list.isNull());
    EXPECT_FALSE(table().isActive());
    EXPECT_EQ(fx.folder.readSetting(QStringLiteral("YNGLEPAR_Visible"), QStringLiteral("noter")), QStringLiteral("0"));
    EXPECT_EQ(fx.folder.readSetting(QStringLiteral("YNGLEPAR_Visible"), QStringLiteral("ypmin")), QStringLiteral("1"));
}

// RegisterSurveyForms must run before the registry knows the name; Create then builds a
// TfrmYnglepar with no parent.
TEST_F(YngleparListTest, RegisteredForTheMainWindow) {
    RegisterSurveyForms();
    ASSERT_TRUE(TFormRegistry::instance().IsRegistered(QStringLiteral("TfrmYnglepar")));
    QPointer<QWidget> form = TFormRegistry::instance().Create(QStringLiteral("TfrmYnglepar"), nullptr);
    EXPECT_NE(qobject_cast<TfrmYnglepar*>(form.data()), nullptr);
    form->close();
}

} // namespace
