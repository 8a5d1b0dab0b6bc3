// The point-count exchange window against a central test database of its own: its pages, upload and
// download with their messages, the delete-all question, cancelling while the exchange runs, and a
// refused connection that claims nothing.
#include "core/ContextHelp.h"
#include "core/FormRegistry.h"
#include "platform/ui/DBEdit.h"
#include "platform/ui/GradientButton.h"
#include "platform/ui/GradientProgressBar.h"
#include "surveys/SurveyForms.h"
#include "surveys/pointcount/FrmPktUpDownLoadU.h"
#include "surveys/pointcount/frmTaellingU.h"
#include "tests/entry/WindowDriver.h"
#include "tests/exchange/pointcount/PointCountFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>
#include <QTabWidget>
#include <QTimer>

using namespace exchangetest;

namespace {

// Closing messages of a finished upload, a finished download and the cancel question, matched
// against the recorded prompt texts.
const QString Uploaded = QStringLiteral("Alle data er nu overført");
const QString Fetched = QStringLiteral("Alle data er nu hentet");
const QString CancelQuestion = QStringLiteral("Skal der afbrydes?");

// Each test runs against the fixture's own local and central databases; the exchange window is
// created through the form registry, so the survey forms are registered after the fixture is set
// up.
class PointCountExchangeFormTest : public PointCountFixture {
protected:
    void SetUp() override {
        PointCountFixture::SetUp();
        RegisterSurveyForms();
    }
    void TearDown() override {
        // m_form is null if the window was already deleted, and deleting a null pointer does
        // nothing.
        delete m_form.data();
        PointCountFixture::TearDown();
    }

    // The registry builds the window by class name; args such as "page" choose the page it opens
    // on.
    TFrmPktUpDownLoad& open(const QVariantMap& args = {}) {
        m_form = qobject_cast<TFrmPktUpDownLoad*>(
            TFormRegistry::instance().Create(QStringLiteral("TFrmPktUpDownLoad"), nullptr, args));
        m_form->show();
        return *m_form;
    }

    void click(QWidget* button) { QTest::mouseClick(button, Qt::LeftButton); }
    // Clears any answers still queued, so the next question gets exactly this result.
    void answer(int result) {
        m_prompts.messageAnswers.clear();
        m_prompts.messageAnswers.enqueue(result);
    }

    // A server route of the owner with one point and a count of two observations there.
    qint64 serverRoute(const QString& name) {
        // One route of the owner with one point and one count in 2024; the two observations of two
        // each add 1/1/1/0/2 to the server counts.
        const qint64 rid = addServerRow(QStringLiteral("PKTRUTE"), {{QStringLiteral("navn"), name},
                                                                    {QStringLiteral("oid"), OwnerId},
                                                                    {QStringLiteral("season"), QStringLiteral("Y")},
                                                                    {QStringLiteral("pkt"), 1}});
        const qint64 pid =
            addServerRow(QStringLiteral("PKTPUNKT"), {{QStringLiteral("rid"), rid}, {QStringLiteral("pktnr"), 1}});
        const qint64 tid = addServerRow(QStringLiteral("PKTTAELLING"), {{QStringLiteral("rid"), rid},
                                                                        {QStringLiteral("tdate"), QDate(2024, 5, 10)},
                                                                        {QStringLiteral("tyear"), 2024}});
        for (const QString& species : {Species1, Species2})
            addServerRow(QStringLiteral("PKTOBS"), {{QStringLiteral("tid"), tid},
                                                    {QStringLiteral("pid"), pid},
                                                    {QStringLiteral("artnr"), species},
                                                    {QStringLiteral("antal"), 2}});
        return rid;
    }

    // A local route never uploaded, with a point and `counts` counts of one observation each.
    qint64 localRoute(const QString& name, int counts) {
        const qint64 route = addRoute(name, {{QStringLiteral("Season"), QStringLiteral("Y")}});
        const qint64 point = addPoint(route, 1, Locality1);
        // Counts fall on 1 May, 2 May and so on, and each count's single observation has an Antal
        // equal to its day, so a route with counts 2 adds two counts and two observations.
        for (int day = 1; day <= counts; ++day)
            addObservation(addCount(route, QDate(2024, 5, day)), point, Species1, day);
        return route;
    }

