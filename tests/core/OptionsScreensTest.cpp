// Pictures of the options, news, backup and trip-report windows for a look by eye; written only when
// VAK_SCREENSHOT_DIR names a folder.
#include "core/BackupFormU.h"
#include "core/NewsFormU.h"
#include "core/OptionsFormU.h"
#include "core/TripRepFormU.h"
#include "platform/ui/GradientProgressBar.h"
#include "tests/core/SetupFixture.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

// One scratch installation serves all three windows, and its settings and window-position files
// are set before any window is built so the windows read and save there. Each shot waits 50 ms
// after show, so layout and painting have run before grab.
TEST(Screens, OptionsNewsAndBackupWindows) {
    const QString folder = qEnvironmentVariable("VAK_SCREENSHOT_DIR");
    if (folder.isEmpty())
        GTEST_SKIP() << "VAK_SCREENSHOT_DIR not set";
    // mkpath also succeeds when the folder already exists, so a new run writes over the pictures
    // of the last one.
    QDir().mkpath(folder);
    setuptest::Installation inst;
    // Both static paths stay set for every TfrmVAK made later, until they are cleared at the end
    // of the test.
    vak::TfrmVAK::setSettingsFileName(inst.iniFile());
    vak::TfrmVAK::setPositionStoreFile(inst.file(QStringLiteral("forms.ini")));

    TfrmOptions options;
    options.show();
    QTest::qWait(50);
    EXPECT_TRUE(options.grab().save(folder + QStringLiteral("/options-form.png")));

    // The page is written as UTF-8 bytes and its meta tag declares utf-8, so the Danish letters
    // show correctly in the picture.
    QFile page(inst.file(QStringLiteral("whatsnew.htm")));
    ASSERT_TRUE(page.open(QIODevice::WriteOnly));
    page.write(
        QStringLiteral("<html><head><meta charset=\"utf-8\"></head><body><h2>Nyt i version 3.1.3.8</h2>"
                       "<p>Denne version retter fejl i søgninger og i indlæsning af ældre filer.</p>"
                       "<ul><li>Backup skriver nu en sikker kopi af databasen.</li>"
                       "<li>Opdateringer kontrolleres med udgiverens signatur.</li></ul>"
                       "<pre>Vaktavle3.ini  [UPDATE] PUBLISHERKEY</pre>"
                       "<p>Se mere på <a href=\"https://vaktavlen.example\">vaktavlen.example</a>.</p></body></html>")
            .toUtf8());
    page.close();
    TNewsForm news;
    // If LoadNews reports false the test stops here, so no news picture is taken of a failed load.
    ASSERT_TRUE(news.LoadNews(QStringLiteral("Nyheder"), inst.file(QStringLiteral("whatsnew.htm")),
                              QStringLiteral("SHOWNEWS"), QStringLiteral("Vis altid ved opstart")));
    news.show();
    QTest::qWait(50);
    EXPECT_TRUE(news.grab().save(folder + QStringLiteral("/news-form.png")));

    TBackupForm backup(inst.dm(), nullptr);
    // The path and the bar are filled by hand so the picture shows a typical backup in progress.
    backup.Edit1->setText(QStringLiteral("/home/fugl/vaktavle3data.zip"));
    backup.ProgressBar1->setValue(420);
    backup.show();
    QTest::qWait(50);
    EXPECT_TRUE(backup.grab().save(folder + QStringLiteral("/backup-form.png")));

    // Clearing both static paths keeps later tests in the process from using files of this
    // installation, which goes away with inst.
    vak::TfrmVAK::setSettingsFileName({});
    vak::TfrmVAK::setPositionStoreFile({});
}

TEST(Screens, TripRepFormAtNineAndTwelvePoints) {
    const QString folder = qEnvironmentVariable("VAK_SCREENSHOT_DIR");
    if (folder.isEmpty())
        GTEST_SKIP() << "VAK_SCREENSHOT_DIR not set";
    QDir().mkpath(folder);
    // The application font is saved and put back after the loop, because setFont changes it for
    // every window made later in the process.
    const QFont original = QApplication::font();
    for (const int size : {9, 12}) {
        QFont font = original;
        font.setPointSize(size);
        QApplication::setFont(font);
        // A new form is built after each setFont so it is laid out at that size, giving
        // trip-rep-form-9pt.png and trip-rep-form-12pt.png.
        TTripRepForm form;
        form.show();
        QTest::qWait(50);
        EXPECT_TRUE(form.grab().save(folder + QStringLiteral("/trip-rep-form-%1pt.png").arg(size)));
    }
    QApplication::setFont(original);
}
