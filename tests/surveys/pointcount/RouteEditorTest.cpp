// The route editor and its point dialog on the point-count tables: new and stored routes, the point
// buttons, the number-of-points box, Ctrl+D, the checks, the two freezing steps and closing.
#include "core/FormRegistry.h"
#include "entry/lookup/OpslagLokFrm.h"
#include "platform/db/DataSet.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/GradientButton.h"
#include "platform/ui/ListGrid.h"
#include "surveys/SurveyForms.h"
#include "surveys/pointcount/PktFrmRuteU.h"
#include "surveys/pointcount/frmPunktU.h"
#include "tests/entry/WindowDriver.h"
#include "tests/surveys/pointcount/RouteFixture.h"

#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSpinBox>
#include <gtest/gtest.h>

namespace {

using namespace entrytest;
using surveytest::RouteFixture;

void activate(QWidget* window) {
    window->show();
    QApplication::setActiveWindow(window);
    [[maybe_unused]] const bool active = QTest::qWaitForWindowActive(window);
}

// The point dialog open in a modal loop, made the active window.
TfrmPunkt* pointDialog() {
    auto* dialog = qobject_cast<TfrmPunkt*>(QApplication::activeModalWidget());
    if (dialog)
        activate(dialog);
    return dialog;
}

void retype(QLineEdit* box, const QString& text) {
    box->setFocus();
    box->selectAll();
    key(box, Qt::Key_Delete);
    typeText(box, text);
}

class RouteEditorTest : public ::testing::Test {
protected:
    RouteFixture fx;

