// Pictures of the splash and the main window for a look by eye; written only when VAK_SCREENSHOT_DIR
// names a folder.
#include "core/AboutFormU.h"
#include "core/MainFormU.h"
#include "core/StartUp.h"
#include "tests/core/TestInstallation.h"
#include "tests/support/ScriptedPrompts.h"

#include <QDir>
#include <QMenu>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

TEST(Screens, SplashAndMainWindow) {
    const QString folder = qEnvironmentVariable("VAK_SCREENSHOT_DIR");
    if (folder.isEmpty())
        GTEST_SKIP() << "VAK_SCREENSHOT_DIR not set";
    QDir().mkpath(folder);

    vaktest::ScriptedPrompts prompts;
    prompts.messageAnswers.enqueue(vak::mrNo);
    vaktest::TestInstallation installation;
    installation.setOwner(1234, QStringLiteral("JENS"));
    installation.addNamedDatabase(QStringLiteral("Data"), QStringLiteral("Standarddatabase"), 128);
    installation.addNamedDatabase(QStringLiteral("Skagen"), QStringLiteral("Træktællinger Skagen Gren 2024"),
                                  57);
    installation.setIni(QStringLiteral("SYSTEM"), QStringLiteral("SERVERHOST"),
                        QStringLiteral("vaktavlen.example"));

    StartUp(installation.programFile());
    VakAboutForm->Timer1->stop();
    VakAboutForm->Timer2->stop();
    QCoreApplication::processEvents();
    VakAboutForm->SetGaugeProgress(9);
    EXPECT_TRUE(VakAboutForm->grab().save(folder + QStringLiteral("/splash.png")));

    VakAboutForm->Timer1Timer();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    MainForm->FillDatabaseList();
    MainForm->SetStatusText(QStringLiteral("Klar"));
    MainForm->resize(820, 560);
    QTest::qWait(50);
    EXPECT_TRUE(MainForm->grab().save(folder + QStringLiteral("/mainwindow.png")));

    MainForm->mDatabase->popup(MainForm->mapToGlobal(QPoint(60, 24)));
    QTest::qWait(50);
    EXPECT_TRUE(MainForm->mDatabase->grab().save(folder + QStringLiteral("/mainwindow-menu.png")));
    MainForm->mDatabase->hide();
    ShutDown();
}
