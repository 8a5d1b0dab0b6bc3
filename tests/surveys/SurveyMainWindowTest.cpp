// The assessment list in the running program: opened modally by the main window's breeding-pair action.
#include "core/MainFormU.h"
#include "core/StartUp.h"
#include "core/datamodule/DataModuleU.h"
#include "platform/db/LocalTable.h"
#include "platform/ui/GradientButton.h"
#include "surveys/SurveyForms.h"
#include "surveys/assessments/frmYngleparU.h"
#include "tests/core/TestInstallation.h"
#include "tests/entry/WindowDriver.h"
#include "tests/support/ScriptedPrompts.h"

#include <QAction>
#include <gtest/gtest.h>

namespace {

using vaktest::settle;

// Starts the whole program for each test with the survey forms registered and owner 7 ("OBS7")
// set, and shuts it down afterwards.
class SurveyMainWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Called before startProgram, so the survey forms are registered by the time the program
        // starts.
        RegisterSurveyForms();
        installation.setOwner(7, QStringLiteral("OBS7"));
        vaktest::startProgram(installation);
    }
    void TearDown() override { vaktest::shutDownProgram(); }

    vaktest::TestInstallation installation;
    // Declared after the installation, so the scripted prompts are destroyed before it.
    vaktest::ScriptedPrompts prompts;
};

TEST_F(SurveyMainWindowTest, TheBreedingPairActionShowsTheListModally) {
    ASSERT_TRUE(MainForm->ActYngle->isEnabled());
    QString caption;
    bool modal = false;
    // The check is installed before the action is triggered, because trigger() does not return
    // while the list runs modally; the callback inspects the list and closes it, which ends the
    // modal run.
    entrytest::whileModal([&] {
        auto* list = qobject_cast<TfrmYnglepar*>(QApplication::activeModalWidget());
        ASSERT_NE(list, nullptr);
        caption = list->Caption();
        modal = list->isShowingModal();
        EXPECT_TRUE(VakDataModule->tblYnglepar->isActive());
        list->btnClose->click();
    });
    // Returns only after the callback's button click has closed the modal list.
    MainForm->ActYngle->trigger();
    // Lets the closed list be freed, so that FindForm finding nothing shows the window is gone and
    // not just hidden.
    settle();
    EXPECT_TRUE(modal);
    EXPECT_EQ(caption, QStringLiteral("Bearbejdning af ynglepar"));
    EXPECT_EQ(vak::FindForm<TfrmYnglepar>(), nullptr);
    // The breeding-pair table is open only while the list is shown.
    EXPECT_FALSE(VakDataModule->tblYnglepar->isActive());
}

} // namespace