    QPointer<TPktFrmRute> open(int routeId) {
        QPointer<TPktFrmRute> editor = new TPktFrmRute(*fx.dm);
        editor->LoadRoute(routeId);
        activate(editor);
        return editor;
    }
    static QStringList column(const TPktFrmRute& editor, int col) {
        QStringList texts;
        for (int r = 0; r < editor.PointList->rowCount(); ++r)
            texts << editor.PointList->cell(r, col);
        return texts;
    }
    static QList<int> states(const TPktFrmRute& editor) {
        QList<int> list;
        for (const TPktFrmRute::TPointRow& p : editor.Points())
            list << p.state;
        return list;
    }
    void selectRow(TPktFrmRute& editor, int row) {
        activate(&editor);
        editor.PointList->setFocus();
        editor.PointList->setCurrentRow(row);
    }
    void ctrlD(TPktFrmRute& editor) { key(editor.PointList, Qt::Key_D, Qt::ControlModifier); }
};

TEST_F(RouteEditorTest, NewRouteIsCheckedTypedAndSavedWithItsPoints) {
    // Route id 0 opens an unsaved new route, showing the placeholder name and no points.
    QPointer<TPktFrmRute> editor = open(0);
    EXPECT_EQ(editor->Caption(), QStringLiteral("Rute"));
    EXPECT_EQ(editor->eRuteNavn->text(), QStringLiteral("< Ny rute>"));
    EXPECT_EQ(editor->ePktCount->value(), 0);
    EXPECT_EQ(editor->cbAmt->count(), 15);
    // The county box starts with an empty entry at index 0, ahead of the counties that carry
    // numbers as item data.
    EXPECT_EQ(editor->cbAmt->itemText(0), QString());
    EXPECT_EQ(editor->cbAmt->itemText(14), QStringLiteral("Nordjylland"));
    EXPECT_EQ(editor->cbAmt->itemData(14).toInt(), 80);

    // Nothing chosen: all four checks in one message, nothing saved.
    editor->btnGem->click();
    // With nothing chosen, the save joins every failing check into one message separated by \r.
    // The editor stays open and no route row is inserted: PKTRUTE still holds only the fixture's
    // three routes.
    EXPECT_EQ(fx.prompts.lastText(), QStringLiteral("Der skal vælges et amt!\rDer skal vælges en kommune!\r"
                                                    "Der skal vælges en sæson!\rDer er ingen punkter defineret!"));
    EXPECT_TRUE(editor->isVisible());
    EXPECT_EQ(fx.rows(QStringLiteral("SELECT * FROM PKTRUTE")).size(), 3);

    // Every field is filled through key events, so the editor's change handlers run just as they
    // would for typing.
    retype(editor->eRuteNavn, QStringLiteral("Skovruten"));
    editor->cbSeason->setFocus();
    // One Down from the empty season picks the first season. It is later stored as "Y".
    key(editor->cbSeason, Qt::Key_Down);
    EXPECT_EQ(editor->cbSeason->currentText(), QStringLiteral("Ynglesæson"));
    editor->cbAmt->setFocus();
    // Typing a county name selects it by keyboard search. Its item data 70 then fills the
    // municipality box with the fixture's two municipalities of that county.
    typeText(editor->cbAmt, QStringLiteral("Århus"));
    ASSERT_EQ(editor->cbAmt->currentData().toInt(), 70);
    EXPECT_EQ(editor->cbKommune->count(), 2);
    editor->cbKommune->setFocus();
    typeText(editor->cbKommune, QStringLiteral("Odder"));
    editor->mKommentar->setFocus();
    typeText(editor->mKommentar, QStringLiteral("Ved skoven"));

    // Two points through the spin box, a third through the dialog.
    editor->ePktCount->setFocus();
    // Each Up on the spin box appends a point row at once. A row made this way shows 0 in the
    // northing column and no locality.
    key(editor->ePktCount, Qt::Key_Up);
    key(editor->ePktCount, Qt::Key_Up);
    EXPECT_EQ(column(*editor, 0), (QStringList{"1", "2"}));
    EXPECT_EQ(column(*editor, 1), (QStringList{"0", "0"}));
    QString shownName;
    // The handler is handed over before the click that opens the dialog. The dialog is modal, so
    // the click returns only after the dialog has closed.
    whileModal([&] {
        TfrmPunkt* dialog = pointDialog();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->Caption(), QStringLiteral("Punkt"));
        // For a new point the dialog keeps the coordinate boxes disabled.
        EXPECT_FALSE(dialog->eNorthing->isEnabled());
        EXPECT_FALSE(dialog->eEasting->isEnabled());
        typeText(dialog->eLoknr, QStringLiteral("202020"));
        // The name is read while the dialog is still open. It was looked up from the typed number.
        shownName = dialog->lblLoknavn->text();
        // Return in the number box accepts the dialog. The click then returns with the point added
        // as a third row.
        key(dialog->eLoknr, Qt::Key_Return);
    });
    editor->btnTilfoej->click();
    EXPECT_EQ(shownName, QStringLiteral("Vejlerne"));
    EXPECT_EQ(editor->ePktCount->value(), 3);
    EXPECT_EQ(column(*editor, 3), (QStringList{"", "", "202020"}));
    EXPECT_EQ(column(*editor, 4), (QStringList{"", "", "Vejlerne"}));

    // Copied down into the second point, then the first point goes: the rest renumbers.
    selectRow(*editor, 2);
    // Moving up selects the second row. Ctrl+D copies the row above it, the first, into it, so its
    // locality stays empty.
    key(editor->PointList, Qt::Key_Up);
    ctrlD(*editor);
    EXPECT_EQ(editor->Points()[1].localityNumber, QString());
    // The queued Yes answers the delete confirmation that btnSlet asks next.
    fx.answer({vak::mrYes});
    selectRow(*editor, 0);
    editor->btnSlet->click();
    EXPECT_EQ(fx.prompts.lastText(), QStringLiteral("Skal pukktet slettes ?"));
    EXPECT_EQ(column(*editor, 0), (QStringList{"1", "2"}));
    EXPECT_EQ(editor->ePktCount->value(), 2);
    // The deleted point was never stored, so there is no row id to delete on save.
    EXPECT_TRUE(editor->RemovedPointIds().isEmpty());

