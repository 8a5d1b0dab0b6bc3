// The synchronisation window, driven offscreen against a central test database and the FTP server.
#include "core/FormRegistry.h"
#include "core/MainFormU.h"
#include "core/datamodule/DataModuleU.h"
#include "exchange/ExchangeForms.h"
#include "exchange/sync/MaintainaceFormU.h"
#include "platform/settings/IniFile.h"
#include "platform/ui/GradientButton.h"
#include "tests/exchange/sync/SyncFixture.h"
#include "tests/support/SigningKey.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using namespace exchangetest;

namespace {

// Tests the synchronisation window by building it with open(), toggling its boxes through click(),
// starting or cancelling a run, and then checking the memo log, status panel, ini settings, local
// table counts and the prompts recorded in m_prompts. Each test starts with the server's master
// data seeded and UPGRADE/SYNC set to "1". That lets a test see whether a run reset the setting.
// Server files written by a test are tracked in m_serverFiles and deleted in TearDown. m_form is a
// QPointer that turns null once the form deletes itself, which is how the tests tell that a run or
// a cancel closed the window. FinishedCaption is the caption the form must show while its closed
// signal fires after a successful run.
const QString FinishedCaption = QStringLiteral("OPDATERING AF DATABASE ER FULDENDT");

class MaintainaceFormTest : public SyncFixture {
protected:
    // Runs the base fixture first, because seeding and the ini write below need its local and
    // server databases.
    void SetUp() override {
        SyncFixture::SetUp();
        // Returns before seeding if the base setup already failed fatally, since the databases may
        // not be usable; gtest then skips the test body.
        if (HasFatalFailure())
            return;
        seedServerMasterData();
        // Starts every test at "1", so a run that resets it to "0" can be told apart from one that
        // never touched it.
        syncSetting(QStringLiteral("1"));
    }
    // Runs after every test, whether it passed or failed.
    void TearDown() override {
        // If the form already deleted itself, the QPointer yields null and the delete does
        // nothing; otherwise the still-open form is destroyed here.
        delete m_form.data();
        for (const QString& file : m_serverFiles)
            QFile::remove(file);
    }

    // All ini and database access in the tests goes through the local data module that the form
    // itself is built on.
    TVakDataModule& dm() { return m_local.dm(); }
    // Writes UPGRADE/SYNC in the local ini through the data module.
    void syncSetting(const QString& value) {
        dm().WriteIniString(QStringLiteral("UPGRADE"), QStringLiteral("SYNC"), value);
    }
    // Reads UPGRADE/SYNC back, giving an empty string when the key is absent.
    QString syncSetting() { return dm().ReadIniString(QStringLiteral("UPGRADE"), QStringLiteral("SYNC"), QString()); }

    // Replaces m_form without deleting a previous form, so a caller that opens twice must delete
    // the first one itself.
    TMaintainaceForm& open() {
        m_form = new TMaintainaceForm(dm());
        m_form->show();
        // Lets the show-time initialisation run before the test inspects the widgets.
        QCoreApplication::processEvents();
        return *m_form;
    }
    // A click on a button, or on a box's indicator.
    void click(QAbstractButton* button) {
        // A check or radio box is clicked 6 pixels from its left edge at mid-height. Plain buttons
        // get a null point, which QTest turns into the widget's centre.
        const bool box = qobject_cast<QCheckBox*>(button) || qobject_cast<QRadioButton*>(button);
        QTest::mouseClick(button, Qt::LeftButton, {}, box ? QPoint(6, button->height() / 2) : QPoint());
    }
    // An empty memo gives a one-element list holding an empty string, not an empty list.
    QStringList memoLines() { return m_form->PlusMemo1->toPlainText().split(QLatin1Char('\n')); }

