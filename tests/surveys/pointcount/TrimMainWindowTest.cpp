// The TRIM export window in the running program: the main window's action shows it modally, and closing
// only hides it, so the next use gets the same window with what was chosen.
#include "core/MainFormU.h"
#include "core/StartUp.h"
#include "platform/ui/GradientButton.h"
#include "surveys/SurveyForms.h"
#include "surveys/pointcount/frmPktTrimU.h"
#include "tests/core/TestInstallation.h"
#include "tests/entry/WindowDriver.h"
#include "tests/support/ScriptedPrompts.h"

#include <QAction>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using vaktest::settle;

// Each test starts the whole program on a fresh test installation. Survey forms are registered and
// the owner is set to 7, "OBS7", before startup, and the program is shut down again afterwards.
class TrimMainWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterSurveyForms();
        installation.setOwner(7, QStringLiteral("OBS7"));
        vaktest::startProgram(installation);
    }
    void TearDown() override { vaktest::shutDownProgram(); }

    vaktest::TestInstallation installation;
    vaktest::ScriptedPrompts prompts;
};

TEST_F(TrimMainWindowTest, TheTrimActionShowsTheWindowModallyAndKeepsIt) {
    ASSERT_TRUE(MainForm->ActTrim->isVisible());
    ASSERT_TRUE(MainForm->ActTrim->isEnabled());
    TfrmPktTrim* first = nullptr;
    bool modal = false;
    // The callback is set up before the action fires because it has to find the window as the
    // active modal widget while the window is open. It records what it sees, types a start year
    // and closes through the button.
    entrytest::whileModal([&] {
        first = qobject_cast<TfrmPktTrim*>(QApplication::activeModalWidget());
        ASSERT_NE(first, nullptr);
        modal = first->isShowingModal();
        first->edtStartYear->setText(QStringLiteral("1999"));
        QTest::mouseClick(first->btnAfslut, Qt::LeftButton);
    });
    MainForm->ActTrim->trigger();
    settle();
    EXPECT_TRUE(modal);
    // After closing, the program still finds the very same window object, now hidden rather than
    // deleted.
    ASSERT_EQ(vak::FindForm<TfrmPktTrim>(), first);
    EXPECT_TRUE(first->isHidden());

    TfrmPktTrim* second = nullptr;
    QString start;
    entrytest::whileModal([&] {
        second = qobject_cast<TfrmPktTrim*>(QApplication::activeModalWidget());
        ASSERT_NE(second, nullptr);
        // The second showing must reuse the first window and still hold the 1999 typed the first
        // time, which shows that the choice survives between uses.
        start = second->edtStartYear->text();
        QTest::mouseClick(second->btnAfslut, Qt::LeftButton);
    });
    MainForm->ActTrim->trigger();
    settle();
    EXPECT_EQ(second, first);
    EXPECT_EQ(start, QStringLiteral("1999"));
}

} // namespace