    // Once all checks pass, the save hides the editor. The QPointer stays set, which shows the
    // window was not freed.
    editor->btnGem->click();
    EXPECT_FALSE(editor->isVisible());
    ASSERT_FALSE(editor.isNull()) << "hidden, not freed";
    const QVariantMap route = fx.route(editor->RouteId());
    EXPECT_EQ(route.value(QStringLiteral("rutenavn")).toString(), QStringLiteral("Skovruten"));
    EXPECT_EQ(route.value(QStringLiteral("season")).toString(), QStringLiteral("Y"));
    EXPECT_EQ(route.value(QStringLiteral("amt")).toInt(), 70);
    // Odder was typed, so the municipality number comes from the fixture's municipality table.
    EXPECT_EQ(route.value(QStringLiteral("kommune")).toInt(), 727);
    EXPECT_EQ(route.value(QStringLiteral("antalpunkter")).toInt(), 2);
    EXPECT_EQ(route.value(QStringLiteral("kommentar")).toString(), QStringLiteral("Ved skoven"));
    EXPECT_EQ(route.value(QStringLiteral("obserid")).toInt(), RouteFixture::OwnerId);
    // A new point saved without a locality stores null, shown as "-", not 0.
    EXPECT_EQ(fx.points(editor->RouteId()), (QStringList{"1:-", "2:202020"}));
    delete editor;
}

TEST_F(RouteEditorTest, StoredRouteLoadsWithoutChangingItsPoints) {
    QPointer<TPktFrmRute> editor = open(fx.Open);
    EXPECT_EQ(editor->eRuteNavn->text(), QStringLiteral("Fælledruten"));
    EXPECT_EQ(editor->cbSeason->currentText(), QStringLiteral("Ynglesæson"));
    EXPECT_EQ(editor->cbAmt->currentText(), QStringLiteral("Århus"));
    EXPECT_EQ(editor->cbKommune->currentText(), QStringLiteral("Aarhus"));
    EXPECT_EQ(editor->ePktCount->value(), 4);
    EXPECT_EQ(editor->mKommentar->toPlainText(), QStringLiteral("Langs søen"));
    EXPECT_EQ(editor->eNorthing->text(), QStringLiteral("6200000"));
    // A route without a server id shows a placeholder, and one without a first count date shows an
    // empty date. The info group is disabled.
    EXPECT_EQ(editor->eRuteID->text(), QStringLiteral("< ikke uploadet >"));
    EXPECT_EQ(editor->eFoersteDato->text(), QString());
    EXPECT_FALSE(editor->InfoGroup->isEnabled());
    EXPECT_EQ(editor->eRuteID->palette().color(QPalette::Base), QColor(0xEA, 0xEB, 0xD6));
    EXPECT_TRUE(editor->btnTilfoej->isEnabled());
    // The Open route has no stored count, so it is not locked and its point buttons stay enabled.
    EXPECT_FALSE(editor->Locked());
    EXPECT_EQ(column(*editor, 0), (QStringList{"1", "2", "3", "4"}));
    EXPECT_EQ(column(*editor, 1), (QStringList{"6200001", "6200002", "6200003", "6200004"}));
    // The third point's null locality shows as "0" in the number column, with an empty name.
    EXPECT_EQ(column(*editor, 3), (QStringList{"101010", "101010", "0", "202020"}));
    EXPECT_EQ(column(*editor, 4), (QStringList{"Amager Fælled", "Amager Fælled", "", "Vejlerne"}));
    // Every loaded row starts in state 0, meaning unchanged.
    EXPECT_EQ(states(*editor), (QList<int>{0, 0, 0, 0}));

    // Choosing the empty county keeps the municipalities; another county replaces them.
    editor->cbAmt->setFocus();
    // Home selects the empty first county. The municipality list is kept rather than cleared.
    key(editor->cbAmt, Qt::Key_Home);
    EXPECT_EQ(editor->cbKommune->count(), 2);
    // Typing "Kø" selects the county whose only fixture municipality is number 101. No
    // municipality is preselected.
    typeText(editor->cbAmt, QStringLiteral("Kø"));
    EXPECT_EQ(editor->cbKommune->count(), 1);
    EXPECT_EQ(editor->cbKommune->currentIndex(), -1);
    delete editor;
}