    // A file below the update server's web/download, removed again after the test.
    void serverFile(const QString& name, const QByteArray& bytes) {
        // The path is FTP_ROOT from the test server settings plus web/download/ and the name.
        const QString path =
            vaktest::serverSettings().value(QStringLiteral("FTP_ROOT")) + QStringLiteral("/web/download/") + name;
        QFile file(path);
        // A failed ASSERT here returns only from this helper, so the calling test keeps running
        // but is already marked failed.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
        file.write(bytes);
        // Recorded even if the write was short, so TearDown still tries to remove the file.
        m_serverFiles << path;
    }
    // The news page on the server with the publisher's signed manifest naming it, and the publisher's
    // key in the settings.
    void signedNews(const QByteArray& page) {
        serverFile(QStringLiteral("WhatsNew.htm"), page);
        const QByteArray manifest =
            vaktest::ManifestText({{QStringLiteral("latestnews"), QStringLiteral("WhatsNew.htm"), QString(), page}});
        serverFile(QStringLiteral("Update.manifest"), manifest);
        serverFile(QStringLiteral("Update.manifest.sig"), m_publisher.sign(manifest));
        vak::IniFile(m_local.iniFile())
            .WriteString(QStringLiteral("UPDATE"), QStringLiteral("PUBLISHERKEY"), m_publisher.publicKey());
    }
    // An update description that offers nothing newer than the installed program, of the given size.
    void currentVersionOnServer(int size = 0) {
        QByteArray text = "[EXEFILE]\nVERSION=3.1.3.07\n";
        // The padding line adds "DESCRIPTION=" (12 bytes) plus a newline (1 byte) around the x's,
        // hence the 13. For size 1234 that means 1234 - 27 - 13 = 1194 x's, for a file of exactly
        // 1234 bytes.
        if (size > text.size())
            text += "DESCRIPTION=" + QByteArray(size - text.size() - 13, 'x') + '\n';
        serverFile(QStringLiteral("Version.inf"), text);
    }

    // A guarded pointer, so a form that deletes itself leaves null here rather than a dangling
    // pointer.
    QPointer<TMaintainaceForm> m_form;
    // Every file serverFile() wrote, for removal in TearDown.
    QStringList m_serverFiles;
    // Key pair whose private half signs the manifest and whose public half goes into the settings.
    vaktest::SigningKey m_publisher;
};

// Checks the designed defaults: captions, help context, a disabled source choice and folder, the
// hidden animation and query id field, and the Ctrl+Alt+W shortcut.
TEST_F(MaintainaceFormTest, OpensWithTheDesignedChoices) {
    TMaintainaceForm& form = open();
    EXPECT_EQ(form.Caption(), QStringLiteral("Synkronisering af databasen"));
    EXPECT_EQ(form.property("helpContext").toInt(), 10001);
    EXPECT_EQ(form.Label1->text(), QStringLiteral("Kilde:"));
    EXPECT_EQ(form.ComboBox1->currentText(), QStringLiteral("Via internet"));
    EXPECT_EQ(form.ComboBox1->itemText(1), QStringLiteral("Lokal fil"));
    EXPECT_FALSE(form.ComboBox1->isEnabled());
    EXPECT_EQ(form.Edit1->text(), dm().ProgramFolder + QStringLiteral("Opdat"));
    EXPECT_FALSE(form.Edit1->isEnabled());
    EXPECT_FALSE(form.SpeedButton1->isEnabled());
    EXPECT_EQ(form.AnimationFile(), dm().ProgramFolder + QStringLiteral("System/Avi/WebUpdate.avi"));

    // One expected box state: caption as UTF-8, plus whether the box starts checked and enabled.
    struct Box {
        QAbstractButton* box;
        const char* caption;
        bool checked, enabled;
    };
    // The shortcut-update box and both shortcut styles start disabled, because the code-tables box
    // they depend on starts unchecked.
    const Box boxes[] = {{form.CheckBox1, "Lokaliteter", true, true},
                         {form.cbLokGrp, "Overlokaliteter, IBA-lokaliteter mm.", false, true},
                         {form.CheckBox2, "Observatører", true, true},
                         {form.CheckBox3, "Div. opslagstabeller", false, true},
                         {form.CheckBox6, "Opdatér artsforkortelser", false, false},
                         {form.RadioButton1, "6-tegns forkortelser (VANDRE = Vandrefalk)", true, false},
                         {form.RadioButton2, "Små forkortelser (VF = Vandrefalk)", false, false},
                         {form.CheckBox5, "Søgninger/Forespørgsler", false, true},
                         {form.CheckBox4, "Check for programopdateringer", true, true}};
    for (const Box& b : boxes) {
        // Captions hold Danish letters, so they are compared after decoding from UTF-8.
        EXPECT_EQ(b.box->text(), QString::fromUtf8(b.caption));
        EXPECT_EQ(b.box->isChecked(), b.checked) << b.caption;
        EXPECT_EQ(b.box->isEnabled(), b.enabled) << b.caption;
    }
    EXPECT_EQ(form.XiButton1->text(), QStringLiteral("&Udfør"));
    EXPECT_EQ(form.XiButton2->text(), QStringLiteral("&Annuler"));
    EXPECT_FALSE(form.Animate1->isVisible());
    EXPECT_FALSE(form.Edit2->isVisible());
    EXPECT_EQ(form.ActSyncOnWeb->shortcut(), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_W));

