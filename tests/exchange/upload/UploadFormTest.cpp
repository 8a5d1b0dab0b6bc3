// The upload window and its status window, driven offscreen against a central test database.
#include "exchange/server/RemoteMemQuery.h"
#include "exchange/upload/UploadFormU.h"
#include "exchange/upload/UploadStatusFormU.h"
#include "exchange/upload/UploadTransaction.h"
#include "platform/settings/IniFile.h"
#include "platform/ui/GradientButton.h"
#include "platform/ui/GradientProgressBar.h"
#include "tests/exchange/AnswerDroppingRelay.h"
#include "tests/exchange/upload/UploadFixture.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace exchangetest;

namespace {

// The closed-locality question for locality 101002, compared whole, line break included, in
// ClosedLocalitiesAsked.
const QString ClosedQuestion = QStringLiteral(
    "Der er observationer lokaliteter, der ikke længere må benyttes. Lokaliteterne er \"nedlagt\", så ret venligst "
    "til en anden lokalitet inden observationerne uploades!. Vælges der at fortsæte alligevel, vil disse "
    "observationer ikke kunne vises korrekt efterfølgende. Det drejer sim om følgende lokaliteter: 101002\r\n Vil du "
    "fortsætte alligevel");

class UploadFormTest : public UploadFixture {
protected:
    void SetUp() override {
        UploadFixture::SetUp();
        vak::InstallRemoteMemQueries();
        m_local.dm().tblObser->open();
        // Both localities start with VIS 0; ClosedLocalitiesAsked sets 101002 to 1 so that the
        // search finds it closed.
        m_server.sql().exec(
            QStringLiteral("INSERT INTO LOKALITETER (loknr, loknavn, VIS) VALUES (101001, 'Ørestad Sø', 0), "
                           "(101002, 'Kalvebod Fælled', 0)"));
        // Three rows to find: a spring trip with two observations at the default locality (101001
        // in the lists), and a summer trip at Locality2 (101002) with one breeding record.
        LocalInstallation::Trip spring;
        spring.dato = QDate(2024, 4, 2);
        m_trip = m_local.addTrip(spring);
        m_local.addObservation(m_trip, {});
        m_local.addObservation(m_trip, {.artNr = Species2});
        LocalInstallation::Trip summer;
        summer.dato = QDate(2024, 7, 9);
        summer.lokNr = Locality2;
        m_local.addBreedingRecord(m_local.addTrip(summer), Species1, 1, 2);
        // Two assessments: the owner's own and another observer's. The search lists only the
        // owner's, and only the owner's is uploaded.
        m_own = m_local.addAssessment({});
        LocalInstallation::Assessment theirs;
        theirs.obserKode = QStringLiteral("ANDEN");
        theirs.userId = OtherObserver;
        theirs.artNr = Species2;
        m_theirs = m_local.addAssessment(theirs);
        // The form is built after all rows exist; DefaultsAtCreation shows its date pickers
        // starting at the first and last trip dates.
        m_form = new TUploadForm(m_local.dm());
        m_form->show();
    }
    void TearDown() override {
        // m_form is a QPointer, so data() is null when the form has already deleted itself (after
        // Esc or Cancel), and deleting null does nothing.
        delete m_form.data();
        UploadFixture::TearDown();
    }

    // A real mouse click goes through Qt's event delivery, so the button's handlers run as they
    // would for a user.
    void click(QAbstractButton* button) { QTest::mouseClick(button, Qt::LeftButton); }
    QStringList items(const QListWidget* list) {
        QStringList lines;
        for (int i = 0; i < list->count(); ++i)
            lines << list->item(i)->text();
        return lines;
    }