    // Runs the action once inside the exchange, at the first handling of window messages at which
    // ready() holds.
    void during(std::function<bool()> ready, std::function<void()> action) {
        // The timer is parented to the form, so it goes when the form is deleted; an interval of 0
        // fires it at every pass of the event loop while the exchange handles window messages.
        auto* timer = new QTimer(m_form);
        timer->setInterval(0);
        QObject::connect(timer, &QTimer::timeout, timer, [timer, ready = std::move(ready), action = std::move(action)] {
            if (!ready())
                return;
            // Stopping before the action keeps a nested event loop inside the action, such as a
            // click that raises a question, from running the action again.
            timer->stop();
            action();
        });
        timer->start();
    }

    // QPointer clears itself when the window is destroyed, so the deletes after close and in
    // TearDown do not touch freed memory.
    QPointer<TFrmPktUpDownLoad> m_form;
};

TEST_F(PointCountExchangeFormTest, PagesAndControls) {
    TFrmPktUpDownLoad& f = open();
    EXPECT_EQ(f.Caption(), QStringLiteral("Upload / Download ruter og tællinger"));
    EXPECT_EQ(GetHelpContext(&f), 25001);
    // With no "page" argument the window opens on the download page.
    EXPECT_EQ(f.PageControl->currentIndex(), int(TFrmPktUpDownLoad::DownloadPage)) << "as designed";
    EXPECT_EQ(f.PageControl->tabText(0), QStringLiteral("Upload"));
    EXPECT_EQ(f.PageControl->tabText(1), QStringLiteral("Download"));
    EXPECT_EQ(f.lblUpload->text(),
              QStringLiteral("Klik på <Upload> for at uploade ruter/tællinger, der ikke har været uploadet tidligere"));
    EXPECT_EQ(f.lblDownload1->text(), QStringLiteral("Klik på <Download> for at downloade egne ruter og tællinger."));
    EXPECT_EQ(f.btnUpload->text(), QStringLiteral("Upload"));
    EXPECT_EQ(f.btnDownload->text(), QStringLiteral("Download"));
    EXPECT_EQ(f.cbSletAlle->text(), QStringLiteral("Slet alle lokale punkttællingsdata"));
    EXPECT_FALSE(f.cbSletAlle->isChecked());
    // The owner and route-number choices are all disabled when the window opens.
    for (QWidget* w : std::initializer_list<QWidget*>{f.rbOwner, f.cbOwner, f.rbRoute, f.eRuteNr})
        EXPECT_FALSE(w->isEnabled());
    EXPECT_EQ(f.rbOwner->text(), QStringLiteral("Alle ruter tilhørende:"));
    EXPECT_EQ(f.rbRoute->text(), QStringLiteral("Rute nummer:"));
    // Collects the label of each progress bar through its buddy, in child order: routes, points,
    // counts, habitats and observations.
    QStringList bars;
    for (QLabel* label : f.findChildren<QLabel*>())
        if (qobject_cast<vak::GradientProgressBar*>(label->buddy()))
            bars << label->text();
    EXPECT_EQ(bars, (QStringList{"Ruter", "Punkter", "Tællinger", "Habitater", "Observationer"}));
    EXPECT_FALSE(f.Running());

    delete m_form.data();
    // Each earlier window is deleted first, so open() stores a fresh window in m_form.
    EXPECT_EQ(open({{QStringLiteral("page"), 0}}).PageControl->currentIndex(), int(TFrmPktUpDownLoad::UploadPage));
    delete m_form.data();
    EXPECT_EQ(open({{QStringLiteral("page"), 1}}).PageControl->currentIndex(), int(TFrmPktUpDownLoad::DownloadPage));
}

TEST_F(PointCountExchangeFormTest, UploadSendsRoutesAndCountsAndWritesTheIdsBack) {
    const qint64 north = localRoute(QStringLiteral("Nord"), 2);
    const qint64 south = localRoute(QStringLiteral("Syd"), 1);
    TFrmPktUpDownLoad& f = open({{QStringLiteral("page"), 0}});
    QStringList runningCaptions;
    // The condition always holds, so the action runs at the first event pass inside the upload and
    // records the button caption while it runs.
    during([] { return true; }, [&] { runningCaptions << f.btnUpload->text(); });

    click(f.btnUpload);

    // Exactly one caption is recorded, which shows the action ran once and that the button read
    // "&Afbryd" during the upload.
    EXPECT_EQ(runningCaptions, QStringList{QStringLiteral("&Afbryd")});
    EXPECT_EQ(m_prompts.texts(), QStringList{Uploaded});
    EXPECT_FALSE(f.isVisible()) << "the window closes after the message";
    // After a run the pressed button reads "&Upload", with the ampersand, where it read "Upload"
    // before.
    EXPECT_EQ(f.btnUpload->text(), QStringLiteral("&Upload"));
    // Nord with two counts plus Syd with one gives 3 counts, each with one observation.
    EXPECT_EQ(f.StatusText(), QStringLiteral("Ruter: 2, Tællinger: 3, Observationer: 3"));
    EXPECT_EQ(f.pbRuter->maximum(), 2);
    EXPECT_EQ(f.pbRuter->value(), 2);
    // serverCounts reads routes/points/counts/habitats/observations: 2 routes with a point each, 3
    // counts, no habitats and 3 observations.
    EXPECT_EQ(serverCounts(), QStringLiteral("2/2/3/0/3"));
    // The server ids are written back into WebID of every local route, count and observation.
    for (qint64 route : {north, south})
        EXPECT_GT(localWebId(QStringLiteral("PKTRUTE"), QStringLiteral("RuteID"), route).toLongLong(), 0);
    EXPECT_EQ(m_local.value(QStringLiteral("SELECT COUNT(*) FROM PKTTAELLING WHERE WebID > 0")), 3);
    EXPECT_EQ(m_local.value(QStringLiteral("SELECT COUNT(*) FROM PKTOBS WHERE WebID > 0")), 3);
}

TEST_F(PointCountExchangeFormTest, DownloadKeepsLocalRoutesUnlessDeleteAllIsTickedAndConfirmed) {
    const qint64 rid = serverRoute(QStringLiteral("Skovruten"));
    // This route has no WebID, so the download must keep it unless deleting everything is
    // confirmed.
    localRoute(QStringLiteral("Kun her"), 1);

    TFrmPktUpDownLoad& f = open();
    click(f.btnDownload);
    EXPECT_EQ(m_prompts.texts(), QStringList{Fetched});
    EXPECT_FALSE(f.isVisible());
    // The local route's 1/1/1/0/1 plus the fetched 1/1/1/0/2 gives 2/2/2/0/3.
    EXPECT_EQ(localCounts(), QStringLiteral("2/2/2/0/3"));
    EXPECT_EQ(
        m_local.value(QStringLiteral("SELECT RuteNavn FROM PKTRUTE WHERE WebID = :W"), {{QStringLiteral("W"), rid}}),
        QStringLiteral("Skovruten"));
    // The status covers only what was fetched: one route, one count and its two observations.
    EXPECT_EQ(f.StatusText(), QStringLiteral("Ruter: 1, Tællinger: 1, Observationer: 2"));
    EXPECT_EQ(f.pbObservationer->value(), 2);

    // Ticked: the local count never uploaded is named first; No changes nothing.
    const QString question = QStringLiteral("1 tælling(er) og 1 rute(r) er ikke uploadet og går tabt, når alle lokale "
                                            "punkttællingsdata slettes.\rSkal de slettes alligevel?");
    delete m_form.data();
    TFrmPktUpDownLoad& g = open();
    click(g.cbSletAlle);
    // Only the question raised by the next click is compared, not the prompts of the first
    // download.
    m_prompts.asked.clear();
    answer(vak::mrNo);
    click(g.btnDownload);
    EXPECT_EQ(m_prompts.texts(), QStringList{question});
    // After No the window stays open and the local rows are the same as before the click.
    EXPECT_TRUE(g.isVisible());
    EXPECT_EQ(localCounts(), QStringLiteral("2/2/2/0/3"));

    m_prompts.asked.clear();
    answer(vak::mrYes);
    click(g.btnDownload);
    EXPECT_EQ(m_prompts.texts(), (QStringList{question, Fetched}));
    // After Yes only the server's route remains locally, with its count and two observations, and
    // no route without a WebID is left.
    EXPECT_EQ(localCounts(), QStringLiteral("1/1/1/0/2"));
    EXPECT_EQ(m_local.value(QStringLiteral("SELECT COUNT(*) FROM PKTRUTE WHERE WebID IS NULL")), 0);
}

TEST_F(PointCountExchangeFormTest, CancellingADownloadStopsItsLoopsAndKeepsWhatWasWritten) {
    // Three server routes, so cancelling during the second leaves a third that is never fetched.
    for (const char* name : {"Første", "Anden", "Tredje"})
        serverRoute(QString::fromUtf8(name));
    TFrmPktUpDownLoad& f = open();
    QString captionWhileCancelling, buttonWhileCancelling;
    // A No goes on unchanged; a Yes asks the download to stop.
    // Asked while the second route's points are counted: that route's counts are not fetched.
    during([&f] { return f.StatusText().startsWith(QStringLiteral("Ruter: 2,")); },
           [&] {
               answer(vak::mrNo);
               click(f.btnDownload);
               // After No the download carries on and the button still offers to cancel.
               EXPECT_TRUE(f.Running());
               EXPECT_EQ(f.btnDownload->text(), QStringLiteral("&Afbryd"));
               answer(vak::mrYes);
               click(f.btnDownload);
               captionWhileCancelling = f.Caption();
               buttonWhileCancelling = f.btnDownload->text();
               // After Yes Running() is already false and the caption carries " Afbryder....",
               // before the download's loops have returned.
               EXPECT_FALSE(f.Running());
               // No second download starts from the button meanwhile.
               click(f.btnDownload);
           });

    click(f.btnDownload);

    EXPECT_EQ(captionWhileCancelling, QStringLiteral("Upload / Download ruter og tællinger Afbryder...."));
    EXPECT_EQ(buttonWhileCancelling, QStringLiteral("&Download"));
    // Two routes with their points were fetched, but only the first route's count and its two
    // observations.
    EXPECT_EQ(localCounts(), QStringLiteral("2/2/1/0/2"));
    const QStringList texts = m_prompts.texts();
    ASSERT_EQ(texts.size(), 3);
    EXPECT_EQ(texts[0], CancelQuestion);
    EXPECT_EQ(texts[1], CancelQuestion);
    EXPECT_EQ(texts[2], QStringLiteral("Downloaden blev afbrudt. Hentet indtil da: Ruter: 2, Tællinger: 1, "
                                       "Observationer: 2"));
    EXPECT_FALSE(texts.contains(Fetched));
    EXPECT_FALSE(f.isVisible());
    EXPECT_EQ(f.Caption(), QStringLiteral("Upload / Download ruter og tællinger"));
    EXPECT_EQ(f.btnDownload->text(), QStringLiteral("&Download"));
}

TEST_F(PointCountExchangeFormTest, CancellingAnUploadOrClosingTheWindowStopsItBetweenRows) {
    localRoute(QStringLiteral("Nord"), 3);
    localRoute(QStringLiteral("Syd"), 1);
    TFrmPktUpDownLoad& f = open({{QStringLiteral("page"), 0}});
    // The Yes answers the cancel question that closing the window raises.
    answer(vak::mrYes);
    // Closing the window while the upload runs asks to cancel and keeps the window open.
    during(
        [this] {
            // The condition holds once the first count has been sent and given its WebID.
            return m_local.value(QStringLiteral("SELECT COUNT(*) FROM PKTTAELLING WHERE WebID > 0")).toInt() == 1;
        },
        [&] {
            // Escape tries to close the window; while the upload runs that asks to cancel instead,
            // so the window stays visible.
            entrytest::key(&f, Qt::Key_Escape);
            EXPECT_TRUE(f.isVisible());
        });

    click(f.btnUpload);

    // The upload stopped between rows: the first route and point, one count and its one
    // observation reached the server.
    EXPECT_EQ(serverCounts(), QStringLiteral("1/1/1/0/1"));
    EXPECT_EQ(m_prompts.texts(),
              (QStringList{CancelQuestion, QStringLiteral("Uploaden blev afbrudt. Overført indtil da: Ruter: 1, "
                                                          "Tællinger: 1, Observationer: 1")}));
    EXPECT_FALSE(f.isVisible());

    // The next upload sends the rest.
    delete m_form.data();
    m_prompts.asked.clear();
    click(open({{QStringLiteral("page"), 0}}).btnUpload);
    EXPECT_EQ(m_prompts.texts(), QStringList{Uploaded});
    // The second upload sends only the rows without a WebID: routes go from 1 to 2, not 3, while
    // counts and observations go from 1 to 4.
    EXPECT_EQ(serverCounts(), QStringLiteral("2/2/4/0/4"));
}

TEST_F(PointCountExchangeFormTest, ARefusedConnectionOrAnErrorClaimsNothingAndKeepsTheWindowOpen) {
    localRoute(QStringLiteral("Nord"), 1);
    // Each case prepares a failure and says whether the download or the upload button is pressed.
    struct Case {
        const char* name;
        std::function<void()> arrange;
        bool download;
    };
    const Case cases[] = {
        {"wrong password, upload", [this] { m_local.setOwner(OwnerId, QStringLiteral("forkert")); }, false},
        {"wrong password, download", [this] { m_local.setOwner(OwnerId, QStringLiteral("forkert")); }, true},
        {"no owner, upload", [this] { m_local.setOwner(QVariant(), QString()); }, false},
        {"program version not allowed, download",
         [this] {
             // The password is set back here because the wrong-password and no-owner steps of the
             // earlier cases carry over to this one.
             m_local.setOwner(OwnerId, QStringLiteral("pw"));
             m_server.sql().exec(QStringLiteral("DELETE FROM SYS_PRG_VER"));
         },
         true},
    };
    // arrange changes the shared local and server state, so each case also has to undo what
    // earlier cases set where it matters.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        delete m_form.data();
        TFrmPktUpDownLoad& f = open({{QStringLiteral("page"), c.download ? 1 : 0}});
        m_prompts.asked.clear();
        click(c.download ? f.btnDownload : f.btnUpload);
        // Exactly one prompt, the error; the joined texts are printed when the count differs.
        ASSERT_EQ(m_prompts.asked.size(), 1) << m_prompts.texts().join(QLatin1Char('|')).toStdString();
        EXPECT_NE(m_prompts.lastText(), Uploaded);
        EXPECT_NE(m_prompts.lastText(), Fetched);
        EXPECT_TRUE(f.isVisible());
        EXPECT_FALSE(f.Running());
        // Only the pressed button gets its "&" caption back after the failed run; the other keeps
        // its opening text.
        EXPECT_EQ(f.btnUpload->text(), c.download ? QStringLiteral("Upload") : QStringLiteral("&Upload"));
        EXPECT_EQ(f.btnDownload->text(), c.download ? QStringLiteral("&Download") : QStringLiteral("Download"));
        // The tab bar is enabled again, so the user can switch pages after the failure.
        EXPECT_TRUE(f.PageControl->tabBar()->isEnabled());
        // Neither database changed: nothing reached the server, and the local route keeps its
        // 1/1/1/0/1 rows.
        EXPECT_EQ(serverCounts(), QStringLiteral("0/0/0/0/0"));
        EXPECT_EQ(localCounts(), QStringLiteral("1/1/1/0/1"));
    }
}

