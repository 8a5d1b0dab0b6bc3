// OpdatVak's window: its modes, an automatic run, a failing run and a run out of every range.
#include "upgrader/MainForm.h"
#include "tests/support/ScriptedPrompts.h"
#include "tests/upgrader/OldInstallation.h"
#include "upgrader/LogViewerDialog.h"

#include <QCoreApplication>
#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace upgradetest;

namespace {

// The prompt expected only from the window started with no arguments at all.
const QString NoArgumentsText = QStringLiteral("Programmet startes med tre parametre. <MANUEL/AUTO> [STI] [VERSION]");

// The command line of an automatic run: mode, installation folder and version.
QStringList automatic(const OldInstallation& installation, const QString& version) {
    return {QStringLiteral("AUTO"), installation.folder(), version};
}

} // namespace

TEST(UpgraderWindow, CommandLineModes) {
    vaktest::ScriptedPrompts prompts;
    {
        // Manual mode, here in mixed case, defaults the folder to the program's own folder and
        // locks both edits.
        TForm1 form({QStringLiteral("Manuel")});
        EXPECT_EQ(form.windowTitle(), QStringLiteral("Opdatering af Vaktavlen"));
        // The folder is shown with native separators, so it is converted before comparing with the
        // program's folder.
        EXPECT_EQ(QDir::fromNativeSeparators(form.Edit1->text()), QCoreApplication::applicationDirPath());
        EXPECT_FALSE(form.AutoRun);
        EXPECT_FALSE(form.Edit1->isEnabled());
        EXPECT_FALSE(form.MaskEdit1->isEnabled());
        EXPECT_EQ(form.MaskEdit1->text().trimmed(), QStringLiteral("30160"));
        EXPECT_TRUE(form.BitBtn2->isEnabled());
        EXPECT_FALSE(form.BitBtn1->isEnabled());
    }
    {
        TForm1 form({QStringLiteral("AUTO"), QStringLiteral("/inst"), QStringLiteral("3.0.3.65")});
        EXPECT_TRUE(form.AutoRun);
        EXPECT_EQ(form.Edit1->text(), QStringLiteral("/inst"));
        EXPECT_EQ(form.MaskEdit1->text().trimmed(), QStringLiteral("30365"));
    }
    {
        // AUTO without folder and version does not run automatically and leaves the folder empty.
        TForm1 form({QStringLiteral("AUTO")});
        EXPECT_FALSE(form.AutoRun);
        EXPECT_TRUE(form.Edit1->text().isEmpty());
    }
    // None of the three windows so far has prompted.
    EXPECT_TRUE(prompts.asked.isEmpty());
    {
        // With no arguments at all the window prompts, as checked after this block.
        TForm1 form({});
        EXPECT_FALSE(form.AutoRun);
        // "Start" without a folder runs nothing.
        form.BitBtn2->click();
        EXPECT_TRUE(form.MemoLines().join(QString()).isEmpty());
    }
    EXPECT_EQ(prompts.texts(), QStringList{NoArgumentsText});
}

