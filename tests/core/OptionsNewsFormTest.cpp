// The options dialog, the news window and the empty trip-report window.
#include "core/NewsFormU.h"
#include "core/OptionsFormU.h"
#include "core/TripRepFormU.h"
#include "platform/ui/GradientButton.h"
#include "tests/core/SetupFixture.h"
#include "tests/support/ScriptedPrompts.h"

#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QPointer>
#include <QRadioButton>
#include <QSettings>
#include <QTest>
#include <QTextBrowser>

#include <gtest/gtest.h>

namespace {

// Shows the window as the active one, so that its keys reach it.
void showActive(QWidget* window) {
    window->show();
    window->activateWindow();
    // An ASSERT inside a void helper returns only from the helper, so a window that never becomes
    // active records a failure but the calling test carries on.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
}

// Deletes the windows that closed themselves.
void flushDeletes() {
    // Windows that delete themselves on close are only destroyed once their DeferredDelete events
    // are delivered, and these tests run no event loop, so this call is what lets the QPointer
    // checks that follow see null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void writeFile(const QString& path, const QByteArray& bytes) {
    // The bytes are written with no text conversion, so each page keeps exactly the encoding the
    // test gives it; the file is closed when QFile goes out of scope.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Each test gets a fresh Installation and ScriptedPrompts; SetUp points the static settings file
// and window-position store at that installation, and TearDown clears both so the static state
// does not leak into later tests.
class FormsTest : public ::testing::Test {
protected:
    void SetUp() override {
        vak::TfrmVAK::setSettingsFileName(inst.iniFile());
        vak::TfrmVAK::setPositionStoreFile(positions());
    }
    void TearDown() override {
        vak::TfrmVAK::setSettingsFileName({});
        vak::TfrmVAK::setPositionStoreFile({});
    }
    QString positions() const { return inst.file(QStringLiteral("forms.ini")); }
    QString setup(const char* key) const {
        return inst.readSetting(QStringLiteral("SETUP"), QString::fromLatin1(key), QStringLiteral("<none>"));
    }

    setuptest::Installation inst;
    vaktest::ScriptedPrompts prompts;
};

} // namespace

TEST_F(FormsTest, OptionsOpenWithDefaultsAndKeepNoChangeOnCancel) {
    QPointer<TfrmOptions> form = new TfrmOptions;
    EXPECT_EQ(form->Caption(), QStringLiteral("Indstillinger og vedligehold"));
    EXPECT_TRUE(form->cbRestoreForms->isChecked());
    EXPECT_TRUE(form->rbSortSystematic->isChecked());
    EXPECT_FALSE(form->rbSortAlphabetic->isChecked());
    // The object name is streamed on failure to identify which child of GroupBox3 is still
    // enabled.
    for (QWidget* w : form->GroupBox3->findChildren<QWidget*>())
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();

    form->cbRestoreForms->setChecked(false);
    form->rbSortAlphabetic->setChecked(true);
    showActive(form);
    QTest::keyClick(form, Qt::Key_Escape);
    flushDeletes();
    EXPECT_TRUE(form.isNull());
    EXPECT_EQ(setup("RESTOREFORMS"), QStringLiteral("<none>"));
    EXPECT_EQ(setup("SORTING_ART"), QStringLiteral("<none>"));
}

TEST_F(FormsTest, OptionsRoundTripThroughTheSettings) {
    struct Case {
        bool restore;
        bool alphabetic;
        const char* restoreText;
        const char* sortingText;
    };
    // The two cases flip both settings; for example, the first unticks restore and picks
    // alphabetic, so both RESTOREFORMS and FORMRESTORE must read "0" and SORTING_ART must read
    // "1".
    for (const Case& c : {Case{false, true, "0", "1"}, Case{true, false, "1", "0"}}) {
        QPointer<TfrmOptions> form = new TfrmOptions;
        form->show();
        form->cbRestoreForms->setChecked(c.restore);
        (c.alphabetic ? form->rbSortAlphabetic : form->rbSortSystematic)->setChecked(true);
        form->btnGem->click();
        flushDeletes();
        EXPECT_TRUE(form.isNull());
        EXPECT_EQ(setup("RESTOREFORMS"), QString::fromLatin1(c.restoreText));
        EXPECT_EQ(setup("FORMRESTORE"), QString::fromLatin1(c.restoreText));
        EXPECT_EQ(setup("SORTING_ART"), QString::fromLatin1(c.sortingText));

        // A new dialog reads the saved values back, proving that the controls follow the settings
        // rather than their designed defaults.
        TfrmOptions reopened;
        EXPECT_EQ(reopened.cbRestoreForms->isChecked(), c.restore);
        EXPECT_EQ(reopened.rbSortAlphabetic->isChecked(), c.alphabetic);
        EXPECT_EQ(reopened.rbSortSystematic->isChecked(), !c.alphabetic);
    }

    // Enter saves.
    QPointer<TfrmOptions> form = new TfrmOptions;
    showActive(form);
    form->rbSortAlphabetic->setChecked(true);
    QTest::keyClick(form, Qt::Key_Return);
    flushDeletes();
    EXPECT_TRUE(form.isNull());
    EXPECT_EQ(setup("SORTING_ART"), QStringLiteral("1"));
}

TEST_F(FormsTest, ResetForgetsEveryKeptWindowPosition) {
    const QRect design = [] {
        // The probe is never shown, so its size is the designed one, taken before any position is
        // stored.
        TNewsForm probe;
        return QRect(QPoint(), probe.size());
    }();
    {
        QPointer<TNewsForm> news = new TNewsForm;
        news->show();
        news->setGeometry(40, 50, 500, 300);
        // Closing the shown window stores its geometry in the positions file.
        news->close();
        flushDeletes();
    }
    {
        TNewsForm again;
        again.show();
        EXPECT_EQ(again.size(), QSize(500, 300)) << "the position is kept";
        again.hide();
    }
    QSettings(positions(), QSettings::IniFormat).sync();

    QPointer<TfrmOptions> options = new TfrmOptions;
    options->show();
    // The reset must empty every group in the positions file without closing the dialog.
    options->btnResetForms->click();
    EXPECT_FALSE(options.isNull()) << "the dialog stays open";
    EXPECT_TRUE(QSettings(positions(), QSettings::IniFormat).childGroups().isEmpty());
    delete options;

    // The options window itself has just kept its position again; other windows open as designed.
    TNewsForm fresh;
    fresh.show();
    // With the stored positions gone, a new news window falls back to the probe's designed size
    // instead of 500 by 300.
    EXPECT_EQ(fresh.size(), design.size());
}

TEST_F(FormsTest, NewsLoadsAPageAndTheBoxWritesItsKey) {
    QPointer<TNewsForm> form = new TNewsForm;
    // The page does not exist yet, so LoadNews returns false and the viewer stays empty.
    EXPECT_FALSE(form->LoadNews(QStringLiteral("Nyheder"), inst.file(QStringLiteral("whatsnew.htm")),
                                QStringLiteral("SHOWNEWS"), QStringLiteral("Vis altid ved opstart")));
    EXPECT_TRUE(form->HTMLViewer1->toPlainText().isEmpty());

    // The page on disk carries another letter case than the name asked for.
    writeFile(inst.file(QStringLiteral("WhatsNew.htm")),
              "<html><body><h1>Version 3.1.3.8</h1><p>Rettelser i s\xF8gninger og \xE6ndringer</p></body></html>");
    EXPECT_TRUE(form->LoadNews(QStringLiteral("Nyheder"), inst.file(QStringLiteral("whatsnew.htm")),
                               QStringLiteral("SHOWNEWS"), QStringLiteral("Vis altid ved opstart")));
    EXPECT_EQ(form->Caption(), QStringLiteral("Nyheder"));
    EXPECT_EQ(form->CheckBox1->text(), QStringLiteral("Vis altid ved opstart"));
    EXPECT_TRUE(form->HTMLViewer1->toPlainText().contains(QStringLiteral("Rettelser i søgninger og ændringer")));
    // SHOWNEWS has not been written yet, and the box comes up ticked.
    EXPECT_TRUE(form->CheckBox1->isChecked());

    // Closing without touching the box keeps the page on at start.
    form->show();
    form->Button1->click();
    flushDeletes();
    EXPECT_TRUE(form.isNull());
    // The ticked box is written as "1" under the key passed to LoadNews.
    EXPECT_EQ(setup("SHOWNEWS"), QStringLiteral("1"));

    // The point-count notice: its own caption, box and key; an unticked box writes "0"; Esc closes.
    writeFile(inst.file(QStringLiteral("pktinfo.htm")),
              "<html><head><meta charset=\"utf-8\"></head><body><pre>T\xC3\xA6llinger</pre></body></html>");
    // This page instead declares UTF-8 and carries multi-byte letters.
    form = new TNewsForm;
    EXPECT_TRUE(form->LoadNews(QStringLiteral("Vigtigt"), inst.file(QStringLiteral("pktinfo.htm")),
                               QStringLiteral("SHOWPKTNEWS"), QStringLiteral("Vis altid denne påmindelse")));
    EXPECT_EQ(form->Caption(), QStringLiteral("Vigtigt"));
    EXPECT_EQ(form->CheckBox1->text(), QStringLiteral("Vis altid denne påmindelse"));
    EXPECT_TRUE(form->HTMLViewer1->toPlainText().contains(QStringLiteral("Tællinger")));
    // An empty box caption leaves the box's caption as it is.
    EXPECT_TRUE(form->LoadNews(QStringLiteral("Vigtigt"), inst.file(QStringLiteral("pktinfo.htm")),
                               QStringLiteral("SHOWPKTNEWS"), QString()));
    EXPECT_EQ(form->CheckBox1->text(), QStringLiteral("Vis altid denne påmindelse"));
    showActive(form);
    form->CheckBox1->setChecked(false);
    QTest::keyClick(form, Qt::Key_Escape);
    flushDeletes();
    EXPECT_TRUE(form.isNull());
    EXPECT_EQ(setup("SHOWPKTNEWS"), QStringLiteral("0"));
    // Only the key given to this form's LoadNews is written; SHOWNEWS keeps the "1" from the
    // earlier form.
    EXPECT_EQ(setup("SHOWNEWS"), QStringLiteral("1"));
}

TEST_F(FormsTest, NewsLinksOpenInTheBrowser) {
    writeFile(inst.file(QStringLiteral("whatsnew.htm")), "<p><a href=\"https://vaktavlen.example/nyt\">Nyt</a></p>");
    TNewsForm form;
    ASSERT_TRUE(form.LoadNews(QStringLiteral("Nyheder"), inst.file(QStringLiteral("whatsnew.htm")),
                              QStringLiteral("SHOWNEWS"), QString()));
    // The signal is emitted directly, as a click would; ScriptedPrompts records the URL instead of
    // opening a browser, and exactly one URL is expected.
    emit form.HTMLViewer1->anchorClicked(QUrl(QStringLiteral("https://vaktavlen.example/nyt")));
    EXPECT_EQ(prompts.openedUrls, QList<QUrl>{QUrl(QStringLiteral("https://vaktavlen.example/nyt"))});
}

// A plain TEST without the fixture, so no settings file or position store is set for this window.
TEST(TripRepForm, IsAnEmptyWindow) {
    TTripRepForm form;
    form.show();
    EXPECT_EQ(form.Caption(), QStringLiteral("TripRepForm"));
    EXPECT_EQ(form.objectName(), QStringLiteral("TripRepForm"));
    // The window must hold no child widgets at all.
    EXPECT_TRUE(form.findChildren<QWidget*>().isEmpty());
    QTest::keyClick(&form, Qt::Key_Escape);
    EXPECT_TRUE(form.isVisible()) << "no code: Esc does nothing";
    form.close();
    EXPECT_FALSE(form.isVisible()) << "the close box closes it";
}
