// The export windows in the running program: the main window's actions open them, the
// export-to-disk window only while no entry window is open, the table export tool anew each time.
#include "core/MainFormU.h"
#include "core/StartUp.h"
#include "core/datamodule/DataModuleU.h"
#include "entry/EntryForms.h"
#include "entry/entrywindow/IndtastFormMDU.h"
#include "entry/export/ExportDataFormU.h"
#include "entry/export/ExportFormU.h"
#include "platform/ui/GradientButton.h"
#include "tests/core/TestInstallation.h"
#include "tests/entry/WindowDriver.h"
#include "tests/support/ScriptedPrompts.h"

#include <QAction>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using vaktest::settle;

// Fixture that starts the whole program on a test installation with owner 7 and the entry forms
// registered. TearDown shuts the program down again.
class ExportMainWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterEntryForms();
        installation.setOwner(7, QStringLiteral("OBS7"));
        vaktest::startProgram(installation);
        // Prompts raised during start-up are cleared so each test sees only its own.
        prompts.asked.clear();
    }
    void TearDown() override { vaktest::shutDownProgram(); }

    vaktest::TestInstallation installation;
    vaktest::ScriptedPrompts prompts;
};

TEST_F(ExportMainWindowTest, ExportToDiskIsModalAndFreedWhenClosed) {
    ASSERT_TRUE(MainForm->ActExportFile->isEnabled());
    QPointer<TExportDataForm> seen;
    // trigger() blocks while the window runs modally, so the handler that finds and closes it is
    // installed beforehand.
    entrytest::whileModal([&] {
        seen = qobject_cast<TExportDataForm*>(QApplication::activeModalWidget());
        ASSERT_FALSE(seen.isNull());
        QTest::mouseClick(seen->btnClose, Qt::LeftButton);
    });
    MainForm->ActExportFile->trigger();
    settle();
    // Once closed, the export window was freed, and no prompt appeared on the way.
    EXPECT_TRUE(seen.isNull());
    EXPECT_TRUE(prompts.texts().isEmpty()) << prompts.texts().join(QLatin1Char('\n')).toStdString();
}

TEST_F(ExportMainWindowTest, ExportToDiskWaitsForTheEntryWindow) {
    // An entry window is opened first and stays open while the export is attempted.
    MainForm->ActDataEntrySchema->trigger();
    settle();
    auto* entry = MainForm->FindForm(QStringLiteral("TIndtastFormMD"));
    ASSERT_NE(entry, nullptr);
    prompts.asked.clear();
    MainForm->ActExportFile->trigger();
    settle();
    // With an entry window open, the action only shows this message and never creates the export
    // window.
    EXPECT_EQ(prompts.texts(),
              QStringList{QStringLiteral("Indtastningsvinduet skal afsluttes for den valgte funktion kan udføres!")});
    EXPECT_EQ(vak::FindForm<TExportDataForm>(), nullptr);
    // The entry window is closed so the program can shut down from a plain state.
    entry->close();
    settle();
}

TEST_F(ExportMainWindowTest, TableExportToolIsNewEachTimeAndOnlyHidden) {
    ASSERT_TRUE(MainForm->ActExport->isEnabled());
    EXPECT_EQ(MainForm->ActExport->shortcut(), QKeySequence(QStringLiteral("Ctrl+A")));
    QList<QPointer<TExportForm>> opened;
    // Two rounds of the action each open a modal tool and close it.
    for (int i = 0; i < 2; ++i) {
        entrytest::whileModal([&] {
            auto* tool = qobject_cast<TExportForm*>(QApplication::activeModalWidget());
            ASSERT_NE(tool, nullptr);
            opened << tool;
            tool->Close();
        });
        MainForm->ActExport->trigger();
        settle();
    }
    ASSERT_EQ(opened.size(), 2);
    // Each trigger creates a new tool instead of reusing the hidden one.
    EXPECT_NE(opened.at(0).data(), opened.at(1).data());
    for (const QPointer<TExportForm>& tool : opened) {
        ASSERT_FALSE(tool.isNull());
        EXPECT_TRUE(tool->isHidden());
        // Closing only hid the tools, so the test deletes them itself.
        delete tool.data();
    }
}

} // namespace
