/*
 * Tests the swap helper window TForm1. The window takes Name=value arguments and, on its timer,
 * waits for the installed program to let go of its folder lock. It then checks the download
 * against a signed manifest and version, moves it over the installed program, starts it and closes
 * itself. The fixture builds a scratch program folder holding an executable old program, a new
 * download in Temp, a publisher key and a manifest signed with that key. Both programs leave a
 * marker when run, so the marker shows which one was started. Tests drive the window through
 * runToEnd or by hand, collect errors through ErrorHandler and then check the files, the progress
 * bar and the marker.
 */
#include "swap/MainForm.h"
#include "platform/ui/GradientButton.h"
#include "platform/ui/GradientPanel.h"
#include "platform/ui/GradientProgressBar.h"
#include "platform/util/ProgramFolderLock.h"
#include "tests/support/LockHolder.h"
#include "tests/support/TestSupport.h"
#include "tests/swap/SwapFixtures.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

using namespace swaptest;

namespace {

::testing::AssertionResult near(const QColor& actual, const char* expected, int tolerance = 12) {
    // The expected colour is parsed from a name such as "#BCD0D3". Each of red, green and blue may
    // differ by up to tolerance and alpha is not compared. With the default 12, a red of 0xBC =
    // 188 passes from 176 to 200, and a tolerance of 0 demands an exact match.
    const QColor e(QLatin1String{expected});
    if (qAbs(actual.red() - e.red()) <= tolerance && qAbs(actual.green() - e.green()) <= tolerance &&
        qAbs(actual.blue() - e.blue()) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << actual.name().toStdString() << " is not near " << expected;
}

// Runs the event loop until the window has closed; false after ten seconds.
bool waitUntilClosed(const QWidget& form) {
    // A local loop polls visibility every millisecond, and a 10-second single shot quits it
    // regardless. The result reads visibility again, so a timeout gives false.
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!form.isVisible())
            loop.quit();
    });
    poll.start(1);
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    loop.exec();
    return !form.isVisible();
}

// A program folder whose installed program and download both leave a marker when run.
class MainFormTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Otherwise QApplication would quit when the window closes as the last visible one, and
        // later waits in the suite would have no running application.
        QApplication::setQuitOnLastWindowClosed(false);
        QDir().mkpath(dir.file(QStringLiteral("Temp")));
        // The download reads "new" and the installed program "old", and both point at the same
        // marker. Only the installed one starts out executable.
        writeFile(source, programText(QStringLiteral("new"), marker));
        writeFile(dest, programText(QStringLiteral("old"), marker), kReadWrite | QFileDevice::ExeOwner);
        writePublisherKey(dir.path(), key);
        // The manifest in Temp is signed with the key written beside the program and names the
        // download as it is now, so by default the download passes the check.
        manifest = writeManifest(dir.file(QStringLiteral("Temp")), key, source);
    }

    // Runs the window with a fast timer until it closes; the errors it reported.
    QStringList runToEnd(TForm1& form) {
        QStringList errors;
        // Collecting the messages replaces the critical message box that the window shows when no
        // handler is set, as ErrorIsShownInAMessageBox checks.
        form.ErrorHandler = [&](const QString& text) { errors.append(text); };
        // A 1 ms interval lets the timer-driven steps run through quickly.
        form.Timer1->setInterval(1);
        form.show();
        EXPECT_TRUE(waitUntilClosed(form));
        return errors;
    }

    // Both files must be unchanged and no program may have been started.
    void expectUntouched() {
        EXPECT_EQ(readFile(source), programText(QStringLiteral("new"), marker));
        EXPECT_EQ(readFile(dest), programText(QStringLiteral("old"), marker));
        QTest::qWait(200); // time enough for a wrongly started program to leave its marker
        EXPECT_FALSE(QFile::exists(marker));
    }

    vaktest::ScratchDir dir;
    QString source = dir.file(QStringLiteral("Temp/Vaktavle3.tmp"));
    QString dest = dir.file(QStringLiteral("Vaktavle3"));
    QString marker = dir.file(QStringLiteral("started"));
    vaktest::SigningKey key;
    QString manifest;
};

} // namespace