    qint64 m_trip = 0, m_own = 0, m_theirs = 0;
    QPointer<TUploadForm> m_form;
};

TEST_F(UploadFormTest, DefaultsAtCreation) {
    EXPECT_EQ(m_form->Caption(), QStringLiteral("Upload"));
    EXPECT_EQ(m_form->DateTimePicker1->date(), QDate(2024, 4, 2));
    EXPECT_EQ(m_form->DateTimePicker2->date(), QDate(2024, 7, 9));
    EXPECT_EQ(m_form->eLok1->text(), QStringLiteral("000000"));
    EXPECT_EQ(m_form->eLok2->text(), QStringLiteral("999999"));
    EXPECT_EQ(m_form->eArt1->text(), QStringLiteral("00000"));
    EXPECT_EQ(m_form->eArt2->text(), QStringLiteral("ÅÅÅÅÅ"));
    EXPECT_EQ(m_form->CheckBox3->text(), QStringLiteral("Upload kun observationer der er ændret/indtastet af EJER"));
    for (QCheckBox* box :
         {m_form->CheckBox2, m_form->CheckBox3, m_form->CheckBox4, m_form->CheckBox5, m_form->CheckBox6})
        EXPECT_TRUE(box->isChecked());
    ASSERT_EQ(m_form->CheckListBox1->count(), 1);
    EXPECT_EQ(m_form->CheckListBox1->item(0)->text(), QStringLiteral("EJER Eva Ejer"));
    EXPECT_EQ(m_form->CheckListBox1->item(0)->checkState(), Qt::Checked);
    EXPECT_FALSE(m_form->btnUpload->isEnabled());
    EXPECT_FALSE(m_form->pnlAssessments->isVisible());
    // The window's help context number is checked as it stands.
    EXPECT_EQ(m_form->property("helpContext").toInt(), 15001);

    // With no observer marked, the search refuses with a message and the upload button stays
    // disabled.
    click(m_form->btnMarkNone);
    click(m_form->btnSearch);
    EXPECT_EQ(m_prompts.texts(), QStringList{QStringLiteral("Der skal markeres mindst én observatør")});
    EXPECT_FALSE(m_form->btnUpload->isEnabled());
}

TEST_F(UploadFormTest, EscClosesTheWindowFromAnyControl) {
    click(m_form->btnSearch);
    // The Escape key press needs the window to be active before it can reach the list control.
    m_form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_form));
    m_form->CheckListBox2->setFocus();
    QTest::keyClick(m_form->CheckListBox2, Qt::Key_Escape);
    // Delivers pending deferred deletions, so that the QPointer check below sees a deletion that
    // closing the window scheduled.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(m_form.isNull());
}

TEST_F(UploadFormTest, SearchListsRowsAndOwnAssessments) {
    // A negative ypweb_id on the owner's assessment makes the search list it marked [SLETTES], as
    // the expectation below shows.
    m_local.dm().LocalDatabase.exec(QStringLiteral("UPDATE ynglepar_Data SET ypweb_id = -5 WHERE id = :I"),
                                    {{QStringLiteral("I"), m_own}});
    click(m_form->btnSearch);
    EXPECT_TRUE(m_prompts.texts().isEmpty()) << m_prompts.texts().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(items(m_form->CheckListBox2),
              QStringList({"02-04-2024 101001-Ørestad Sø EJ 01020-Gråstrubet Lappedykker 1 [0,-,0,0] ...",
                           "02-04-2024 101001-Ørestad Sø EJ 05110-Engsnarre 1 [0,-,0,0] ...",
                           "     <<<<<<<< YNGLEPAR >>>>>>>>",
                           "09-07-2024 101002-Kalvebod Fælled EJ 01020-Gråstrubet Lappedykker 1-2 ..."}));
    EXPECT_EQ(items(m_form->CheckListBox3),
              QStringList{QStringLiteral("Gråstrubet Lappedykker, Ørestad Sø, 2024 [SLETTES]")});
    EXPECT_EQ(m_form->CheckListBox3->item(0)->checkState(), Qt::Checked);
    // The assessment result holds both local assessments, while the list shows only the owner's.
    EXPECT_EQ(m_form->AssessmentResult()->recordCount(), 2);
    EXPECT_TRUE(m_form->pnlAssessments->isVisible());
    // The count of 3 is the two observations plus the one breeding record.
    EXPECT_EQ(m_form->Caption(), QStringLiteral(" Der er fundet 3 observationer og 1 bestandsvurderinger"));
    EXPECT_TRUE(m_form->btnUpload->isEnabled());
}

