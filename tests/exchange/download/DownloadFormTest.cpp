// The download window driven offscreen against a central test database of its own.
#include "core/FormRegistry.h"
#include "exchange/ExchangeForms.h"
#include "exchange/download/DownLoadFormU.h"
#include "exchange/server/FrmMySqlU.h"
#include "platform/ui/GradientButton.h"
#include "platform/ui/GradientProgressBar.h"
#include "tests/exchange/download/DownloadFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRadioButton>
#include <QTest>

using namespace exchangetest;

namespace {

// Adds to the download fixture a set of local location groups, a fixed clock and a shown download
// window, which each test drives through real clicks and then reads back through its widgets and
// its prompt log.
class DownloadFormTest : public DownloadFixture {
protected:
    // If the base setup fails fatally, this returns at once, so no window is built on a half-made
    // fixture.
    void SetUp() override {
        DownloadFixture::SetUp();
        if (HasFatalFailure())
            return;
        // The clock is fixed at noon on 15 June 2024; DefaultsAtCreation expects the date pickers
        // to span 1 January to 31 December 2024.
        m_prompts.clock = QDateTime(QDate(2024, 6, 15), QTime(12, 0));
        // Going by DefaultsAtCreation, cbIBA lists the type 3 groups with each name once, so two
        // rows named Vejlerne give one entry. cbLokGrp lists the type 7 groups after a "- Hele
        // Danmark -" entry, and the type 5 group is left out. CriteriaFromTheWindow shows that the
        // single Vejlerne entry reads as id 1, the first row of that name.
        m_local.dm().LocalDatabase.exec(
            QStringLiteral("INSERT INTO LOKGRP (id, navn, grptype, refkode) VALUES (1, 'Vejlerne', 3, '9'), "
                           "(2, 'Agerø', 3, '8'), "
                           "(3, 'Vejlerne', 3, '91'), (4, 'Amt B', 7, '72'), (5, 'Amt A', 7, '71'), (6, "
                           "'Kommune', 5, '1')"));
        // m_form is a QPointer, so it becomes null if the window deletes itself when it closes
        // after a download.
        m_form = new TDownloadForm(m_local.dm());
        m_form->show();
    }
    void TearDown() override {
        // The window is deleted before the base fixture's own teardown runs. Deleting through a
        // null QPointer is a no-op, so a window that already freed itself is also covered.
        delete m_form.data();
        DownloadFixture::TearDown();
    }

    // A real mouse click, so the check boxes' toggle handlers run as they would for a user,
    // including the ones that enable or clear other widgets.
    void click(QAbstractButton* box) { QTest::mouseClick(box, Qt::LeftButton); }
    // Gathers the item texts in list order, so a whole combo box can be compared with one expected
    // list.
    static QStringList items(const QComboBox* list) {
        QStringList texts;
        for (int i = 0; i < list->count(); ++i)
            texts << list->itemText(i);
        return texts;
    }
    // The window closed itself (it is freed once the event loop gets to it).
    bool formClosed() {
        // Runs any pending deleteLater first. A window that freed itself leaves the pointer null,
        // and one that only hid itself is not visible; both count as closed.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return m_form.isNull() || !m_form->isVisible();
    }

