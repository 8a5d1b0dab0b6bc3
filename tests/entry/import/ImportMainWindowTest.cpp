// The import window in the running program: opened modally by the main window's menu item, kept
// hidden between uses, and refused while the entry window is open.
#include "core/MainFormU.h"
#include "core/StartUp.h"
#include "core/datamodule/DataModuleU.h"
#include "entry/EntryForms.h"
#include "entry/entrywindow/IndtastFormMDU.h"
#include "entry/import/ImportFormU.h"
#include "platform/ui/GradientButton.h"
#include "tests/core/TestInstallation.h"
#include "tests/entry/WindowDriver.h"
#include "tests/support/ScriptedPrompts.h"

#include <QAction>
#include <QPointer>

#include <gtest/gtest.h>

namespace {

// Three rounds of events and freeing, so a window closed while one round is handled is freed in a
// later one.
void settle() {
    for (int i = 0; i < 3; ++i) {
        QApplication::processEvents();
        entrytest::freeClosedWindows();
    }
}

// Starts the whole program with owner 7 for each test. Prompts raised during start-up are cleared,
// so each test sees only its own.
class ImportMainWindowTest : public ::testing::Test {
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

TEST_F(ImportMainWindowTest, TheMenuItemOpensOneModalImportWindowUnlessTheEntryWindowIsOpen) {
    EXPECT_EQ(MainForm->ActImportFile->text(), QStringLiteral("Indlæs observationer fra diskette eller HD"));
    ASSERT_TRUE(MainForm->ActImportFile->isEnabled());

    QPointer<TImportForm> first;
    // The callback runs while the window opened by the next trigger is modal; Cancel ends it.
    entrytest::whileModal([&] {
        first = qobject_cast<TImportForm*>(QApplication::activeModalWidget());
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(first->Caption(), QStringLiteral("Import af data"));
        first->btnCancel->click();
    });
    MainForm->ActImportFile->trigger();
    settle();
    // The pointer stays set because Cancel hides the window rather than freeing it.
    ASSERT_FALSE(first.isNull()) << "only hidden when closed";
    EXPECT_FALSE(first->isVisible());

    entrytest::whileModal([&] {
        // The second trigger brings back the same hidden instance as the modal window.
        EXPECT_EQ(QApplication::activeModalWidget(), first.data()) << "the same window again";
        first->Close();
    });
    MainForm->ActImportFile->trigger();
    settle();

    // With the entry window open, the menu item answers with a prompt and leaves the import window
    // hidden.
    MainForm->ActDataEntrySchema->trigger();
    settle();
    auto* entry = MainForm->FindForm(QStringLiteral("TIndtastFormMD"));
    ASSERT_NE(entry, nullptr);
    // Cleared so that lastText can only be the refusal.
    prompts.asked.clear();
    MainForm->ActImportFile->trigger();
    settle();
    EXPECT_EQ(prompts.lastText(),
              QStringLiteral("Indtastningsvinduet skal afsluttes for den valgte funktion kan udføres!"));
    EXPECT_FALSE(first->isVisible());
    entry->close();
    settle();
}

} // namespace