TEST_F(UploadFormTest, ClosedLocalitiesAsked) {
    // VIS = 1 closes the summer trip's locality, so the search has to ask before it lists that
    // trip's rows.
    m_server.sql().exec(QStringLiteral("UPDATE LOKALITETER SET VIS = 1 WHERE loknr = 101002"));
    // OK lets the search go on, so all four lines are listed, the breeding-record header line
    // included.
    m_prompts.messageAnswers.enqueue(vak::mrOk);
    click(m_form->btnSearch);
    ASSERT_FALSE(m_prompts.asked.isEmpty());
    EXPECT_EQ(m_prompts.asked.first().text, ClosedQuestion);
    EXPECT_EQ(m_prompts.asked.first().buttons, vak::mbOKCancel);
    EXPECT_EQ(m_form->CheckListBox2->count(), 4);

    // Cancel leaves the list empty and closes the window.
    m_prompts.messageAnswers.enqueue(vak::mrCancel);
    click(m_form->btnSearch);
    EXPECT_EQ(m_form->CheckListBox2->count(), 0);
    EXPECT_TRUE(m_form.isNull() || m_form->isBeingDestroyed());
}

TEST_F(UploadFormTest, AFailedSearchLeavesNothingToUpload) {
    click(m_form->btnSearch);
    ASSERT_TRUE(m_form->btnUpload->isEnabled());
    ASSERT_EQ(m_form->CheckListBox3->count(), 1);

    // The closed-locality check of the second search fails.
    m_server.sql().exec(QStringLiteral("DROP TABLE LOKALITETER"));
    // With LOKALITETER dropped, the check fails, and the search shows one error prompt instead of
    // listing anything.
    click(m_form->btnSearch);
    ASSERT_EQ(m_prompts.texts().size(), 1);
    EXPECT_EQ(m_prompts.asked.last().type, vak::DialogType::Error);
    EXPECT_FALSE(m_form->btnUpload->isEnabled());
    EXPECT_FALSE(m_form->ActUpload->isEnabled());
    EXPECT_EQ(m_form->CheckListBox2->count(), 0);
    EXPECT_EQ(m_form->CheckListBox3->count(), 0);
    // Triggering a disabled QAction does nothing, so the server counts below stay at zero.
    m_form->ActUpload->trigger();
    EXPECT_EQ(serverCounts(), QStringLiteral("0/0/0"));
    EXPECT_EQ(m_server.value(QStringLiteral("SELECT COUNT(*) FROM YNGLEPAR")).toInt(), 0);
}

TEST_F(UploadFormTest, NothingFound) {
    // A date range in 2010 holds none of the trips, so the search finds nothing and says nothing.
    m_form->DateTimePicker1->setDate(QDate(2010, 1, 1));
    m_form->DateTimePicker2->setDate(QDate(2010, 12, 31));
    m_form->CheckBox2->setChecked(false);
    m_form->CheckBox6->setChecked(false);
    click(m_form->btnSearch);
    EXPECT_TRUE(m_prompts.texts().isEmpty());
    EXPECT_EQ(m_form->Caption(), QStringLiteral("Upload"));

    // With assessments asked for, but none of them the owner's and no rows: the message.
    m_local.dm().LocalDatabase.exec(QStringLiteral("DELETE FROM ynglepar_Data WHERE id = :I"),
                                    {{QStringLiteral("I"), m_own}});
    // Once the owner's assessment is deleted, asking for assessments again finds neither rows nor
    // assessments, and the search reports 0 observations.
    m_form->CheckBox6->setChecked(true);
    click(m_form->btnSearch);
    EXPECT_EQ(m_prompts.texts(), QStringList{QStringLiteral("Der er fundet 0 observationer.")});
}