TEST_F(RouteEditorTest, DeletingPointTwoOfFourRenumbersAndSavesTheRest) {
    QPointer<TPktFrmRute> editor = open(fx.Open);
    // The id is read before deletion, so the test can check later that its row was removed.
    const int secondId = editor->Points()[1].pointId.toInt();
    // The queued No refuses the first delete, so all four points stay.
    fx.answer({vak::mrNo});
    selectRow(*editor, 1);
    editor->btnSlet->click();
    EXPECT_EQ(editor->Points().size(), 4);
    fx.answer({vak::mrYes});
    editor->btnSlet->click();
    EXPECT_EQ(column(*editor, 0), (QStringList{"1", "2", "3"}));
    // The row numbers shift down after the deleted row. The shifted rows are marked with state 2
    // so the save rewrites their numbers; the first row keeps state 0.
    EXPECT_EQ(states(*editor), (QList<int>{0, 2, 2}));
    // The stored point's id is remembered, so its row can be deleted when the route is saved.
    EXPECT_EQ(editor->RemovedPointIds(), QList<int>{secondId});
    EXPECT_EQ(editor->ePktCount->value(), 3);
    editor->btnGem->click();
    // The renumbered point without a locality stores the 0 its row shows.
    EXPECT_EQ(fx.points(fx.Open), (QStringList{"1:101010", "2:0", "3:202020"}));
    // The removed point's row is gone from PKTPUNKT.
    EXPECT_TRUE(fx.rows(QStringLiteral("SELECT * FROM PKTPUNKT WHERE PunktID = %1").arg(secondId)).isEmpty());
    EXPECT_EQ(fx.route(fx.Open).value(QStringLiteral("antalpunkter")).toInt(), 3);
    delete editor;
}

TEST_F(RouteEditorTest, LoweringTheNumberOfPointsDeletesTheLastOnSave) {
    QPointer<TPktFrmRute> editor = open(fx.Open);
    editor->ePktCount->setFocus();
    // Up appends a fifth row in the New state.
    key(editor->ePktCount, Qt::Key_Up);
    EXPECT_EQ(column(*editor, 0), (QStringList{"1", "2", "3", "4", "5"}));
    EXPECT_EQ(states(*editor).last(), int(TPktFrmRute::TPointRow::New));
    // Three Downs drop rows from the end, fifth, then fourth, then third, leaving two.
    for (int i = 0; i < 3; ++i)
        key(editor->ePktCount, Qt::Key_Down);
    EXPECT_EQ(column(*editor, 0), (QStringList{"1", "2"}));
    EXPECT_EQ(editor->RemovedPointIds().size(), 2) << "the new fifth point had no stored row";
    editor->btnGem->click();
    // After the save, only the first two stored points remain.
    EXPECT_EQ(fx.points(fx.Open), (QStringList{"1:101010", "2:101010"}));
    delete editor;
}

TEST_F(RouteEditorTest, CtrlDCopiesTheLocalityDownwards) {
    QPointer<TPktFrmRute> editor = open(fx.Open);
    selectRow(*editor, 0);
    // The first row has no row above it, so Ctrl+D changes nothing and the selection stays put.
    ctrlD(*editor);
    EXPECT_EQ(states(*editor), (QList<int>{0, 0, 0, 0}));
    EXPECT_EQ(editor->PointList->currentRow(), 0);

    selectRow(*editor, 2);
    // Ctrl+D copies row 1's 101010 into row 2 and moves the selection to row 3.
    ctrlD(*editor);
    EXPECT_EQ(editor->PointList->currentRow(), 3);
    // On the last row, Ctrl+D copies row 2, now 101010, into row 3. The name travels with the
    // number.
    ctrlD(*editor);
    EXPECT_EQ(editor->PointList->currentRow(), 3) << "the last row keeps the selection";
    EXPECT_EQ(column(*editor, 3), (QStringList{"101010", "101010", "101010", "101010"}));
    EXPECT_EQ(column(*editor, 4).last(), QStringLiteral("Amager Fælled"));
    EXPECT_EQ(states(*editor), (QList<int>{0, 0, 2, 2}));
    editor->btnGem->click();
    EXPECT_EQ(fx.points(fx.Open), (QStringList{"1:101010", "2:101010", "3:101010", "4:101010"}));
    delete editor;
}