// "Upload" in the count window after a change made since "Acceptér": the change is saved first, with
// the same checks, and sent; the uploaded count is then only shown, and closing the window posts
// nothing. Local and server copies agree.
TEST_F(PointCountExchangeFormTest, CountWindowUploadSavesTheChangeMadeAfterAcceptFirst) {
    // One route, one point and one count with weather values, one habitat row and one observation:
    // later 1/1/1/1/1 on the server.
    const qint64 route = addRoute(QStringLiteral("Søruten"), {{QStringLiteral("Season"), QStringLiteral("Y")},
                                                              {QStringLiteral("AntalPunkter"), 1}});
    const qint64 point = addPoint(route, 1, Locality1);
    const qint64 count = addCount(route, QDate(2024, 5, 10),
                                  {{QStringLiteral("StartTid"), QTime(6, 30)},
                                   {QStringLiteral("SlutTid"), QTime(7, 30)},
                                   {QStringLiteral("Skydaekke"), 3},
                                   {QStringLiteral("Nedboer"), 0},
                                   {QStringLiteral("Sneforhold"), 1},
                                   {QStringLiteral("Vindstyrke"), 2},
                                   {QStringLiteral("Sigt"), 10}});
    db().insertRow(QStringLiteral("PKTHABITAT"), {{QStringLiteral("TaellingID"), count},
                                                  {QStringLiteral("PunktID"), point},
                                                  {QStringLiteral("HabitatKode1"), 1},
                                                  {QStringLiteral("HabitatKode2"), 1},
                                                  {QStringLiteral("HabitatKode3"), 2},
                                                  {QStringLiteral("HabitatKode4"), 3}});
    addObservation(count, point, Species1, 4);

    // The count window works on the fixture's local data module and opens the count of this route.
    QPointer<TfrmTaelling> w = new TfrmTaelling(m_local.dm());
    w->OpenCount(int(count), int(route));
    w->show();
    // The window must be active for the key presses below to reach its edit.
    QApplication::setActiveWindow(w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    auto pages = [&](QWidget* button, int times) {
        for (int i = 0; i < times; ++i)
            click(button);
    };
    // Three Next clicks go from the first page to pgAfslutning, where Acceptér enables the
    // window's upload button.
    pages(w->btnNaeste, 3);
    ASSERT_EQ(w->CurrentPage(), int(TfrmTaelling::pgAfslutning));
    click(w->btnAccepter);
    ASSERT_TRUE(w->btnUpload->isEnabled());

    // Three Previous clicks lead back to the page with eSkydaekke; 3 is replaced with 7, and Tab
    // leaves the field so the edit takes the value.
    pages(w->btnForrige, 3);
    w->eSkydaekke->setFocus();
    w->eSkydaekke->selectAll();
    QTest::keyClick(w->eSkydaekke, Qt::Key_Delete);
    QTest::keyClicks(w->eSkydaekke, QStringLiteral("7"));
    QTest::keyClick(w->eSkydaekke, Qt::Key_Tab);
    pages(w->btnNaeste, 3);
    ASSERT_EQ(w->CurrentPage(), int(TfrmTaelling::pgAfslutning));

    // The exchange window opens on its upload page; its "Upload" sends.
    bool uploaded = false;
    // Runs once the exchange window's modal loop handles events; if no exchange window is active
    // and modal, uploaded stays false and the assert below fails.
    QTimer::singleShot(0, [&] {
        auto* exchange = qobject_cast<TFrmPktUpDownLoad*>(QApplication::activeModalWidget());
        if (!exchange)
            return;
        EXPECT_EQ(exchange->PageControl->currentIndex(), int(TFrmPktUpDownLoad::UploadPage));
        uploaded = true;
        click(exchange->btnUpload);
        // A successful upload closes the window itself; it is closed here only when it is still
        // visible, so the modal loop ends either way.
        if (exchange->isVisible())
            exchange->close();
    });
    click(w->btnUpload);
    ASSERT_TRUE(uploaded);

    // Uploaded is the only prompt, so saving the change before sending raised no question.
    EXPECT_EQ(m_prompts.texts(), QStringList{Uploaded});
    EXPECT_EQ(serverRows(QStringLiteral("SELECT skydaekke FROM PKTTAELLING")), QStringList{QStringLiteral("7")});
    EXPECT_EQ(m_local.value(QStringLiteral("SELECT Skydaekke FROM PKTTAELLING WHERE TaellingID = :T"),
                            {{QStringLiteral("T"), count}}),
              7);
    EXPECT_GT(localWebId(QStringLiteral("PKTTAELLING"), QStringLiteral("TaellingID"), count).toLongLong(), 0);
    // After the upload the count is only shown: read-only, with the general panel, Upload and
    // Acceptér disabled and the count table not in edit mode.
    EXPECT_TRUE(w->Entry().ReadOnly());
    EXPECT_FALSE(w->pnlGenerelt->isEnabled());
    EXPECT_FALSE(w->btnUpload->isEnabled());
    EXPECT_FALSE(w->btnAccepter->isEnabled());
    EXPECT_FALSE(m_local.dm().tblPktTaelling->isEditing());

    // Closing writes nothing more: the local value stays 7, and the server holds the single set of
    // route, point, count, habitat and observation.
    w->close();
    EXPECT_EQ(m_local.value(QStringLiteral("SELECT Skydaekke FROM PKTTAELLING WHERE TaellingID = :T"),
                            {{QStringLiteral("T"), count}}),
              7);
    EXPECT_EQ(serverCounts(), QStringLiteral("1/1/1/1/1"));
    delete w.data();
}

} // namespace
