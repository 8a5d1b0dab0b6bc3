// The route list in the running program: opened modeless by the main window's "Ruter" item, asking the
// main window for the point-count notice on each show unless switched off, and opening the statistics
// in the one query window.
#include "core/FormRegistry.h"
#include "core/MainFormU.h"
#include "entry/EntryForms.h"
#include "entry/query/QueryFormU.h"
#include "platform/ui/GradientButton.h"
#include "surveys/SurveyForms.h"
#include "surveys/pointcount/frmPktRuteLsteU.h"
#include "tests/core/TestInstallation.h"
#include "tests/entry/WindowDriver.h"
#include "tests/support/ScriptedPrompts.h"

#include <QAction>
#include <QFile>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

using vaktest::settle;

class RouteListMainWindowTest : public ::testing::Test {
protected:
    // Runs before each test body. Both form groups are registered before any program start so that
    // forms can be found by class name. An ASSERT failure here stops only SetUp, but gtest then
    // skips the test body. Owner 7 and a one-paragraph pktinfo.htm page are put into the
    // installation folder before startProgram reads it.
    void SetUp() override {
        RegisterEntryForms();
        RegisterSurveyForms();
        installation.setOwner(7, QStringLiteral("OBS7"));
        QFile page(installation.folder() + QStringLiteral("pktinfo.htm"));
        ASSERT_TRUE(page.open(QIODevice::WriteOnly));
        page.write("<p>Husk punkttællingerne</p>");
    }
    // Shuts the program down even when a test fails part-way, so the next test starts a fresh main
    // window.
    void TearDown() override { vaktest::shutDownProgram(); }

    // Opens the route list from the main window; the number of point-count notices shown meanwhile
    // (each closed at once).
    int openList() {
        // The notice is modal, so it would block the trigger below. A 5 ms timer keeps firing
        // inside that modal loop. Each time a TNewsForm is the active modal widget, the timer
        // counts it and closes it.
        int notices = 0;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&notices] {
            QWidget* modal = QApplication::activeModalWidget();
            if (modal && FormClassName(modal) == QStringLiteral("TNewsForm")) {
                ++notices;
                modal->close();
            }
        });
        watch.start(5);
        // The five settle rounds after the trigger give a deferred show and the notice time to
        // appear before the count is read.
        MainForm->mRuter->trigger();
        for (int round = 0; round < 5; ++round)
            settle();
        // The timer is local, so it stops when openList returns and cannot close a notice raised
        // by later steps.
        return notices;
    }

    vaktest::TestInstallation installation;
    vaktest::ScriptedPrompts prompts;
};

// A second trigger must create a second visible list rather than raise the first, and each show
// asks for the notice again.
TEST_F(RouteListMainWindowTest, EachUseOpensANewModelessListAndAsksForTheNotice) {
    vaktest::startProgram(installation);
    ASSERT_TRUE(MainForm->mRuter->isEnabled());
    EXPECT_EQ(openList(), 1);
    auto* list = vak::FindForm<TfrmPktRuteLste>();
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->isVisible());
    EXPECT_FALSE(list->isShowingModal());
    EXPECT_EQ(openList(), 1);
    int lists = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        lists += qobject_cast<TfrmPktRuteLste*>(w) && w->isVisible();
    EXPECT_EQ(lists, 2);
}

TEST_F(RouteListMainWindowTest, NoticeSwitchedOffIsNotAskedFor) {
    // Only "0" switches the notice off; "1" and any other text, such as "nej", still give one
    // notice.
    const QList<QPair<QString, int>> cases = {{"0", 0}, {"1", 1}, {"nej", 1}};
    for (const auto& [value, notices] : cases) {
        installation.setIni(QStringLiteral("SETUP"), QStringLiteral("SHOWPKTNEWS"), value);
        // The program is restarted for each case after the ini value is written, and is shut down
        // again at the end of the loop.
        vaktest::startProgram(installation);
        EXPECT_EQ(openList(), notices) << value.toStdString();
        vaktest::shutDownProgram();
    }
}

TEST_F(RouteListMainWindowTest, StatisticsOpenTheQueryWindowAtThePointCountGroup) {
    // With the notice switched off, no modal notice can get in the way of the clicks below.
    installation.setIni(QStringLiteral("SETUP"), QStringLiteral("SHOWPKTNEWS"), QStringLiteral("0"));
    vaktest::startProgram(installation);
    openList();
    auto* list = vak::FindForm<TfrmPktRuteLste>();
    ASSERT_NE(list, nullptr);
    list->btnStatistik->click();
    settle();
    auto* queries = vak::FindForm<TQueryForm>();
    ASSERT_NE(queries, nullptr);
    EXPECT_TRUE(queries->isVisible());
    EXPECT_FALSE(queries->isShowingModal());
    ASSERT_NE(queries->ElTree1->currentItem(), nullptr);
    EXPECT_EQ(queries->ElTree1->currentItem()->data(0, TQueryForm::GroupRole).toInt(),
              TfrmPktRuteLste::StatisticsGroup);

    // A second use brings the same window forward.
    queries->ElTree1->setCurrentItem(queries->ElTree1->topLevelItem(0));
    list->btnStatistik->click();
    settle();
    EXPECT_EQ(vak::FindForm<TQueryForm>(), queries);
    // Counts every top-level TQueryForm, visible or not, so a hidden second window would also fail
    // the test.
    int windows = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        windows += qobject_cast<TQueryForm*>(w) != nullptr;
    EXPECT_EQ(windows, 1);
    EXPECT_EQ(queries->ElTree1->currentItem()->data(0, TQueryForm::GroupRole).toInt(),
              TfrmPktRuteLste::StatisticsGroup);
}

} // namespace