    // Cancelling must close the form and destroy it, which the null QPointer below shows.
    click(form.XiButton2);
    QCoreApplication::processEvents();
    EXPECT_TRUE(m_form.isNull());
}

// With no owner and user id 0, only the observer and locality-group steps are left to choose.
TEST_F(MaintainaceFormTest, WithoutAnOwnerOnlyObserversAndGroupsCanBeChosen) {
    // Clears the owner in the local database before the form reads it in open().
    m_local.setOwner(QVariant(), QString());
    dm().SetUserId(0);
    TMaintainaceForm& form = open();
    EXPECT_TRUE(form.CheckBox2->isChecked());
    EXPECT_TRUE(form.CheckBox2->isEnabled());
    // These steps need an owner, so they are both unchecked and disabled.
    for (QCheckBox* box : {form.CheckBox1, form.CheckBox3, form.CheckBox4, form.CheckBox5}) {
        EXPECT_FALSE(box->isChecked()) << box->text().toStdString();
        EXPECT_FALSE(box->isEnabled()) << box->text().toStdString();
    }
    EXPECT_FALSE(form.cbLokGrp->isChecked());
    EXPECT_TRUE(form.cbLokGrp->isEnabled());
}

// Checking code tables enables the shortcut box, and checking that box enables the two styles.
// Unchecking code tables disables the whole chain again and clears the shortcut box.
TEST_F(MaintainaceFormTest, TheShortcutChoiceFollowsTheCodeTablesBox) {
    TMaintainaceForm& form = open();
    click(form.CheckBox3);
    EXPECT_TRUE(form.CheckBox6->isEnabled());
    EXPECT_FALSE(form.RadioButton1->isEnabled());
    click(form.CheckBox6);
    EXPECT_TRUE(form.RadioButton1->isEnabled());
    EXPECT_TRUE(form.RadioButton2->isEnabled());
    click(form.CheckBox3);
    EXPECT_FALSE(form.CheckBox6->isEnabled());
    EXPECT_FALSE(form.CheckBox6->isChecked());
    EXPECT_FALSE(form.RadioButton1->isEnabled());
    EXPECT_FALSE(form.RadioButton2->isEnabled());
}