TEST_F(RouteEditorTest, NewPointCanBeEditedCopiedIntoAndDeletedBeforeSaving) {
    QPointer<TPktFrmRute> editor = open(fx.Open);
    whileModal([&] {
        TfrmPunkt* dialog = pointDialog();
        ASSERT_NE(dialog, nullptr);
        typeText(dialog->eLoknr, QStringLiteral("12345"));
        // The dialog's save button accepts the point just as Return does.
        dialog->btnGem->click();
    });
    editor->btnTilfoej->click();
    // Row 4 is the new fifth point. Return on the list (below) opens the dialog for the selected
    // row with that row's values.
    selectRow(*editor, 4);
    whileModal([&] {
        TfrmPunkt* dialog = pointDialog();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->eLoknr->text(), QStringLiteral("12345"));
        EXPECT_EQ(dialog->lblLoknavn->text(), QStringLiteral("Kort nummer"));
        retype(dialog->eLoknr, QStringLiteral("101010"));
        EXPECT_EQ(dialog->lblLoknavn->text(), QStringLiteral("Amager Fælled"));
        key(dialog->eLoknr, Qt::Key_Return);
    });
    key(editor->PointList, Qt::Key_Return);
    // Editing an unsaved row keeps it in the New state, so the save inserts it rather than
    // updating it.
    EXPECT_EQ(editor->Points()[4].localityNumber, QStringLiteral("101010"));
    EXPECT_EQ(editor->Points()[4].state, TPktFrmRute::TPointRow::New);
    selectRow(*editor, 4);
    // Ctrl+D on row 4 copies row 3's 202020 into the unsaved row. The row stays New.
    ctrlD(*editor);
    EXPECT_EQ(editor->Points()[4].localityNumber, QStringLiteral("202020"));
    EXPECT_EQ(editor->Points()[4].state, TPktFrmRute::TPointRow::New);

    // A sixth point, kept; the fifth deleted: the sixth becomes 5 and is appended.
    whileModal([&] {
        TfrmPunkt* dialog = pointDialog();
        ASSERT_NE(dialog, nullptr);
        typeText(dialog->eLoknr, QStringLiteral("12345"));
        key(dialog->eLoknr, Qt::Key_Return);
    });
    // The sixth row is added. Deleting the unsaved fifth row then records no id, and the sixth row
    // becomes number 5.
    editor->btnTilfoej->click();
    fx.answer({vak::mrYes});
    selectRow(*editor, 4);
    editor->btnSlet->click();
    EXPECT_TRUE(editor->RemovedPointIds().isEmpty());
    EXPECT_EQ(column(*editor, 0), (QStringList{"1", "2", "3", "4", "5"}));
    editor->btnGem->click();
    EXPECT_EQ(fx.points(fx.Open), (QStringList{"1:101010", "2:101010", "3:-", "4:202020", "5:12345"}));
    delete editor;
}

TEST_F(RouteEditorTest, FirstCountDateFreezesThePointButtonsOnly) {
    QPointer<TPktFrmRute> editor = open(fx.Dated);
    // A first count date disables adding and deleting points. Editing, the point count box and the
    // main panel stay enabled.
    EXPECT_FALSE(editor->btnTilfoej->isEnabled());
    EXPECT_FALSE(editor->btnSlet->isEnabled());
    EXPECT_TRUE(editor->btnRet->isEnabled());
    EXPECT_TRUE(editor->ePktCount->isEnabled());
    EXPECT_TRUE(editor->MainPanel->isEnabled());
    EXPECT_EQ(editor->eFoersteDato->text(), QStringLiteral("20-12-2023"));
    EXPECT_EQ(editor->cbSeason->currentText(), QStringLiteral("Vintersæson"));

    whileModal([&] {
        TfrmPunkt* dialog = pointDialog();
        ASSERT_NE(dialog, nullptr);
        // A stored point opens with its stored northing, and "0" for its null locality.
        EXPECT_EQ(dialog->eNorthing->text(), QStringLiteral("6200001"));
        EXPECT_EQ(dialog->eLoknr->text(), QStringLiteral("0"));
        retype(dialog->eLoknr, QStringLiteral("202020"));
        key(dialog->eLoknr, Qt::Key_Return);
    });
    // Double-clicking the centre of the first row's rectangle opens the dialog for that row.
    const QRect first = editor->PointList->visualItemRect(editor->PointList->topLevelItem(0));
    QTest::mouseDClick(editor->PointList->viewport(), Qt::LeftButton, {}, first.center());
    selectRow(*editor, 1);
    // Two Ctrl+D presses from the second row carry the first row's new 202020 down to rows 2 and
    // 3.
    ctrlD(*editor);
    ctrlD(*editor);
    editor->btnGem->click();
    EXPECT_EQ(fx.points(fx.Dated), (QStringList{"1:202020", "2:202020", "3:202020"}));
    delete editor;
}

