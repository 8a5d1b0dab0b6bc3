// The IBA exchange window in the running program: the main window's menu, walked with the keyboard,
// opens it modally in upload mode ("Upload IBA-bearbejdninger") and in download mode ("Download
// IBA-bearbejdninger").
#include "core/ContextHelp.h"
#include "core/MainFormU.h"
#include "core/datamodule/DataModuleU.h"
#include "platform/db/Database.h"
#include "platform/ui/GradientButton.h"
#include "surveys/SurveyForms.h"
#include "surveys/iba/TickGrid.h"
#include "surveys/iba/frmIBAWebProgressU.h"
#include "tests/core/TestInstallation.h"
#include "tests/entry/WindowDriver.h"
#include "tests/support/ScriptedPrompts.h"
#include "tests/surveys/iba/IbaFixture.h"

#include <QMenu>
#include <QMenuBar>
#include <gtest/gtest.h>

namespace {

using vaktest::settle;

// Each test starts the program on a fresh installation seeded with IBA data. Window positions go
// to a scratch file, and the scripted prompts record any question the program asks.
class IbaExchangeMainWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterSurveyForms();
        vak::Database db;
        // The seed goes in through a connection of the test's own, which is closed again before
        // the program starts and opens the installation itself.
        db.open(installation.folder() + QStringLiteral("Data"), installation.folder() + QStringLiteral("System"));
        surveytest::SeedIbaData(db);
        db.close();
        vak::TfrmVAK::setPositionStoreFile(positions.file(QStringLiteral("positions.ini")));
        vaktest::startProgram(installation);
    }
    void TearDown() override {
        vaktest::shutDownProgram();
        // Cleared only after the program has shut down, so the program's own closing still writes
        // to the scratch file.
        vak::TfrmVAK::setPositionStoreFile({});
    }

    // Walks the menu bar with the keyboard: Alt to the bar, Down into the first menu, then down to
    // each item of `path` in turn (Right opens a submenu, Return chooses the last, with `inWindow` run
    // in the modal window it opens).
    void chooseFromMenu(const QStringList& path, const std::function<void()>& inWindow) {
        // The main window is made active both ways so that the Alt click below reaches its menu
        // bar and opens the first menu.
        MainForm->activateWindow();
        QApplication::setActiveWindow(MainForm);
        QTest::keyClick(MainForm, Qt::Key_Alt);
        QTest::keyClick(MainForm->menuBar(), Qt::Key_Down);
        settle();
        for (int level = 0; level < path.size(); ++level) {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            ASSERT_NE(menu, nullptr) << path[level].toStdString();
            // Down is pressed until the highlighted item's text is the wanted one, at most 40
            // times. A missing item leaves a different or null action, so the asserts below fail
            // rather than the loop running on.
            for (int presses = 0;
                 presses < 40 && (!menu->activeAction() || menu->activeAction()->text() != path[level]); ++presses)
                QTest::keyClick(menu, Qt::Key_Down);
            ASSERT_NE(menu->activeAction(), nullptr);
            ASSERT_EQ(menu->activeAction()->text(), path[level]);
            if (level + 1 < path.size()) {
                // Right opens the highlighted submenu. Settling lets it become the active popup
                // read at the next level.
                QTest::keyClick(menu, Qt::Key_Right);
                settle();
            } else {
                // Registered before Return because Return opens the window modally, and the click
                // only comes back once that window has closed.
                entrytest::whileModal(inWindow);
                QTest::keyClick(menu, Qt::Key_Return);
            }
        }
    }

    // The counts start at -1, so a window that was never read shows as -1 rather than as an empty
    // grid's 0.
    struct Seen {
        QString caption, button;
        int helpContext = 0;
        bool download = false, modal = false;
        int counts = -1, assessments = -1;
    };
    Seen open(const QStringList& path) {
        Seen seen;
        chooseFromMenu(path, [&seen] {
            auto* f = qobject_cast<TfrmIBAWebProgress*>(QApplication::activeModalWidget());
            ASSERT_NE(f, nullptr);
            // GridView1's row count is kept as counts and GridView2's as assessments.
            seen = {f->Caption(),        f->btnStart->text(),      GetHelpContext(f),       f->IsDownloadMode(),
                    f->isShowingModal(), f->GridView1->rowCount(), f->GridView2->rowCount()};
            QApplication::setActiveWindow(f);
            // Escape closes the modal window, which lets the Return click in chooseFromMenu
            // return.
            QTest::keyClick(f, Qt::Key_Escape);
        });
        settle();
        // Closed windows are freed here, so the FindForm check after each open finds nothing left
        // behind.
        entrytest::freeClosedWindows();
        return seen;
    }

    vaktest::TestInstallation installation;
    vaktest::ScriptedPrompts prompts;
    vaktest::ScratchDir positions;
};

TEST_F(IbaExchangeMainWindowTest, TheProgramMenuOpensTheWindowInBothModes) {
    const Seen upload = open({QStringLiteral("Exporter observarioner"), QStringLiteral("Upload IBA-bearbejdninger")});
    EXPECT_EQ(upload.caption, QStringLiteral("Upload IBA-tællinger"));
    EXPECT_EQ(upload.button, QStringLiteral("Start"));
    EXPECT_EQ(upload.helpContext, 30004);
    EXPECT_FALSE(upload.download);
    EXPECT_TRUE(upload.modal);
    // The upload window lists the local assessments before anything is sent.
    EXPECT_EQ(upload.assessments, 3) << "the local assessments are listed";
    EXPECT_EQ(vak::FindForm<TfrmIBAWebProgress>(), nullptr) << "Esc closed it";

    const Seen download =
        open({QStringLiteral("Importér observationer"), QStringLiteral("Download IBA-bearbejdninger")});
    EXPECT_EQ(download.caption, QStringLiteral("Download IBA-tællinger"));
    EXPECT_EQ(download.button, QStringLiteral("&Fremsøg"));
    EXPECT_EQ(download.helpContext, 30005);
    EXPECT_TRUE(download.download);
    EXPECT_TRUE(download.modal);
    // Download mode opens with both grids empty; nothing is fetched until a search.
    EXPECT_EQ(download.counts, 0);
    EXPECT_EQ(download.assessments, 0);
    // Neither mode asked the user anything.
    EXPECT_TRUE(prompts.asked.isEmpty());
}

} // namespace