TEST_F(MaintainaceFormTest, ARunTakesTheChosenStepsInOrderAndCloses) {
    // Emptying the local tables first means the counts at the end can only come from the server.
    emptyLocalMasterTables();
    currentVersionOnServer();
    signedNews("<p>Nyt fra Vaktavlen</p>");
    // Fixes the prompt clock, so the download log line carries the predictable time 14:05:09.
    m_prompts.clock = QDateTime(QDate(2024, 6, 1), QTime(14, 5, 9));
    TMaintainaceForm& form = open();
    // These three start unchecked, so clicking them leaves all six steps chosen.
    for (QCheckBox* box : {form.cbLokGrp, form.CheckBox3, form.CheckBox5})
        click(box);
    QStringList lines;
    QString status;
    // The form is gone after the run, so its final caption, log, status and disabled controls are
    // captured while closed fires.
    QObject::connect(&form, &TMaintainaceForm::closed, [&] {
        lines = memoLines();
        status = form.StatusPanel->text();
        EXPECT_EQ(form.Caption(), FinishedCaption);
        EXPECT_FALSE(form.XiButton1->isEnabled());
        EXPECT_FALSE(form.XiButton2->isEnabled());
        for (QCheckBox* box :
             {form.CheckBox1, form.CheckBox2, form.CheckBox3, form.CheckBox4, form.CheckBox5, form.cbLokGrp})
            EXPECT_FALSE(box->isEnabled()) << box->text().toStdString();
    });
    click(form.XiButton1);
    QCoreApplication::processEvents();

    EXPECT_TRUE(m_form.isNull());
    // A successful run resets the sync flag and disconnects from the central database.
    EXPECT_EQ(syncSetting(), QStringLiteral("0"));
    EXPECT_FALSE(dm().mySQLDatabase1.isConnected());
    const QStringList order = {QStringLiteral("Starter opdatering af lokaliteter..."),
                               QStringLiteral("Starter opdatering af observatører..."),
                               QStringLiteral("Starter opdatering af arter..."),
                               QStringLiteral("Starter opdatering af metoder..."),
                               QStringLiteral("Download af opgradering startet 14:05:09"),
                               QStringLiteral("Starter opdatering af søgninger..."),
                               QStringLiteral("Starter opdatering af overlokaliteter..."),
                               QStringLiteral("Tilslutter FTP")};
    // indexOf gives -1 for a missing line, so each EXPECT_GT fails both for a missing line and for
    // one that comes before its predecessor.
    qsizetype last = -1;
    for (const QString& line : order) {
        const qsizetype at = lines.indexOf(line);
        EXPECT_GT(at, last) << line.toStdString();
        last = at;
    }
    // Because a signed news page was on the server, the run ends by noting the downloaded news and
    // sets SETUP/SHOWNEWS to "1".
    EXPECT_EQ(lines.last(), QStringLiteral("Opdaterede nyheder er downloadet. De vises når programmet genstartes"));
    EXPECT_EQ(dm().ReadIniString(QStringLiteral("SETUP"), QStringLiteral("SHOWNEWS"), QString()), QStringLiteral("1"));
    EXPECT_TRUE(m_prompts.asked.isEmpty()) << m_prompts.texts().join(QLatin1Char('\n')).toStdString();
    // The status panel keeps the last status message, here from the locality-group step.
    EXPECT_EQ(status, QStringLiteral("Opdaterer lokale lokalitetsgrupper (303001)"));
    // These counts equal the rows in the seeded server master data.
    EXPECT_EQ(m_local.rows(QStringLiteral("SELECT COUNT(*) FROM LOKALITETDATA")), QStringList{QStringLiteral("4")});
    EXPECT_EQ(m_local.rows(QStringLiteral("SELECT COUNT(*) FROM ARTDATA")), QStringList{QStringLiteral("3")});
    EXPECT_EQ(m_local.rows(QStringLiteral("SELECT COUNT(*) FROM OBSERDATA")), QStringList{QStringLiteral("2")});
}

// Only the update-check step stays chosen after unchecking localities and observers; a 1234-byte
// Version.inf makes the transfer count visible.
TEST_F(MaintainaceFormTest, TheUpdateCheckShowsItsTransfers) {
    currentVersionOnServer(1234);
    m_prompts.clock = QDateTime(QDate(2024, 6, 1), QTime(9, 30, 0));
    TMaintainaceForm& form = open();
    click(form.CheckBox1);
    click(form.CheckBox2);
    QString status;
    QStringList lines;
    QObject::connect(&form, &TMaintainaceForm::closed, [&] {
        status = form.StatusPanel->text();
        lines = memoLines();
    });
    click(form.XiButton1);
    QCoreApplication::processEvents();
    EXPECT_TRUE(m_form.isNull());
    // The byte count is shown with a dot as the thousands separator.
    EXPECT_EQ(status, QStringLiteral("Bytes hentet: 1.234"));
    EXPECT_EQ(lines.first(), QStringLiteral("Download af opgradering startet 09:30:00"));
    EXPECT_TRUE(m_prompts.asked.isEmpty()) << m_prompts.texts().join(QLatin1Char('\n')).toStdString();
}