TEST_F(UploadFormTest, UploadRunsTheEnginesAndReports) {
    click(m_form->btnSearch);
    click(m_form->btnUpload);
    EXPECT_EQ(m_prompts.texts(), QStringList{QStringLiteral("De ønskede data er uploadet")});
    // Two trips, two observations and one breeding record reached the server.
    EXPECT_EQ(serverCounts(), QStringLiteral("2/2/1"));
    // Only the owner's assessment went.
    EXPECT_EQ(m_server.value(QStringLiteral("SELECT COUNT(*) FROM YNGLEPAR")).toInt(), 1);
    // The other observer's assessment keeps web id 0 because it was never sent.
    EXPECT_EQ(m_local
                  .value(QStringLiteral("SELECT ypweb_id FROM ynglepar_Data WHERE id = :I"),
                         {{QStringLiteral("I"), m_theirs}})
                  .toInt(),
              0);
    EXPECT_FALSE(m_form->btnUpload->isEnabled());
    // After a successful upload, each status window is on its way to being destroyed.
    for (const TUploadStatusForm* status : m_form->findChildren<TUploadStatusForm*>())
        EXPECT_TRUE(status->isBeingDestroyed());
}

TEST_F(UploadFormTest, UncheckedAssessmentStaysBehind) {
    click(m_form->btnSearch);
    m_form->CheckListBox3->item(0)->setCheckState(Qt::Unchecked);
    click(m_form->btnUpload);
    EXPECT_EQ(m_server.value(QStringLiteral("SELECT COUNT(*) FROM YNGLEPAR")).toInt(), 0);
    EXPECT_EQ(serverCounts(), QStringLiteral("2/2/1"));
}

TEST_F(UploadFormTest, ErrorLeavesTheStatusWindowOpen) {
    // The trigger rejects every YNGLEDATA insert with its own message, so the breeding-record
    // engine fails while the observations go through.
    m_server.root(QStringLiteral("DELIMITER //\nCREATE TRIGGER nobreeding BEFORE INSERT ON YNGLEDATA FOR EACH ROW "
                                 "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'Ingen ynglefugle'//\n"));
    click(m_form->btnSearch);
    click(m_form->btnUpload);
    ASSERT_EQ(m_prompts.texts().size(), 1);
    EXPECT_TRUE(m_prompts.lastText().contains(QStringLiteral("Ingen ynglefugle")))
        << m_prompts.lastText().toStdString();
    EXPECT_EQ(m_prompts.asked.last().type, vak::DialogType::Error);
    // The observations went; the breeding records and assessments did not.
    EXPECT_EQ(serverCounts(), QStringLiteral("1/2/0"));
    // After the error, exactly one status window stays open, showing &Afbryd and the failed
    // breeding record in its memo.
    const auto statusWindows = m_form->findChildren<TUploadStatusForm*>();
    ASSERT_EQ(statusWindows.size(), 1);
    TUploadStatusForm* status = statusWindows.first();
    EXPECT_TRUE(status->isVisible());
    EXPECT_EQ(status->XiButton1->text(), QStringLiteral("&Afbryd"));
    EXPECT_TRUE(status->XiButton1->isEnabled());
    EXPECT_TRUE(status->PlusMemo1->toPlainText().contains(QStringLiteral("[YP] 09-07-2024 Gråstrubet Lappedykker")));
    EXPECT_FALSE(m_form->btnUpload->isEnabled());
    // Clicking &Afbryd closes the status window.
    click(status->XiButton1);
    EXPECT_TRUE(status->isBeingDestroyed());
}

