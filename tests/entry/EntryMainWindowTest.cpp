// The entry window in the running program: opened by the main window's "Observationer" action,
// found by its guard, with status texts in the main window's status item and Enter as Tab.
#include "core/DataModuleU.h"
#include "core/MainFormU.h"
#include "core/StartUp.h"
#include "entry/EntryForms.h"
#include "entry/FilterFormU.h"
#include "entry/IndtastFormMDU.h"
#include "platform/db/DataSet.h"
#include "platform/ui/DBGrid.h"
#include "tests/core/TestInstallation.h"
#include "tests/support/ScriptedPrompts.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

void settle() {
    for (int i = 0; i < 3; ++i) {
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

class EntryMainWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterEntryForms();
        installation.setOwner(7, QStringLiteral("OBS7"));
        StartUp(installation.programFile());
        // The start-up messages arrive while the main window is still hidden, as behind the splash.
        settle();
        MainForm->show();
        settle();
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

    MainForm->ActDataEntrySchema->trigger();
    settle();
    int windows = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        windows += qobject_cast<TIndtastFormMD*>(w) ? 1 : 0;
    EXPECT_EQ(windows, 1);

    EXPECT_FALSE(MainForm->EntryFormClosed());
    EXPECT_EQ(prompts.lastText(), QStringLiteral("Indtastningsvinduet skal afsluttes for den valgte funktion kan udføres!"));

    // A status text goes to the main window's status item.
    entry->ShowStatusMessage(QStringLiteral("Feltet DATO skal udfyldes"));
    EXPECT_EQ(MainForm->mStatus->text(), QStringLiteral("        Feltet DATO skal udfyldes        "));

    // The filter button opens the trip filter through the main window, once.
    entry->BtnFilter->click();
    entry->BtnFilter->click();
    settle();
    int filters = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        filters += qobject_cast<TFilterForm*>(w) && w->isVisible() ? 1 : 0;
    EXPECT_EQ(filters, 1);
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
    QApplication::setActiveWindow(entry);
    ASSERT_TRUE(QTest::qWaitForWindowActive(entry));
    entry->GridTurData->setFocus();
    QTest::keyClick(entry->GridTurData, Qt::Key_Insert);
    settle();
    ASSERT_EQ(entry->GridTurData->selectedField()->fieldName(), QStringLiteral("OBSER_KODE"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    settle();
    EXPECT_EQ(entry->GridTurData->selectedField()->fieldName(), QStringLiteral("DATO"));
    VakDataModule->tblTurData->cancel();
    entry->close();
    settle();
}

} // namespace