TEST(UpgraderWindow, AutomaticRunUpgradesAndCloses) {
    OldInstallation installation(QStringLiteral("3.0.3.65"));
    // The layout is built, then the test's database is closed before the upgrader runs on the same
    // folder.
    installation.makeVersion303Layout();
    installation.db().close();
    LogRecorder logs;
    TForm1 form(automatic(installation, QStringLiteral("3.0.3.65")));
    // No pauses in the run, and the log viewer is replaced by a recorder so no dialog appears.
    form.WaitMs = 0;
    form.LogViewer = logs.viewer();
    form.show();
    // An automatic run that succeeds closes the window itself; the test waits up to 20 seconds for
    // that.
    QTRY_VERIFY_WITH_TIMEOUT(!form.isVisible(), 20000);

    const QStringList lines = form.MemoLines();
    ASSERT_GE(lines.size(), 5);
    EXPECT_EQ(lines.mid(0, 3), QStringList({QStringLiteral("OPGRADERINGEN STARTES VENT VENLIGST..."), QString(),
                                            QStringLiteral("Directories og programfiler kontrolleres...")}));
    EXPECT_TRUE(lines.at(3).startsWith(QLatin1String("Opgraderer ")));
    EXPECT_TRUE(lines.contains(QStringLiteral("       Tabelopgradering udført.")));
    const QStringList ending = {
        QStringLiteral("Opdatering/Kontrol af databasen (version 30365 er afsluttet"),
        QString(),
        QStringLiteral("Vælg <Afslut> for at fuldføre opgraderingen"),
        QStringLiteral("BEMÆRK: DET ER VIGTIGT AT SYNKRONISERE SINE TABELLER EFTER DENNE OPDATERING"),
        QString(),
        QStringLiteral("Vælg <Afslut> for at fuldføre opgraderingen"),
    };
    // The closing instruction comes twice, the second time after the synchronisation notice.
    EXPECT_EQ(lines.mid(lines.size() - ending.size()), ending);
    EXPECT_TRUE(form.BitBtn1->isEnabled());
    EXPECT_FALSE(form.BitBtn2->isEnabled());
    EXPECT_FALSE(form.UpgDatabase.isOpen());

    // The run created LOKGRP and marked the settings for synchronisation.
    EXPECT_TRUE(installation.hasTable(QStringLiteral("LOKGRP")));
    EXPECT_EQ(installation.ini(QStringLiteral("UPGRADE"), QStringLiteral("SYNC")), QStringLiteral("1"));
}

TEST(UpgraderWindow, FailingRunShowsItsErrorAndStaysOpen) {
    OldInstallation installation(QStringLiteral("3.0.3.65"));
    installation.addOldTripTable(QStringLiteral("TURDATA_Data")); // no owner table: the first change fails
    installation.db().close();
    LogRecorder logs;
    TForm1 form(automatic(installation, QStringLiteral("3.0.3.65")));
    form.WaitMs = 0;
    form.LogViewer = logs.viewer();
    form.show();
    // Waits for the table pass line, then a little longer, to see that the window stays open after
    // the failure.
    QTRY_VERIFY_WITH_TIMEOUT(form.MemoLines().contains(QStringLiteral("       Tabelopgradering udført.")), 20000);
    QTest::qWait(200);
    EXPECT_TRUE(form.isVisible());
    EXPECT_FALSE(form.BitBtn1->isEnabled());
    EXPECT_TRUE(form.BitBtn2->isEnabled());
    const QStringList lines = form.MemoLines();
    // The line before the error names the format check for 30365; the error itself mentions the
    // missing SYSTEM table.
    EXPECT_EQ(lines.at(lines.size() - 2),
              QStringLiteral("Kontrollerer at databasen overholder formatet for version 30365"));
    EXPECT_NE(lines.last().indexOf(QStringLiteral("SYSTEM")), -1) << lines.last().toStdString();
    // The failing run opened its step log, named after the version, in the viewer.
    EXPECT_EQ(logs.shown, QStringList{installation.file(QStringLiteral("30365.log"))});
    // The failure leaves the trip table without the fulllist column.
    EXPECT_FALSE(installation.tableDef(QStringLiteral("TURDATA_Data")).column(QStringLiteral("fulllist")));
    form.close();
}

TEST(UpgraderWindow, VersionOutsideEveryRangeRunsTheTablePassOnly) {
    OldInstallation installation(QStringLiteral("3.1.2.5"));
    installation.makeVersion303Layout();
    installation.db().close();
    LogRecorder logs;
    TForm1 form(automatic(installation, QStringLiteral("3.1.2.5")));
    form.WaitMs = 0;
    form.LogViewer = logs.viewer();
    form.show();
    QTRY_VERIFY_WITH_TIMEOUT(!form.isVisible(), 20000);
    EXPECT_EQ(form.MemoLines().last(), QStringLiteral("       Tabelopgradering udført."));
    EXPECT_FALSE(form.BitBtn1->isEnabled());
    EXPECT_FALSE(installation.hasTable(QStringLiteral("LOKGRP")));
}