TEST_F(UploadFormTest, ALostAnswerToTheCommitIsExplainedAndTheNextUploadSendsNothingTwice) {
    const auto servers = vaktest::serverSettings();
    // The relay sits between the program and the server; writing its port into the ini file routes
    // the form's connection through it.
    AnswerDroppingRelay relay(servers.value(QStringLiteral("MYSQL_HOST")),
                              servers.value(QStringLiteral("MYSQL_PORT")).toInt());
    ASSERT_GT(relay.port(), 0);
    vak::IniFile(m_local.iniFile())
        .WriteString(QStringLiteral("SERVER"), QStringLiteral("PORT"), QString::number(relay.port()));
    // At the server-commit step the relay is told to drop the next answer, which is the server's
    // reply to COMMIT. The hook holds a reference to the local relay, so it is cleared before the
    // relay goes out of scope.
    UploadTransaction::setCommitHook([&relay](UploadTransaction::Step step, vak::RemoteConnection&, vak::Database&) {
        if (step == UploadTransaction::Step::ServerCommit)
            relay.loseNextAnswer();
    });
    click(m_form->btnSearch);
    click(m_form->btnUpload);
    UploadTransaction::setCommitHook({});
    ASSERT_TRUE(relay.answerLost());
    EXPECT_EQ(m_prompts.texts(), QStringList{QStringLiteral(
                                     "Forbindelsen til den centrale database blev afbrudt, mens data blev gemt. Det er "
                                     "derfor uvist, om de nåede frem. Ved næste upload undersøger programmet, hvad der "
                                     "nåede frem til den centrale database, så intet bliver sendt to gange.")});
    EXPECT_EQ(m_prompts.asked.last().type, vak::DialogType::Error);
    // The observations' trip went; nothing here says so yet.
    EXPECT_EQ(serverCounts(), QStringLiteral("1/2/0"));
    // Rows with FUGLWEB_ID >= 0 carry a web id; none do yet, although the server kept them.
    EXPECT_EQ(m_local.value(QStringLiteral("SELECT COUNT(*) FROM fugledata_Data WHERE FUGLWEB_ID >= 0")), 0);

    // The same search once more settles first: what arrived gets its web ids and is not listed again.
    m_prompts.asked.clear();
    // The search settles the lost commit before it lists rows. The two observations get their web
    // ids, and only the breeding record remains to be listed.
    click(m_form->btnSearch);
    EXPECT_TRUE(m_prompts.texts().isEmpty()) << m_prompts.texts().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(m_local.value(QStringLiteral("SELECT COUNT(*) FROM fugledata_Data WHERE FUGLWEB_ID >= 0")), 2);
    EXPECT_EQ(items(m_form->CheckListBox2),
              QStringList({"     <<<<<<<< YNGLEPAR >>>>>>>>",
                           "09-07-2024 101002-Kalvebod Fælled EJ 01020-Gråstrubet Lappedykker 1-2 ..."}));
    click(m_form->btnUpload);
    EXPECT_EQ(m_prompts.texts(), QStringList{QStringLiteral("De ønskede data er uploadet")});
    // Still two trips and two observations: what arrived in the lost commit is not sent a second
    // time.
    EXPECT_EQ(serverCounts(), QStringLiteral("2/2/1"));
    EXPECT_EQ(m_server.value(QStringLiteral("SELECT COUNT(*) FROM YNGLEPAR")).toInt(), 1);
    EXPECT_EQ(m_local.value(QStringLiteral("SELECT COUNT(*) FROM fugledata_Data WHERE FUGLWEB_ID >= 0")), 2);
}