// Leaves only the code-tables step with the short-shortcut style chosen, so the overwrite question
// is asked before anything runs.
TEST_F(MaintainaceFormTest, TheShortcutUpdateIsConfirmedFirst) {
    TMaintainaceForm& form = open();
    // setChecked is enough here because no mouse interaction is being tested for these boxes.
    form.CheckBox1->setChecked(false);
    form.CheckBox2->setChecked(false);
    form.CheckBox4->setChecked(false);
    click(form.CheckBox3);
    click(form.CheckBox6);
    click(form.RadioButton2);
    // Answering No must abort before any work: the flag stays "1", the run button stays enabled
    // and the log stays empty.
    m_prompts.messageAnswers.enqueue(vak::mrNo);
    click(form.XiButton1);
    ASSERT_EQ(m_prompts.asked.size(), 1);
    EXPECT_EQ(
        m_prompts.asked.first().text,
        QStringLiteral("Du har valgt at opdatere artsforkortelser. Det vil overskrive eventuelle egne forkortelser. "
                       "Fortsæt?"));
    EXPECT_EQ(m_prompts.asked.first().buttons, vak::mbYesNo);
    EXPECT_EQ(syncSetting(), QStringLiteral("1"));
    EXPECT_TRUE(form.XiButton1->isEnabled());
    EXPECT_TRUE(form.PlusMemo1->toPlainText().isEmpty());

    // Answering Yes on the second attempt lets the run proceed and close the form.
    m_prompts.messageAnswers.enqueue(vak::mrYes);
    click(form.XiButton1);
    QCoreApplication::processEvents();
    EXPECT_TRUE(m_form.isNull());
    // Rows come back as ARTNR and SHORTCUT joined by a bar, ordered by ARTNR.
    EXPECT_EQ(m_local.rows(QStringLiteral("SELECT ARTNR, SHORTCUT FROM ARTDATA ORDER BY ARTNR")),
              QStringList({"01020|GL", "05110|05110", "MA001|MA001"}));
}

TEST_F(MaintainaceFormTest, TheRunAfterRegisteringTheOwnerAsksNothingAndBringsTheMasterData) {
    // The main window opens it this way once the owner is registered.
    emptyLocalMasterTables();
    currentVersionOnServer();
    signedNews("<p>Nyt fra Vaktavlen</p>");
    RegisterExchangeForms();
    // Built through the registry with everyStep set, the way the main window creates it, instead
    // of with open().
    m_form = qobject_cast<TMaintainaceForm*>(TFormRegistry::instance().Create(
        QStringLiteral("TMaintainaceForm"), nullptr, {{QStringLiteral("everyStep"), true}}));
    // The registry is a shared singleton, so the entries added by RegisterExchangeForms are
    // removed at once, leaving other tests unaffected.
    TFormRegistry::instance().Unregister(QStringLiteral("TMaintainaceForm"));
    TFormRegistry::instance().Unregister(QStringLiteral("TUploadForm"));
    ASSERT_FALSE(m_form.isNull());
    TMaintainaceForm& form = *m_form;
    form.show();
    QCoreApplication::processEvents();
    // everyStep checks and enables every step box, but leaves the shortcut update unchecked.
    for (QCheckBox* box :
         {form.CheckBox1, form.cbLokGrp, form.CheckBox2, form.CheckBox3, form.CheckBox5, form.CheckBox4})
        EXPECT_TRUE(box->isChecked() && box->isEnabled()) << box->text().toStdString();
    EXPECT_FALSE(form.CheckBox6->isChecked());
    EXPECT_TRUE(form.CheckBox6->isEnabled()) << "the user may still choose it";
    EXPECT_FALSE(form.RadioButton1->isEnabled());

    // A user who would refuse the shortcut question is not asked it.
    for (int i = 0; i < 5; ++i)
        m_prompts.messageAnswers.enqueue(vak::mrNo);
    // Space on the focused button starts the run, as a keyboard user would.
    form.XiButton1->setFocus();
    QTest::keyClick(form.XiButton1, Qt::Key_Space);
    QCoreApplication::processEvents();

    // None of the queued No answers may be used; any prompt at all fails the test.
    EXPECT_TRUE(m_prompts.asked.isEmpty()) << m_prompts.texts().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(m_form.isNull()) << "the run ended and closed the window";
    EXPECT_EQ(syncSetting(), QStringLiteral("0"));
    EXPECT_EQ(m_local.rows(QStringLiteral("SELECT COUNT(*) FROM LOKALITETDATA")), QStringList{QStringLiteral("4")});
    EXPECT_EQ(m_local.rows(QStringLiteral("SELECT COUNT(*) FROM ARTDATA")), QStringList{QStringLiteral("3")});
    EXPECT_EQ(m_local.rows(QStringLiteral("SELECT COUNT(*) FROM OBSERDATA")), QStringList{QStringLiteral("2")});
}