TEST(UpgraderWindow, TooOldInstallationEndsWithTheFailureText) {
    OldInstallation installation(QStringLiteral("3.0.1.50"));
    TForm1 form(automatic(installation, QStringLiteral("3.0.1.50")));
    form.WaitMs = 0;
    form.show();
    QTRY_VERIFY_WITH_TIMEOUT(!form.isVisible(), 20000);
    const QStringList lines = form.MemoLines();
    const QStringList ending = {
        QStringLiteral("Denne version af Vaktavlen kan ikke opgraderes med dette opdateringsprogram!"),
        QString(),
        UpgradeFailedText,
    };
    // The run ends with the refusal text and the general failure text, and leaves only the closing
    // button enabled.
    EXPECT_EQ(lines.mid(lines.size() - ending.size()), ending);
    EXPECT_TRUE(form.BitBtn1->isEnabled());
    EXPECT_FALSE(form.BitBtn2->isEnabled());
}

TEST(UpgraderWindow, StartWhileARunIsBusyDoesNotStartASecond) {
    OldInstallation installation(QStringLiteral("3.1.2.5"));
    installation.makeVersion303Layout();
    installation.db().close();
    TForm1 form({QStringLiteral("MANUEL")});
    form.Edit1->setText(installation.folder());
    // A long wait keeps the first run busy while the second click arrives.
    form.WaitMs = 60000;
    form.show();
    // The first repaint of the run processes this click.
    QTimer::singleShot(0, &form, [&form] { form.BitBtn2->click(); });
    form.BitBtn2->click();
    // The second click found a run in progress, so the start banner appears once.
    EXPECT_EQ(form.MemoLines().count(QStringLiteral("OPGRADERINGEN STARTES VENT VENLIGST...")), 1);
    form.close();
}

TEST(UpgraderWindow, Screenshots) {
    OldInstallation installation(QStringLiteral("3.0.4.1"));
    installation.makeVersion303Layout();
    installation.db().close();
    LogRecorder logs;
    TForm1 form({QStringLiteral("MANUEL")});
    form.Edit1->setText(installation.folder());
    form.MaskEdit1->setText(QStringLiteral("30401"));
    form.WaitMs = 60000;
    form.LogViewer = logs.viewer();
    form.show();
    QTest::mouseClick(form.BitBtn2, Qt::LeftButton);
    EXPECT_TRUE(form.BitBtn1->isEnabled());
    // Pictures only where the screenshot setting asks for them.
    const QString screens = qEnvironmentVariable("VAK_SCREENSHOT_DIR");
    // Pictures are taken only when the folder is set and can be created; otherwise only the
    // window's state is checked.
    const bool pictures = !screens.isEmpty() && QDir().mkpath(screens);
    if (pictures) {
        EXPECT_TRUE(form.grab().save(screens + QStringLiteral("/upgrader-opdatvak.png")));
    }
    form.close();

    // A hand-written step log listing a row that could not be converted, for the viewer to show as
    // a file.
    const QString log = installation.file(QStringLiteral("30589.log"));
    QFile file(log);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("Følgende kunne ikke konverteres og bør behandles manuelt:\n\n"
               "FUGLEDATA_Tur.dat:    Dato:01-05-2004 Loknr:101 Obser:DEF Art:06000   id:(6)\n");
    file.close();
    vak::LogViewerDialog viewer(log);
    viewer.show();
    // The viewer must show the file's text, checked by one of its fields.
    EXPECT_NE(viewer.Text->toPlainText().indexOf(QStringLiteral("Art:06000")), -1);
    if (pictures) {
        EXPECT_TRUE(viewer.grab().save(screens + QStringLiteral("/upgrader-steplog.png")));
    }
}
