// The entry window in the running program: opened by the main window's "Observationer" action,
// found by its guard, with status texts in the main window's status item (and a refused Enter also
// over the entry window) and Enter as Tab.
#include "core/MainFormU.h"
#include "core/StartUp.h"
#include "core/datamodule/DataModuleU.h"
#include "entry/EntryForms.h"
#include "entry/dialogs/MemoFormU.h"
#include "entry/entrywindow/FilterFormU.h"
#include "entry/entrywindow/IndtastFormMDU.h"
#include "entry/lookup/OpslagLokFrm.h"
#include "platform/db/DataSet.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/GradientButton.h"
#include "tests/core/TestInstallation.h"
#include "tests/entry/WindowDriver.h"
#include "tests/support/ScriptedPrompts.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QMessageBox>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

using vaktest::settle;

// Each test starts the whole program for an installation owned by observer 7 ("OBS7") and shuts it
// down afterwards. The scripted prompts stand in for the desktop's message boxes. Their record of
// questions is cleared after start-up, so that lastText() only sees what a test itself caused.
class EntryMainWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterEntryForms();
        installation.setOwner(7, QStringLiteral("OBS7"));
        vaktest::startProgram(installation);
        prompts.asked.clear();
    }
    void TearDown() override { vaktest::shutDownProgram(); }

    vaktest::TestInstallation installation;
    vaktest::ScriptedPrompts prompts;
};

TEST_F(EntryMainWindowTest, TheObservationsActionOpensOneSetUpWindowThatTheGuardFinds) {
    MainForm->ActDataEntrySchema->trigger();
    settle();
    auto* entry = qobject_cast<TIndtastFormMD*>(MainForm->FindForm(QStringLiteral("TIndtastFormMD")));
    ASSERT_NE(entry, nullptr);
    EXPECT_TRUE(entry->isVisible());
    EXPECT_FALSE(entry->isModal());
    EXPECT_EQ(entry->ComboSortering->count(), 3) << "set up by the action";
    EXPECT_TRUE(VakDataModule->tblTurData->isActive());

    // A second trigger while the window is open must not make a second entry window; the loop
    // counts every top-level TIndtastFormMD.
    MainForm->ActDataEntrySchema->trigger();
    settle();
    int windows = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        windows += qobject_cast<TIndtastFormMD*>(w) ? 1 : 0;
    EXPECT_EQ(windows, 1);

    // The guard answers false while the entry window is open and tells the user so through the
    // prompt checked next.
    EXPECT_FALSE(MainForm->EntryFormClosed());
    EXPECT_EQ(prompts.lastText(),
              QStringLiteral("Indtastningsvinduet skal afsluttes for den valgte funktion kan udføres!"));

    // A status text goes to the main window's status item.
    entry->ShowStatusMessage(QStringLiteral("Feltet DATO skal udfyldes"));
    // The main window pads a status text with eight spaces on each side.
    EXPECT_EQ(MainForm->mStatus->text(), QStringLiteral("        Feltet DATO skal udfyldes        "));

    // The filter button opens the trip filter through the main window, once.
    entry->BtnFilter->click();
    // Two clicks in a row still leave a single visible filter window.
    entry->BtnFilter->click();
    settle();
    int filters = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        filters += qobject_cast<TFilterForm*>(w) && w->isVisible() ? 1 : 0;
    EXPECT_EQ(filters, 1);
    // The filter form is closed only if one is found, so a failed count above does not also crash
    // the test here.
    if (auto* filter = vak::FindForm<TFilterForm>())
        filter->close();

    entry->close();
    settle();
    EXPECT_TRUE(MainForm->EntryFormClosed());
}

TEST_F(EntryMainWindowTest, EnterMovesLikeTabInTheGrids) {
    MainForm->ActDataEntrySchema->trigger();
    settle();
    auto* entry = qobject_cast<TIndtastFormMD*>(MainForm->FindForm(QStringLiteral("TIndtastFormMD")));
    ASSERT_NE(entry, nullptr);
    // Key clicks only reach the grid once the entry window is the active window.
    QApplication::setActiveWindow(entry);
    ASSERT_TRUE(QTest::qWaitForWindowActive(entry));
    entry->GridTurData->setFocus();
    QTest::keyClick(entry->GridTurData, Qt::Key_Insert);
    settle();
    ASSERT_EQ(entry->GridTurData->selectedField()->fieldName(), QStringLiteral("OBSER_KODE"));
    // The key goes to whatever widget now has focus, which after Insert need not be the grid
    // itself. Return must then behave as Tab does, moving from OBSER_KODE to DATO.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    settle();
    EXPECT_EQ(entry->GridTurData->selectedField()->fieldName(), QStringLiteral("DATO"));
    // The inserted trip is given up so the window closes without saving it.
    VakDataModule->tblTurData->cancel();
    entry->close();
    settle();
}

