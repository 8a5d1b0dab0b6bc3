// The query window in the running program: the main window's "Rapporter" button opens one modeless
// query window, brings it to the front when it is open, and a closed window is freed.
#include "core/MainFormU.h"
#include "core/StartUp.h"
#include "entry/EntryForms.h"
#include "entry/query/QueryFormU.h"
#include "platform/ui/GradientButton.h"
#include "tests/core/TestInstallation.h"
#include "tests/support/ScriptedPrompts.h"

#include <QApplication>
#include <QPointer>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

using vaktest::settle;

int queryWindows() {
    int count = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        count += qobject_cast<TQueryForm*>(w) ? 1 : 0;
    return count;
}

TEST(QueryMainWindow, TheReportsButtonOpensOneQueryWindow) {
    vaktest::TestInstallation installation;
    vaktest::ScriptedPrompts prompts;
    RegisterEntryForms();
    installation.setOwner(7, QStringLiteral("OBS7"));
    vaktest::startProgram(installation);

    ASSERT_TRUE(MainForm->XiButton2->isEnabled());
    EXPECT_EQ(MainForm->XiButton2->text(), QStringLiteral("Rapporter"));
    MainForm->XiButton2->click();
    settle();
    QPointer<TQueryForm> form = qobject_cast<TQueryForm*>(MainForm->FindForm(QStringLiteral("TQueryForm")));
    ASSERT_FALSE(form.isNull());
    EXPECT_TRUE(form->isVisible());
    EXPECT_FALSE(form->isModal());
    EXPECT_EQ(form->Caption(), QStringLiteral("Søgninger"));

    MainForm->XiButton2->click();
    settle();
    EXPECT_EQ(queryWindows(), 1);

    form->close();
    settle();
    EXPECT_TRUE(form.isNull()) << "freed on close";
    vaktest::shutDownProgram();
}

} // namespace