TEST_F(RouteEditorTest, RouteWithCountsIsLockedAndSavedWithoutChecks) {
    QPointer<TPktFrmRute> editor = open(fx.Counted);
    // A stored count locks the route: the main panel and the add and delete buttons are disabled.
    // The edit button stays enabled.
    EXPECT_TRUE(editor->Locked());
    EXPECT_FALSE(editor->MainPanel->isEnabled());
    EXPECT_FALSE(editor->btnTilfoej->isEnabled());
    EXPECT_FALSE(editor->btnSlet->isEnabled());
    EXPECT_TRUE(editor->btnRet->isEnabled());
    for (QWidget* w : std::initializer_list<QWidget*>{editor->eRuteNavn, editor->ePktCount, editor->mKommentar})
        EXPECT_EQ(w->palette().color(QPalette::Base), QColor(0xEA, 0xEB, 0xD6));
    EXPECT_EQ(editor->eFoersteDato->text(), QStringLiteral("10-05-2024"));
    EXPECT_EQ(editor->eFoersteTid->text(), QStringLiteral("06:30"));
    EXPECT_EQ(editor->eLastYear->text(), QStringLiteral("2024"));
    EXPECT_EQ(editor->eRuteID->text(), QStringLiteral("42"));

    // No county, municipality or season, yet saved without a message.
    const int askedBefore = int(fx.prompts.asked.size());
    selectRow(*editor, 1);
    ctrlD(*editor);
    editor->btnGem->click();
    EXPECT_EQ(fx.prompts.asked.size(), askedBefore);
    EXPECT_FALSE(editor->isVisible());
    EXPECT_EQ(fx.points(fx.Counted), (QStringList{"1:101010", "2:101010"}));
    // The saved route keeps its server id.
    EXPECT_EQ(fx.route(fx.Counted).value(QStringLiteral("webid")).toInt(), 42);
    delete editor;
}

TEST_F(RouteEditorTest, ChangedPointWhoseRowHasGoneStopsTheSave) {
    QPointer<TPktFrmRute> editor = open(fx.Open);
    retype(editor->eRuteNavn, QStringLiteral("Ny navn"));
    selectRow(*editor, 0);
    key(editor->PointList, Qt::Key_Down);
    ctrlD(*editor); // point 2 is unchanged in value but marked changed
    ctrlD(*editor); // point 3 gets 101010
    // The id is read before the row is deleted on the fixture's own connection, behind the
    // editor's back.
    const int thirdId = editor->Points()[2].pointId.toInt();
    fx.dm->LocalDatabase.exec(QStringLiteral("DELETE FROM PKTPUNKT WHERE PunktID = :ID"),
                              {{QStringLiteral("ID"), thirdId}});
    editor->btnGem->click();
    // Updating point 3 finds no row, so the save stops with a message and the editor stays open.
    // The route row was already written, so the new name is stored.
    EXPECT_EQ(fx.prompts.lastText(), QStringLiteral("Det ændrede punkt findes ikke i databasen!!"));
    EXPECT_TRUE(editor->isVisible());
    EXPECT_EQ(fx.route(fx.Open).value(QStringLiteral("rutenavn")).toString(), QStringLiteral("Ny navn"));
    EXPECT_EQ(fx.points(fx.Open), (QStringList{"1:101010", "2:101010", "4:202020"}));
    // Cancel closes the editor. The Fortryd close case shows that it asks nothing.
    editor->btnFortryd->click();
    delete editor;
}