// The closed-locality check is the search's first contact with the server; out of reach, it says why
// in Danish, as the other connections do.
TEST_F(UploadFormTest, ASearchWithTheServerOutOfReachSaysWhyInDanish) {
    // A loopback port nothing listens on.
    int port = 0;
    // Binding to port 0 makes the kernel pick a free loopback port, and getsockname reads which
    // one. Closing the socket leaves nothing listening on that port.
    const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (::bind(probe, reinterpret_cast<sockaddr*>(&address), size) == 0 &&
        ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &size) == 0)
        port = ntohs(address.sin_port);
    ::close(probe);
    ASSERT_GT(port, 0);
    vak::IniFile(m_local.iniFile())
        .WriteString(QStringLiteral("SERVER"), QStringLiteral("PORT"), QString::number(port));
    // The open server connection is closed, so the search must connect anew through the unused
    // port.
    m_local.dm().mySQLDatabase1.close();
    click(m_form->btnSearch);
    ASSERT_EQ(m_prompts.asked.size(), 1);
    EXPECT_EQ(m_prompts.asked.first().type, vak::DialogType::Error);
    EXPECT_TRUE(m_prompts.lastText().startsWith(
        QStringLiteral("Tilslutning til internet-databasen mislykkedes! :: ::  Serveren svarer ikke. Kontrollér "
                       "computerens internetforbindelse og porten (PORT i afsnittet [SERVER] i Vaktavle3.ini)")))
        << m_prompts.lastText().toStdString();
    EXPECT_EQ(m_form->CheckListBox2->count(), 0);
    EXPECT_FALSE(m_form->btnUpload->isEnabled());
}

TEST_F(UploadFormTest, CaretakerRefusalIsNotReportedAsUploaded) {
    // METODE 9 at locality 202001 makes the upload refuse the spring trip with a message about an
    // IBA count; the owner is not made caretaker here.
    m_local.dm().LocalDatabase.exec(
        QStringLiteral("UPDATE turdata_Data SET METODE = 9, LOKNR = 202001 WHERE TURID = :T"),
        {{QStringLiteral("T"), m_trip}});
    // The new locality is registered on the server next to the fixture's two.
    m_server.sql().exec(QStringLiteral("INSERT INTO LOKALITETER (loknr, loknavn, VIS) VALUES (202001, 'Vejlerne', 0)"));
    click(m_form->btnSearch);
    click(m_form->btnUpload);
    ASSERT_EQ(m_prompts.texts().size(), 1);
    EXPECT_TRUE(m_prompts.lastText().startsWith(QStringLiteral("Der er angivet \"IBA-tælling\"")));
    // The other engines still ran.
    EXPECT_EQ(serverCounts(), QStringLiteral("1/0/1"));
    EXPECT_EQ(m_server.value(QStringLiteral("SELECT COUNT(*) FROM YNGLEPAR")).toInt(), 1);
}

TEST_F(UploadFormTest, StatusWindowShowsProgressAndEndsWithLuk) {
    // Uses the default selection, which skips rows already uploaded and takes only the owner's
    // rows.
    Selection selection = select();
    // The status window is driven on its own, with the observation query passed in directly and no
    // upload form.
    auto* status = new TUploadStatusForm(m_local.dm());
    status->show();
    EXPECT_EQ(status->Caption(), QStringLiteral("Upload status"));
    EXPECT_EQ(status->Edit1->text(), QStringLiteral("0 observationer uploadet"));
    EXPECT_EQ(status->UploadObservations(*selection.observations), TripUploadEngine::Outcome::Uploaded);
    EXPECT_EQ(status->Edit1->text(), QStringLiteral("2 observationer uploadet"));
    // The progress bar stands at the number of observations sent.
    EXPECT_EQ(status->ProgressBar1->value(), 2);
    EXPECT_EQ(status->PlusMemo1->toPlainText(),
              QStringLiteral(" 02-04-2024 Gråstrubet Lappedykker\n 02-04-2024 Engsnarre"));
    // After a success the button reads Luk instead of &Afbryd, and the animation is hidden.
    EXPECT_EQ(status->XiButton1->text(), QStringLiteral("Luk"));
    EXPECT_FALSE(status->Animate1->isVisible());
    QPointer<TUploadStatusForm> watch(status);
    click(status->XiButton1);
    // Deferred deletions are delivered so that the QPointer shows whether clicking Luk deleted the
    // window.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(watch.isNull());
}

} // namespace