TEST_F(MainFormTest, WindowAsDesigned) {
    TForm1 form({});
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    // With no arguments the window would run on and close, as MissingArgumentsOnlyCloseTheWindow
    // shows, so the timer is stopped while layout and colours are checked.
    form.Timer1->stop();

    EXPECT_EQ(form.size(), QSize(314, 71));
    EXPECT_TRUE(form.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(form.windowTitle().isEmpty());
    // The window counts as centred when its centre lies within 2 pixels, by Manhattan distance, of
    // the screen's centre.
    EXPECT_LE((form.geometry().center() - form.screen()->geometry().center()).manhattanLength(), 2);
    EXPECT_EQ(form.Panel1->geometry(), form.rect());
    EXPECT_EQ(form.ProgressBar1->geometry(), QRect(8, 49, 299, 16));
    EXPECT_EQ(form.XiButton1->geometry(), QRect(232, 8, 75, 25));
    EXPECT_EQ(form.XiButton1->text(), QStringLiteral("Afbryd"));
    EXPECT_EQ(form.Timer1->interval(), 50);
    EXPECT_EQ(form.ProgressBar1->minimum(), 0);
    EXPECT_EQ(form.ProgressBar1->maximum(), 100);
    EXPECT_EQ(form.ProgressBar1->step(), 1);

    // A value of 40 out of 100 over the 299-pixel bar ends near x = 8 + 0.4 × 299 ≈ 128. So x = 20
    // samples the filled part and x = 290 the empty part.
    form.ProgressBar1->setValue(40);
    const QImage image = form.grab().toImage();
    EXPECT_TRUE(near(image.pixelColor(100, 0), "#BCD0D3"));    // panel, top
    EXPECT_TRUE(near(image.pixelColor(100, 70), "#86ADB0"));   // panel, bottom
    EXPECT_TRUE(near(image.pixelColor(8, 49), "#000000", 0));  // bar border
    EXPECT_TRUE(near(image.pixelColor(20, 50), "#CECECE"));    // filled part, top
    EXPECT_TRUE(near(image.pixelColor(20, 63), "#737373"));    // filled part, bottom
    EXPECT_TRUE(near(image.pixelColor(290, 50), "#464646"));   // empty part, top
    EXPECT_TRUE(near(image.pixelColor(290, 63), "#6F6F6F"));   // empty part, bottom
    EXPECT_TRUE(near(image.pixelColor(269, 8), "#495E69", 4)); // button border
    EXPECT_TRUE(near(image.pixelColor(236, 10), "#BCD0D3"));   // button face, top

    // The anchors keep the bar along the bottom and the button in the top right corner.
    form.resize(400, 100);
    // Growing by 86 × 29 moves the bar down 29 (49 to 78) and widens it by 86 (299 to 385). The
    // button moves right by 86 (232 to 318), keeping its 7-pixel right margin (314 − 307 = 400 −
    // 393).
    EXPECT_EQ(form.ProgressBar1->geometry(), QRect(8, 78, 385, 16));
    EXPECT_EQ(form.XiButton1->geometry(), QRect(318, 8, 75, 25));
    form.resize(314, 71);

    // A screenshot is saved only when VAK_SCREENSHOT_DIR names a folder that exists or can be
    // made.
    const QString screens = qEnvironmentVariable("VAK_SCREENSHOT_DIR");
    if (!screens.isEmpty() && QDir().mkpath(screens))
        image.save(screens + QStringLiteral("/vaktavleexec.png"));
}

TEST_F(MainFormTest, SwapsAfterTheWaitWithNamesInAnyCase) {
    // Argument names match in any case, and the unknown Further= is counted in ArgList but has no
    // effect.
    TForm1 form({QStringLiteral("sOURCEFILE=") + source, QStringLiteral("destfile=") + dest,
                 QStringLiteral("MANIFEST=") + manifest, QStringLiteral("Further=ignored")});
    EXPECT_EQ(form.ArgList.size(), 4);
    EXPECT_TRUE(runToEnd(form).isEmpty());
    EXPECT_EQ(form.ProgressBar1->value(), 100);
    // A finished swap leaves the bar full, the timer stopped, Temp without the download, and the
    // new program in place and started, since its marker reads "new".
    EXPECT_FALSE(form.Timer1->isActive());
    EXPECT_FALSE(QFile::exists(source));
    EXPECT_EQ(readFile(dest), programText(QStringLiteral("new"), marker));
    EXPECT_EQ(waitForFile(marker), QByteArray("new"));
}

TEST_F(MainFormTest, CancelTouchesNothing) {
    // The program to replace still runs.
    vaktest::LockHolder running(vak::ProgramFolderLockFile(dir.path()), vak::FileLock::Open::CreateMissing);
    ASSERT_TRUE(running.holds());
    TForm1 form({QStringLiteral("Sourcefile=") + source, QStringLiteral("DestFile=") + dest});
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    // The click stops the timer and hides the window at once, before the bar reaches 100.
    QTest::mouseClick(form.XiButton1, Qt::LeftButton);
    EXPECT_FALSE(form.Timer1->isActive());
    EXPECT_FALSE(form.isVisible());
    EXPECT_LT(form.ProgressBar1->value(), 100);
    expectUntouched();
}

// The swap waits for the program to replace to let go of its folder, however long it takes within the
// wait, and then replaces it at once.
TEST_F(MainFormTest, SwapsOnceTheProgramHasLetGoOfItsFolder) {
    const QString lockFile = vak::ProgramFolderLockFile(dir.path());
    vaktest::LockHolder running(lockFile, vak::FileLock::Open::CreateMissing);
    ASSERT_TRUE(running.holds());
    TForm1 form({QStringLiteral("Sourcefile=") + source, QStringLiteral("DestFile=") + dest,
                 QStringLiteral("Manifest=") + manifest});
    QStringList errors;
    form.ErrorHandler = [&](const QString& text) { errors.append(text); };
    form.Timer1->setInterval(1);
    form.show();
    // Many looks at the folder while the program runs: nothing is replaced.
    QTest::qWait(500);
    EXPECT_TRUE(form.isVisible());
    EXPECT_TRUE(form.Timer1->isActive());
    EXPECT_LT(form.ProgressBar1->value(), 100);
    EXPECT_EQ(readFile(dest), programText(QStringLiteral("old"), marker));

    // The program ends as a killed one does: its lock file stays behind, held by nobody.
    running.kill();
    // Once the holder is killed the swap goes ahead without an error, and the lock file it left
    // behind is expected to be gone afterwards.
    ASSERT_TRUE(waitUntilClosed(form));
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(form.ProgressBar1->value(), 100);
    EXPECT_EQ(readFile(dest), programText(QStringLiteral("new"), marker));
    EXPECT_EQ(waitForFile(marker), QByteArray("new"));
    EXPECT_FALSE(QFile::exists(lockFile));
}

// A program that keeps its folder past the wait: the user is told, nothing is replaced or started, and
// the download stays.
TEST_F(MainFormTest, GivesUpWhenTheProgramKeepsItsFolderPastTheWait) {
    const QString lockFile = vak::ProgramFolderLockFile(dir.path());
    vaktest::LockHolder running(lockFile, vak::FileLock::Open::CreateMissing);
    ASSERT_TRUE(running.holds());
    TForm1 form({QStringLiteral("Sourcefile=") + source, QStringLiteral("DestFile=") + dest,
                 QStringLiteral("Manifest=") + manifest});
    // The default wait is 60000 ms. Shortened to 1500 ms, it appears as 2 seconds in the expected
    // message, which gives the folder with native separators.
    EXPECT_EQ(form.FolderWaitMs, 60000);
    form.FolderWaitMs = 1500;
    EXPECT_EQ(runToEnd(form), QStringList{QStringLiteral("Opdateringen er ikke gennemført, da Vaktavlen 3 i mappen "
                                                         "%1 stadig kører efter 2 sekunder. Afslut Vaktavlen 3, og "
                                                         "hent opdateringen igen.")
                                              .arg(QDir::toNativeSeparators(dir.path()))});
    expectUntouched();
    // The lock file of the still-running program is left in place.
    EXPECT_TRUE(QFile::exists(lockFile));
}

TEST_F(MainFormTest, MissingArgumentsOnlyCloseTheWindow) {
    // The cases are: no arguments, only the download, only the destination, an empty download
    // value, and the download under the unknown name Source=. Each must close with no error and a
    // full bar, and the files are checked once at the end.
    const QList<QStringList> cases{
        {},
        {QStringLiteral("Sourcefile=") + source},
        {QStringLiteral("DestFile=") + dest},
        {QStringLiteral("Sourcefile="), QStringLiteral("DestFile=") + dest},
        {QStringLiteral("Source=") + source, QStringLiteral("DestFile=") + dest},
    };
    for (const QStringList& arguments : cases) {
        TForm1 form(arguments);
        EXPECT_TRUE(runToEnd(form).isEmpty()) << arguments.join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(form.ProgressBar1->value(), 100);
    }
    expectUntouched();
}

// A download that is not the signed manifest's program is neither moved nor started, but deleted.
TEST_F(MainFormTest, DownloadThatFailsTheManifestIsDeleted) {
    // A key other than the fixture's, so that a manifest it signs fails the signature check.
    const vaktest::SigningKey stranger;
    struct Case {
        const char* name;
        std::function<QString()> manifestArgument;
        const char* reason;
    };
    const QList<Case> cases{
        {"no manifest named", [] { return QString(); },
         "intet opdateringsmanifest er angivet (argumentet Manifest= mangler)"},
        {"manifest missing",
         [&] {
             // Removing the fixture's manifest leaves the argument naming a file that does not
             // exist. Later cases write fresh manifests and do not use this one.
             QFile::remove(manifest);
             return manifest;
         },
         "opdateringsmanifestet mangler på serveren"},
        {"signed by another key", [&] { return writeManifest(dir.file(QStringLiteral("Temp")), stranger, source); },
         "opdateringsmanifestets signatur mangler eller passer ikke"},
        {"the file under another role",
         [&] { return writeManifest(dir.file(QStringLiteral("Temp")), key, source, QStringLiteral("swaphelper")); },
         "filen er ikke den, manifestet nævner"},
        {"the file changed after the check",
         [&] {
             const QString path = writeManifest(dir.file(QStringLiteral("Temp")), key, source);
             // The manifest is made for the "new" content, and then the file is overwritten with
             // "evil", so the download no longer matches what the manifest names.
             writeFile(source, programText(QStringLiteral("evil"), marker));
             return path;
         },
         "filen er ikke den, manifestet nævner"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The download is rewritten each round because the previous case deleted it.
        writeFile(source, programText(QStringLiteral("new"), marker));
        const QString argument = c.manifestArgument();
        QStringList arguments{QStringLiteral("Sourcefile=") + source, QStringLiteral("DestFile=") + dest};
        if (!argument.isEmpty())
            arguments << QStringLiteral("Manifest=") + argument;
        TForm1 form(arguments);
        const QStringList errors = runToEnd(form);
        // Exactly one error is expected: the download's path, the reason in parentheses, and a
        // note that the download was deleted.
        ASSERT_EQ(errors.size(), 1);
        EXPECT_EQ(errors.first(), source + QStringLiteral(" kunne ikke verificeres (") + QString::fromUtf8(c.reason) +
                                      QStringLiteral("). Den hentede fil er slettet."));
        EXPECT_FALSE(QFile::exists(source));
        EXPECT_EQ(readFile(dest), programText(QStringLiteral("old"), marker));
        // This gives a wrongly started program time to leave its marker.
        QTest::qWait(100);
        EXPECT_FALSE(QFile::exists(marker));
    }
}

// The version table: the signed program replaces the installed one only when its parts are newer.
TEST_F(MainFormTest, SignedProgramReplacesOnlyAnOlderInstalledVersion) {
    struct Case {
        const char* installed;
        const char* signedVersion;
        bool swapped;
    };
    for (const Case& c : {Case{"3.1.3.7", "3.0.99.0", false}, Case{"3.0.99.0", "3.1.3.7", true},
                          Case{"3.1.9.9", "3.1.10.0", true}, Case{"3.1.10.0", "3.1.9.9", false},
                          Case{"3.1.3.7", "3.1.3.07", false}, Case{"3.1.10.0", "3.1.10.0", false}}) {
        SCOPED_TRACE(std::string(c.installed) + " installed, " + c.signedVersion + " signed");
        // The installed program gets a real version record, which needs objcopy; without objcopy
        // the test is skipped.
        if (!writeProgramOfVersion(dest, QString::fromLatin1(c.installed)))
            GTEST_SKIP() << "no objcopy to give a program its version record";
        const QByteArray installed = readFile(dest);
        // The marker is removed so that a program started in an earlier round cannot satisfy this
        // one.
        QFile::remove(marker);
        writeFile(source, programText(QStringLiteral("new"), marker));
        const QString signedManifest = writeManifest(dir.file(QStringLiteral("Temp")), key, source,
                                                     QStringLiteral("program"), QString::fromLatin1(c.signedVersion));
        TForm1 form({QStringLiteral("Sourcefile=") + source, QStringLiteral("DestFile=") + dest,
                     QStringLiteral("Manifest=") + signedManifest});
        const QStringList errors = runToEnd(form);
        // The download is gone whether it was swapped in or refused.
        EXPECT_FALSE(QFile::exists(source));
        if (c.swapped) {
            EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char(' ')).toStdString();
            EXPECT_EQ(waitForFile(marker), QByteArray("new"));
        } else {
            ASSERT_EQ(errors.size(), 1);
            EXPECT_TRUE(errors.first().contains(QStringLiteral("(versionen er ikke nyere end den installerede)")))
                << errors.first().toStdString();
            // A refused download leaves the installed program byte for byte as it was.
            EXPECT_EQ(readFile(dest), installed);
        }
    }
}

TEST_F(MainFormTest, MissingDownloadReportsTheErrorAndStartsNothing) {
    QFile::remove(source);
    TForm1 form({QStringLiteral("Sourcefile=") + source, QStringLiteral("DestFile=") + dest});
    // With the download missing, the move fails with this text and the installed program is
    // neither replaced nor started.
    EXPECT_EQ(runToEnd(form), QStringList{QStringLiteral("Unable to move ") + source + QStringLiteral(" to ") + dest});
    EXPECT_EQ(readFile(dest), programText(QStringLiteral("old"), marker));
    QTest::qWait(200);
    EXPECT_FALSE(QFile::exists(marker));
}

TEST_F(MainFormTest, ErrorIsShownInAMessageBox) {
    QFile::remove(source);
    TForm1 form({QStringLiteral("Sourcefile=") + source, QStringLiteral("DestFile=") + dest});
    // No ErrorHandler is set here, so the window reports the error its own way.
    form.Timer1->setInterval(1);

    QString shown;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QTimer answer;
    // Every 20 ms the timer looks for a modal message box, records its text and icon, and presses
    // Ok so the window can go on to close.
    QObject::connect(&answer, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            shown = box->text();
            icon = box->icon();
            box->button(QMessageBox::Ok)->click();
        }
    });
    answer.start(20);
    form.show();
    ASSERT_TRUE(waitUntilClosed(form));
    EXPECT_EQ(shown, QStringLiteral("Unable to move ") + source + QStringLiteral(" to ") + dest);
    EXPECT_EQ(icon, QMessageBox::Critical);
}