// One close scenario. byTitleBar picks close() over the cancel button. valid false empties the
// county so the save check fails. answer is the queued reply. saved is whether the new name
// reaches the database. questions counts the prompts expected.
struct CloseCase {
    const char* name;
    bool byTitleBar;
    bool valid;
    int answer;
    bool saved;
    int questions;
};

class RouteEditorCloseTest : public RouteEditorTest, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(RouteEditorCloseTest, ClosingAsksOnlyWhenClosedByTheTitleBar) {
    const CloseCase c = GetParam();
    QPointer<TPktFrmRute> editor = open(fx.Open);
    retype(editor->eRuteNavn, QStringLiteral("Ændret"));
    // Choosing the empty county fails the county check. A Yes then shows the check message instead
    // of saving.
    if (!c.valid) {
        editor->cbAmt->setFocus();
        key(editor->cbAmt, Qt::Key_Home);
        ASSERT_EQ(editor->cbAmt->currentIndex(), 0);
    }
    const int before = int(fx.prompts.asked.size());
    fx.answer({c.answer});
    if (c.byTitleBar)
        editor->close();
    else
        editor->btnFortryd->click();
    // The editor hides in every case, including a Yes on invalid data.
    EXPECT_FALSE(editor->isVisible());
    EXPECT_EQ(fx.prompts.asked.size() - before, c.questions);
    if (c.questions > 0) {
        // Only the first prompt is compared. In the invalid case the second is the check message.
        EXPECT_EQ(fx.prompts.asked.value(before).text, QStringLiteral("Skal ændringerne gemmes?"));
    }
    EXPECT_EQ(fx.route(fx.Open).value(QStringLiteral("rutenavn")).toString(),
              c.saved ? QStringLiteral("Ændret") : QStringLiteral("Fælledruten"));
    // Closing again after a show does not ask a second time.
    fx.prompts.asked.clear();
    // The editor is shown and closed again to check that this second close asks nothing.
    activate(editor);
    editor->close();
    EXPECT_TRUE(fx.prompts.asked.isEmpty());
    delete editor;
}

// Cancel never asks or saves, even with a Yes queued. The title-bar close asks once, saves on Yes
// and discards on No. With invalid data it counts the question plus the check message and saves
// nothing.
INSTANTIATE_TEST_SUITE_P(Cases, RouteEditorCloseTest,
                         ::testing::Values(CloseCase{"Fortryd", false, true, vak::mrYes, false, 0},
                                           CloseCase{"TitleBarYes", true, true, vak::mrYes, true, 1},
                                           CloseCase{"TitleBarNo", true, true, vak::mrNo, false, 1},
                                           CloseCase{"TitleBarYesInvalid", true, false, vak::mrYes, false, 2}),
                         [](const ::testing::TestParamInfo<CloseCase>& info) { return std::string(info.param.name); });

TEST_F(RouteEditorTest, PointDialogLooksUpTheLocality) {
    TfrmPunkt dialog(*fx.dm);
    // Loading a point looks up the name of its locality number at once.
    dialog.LoadPoint(2, QStringLiteral("6100000"), QStringLiteral("700000"), QStringLiteral("202020"));
    EXPECT_EQ(dialog.lblLoknavn->text(), QStringLiteral("Vejlerne"));
    EXPECT_EQ(dialog.eNorthing->text(), QStringLiteral("6100000"));
    // A number with no locality keeps the name shown.
    retype(dialog.eLoknr, QStringLiteral("1"));
    EXPECT_EQ(dialog.lblLoknavn->text(), QStringLiteral("Vejlerne"));

    QString table, focus;
    // The outer handler runs in the dialog's modal loop. The inner one, set up before F12 is
    // pressed, runs in the lookup form's loop that F12 opens.
    whileModal([&] {
        TfrmPunkt* shown = pointDialog();
        ASSERT_NE(shown, nullptr);
        whileModal([&] {
            auto* lookup = qobject_cast<TLookupLokForm*>(QApplication::activeModalWidget());
            ASSERT_NE(lookup, nullptr);
            table = lookup->LookupTableName;
            focus = lookup->FocusFieldName;
            // The lookup grid is moved to 101010 and Select is called. The dialog then holds that
            // number and its looked-up name.
            ASSERT_TRUE(lookup->Grid->dataSet()->locate(QStringLiteral("LOKNR"), 101010));
            lookup->Select();
        });
        key(shown->eLoknr, Qt::Key_F12);
        activate(shown);
        EXPECT_EQ(shown->eLoknr->text(), QStringLiteral("101010"));
        EXPECT_EQ(shown->LocalityName(), QStringLiteral("Amager Fælled"));
        // Escape cancels the dialog, so ShowModal returns mrCancel even though the number was
        // changed.
        key(shown->eLoknr, Qt::Key_Escape);
    });
    EXPECT_EQ(dialog.ShowModal(), vak::mrCancel);
    EXPECT_EQ(table, QStringLiteral("LOKALITETDATA"));
    EXPECT_EQ(focus, QStringLiteral("LOKNR"));
}