// Dropping LOKTYPE on the server makes the locality step fail partway through.
TEST_F(MaintainaceFormTest, AFailedRunReturnsToTheReadyStateAndStillResetsTheSyncKey) {
    currentVersionOnServer();
    // The locality step fails after its first table.
    m_server.sql().exec(QStringLiteral("DROP TABLE LOKTYPE"));
    TMaintainaceForm& form = open();
    click(form.XiButton1);
    QCoreApplication::processEvents();

    // A failed run leaves the form open and back in its ready state, yet the sync flag is still
    // reset to "0".
    ASSERT_FALSE(m_form.isNull());
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(form.Caption(), QStringLiteral("Synkronisering af databasen"));
    EXPECT_EQ(syncSetting(), QStringLiteral("0"));
    EXPECT_TRUE(form.XiButton1->isEnabled());
    EXPECT_TRUE(form.XiButton2->isEnabled());
    EXPECT_FALSE(form.Animate1->isVisible());
    // The failed step's box is back to its ready look and can be chosen again.
    EXPECT_TRUE(form.CheckBox1->isEnabled());
    EXPECT_TRUE(form.CheckBox1->isChecked());
    // During a run the current step's box is styled differently; after the failure it must be back
    // to normal weight and black text.
    EXPECT_FALSE(form.CheckBox1->font().bold());
    EXPECT_EQ(form.CheckBox1->palette().color(QPalette::WindowText), QColor(Qt::black));
    ASSERT_EQ(m_prompts.asked.size(), 1);
    EXPECT_EQ(m_prompts.asked.first().type, vak::DialogType::Error);
    EXPECT_TRUE(m_prompts.asked.first().text.contains(QStringLiteral("LOKTYPE"), Qt::CaseInsensitive))
        << m_prompts.asked.first().text.toStdString();
    // The log names the failed step with its error, which stays there once the box is gone.
    const QStringList log = form.PlusMemo1->toPlainText().split(QLatin1Char('\n'));
    ASSERT_FALSE(log.isEmpty());
    EXPECT_TRUE(log.last().startsWith(QStringLiteral("Fejl under \"Lokaliteter\": "))) << log.last().toStdString();
    EXPECT_TRUE(log.last().contains(QStringLiteral("LOKTYPE"), Qt::CaseInsensitive)) << log.last().toStdString();
    // The remaining steps were left out; the connection stays open.
    EXPECT_FALSE(form.PlusMemo1->toPlainText().contains(QStringLiteral("Tilslutter FTP")));
    EXPECT_FALSE(form.PlusMemo1->toPlainText().contains(QStringLiteral("observatører")));
    // The abort skips the later steps and the final disconnect, so the central connection is still
    // open.
    EXPECT_TRUE(dm().mySQLDatabase1.isConnected());

    // The screenshot is taken only when a target directory is configured and can be created.
    const QString screens = qEnvironmentVariable("VAK_SCREENSHOT_DIR");
    if (!screens.isEmpty() && QDir().mkpath(screens)) {
        EXPECT_TRUE(form.grab().save(screens + QStringLiteral("/maintainace-form-failed.png")));
    }

    // Esc closes it.
    QTest::keyClick(&form, Qt::Key_Escape);
    QCoreApplication::processEvents();
    // processEvents alone does not deliver deferred deletions, so they are flushed here before the
    // QPointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(m_form.isNull());
}

// Without a central server in the settings the run says so, naming the setting, instead of trying
// the local server.
TEST_F(MaintainaceFormTest, NoServerHostIsReportedByName) {
    // An empty SERVERHOST must produce a message naming the setting and its section rather than a
    // low-level connection error.
    dm().WriteIniString(QStringLiteral("SYSTEM"), QStringLiteral("SERVERHOST"), QString());
    TMaintainaceForm& form = open();
    click(form.XiButton1);
    QCoreApplication::processEvents();
    ASSERT_EQ(m_prompts.asked.size(), 1);
    EXPECT_TRUE(m_prompts.asked.first().text.contains(
        QStringLiteral("Der er ikke opsat nogen central server: indstillingen SERVERHOST i afsnittet [SYSTEM] i "
                       "Vaktavle3.ini er tom.")))
        << m_prompts.asked.first().text.toStdString();
    // The message must not carry a raw socket error.
    EXPECT_FALSE(m_prompts.asked.first().text.contains(QStringLiteral("socket"), Qt::CaseInsensitive));
    // The form stays ready to run again after the error.
    EXPECT_TRUE(form.XiButton1->isEnabled());
}

