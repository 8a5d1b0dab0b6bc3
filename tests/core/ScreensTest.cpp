// Pictures of the splash, the main window and Qt's own windows for a look by eye; written only when
// VAK_SCREENSHOT_DIR names a folder.
#include "core/AboutFormU.h"
#include "core/MainFormU.h"
#include "core/StartUp.h"
#include "tests/core/TestInstallation.h"
#include "tests/support/ScriptedPrompts.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPrintPreviewDialog>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

// Both splash timers are stopped straight after StartUp so the splash does not move on by itself.
// The test then sets the gauge to a fixed step, takes a picture, and steps into the main window by
// calling Timer1Timer directly.
TEST(Screens, SplashAndMainWindow) {
    const QString folder = qEnvironmentVariable("VAK_SCREENSHOT_DIR");
    if (folder.isEmpty())
        GTEST_SKIP() << "VAK_SCREENSHOT_DIR not set";
    QDir().mkpath(folder);

    vaktest::ScriptedPrompts prompts;
    // The first yes/no question raised during the start is answered No.
    prompts.messageAnswers.enqueue(vak::mrNo);
    vaktest::TestInstallation installation;
    installation.setOwner(1234, QStringLiteral("JENS"));
    // Two named databases with descriptions fill the main window's database list for the picture.
    installation.addNamedDatabase(QStringLiteral("Data"), QStringLiteral("Standarddatabase"), 128);
    installation.addNamedDatabase(QStringLiteral("Skagen"), QStringLiteral("Træktællinger Skagen Gren 2024"), 57);
    installation.setIni(QStringLiteral("SYSTEM"), QStringLiteral("SERVERHOST"), QStringLiteral("vaktavlen.example"));

    StartUp(installation.programFile());
    VakAboutForm->Timer1->stop();
    VakAboutForm->Timer2->stop();
    QCoreApplication::processEvents();
    // A fixed gauge step makes the splash picture the same on every run.
    VakAboutForm->SetGaugeProgress(9);
    EXPECT_TRUE(VakAboutForm->grab().save(folder + QStringLiteral("/splash.png")));

    // Calling the timer's slot by hand does what its tick would do, and the following event passes
    // handle what it queues before the main window is filled.
    VakAboutForm->Timer1Timer();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    MainForm->FillDatabaseList();
    MainForm->SetStatusText(QStringLiteral("Klar"));
    // A fixed size keeps the picture the same from run to run.
    MainForm->resize(820, 560);
    QTest::qWait(50);
    EXPECT_TRUE(MainForm->grab().save(folder + QStringLiteral("/mainwindow.png")));

    // The point 60,24 inside the main window is mapped to screen coordinates for the popup, and
    // the menu is hidden again before ShutDown.
    MainForm->mDatabase->popup(MainForm->mapToGlobal(QPoint(60, 24)));
    QTest::qWait(50);
    EXPECT_TRUE(MainForm->mDatabase->grab().save(folder + QStringLiteral("/mainwindow-menu.png")));
    MainForm->mDatabase->hide();
    // ShutDown undoes StartUp so later tests in the process begin with no running program.
    ShutDown();
}

// Qt's own windows in Danish once the program has started: the file dialog, an edit box's context
// menu and the print preview, at 9 and 12 pt.
TEST(Screens, QtDialogsInDanish) {
    const QString folder = qEnvironmentVariable("VAK_SCREENSHOT_DIR");
    if (folder.isEmpty())
        GTEST_SKIP() << "VAK_SCREENSHOT_DIR not set";
    QDir().mkpath(folder);
    vaktest::ScriptedPrompts prompts;
    vaktest::TestInstallation installation;
    installation.setOwner(1234, QStringLiteral("JENS"));
    // The dialogs are built after StartUp, so they show in the language the start sets up.
    StartUp(installation.programFile());
    const QFont original = QApplication::font();
    for (int points : {9, 12}) {
        QFont font = original;
        font.setPointSize(points);
        QApplication::setFont(font);
        QFileDialog files(nullptr, QStringLiteral("Vælg fil"), installation.folder());
        // The non-native dialog is Qt's own widget, which grab can draw; a native dialog is not
        // drawn by Qt.
        files.setOption(QFileDialog::DontUseNativeDialog);
        files.show();
        QTest::qWait(50);
        EXPECT_TRUE(files.grab().save(folder + QStringLiteral("/qt-file-dialog-%1pt.png").arg(points)));
        QLineEdit edit(QStringLiteral("tekst"));
        // createStandardContextMenu gives the caller ownership of the menu, so the unique_ptr
        // frees it at the end of each pass.
        std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
        menu->popup(QPoint(10, 10));
        QTest::qWait(50);
        EXPECT_TRUE(menu->grab().save(folder + QStringLiteral("/qt-edit-menu-%1pt.png").arg(points)));
        QPrintPreviewDialog preview;
        preview.show();
        QTest::qWait(50);
        EXPECT_TRUE(preview.grab().save(folder + QStringLiteral("/qt-print-preview-%1pt.png").arg(points)));
    }
    // The font is restored before ShutDown, so later tests get the original size.
    QApplication::setFont(original);
    ShutDown();
}