TEST_F(RouteEditorTest, AddingATwentyFirstPointIsRefusedWithAMessage) {
    QPointer<TPktFrmRute> editor = open(0);
    // setValue fills the route with MaxPoints rows in one step, without key presses.
    editor->ePktCount->setValue(TPktFrmRute::MaxPoints);
    ASSERT_EQ(editor->Points().size(), 20);
    bool dialogOpened = false;
    // The handler only records whether the point dialog opened. The refusal is expected to come
    // before any dialog.
    whileModal([&] {
        if (TfrmPunkt* dialog = pointDialog()) {
            dialogOpened = true;
            dialog->btnFortryd->click();
        }
    });
    editor->btnTilfoej->click();
    // Pending events are processed so that a dialog opened late would still be noticed before the
    // check.
    QApplication::processEvents();
    EXPECT_FALSE(dialogOpened);
    EXPECT_EQ(fx.prompts.lastText(), QStringLiteral("En rute kan højst have 20 punkter."));
    EXPECT_EQ(editor->Points().size(), 20);
    EXPECT_EQ(editor->ePktCount->value(), 20);
    delete editor;
}

TEST_F(RouteEditorTest, EditorIsRegisteredByItsClassName) {
    // The survey forms must be registered before the registry can create the editor by class name.
    // The routeId parameter makes it load that route.
    RegisterSurveyForms();
    ASSERT_TRUE(TFormRegistry::instance().IsRegistered(QStringLiteral("TPktFrmRute")));
    // The unique_ptr owns the created window and frees it when the test ends.
    std::unique_ptr<QWidget> window(TFormRegistry::instance().Create(QStringLiteral("TPktFrmRute"), nullptr,
                                                                     {{QStringLiteral("routeId"), fx.Open}}));
    auto* editor = qobject_cast<TPktFrmRute*>(window.get());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->eRuteNavn->text(), QStringLiteral("Fælledruten"));
}

TEST(RouteScreens, RouteEditorAndPointDialog) {
    // Runs only when the environment names a folder. It saves pictures of the editor and the
    // dialog there, using its own fixture because it is a plain TEST.
    const QString folder = qEnvironmentVariable("VAK_SCREENSHOT_DIR");
    if (folder.isEmpty())
        GTEST_SKIP() << "VAK_SCREENSHOT_DIR not set";
    RouteFixture fx;
    TPktFrmRute editor(*fx.dm);
    editor.LoadRoute(fx.Open);
    editor.show();
    // Events are processed so the window is laid out and painted before grab().
    QApplication::processEvents();
    EXPECT_TRUE(editor.grab().save(QDir(folder).filePath(QStringLiteral("route-editor.png"))));
    TfrmPunkt dialog(*fx.dm);
    dialog.LoadPoint(1, QStringLiteral("6200001"), QStringLiteral("570001"), QStringLiteral("101010"));
    dialog.show();
    QApplication::processEvents();
    EXPECT_TRUE(dialog.grab().save(QDir(folder).filePath(QStringLiteral("route-point-dialog.png"))));
    editor.hide();
}

} // namespace