// The queries upload on Ctrl+Alt+W happens only for users listed in SYSTEM/ADMINUSERIDS. It asks
// for confirmation and uploads either the query whose id is typed in Edit2 or every query when
// Edit2 is empty.
TEST_F(MaintainaceFormTest, CtrlAltWUploadsTheQueriesForAdministratorsOnly) {
    // The first query has a text and is not user-defined; its id is read back from the inserted
    // row.
    const qint64 rowId = dm().LocalDatabase.insertRow(QStringLiteral("QueryData"),
                                                      {{QStringLiteral("Title"), QStringLiteral("Arter")},
                                                       {QStringLiteral("QueryString"), QStringLiteral("SELECT 1")},
                                                       {QStringLiteral("UserDefined"), false}});
    const qint64 queryId = dm().LocalDatabase.readRow(QStringLiteral("QueryData"), rowId).value(0).toLongLong();
    // A second query without query text, so the upload of all queries has two titles to send.
    dm().LocalDatabase.insertRow(QStringLiteral("QueryData"), {{QStringLiteral("Title"), QStringLiteral("Lister")},
                                                               {QStringLiteral("UserDefined"), false}});
    // Lists the uploaded query titles on the server, sorted, so the comparisons do not depend on
    // insert order.
    const auto serverTitles = [this] {
        QStringList titles;
        const vak::RemoteResult r =
            m_server.sql().query(QStringLiteral("SELECT QTITLE FROM SYS_QUERYDATA ORDER BY QTITLE"));
        for (int i = 0; i < r.rowCount(); ++i)
            titles << r.value(i, 0).toString();
        return titles;
    };
    TMaintainaceForm& form = open();
    // The shortcut is delivered to the active window, so the form is made active first.
    form.activateWindow();
    QApplication::setActiveWindow(&form);
    const auto pressKeys = [&] {
        QTest::keyClick(&form, Qt::Key_W, Qt::ControlModifier | Qt::AltModifier);
        QCoreApplication::processEvents();
    };

    // A list without 5001 makes the keys do nothing at all: no prompt and no upload.
    dm().WriteIniString(QStringLiteral("SYSTEM"), QStringLiteral("ADMINUSERIDS"), QStringLiteral("17, 4711"));
    pressKeys();
    EXPECT_TRUE(m_prompts.asked.isEmpty());
    EXPECT_TRUE(serverTitles().isEmpty());

    // A list with 5001 brings up the confirmation; answering No uploads nothing but reveals Edit2.
    dm().WriteIniString(QStringLiteral("SYSTEM"), QStringLiteral("ADMINUSERIDS"), QStringLiteral("17, 5001"));
    m_prompts.messageAnswers.enqueue(vak::mrNo);
    pressKeys();
    ASSERT_EQ(m_prompts.texts(), QStringList{QStringLiteral("Opdatér queries på 127.0.0.1")});
    EXPECT_EQ(m_prompts.asked.first().buttons, vak::mbYesNo);
    EXPECT_TRUE(form.Edit2->isVisible());
    EXPECT_TRUE(serverTitles().isEmpty());

    form.Edit2->setText(QStringLiteral("x1"));
    // Two prompts are expected: the confirmation, then the error about the non-numeric id.
    m_prompts.asked.clear();
    pressKeys();
    ASSERT_EQ(m_prompts.asked.size(), 2);
    EXPECT_EQ(m_prompts.asked.last().type, vak::DialogType::Error);
    EXPECT_EQ(m_prompts.asked.last().text, QStringLiteral("'x1' er ikke et gyldigt heltal."));

    // A valid id uploads just that query and ends the log with the completion line.
    form.Edit2->setText(QString::number(queryId));
    pressKeys();
    EXPECT_EQ(serverTitles(), QStringList{QStringLiteral("Arter")});
    EXPECT_TRUE(form.PlusMemo1->toPlainText().endsWith(QStringLiteral("Opdatering afsluttet!!")));

    // An empty Edit2 uploads every query, which adds the second title.
    form.Edit2->clear();
    pressKeys();
    EXPECT_EQ(serverTitles(), QStringList({QStringLiteral("Arter"), QStringLiteral("Lister")}));
}