TEST_F(EntryMainWindowTest, ARefusedEnterShowsItsMessageInTheWindowInFront) {
    MainForm->setGeometry(100, 80, 900, 600);
    MainForm->ActDataEntrySchema->trigger();
    settle();
    auto* entry = qobject_cast<TIndtastFormMD*>(MainForm->FindForm(QStringLiteral("TIndtastFormMD")));
    ASSERT_NE(entry, nullptr);
    // The entry window covers the main window and its status item.
    entry->setGeometry(60, 40, 1000, 680);
    QApplication::setActiveWindow(entry);
    ASSERT_TRUE(QTest::qWaitForWindowActive(entry));
    // Precondition: the entry window's frame holds the main window's frame, so a box centred on
    // the main window would sit behind the entry window.
    ASSERT_TRUE(entry->frameGeometry().contains(MainForm->frameGeometry()));
    // A required OBSER_KODE makes Return on the empty new row a refused move.
    VakDataModule->tblTurData->fieldByName(QStringLiteral("OBSER_KODE"))->setRequired(true);
    entry->GridTurData->setFocus();
    QTest::keyClick(entry->GridTurData, Qt::Key_Insert);
    settle();
    ASSERT_EQ(entry->GridTurData->selectedField()->fieldName(), QStringLiteral("OBSER_KODE"));

    // The desktop's own message box, to see where it opens.
    vak::Prompts::setInstance(nullptr);
    QString text, shownIn;
    QPoint boxCentre;
    // The closure records the box's text, its parent window and its centre, then closes the box.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    entrytest::whileModal([&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        text = box->text();
        shownIn = box->parentWidget() ? box->parentWidget()->window()->objectName() : QString();
        boxCentre = box->frameGeometry().center();
        box->close();
    });
    settle();
    // The scripted prompts are put back so the rest of the test and the tear-down do not open real
    // boxes.
    vak::Prompts::setInstance(&prompts);

    EXPECT_EQ(text, QStringLiteral("Feltet OBSER_KODE skal udfyldes"));
    // The box is parented to the entry window and centred on it, the window in front.
    EXPECT_EQ(shownIn, entry->objectName());
    EXPECT_EQ(boxCentre, entry->frameGeometry().center());
    EXPECT_EQ(MainForm->mStatus->text(), QStringLiteral("        Feltet OBSER_KODE skal udfyldes        "))
        << "the status item says it as well";
    EXPECT_EQ(entry->GridTurData->selectedField()->fieldName(), QStringLiteral("OBSER_KODE")) << "the cursor stays";
    // The new row and the required flag are undone before closing, so closing does not meet the
    // refused value again.
    VakDataModule->tblTurData->cancel();
    VakDataModule->tblTurData->fieldByName(QStringLiteral("OBSER_KODE"))->setRequired(false);
    entry->close();
    settle();
}

TEST_F(EntryMainWindowTest, TheEntryWindowsDialogsAreCentredOnTheMainWindow) {
    MainForm->setGeometry(60, 40, 900, 600);
    MainForm->ActDataEntrySchema->trigger();
    settle();
    auto* entry = qobject_cast<TIndtastFormMD*>(MainForm->FindForm(QStringLiteral("TIndtastFormMD")));
    ASSERT_NE(entry, nullptr);
    entry->setGeometry(700, 400, 800, 500);
    QApplication::setActiveWindow(entry);
    ASSERT_TRUE(QTest::qWaitForWindowActive(entry));
    const QPoint centre = MainForm->frameGeometry().center();
    // Precondition: the two windows' centres differ, so the checks below can tell which window a
    // dialog is centred on.
    ASSERT_NE(entry->frameGeometry().center(), centre);

    entry->BtnFilter->click();
    settle();
    auto* filter = vak::FindForm<TFilterForm>();
    ASSERT_NE(filter, nullptr);
    EXPECT_EQ(filter->frameGeometry().center(), centre);
    filter->close();
    settle();

    QPoint memoCentre, lookupCentre;
    // The handler is set up before F4, which opens the memo dialog modally from the trip grid.
    entrytest::whileModal([&] {
        auto* memo = qobject_cast<TMemoForm*>(QApplication::activeModalWidget());
        ASSERT_TRUE(memo);
        memoCentre = memo->frameGeometry().center();
        // Cancel closes the memo without changing the trip.
        memo->BtnCancel->click();
    });
    entry->GridTurData->setFocus();
    QTest::keyClick(entry->GridTurData, Qt::Key_F4);
    settle();
    EXPECT_EQ(memoCentre, centre);

    // Same pattern for the locality lookup, opened directly through OpenLookup for the trip's
    // LOKNR field.
    entrytest::whileModal([&] {
        auto* lookup = qobject_cast<TLookupLokForm*>(QApplication::activeModalWidget());
        ASSERT_TRUE(lookup);
        lookupCentre = lookup->frameGeometry().center();
        lookup->Close();
    });
    entry->OpenLookup(VakDataModule->tblTurData->fieldByName(QStringLiteral("LOKNR")), QStringLiteral("LOKNR"),
                      QString(), QStringLiteral("LOKNAVN"), QStringLiteral("LOKALITETDATA"));
    settle();
    // Like the filter and the memo, the lookup is centred on the main window, not on the entry
    // window.
    EXPECT_EQ(lookupCentre, centre);
    entry->close();
    settle();
}

} // namespace