    QPointer<TDownloadForm> m_form;
};

TEST_F(DownloadFormTest, DefaultsAtCreation) {
    TDownloadForm& f = *m_form;
    EXPECT_EQ(f.Caption(), QStringLiteral("Download"));
    EXPECT_EQ(f.DateTimePicker1->date(), QDate(2024, 1, 1));
    EXPECT_EQ(f.DateTimePicker2->date(), QDate(2024, 12, 31));
    EXPECT_EQ(f.eLok1->text(), QStringLiteral("000000"));
    EXPECT_EQ(f.eLok2->text(), QStringLiteral("999999"));
    EXPECT_EQ(f.eArt1->text(), QStringLiteral("00000"));
    EXPECT_EQ(f.eArt2->text(), QStringLiteral("ååååå"));
    EXPECT_EQ(f.GroupBox1->title(), QStringLiteral(" &Yderligere kriterier "));
    EXPECT_EQ(f.GroupBox2->title(), QStringLiteral(" Hent &følgende observationer og bestandsvurderinger "));
    EXPECT_EQ(f.GroupBox3->title(), QStringLiteral(" Opdatering af lokale observationer "));
    EXPECT_EQ(f.lblPrivate->text(), QStringLiteral("Egne data (observeret / indtastet af EJER)"));
    EXPECT_EQ(f.cbPrivate->text(), QStringLiteral("Observationer"));
    EXPECT_EQ(f.cbPrivateY->text(), QStringLiteral("Bestandsvurderinger"));
    // Each list starts with "< Vælg >". Vejlerne appears once here even though two type 3 rows
    // carry that name.
    EXPECT_EQ(items(f.cbIBA), QStringList({"< Vælg >", "Agerø", "Vejlerne"}));
    EXPECT_EQ(items(f.cbLokGrp), QStringList({"< Vælg >", "- Hele Danmark -", "Amt A", "Amt B"}));
    // Both group lists start on the "< Vælg >" entry and stay disabled until the check box that
    // needs them is ticked.
    for (QComboBox* list : {f.cbIBA, f.cbLokGrp}) {
        EXPECT_EQ(list->currentIndex(), 0);
        EXPECT_FALSE(list->isEnabled());
    }
    EXPECT_TRUE(f.rbAppend->isChecked());
    EXPECT_FALSE(f.rbOverWrite->isChecked());
    EXPECT_EQ(f.btnDownload->text(), QStringLiteral("Download"));
    EXPECT_EQ(f.btnClose->text(), QStringLiteral("&Afslut"));
    EXPECT_FALSE(f.ProgressBar1->isVisible());
    EXPECT_EQ(f.property("helpContext").toInt(), 14001);
}

TEST_F(DownloadFormTest, AStartDateTypedWholeAfterSelectingAllIsTaken) {
    TDownloadForm& f = *m_form;
    // The window must be active and the editor focused for the key events to reach it. Select-all
    // replaces every section, so typing 15032024 sets the whole date.
    QApplication::setActiveWindow(&f);
    f.DateTimePicker1->setFocus();
    QTest::keySequence(f.DateTimePicker1, QKeySequence::SelectAll);
    QTest::keyClicks(f.DateTimePicker1, QStringLiteral("15032024"));
    EXPECT_EQ(f.DateTimePicker1->date(), QDate(2024, 3, 15));
    // No prompt was raised while the date was typed.
    EXPECT_TRUE(m_prompts.asked.isEmpty());
}

// cbCaretaker enables cbIBA and cbCountyY enables cbLokGrp. cbAdmin unchecks the other observation
// boxes but leaves the assessment boxes alone, so the county list stays enabled.
TEST_F(DownloadFormTest, BoxesFollowEachOther) {
    TDownloadForm& f = *m_form;
    click(f.cbCaretaker);
    EXPECT_TRUE(f.cbIBA->isEnabled());
    click(f.cbCountyY);
    EXPECT_TRUE(f.cbLokGrp->isEnabled());
    click(f.cbPrivate);
    click(f.cbAdmin); // the other observation boxes go
    EXPECT_TRUE(f.cbAdmin->isChecked());
    for (QCheckBox* box : {f.cbPrivate, f.cbCaretaker, f.cbCounty, f.cbRarsy})
        EXPECT_FALSE(box->isChecked());
    EXPECT_FALSE(f.cbIBA->isEnabled());
    EXPECT_TRUE(f.cbCountyY->isChecked());
    EXPECT_TRUE(f.cbLokGrp->isEnabled()); // the county assessment box still holds it

    click(f.cbAdminY); // unchecks none of the assessment boxes, but any checked one takes cbAdmin away
    EXPECT_TRUE(f.cbCountyY->isChecked());
    EXPECT_FALSE(f.cbAdmin->isChecked());
    click(f.cbCountyY);
    click(f.cbAdmin);
    click(f.cbAdminY); // nothing else checked: cbAdmin stays
    EXPECT_TRUE(f.cbAdmin->isChecked());
    EXPECT_FALSE(f.cbLokGrp->isEnabled());
}

// ReadCriteria turns each box into its own flag. Index 2 of cbIBA is the single Vejlerne entry,
// which reads as group id 1. Index 1 of cbLokGrp is the whole-country entry, and index 2 is "Amt
// A", whose id is 5.
TEST_F(DownloadFormTest, CriteriaFromTheWindow) {
    TDownloadForm& f = *m_form;
    click(f.cbRarsy);
    click(f.cbCaretakerY);
    click(f.cbCounty);
    click(f.rbOverWrite);
    f.cbIBA->setCurrentIndex(2);
    f.cbLokGrp->setCurrentIndex(1);
    const TDownloadCriteria c = f.ReadCriteria();
    EXPECT_TRUE(c.RarsyObservations && c.CaretakerAssessments && c.CountyObservations && c.OverWrite);
    EXPECT_FALSE(c.OwnObservations || c.CaretakerObservations || c.AllObservations || c.OwnAssessments ||
                 c.RarsyAssessments || c.CountyAssessments || c.AllAssessments);
    EXPECT_EQ(c.IbaGroupId, 1); // "Vejlerne", the first of its name
    EXPECT_EQ(c.CountyGroupId, WholeCountryGroupId);
    f.cbLokGrp->setCurrentIndex(2);
    EXPECT_EQ(f.ReadCriteria().CountyGroupId, 5);
}

// Each case needs exactly one Information prompt with the given text, focus on the widget that has
// to be filled in, and no connection to the server.
TEST_F(DownloadFormTest, RefusalsBeforeCounting) {
    struct Case {
        const char* name;
        std::function<void(TDownloadForm&)> arrange;
        QString message;
        std::function<QWidget*(TDownloadForm&)> focus;
    };
    const Case cases[] = {
        {"nothing checked", [](TDownloadForm&) {}, "Der er ikke markeret hvilke observationer, der skal hentes!",
         [](TDownloadForm& f) -> QWidget* { return f.GroupBox2; }},
        {"county without a group", [this](TDownloadForm& f) { click(f.cbCounty); },
         "Der er ikke valgt en \"geografisk afgrænsning\"!", [](TDownloadForm& f) -> QWidget* { return f.cbLokGrp; }},
        {"caretaker without a site", [this](TDownloadForm& f) { click(f.cbCaretaker); },
         "Der er ikke valgt en \"IBA lokalitet\"!", [](TDownloadForm& f) -> QWidget* { return f.cbIBA; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh window for every case, so the boxes ticked in one case do not carry over into
        // the next.
        delete m_form.data();
        m_form = new TDownloadForm(m_local.dm());
        m_form->show();
        m_prompts.asked.clear();
        c.arrange(*m_form);
        click(m_form->btnDownload);
        ASSERT_EQ(m_prompts.texts(), QStringList({c.message}));
        EXPECT_EQ(m_prompts.asked.first().type, vak::DialogType::Information);
        EXPECT_EQ(m_form->focusWidget(), c.focus(*m_form));
        EXPECT_FALSE(m_local.dm().mySQLDatabase1.isConnected());
    }
}

// With cbPrivate ticked and an empty server, the count finds nothing. The window shows a message,
// stays open and enables the Download button again.
TEST_F(DownloadFormTest, NothingFoundLeavesTheWindowOpen) {
    click(m_form->cbPrivate);
    click(m_form->btnDownload);
    EXPECT_EQ(m_prompts.texts(), QStringList({"Der er ikke fundet nogen observationer, udfra de angivne kriterier!"}));
    EXPECT_FALSE(formClosed());
    EXPECT_TRUE(m_form->btnDownload->isEnabled());
}

// One own observation and one own assessment on the server give the counts 1 and 1 in the
// question.
TEST_F(DownloadFormTest, YesDownloadsAndClosesNoLeavesEverything) {
    serverObservation(serverTrip({}), {});
    serverAssessment({});
    click(m_form->cbPrivate);
    click(m_form->cbPrivateY);
    const QString question = QStringLiteral("Der er fundet 1 observationer og 1 bestandsvurderinger. Skal "
                                            "disse indsættes i den aktive database?");

    // The queued answer is used by the next question asked. With No, nothing is stored, the window
    // stays open and the server connection is closed again.
    m_prompts.messageAnswers.enqueue(vak::mrNo);
    click(m_form->btnDownload);
    EXPECT_EQ(m_prompts.texts(), QStringList({question}));
    EXPECT_TRUE(localState().isEmpty());
    EXPECT_FALSE(formClosed());
    EXPECT_TRUE(m_form->btnDownload->isEnabled());
    EXPECT_FALSE(m_local.dm().mySQLDatabase1.isConnected());

    m_prompts.asked.clear();
    m_prompts.messageAnswers.enqueue(vak::mrYes);
    click(m_form->btnDownload);
    EXPECT_EQ(m_prompts.texts(), QStringList({question, "De ønskede data er hentet!"}));
    // localState lists trips, observations and breeding records, so the trip and its observation
    // give 2 rows; the assessment is checked on its own in ynglepar_Data.
    EXPECT_EQ(localState().size(), 2);
    EXPECT_EQ(m_local.value(QStringLiteral("SELECT COUNT(*) FROM ynglepar_Data")).toInt(), 1);
    EXPECT_FALSE(m_local.dm().mySQLDatabase1.isConnected());
    EXPECT_TRUE(formClosed());
}

// The breeding records and the assessments after the observations do not take the bar back.
TEST_F(DownloadFormTest, TheProgressBarEndsFull) {
    // Six observations that differ only in their time, so the local key keeps all six apart. A
    // breeding record and an assessment are added after them.
    const qint64 trip = serverTrip({});
    ServerObservation observation;
    for (int minute = 1; minute <= 6; ++minute) {
        observation.tid = QStringLiteral("06:%1").arg(minute, 2, 10, QLatin1Char('0'));
        serverObservation(trip, observation);
    }
    serverBreedingRecord(trip, Species1, 1, 2);
    serverAssessment({});
    click(m_form->cbPrivate);
    click(m_form->cbPrivateY);
    m_prompts.messageAnswers.enqueue(vak::mrYes);
    // Runs the count-and-download action directly; the queued Yes answers its question, which is
    // prompt 0, so prompt 1 must be the done message.
    m_form->ActCalcAmmountExecute();
    ASSERT_EQ(m_prompts.texts().value(1), QStringLiteral("De ønskede data er hentet!"))
        << m_prompts.texts().join(QStringLiteral(" / ")).toStdString();
    // No deferred deletes have been run here, so the window is still alive for reading the bar. A
    // maximum and value of 6 match the six observations.
    ASSERT_FALSE(m_form.isNull());
    EXPECT_EQ(m_form->ProgressBar1->maximum(), 6);
    EXPECT_EQ(m_form->ProgressBar1->value(), 6);
}

TEST_F(DownloadFormTest, ProgressInTheStatusBar) {
    m_form->ProgressBar1->setRange(0, 10);
    // ShowProgress puts the count in parentheses after the text and moves the bar to that count.
    m_form->ShowProgress(QStringLiteral("Dato:17-05-2024, Artnr:01020"), 3);
    EXPECT_EQ(m_form->StatusPanel->text(), QStringLiteral("Dato:17-05-2024, Artnr:01020 (3)"));
    EXPECT_EQ(m_form->ProgressBar1->value(), 3);
}

TEST_F(DownloadFormTest, Screenshot) {
    // Runs only when the environment variable names a folder. It saves the window with a county
    // chosen, then the SQL console at 9 and 12 points.
    const QString folder = qEnvironmentVariable("VAK_SCREENSHOT_DIR");
    if (folder.isEmpty())
        GTEST_SKIP() << "VAK_SCREENSHOT_DIR not set";
    click(m_form->cbPrivate);
    click(m_form->cbPrivateY);
    click(m_form->cbCounty);
    m_form->cbLokGrp->setCurrentIndex(2);
    QDir().mkpath(folder);
    EXPECT_TRUE(m_form->grab().save(QDir(folder).filePath(QStringLiteral("download-form.png"))));
    const QFont original = QApplication::font();
    // The application font is changed before each console is built, so every console takes up that
    // size. The original font is put back after the loop.
    for (const int points : {9, 12}) {
        QFont font = original;
        font.setPointSize(points);
        QApplication::setFont(font);
        TFrmMySql console(m_local.dm());
        console.Memo1->setPlainText(QStringLiteral("SELECT COUNT(*) FROM OBSERDATA"));
        console.show();
        EXPECT_TRUE(console.grab().save(QDir(folder).filePath(QStringLiteral("sql-console-%1pt.png").arg(points))));
    }
    QApplication::setFont(original);
}

TEST_F(DownloadFormTest, RegisteredForTheMainWindow) {
    // Registration is under the class name. Create is given a null parent, so the unique_ptr owns
    // the window.
    RegisterExchangeForms();
    ASSERT_TRUE(TFormRegistry::instance().IsRegistered(QStringLiteral("TDownloadForm")));
    std::unique_ptr<QWidget> window(TFormRegistry::instance().Create(QStringLiteral("TDownloadForm"), nullptr));
    auto* form = qobject_cast<TDownloadForm*>(window.get());
    ASSERT_NE(form, nullptr);
    // An enabled lookup button shows that creating the window through the registry also installs
    // the lookups.
    EXPECT_TRUE(form->btnLok1->isEnabled()); // the lookups are installed with the windows
}

// A lookup button asks for the edit's table and key and puts the pick into the edit; a cancelled
// lookup leaves the edit as it was.
TEST_F(DownloadFormTest, LookupButtonsFillTheirEdits) {
    QStringList asked;
    QString answer = QStringLiteral("101");
    // The lookup function is static, so it is set to empty again at the end to keep it from
    // reaching other tests. The lambda logs table.key=value as it receives them, and returns false
    // for an empty answer, which counts as a cancelled lookup.
    TDownloadForm::SetLookupFunction([&](QWidget*, const QString& table, const QString& key, QString& value) {
        asked << table + QLatin1Char('.') + key + QLatin1Char('=') + value;
        if (answer.isEmpty())
            return false;
        value = answer;
        return true;
    });
    TDownloadForm form(m_local.dm());
    // btnLok2 asks for LOKALITETDATA.LOKNR starting from the edit's current 999999, and the pick
    // 101 replaces it.
    click(form.btnLok2);
    EXPECT_EQ(form.eLok2->text(), QStringLiteral("101"));
    answer.clear();
    // A cancelled lookup leaves eArt1 at its default 00000.
    click(form.btnArt1);
    EXPECT_EQ(form.eArt1->text(), QStringLiteral("00000"));
    EXPECT_EQ(asked,
              QStringList({QStringLiteral("LOKALITETDATA.LOKNR=999999"), QStringLiteral("ARTDATA.ARTNR=00000")}));
    TDownloadForm::SetLookupFunction({});
}

// Ctrl+Alt+W opens the SQL console; it counts the rows a statement gives and refuses every write.
TEST_F(DownloadFormTest, SqlConsoleReadsButNeverWrites) {
    // The shortcut only reaches the window while it is active.
    QApplication::setActiveWindow(m_form);
    QTest::keyClick(m_form, Qt::Key_W, Qt::ControlModifier | Qt::AltModifier);
    QPointer<TFrmMySql> console = vak::FindForm<TFrmMySql>();
    ASSERT_FALSE(console.isNull());
    EXPECT_TRUE(console->isVisible());
    EXPECT_EQ(console->Caption(), QStringLiteral("FrmMySql"));

    // Connecting raises no prompt and adds one login row on the server.
    click(console->btnConnect);
    EXPECT_TRUE(m_prompts.texts().isEmpty()) << m_prompts.lastText().toStdString();
    EXPECT_EQ(m_server.value(QStringLiteral("SELECT COUNT(*) FROM SYS_PRG_LOGIN")).toInt(), 1);
    // The console's only prompt for a SELECT is the number of rows it gives, here the number of
    // observer rows.
    const QString observers = m_server.value(QStringLiteral("SELECT COUNT(*) FROM OBSERDATA")).toString();
    console->Memo1->setPlainText(QStringLiteral("SELECT id, obserkode\nFROM OBSERDATA"));
    click(console->btnOpen);
    EXPECT_EQ(m_prompts.texts(), QStringList{observers});

    // Each write must produce exactly one prompt. For every statement except COMMIT that prompt
    // must be an Error.
    for (const char* statement : {"DELETE FROM OBSERDATA", "UPDATE OBSERDATA SET obserkode = 'X'",
                                  "INSERT INTO SYS_PRG_LOGIN VALUES (0, 1, NOW(), 'x')", "DROP TABLE ARTDATA",
                                  "CREATE TABLE console_made (a INT)", "COMMIT"}) {
        SCOPED_TRACE(statement);
        m_prompts.asked.clear();
        console->Memo1->setPlainText(QString::fromLatin1(statement));
        click(console->btnOpen);
        ASSERT_EQ(m_prompts.asked.size(), 1);
        if (QByteArray(statement) != "COMMIT") {
            EXPECT_EQ(m_prompts.asked.first().type, vak::DialogType::Error) << m_prompts.lastText().toStdString();
        }
    }
    // The observer rows are unchanged and none was renamed. Exactly one of ARTDATA and
    // console_made exists, and since the DROP was refused it can only be ARTDATA.
    EXPECT_EQ(m_server.value(QStringLiteral("SELECT COUNT(*) FROM OBSERDATA")).toString(), observers);
    EXPECT_EQ(m_server.value(QStringLiteral("SELECT COUNT(*) FROM OBSERDATA WHERE obserkode = 'X'")).toInt(), 0);
    EXPECT_EQ(m_server.value(QStringLiteral("SELECT COUNT(*) FROM SYS_PRG_LOGIN")).toInt(), 1);
    EXPECT_EQ(m_server
                  .value(QStringLiteral("SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA = "
                                        "DATABASE() AND TABLE_NAME IN ('ARTDATA', 'console_made')"))
                  .toInt(),
              1);
    // The connection is read-write again for the exchanges.
    EXPECT_EQ(m_local.dm()
                  .mySQLDatabase1.connection()
                  .query(QStringLiteral("SELECT @@session.tx_read_only"))
                  .value(0, 0)
                  .toInt(),
              0);

    // Close frees the console later; running the deferred deletes here leaves the guarded pointer
    // null.
    console->Close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(console.isNull());
}

} // namespace