// On its first show the main window asks a question; answering Yes must open this form modally.
TEST_F(MaintainaceFormTest, TheMainWindowsFirstShowOffersIt) {
    RegisterExchangeForms();
    auto* main = new TMainForm(m_local.programFolder() + QStringLiteral("/Vaktavle3"));
    // Also sets the global main-form pointer to the new window.
    MainForm = main;
    QString opened;
    QTimer closer;
    // The modal form runs its own event loop, so a timer polling every 20 ms records its caption
    // and cancels it from inside that loop.
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (auto* form = qobject_cast<TMaintainaceForm*>(QApplication::activeModalWidget())) {
            opened = form->Caption();
            form->XiButton2->click();
        }
    });
    closer.start(20);
    m_prompts.messageAnswers.enqueue(vak::mrYes);
    main->show();
    // Waits up to five seconds for the timer to find the form.
    QTRY_VERIFY_WITH_TIMEOUT(!opened.isEmpty(), 5000);
    EXPECT_EQ(opened, QStringLiteral("Synkronisering af databasen"));
    ASSERT_FALSE(m_prompts.asked.isEmpty());
    EXPECT_TRUE(m_prompts.asked.first().text.startsWith(QStringLiteral("Hvis Vaktavlen netop er installeret")));
    closer.stop();
    delete main;
    // Removes the registry entries again so later tests start without them.
    TFormRegistry::instance().Unregister(QStringLiteral("TMaintainaceForm"));
    TFormRegistry::instance().Unregister(QStringLiteral("TUploadForm"));
}

// Saves a picture of the form with the shortcut options enabled and a log line, progress maximum
// and status filled in through Report.
TEST_F(MaintainaceFormTest, Screenshot) {
    const QString screens = qEnvironmentVariable("VAK_SCREENSHOT_DIR");
    if (screens.isEmpty())
        GTEST_SKIP() << "VAK_SCREENSHOT_DIR not set";
    TMaintainaceForm& form = open();
    click(form.CheckBox3);
    click(form.CheckBox6);
    // Report takes a text, a target (log, maximum or status) and a number; here it sets a maximum
    // of 4 and a status at position 1.
    form.Report(QStringLiteral("Starter opdatering af lokaliteter..."), spLog, 0);
    form.Report(QString(), spMaximum, 4);
    form.Report(QStringLiteral("Opdaterer lokal lokalitsliste (Kalvebod Fælled)"), spStatus, 1);
    QDir().mkpath(screens);
    EXPECT_TRUE(form.grab().save(screens + QStringLiteral("/maintainace-form.png")));
}

// Saves the everyStep layout at 9 and 12 points to show how the form handles a larger font.
TEST_F(MaintainaceFormTest, ScreenshotOfTheRunAfterRegisteringAtNineAndTwelvePoints) {
    const QString screens = qEnvironmentVariable("VAK_SCREENSHOT_DIR");
    if (screens.isEmpty())
        GTEST_SKIP() << "VAK_SCREENSHOT_DIR not set";
    QDir().mkpath(screens);
    const QFont original = QApplication::font();
    for (const int size : {9, 12}) {
        QFont font = original;
        font.setPointSize(size);
        // The application font is set before open(), so the new form is built with it.
        QApplication::setFont(font);
        TMaintainaceForm& form = open();
        form.ChooseEveryStep();
        QCoreApplication::processEvents();
        EXPECT_TRUE(form.grab().save(screens + QStringLiteral("/maintainace-every-step-%1pt.png").arg(size)));
        // Deleted inside the loop so the next open() starts from a fresh form.
        delete m_form.data();
    }
    // Restores the application font so later tests see the original size.
    QApplication::setFont(original);
}

} // namespace
