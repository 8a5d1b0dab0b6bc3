// The IBA exchange window against the private MariaDB and FTP servers: its two modes, the upload of
// the ticked counts and assessments, the search and download of the server's, the tick boxes and
// sections, the progress kinds, a refused upload that keeps the window open, and lists opened after
// an exchange showing what it wrote.
#include "core/ContextHelp.h"
#include "core/FormRegistry.h"
#include "platform/db/MemTable.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/GradientButton.h"
#include "platform/ui/GradientProgressBar.h"
#include "surveys/SurveyForms.h"
#include "surveys/assessments/frmIBA_YnglU.h"
#include "surveys/iba/TickGrid.h"
#include "surveys/iba/frmIBAWebProgressU.h"
#include "surveys/iba/frmIBA_TaellingerU.h"
#include "tests/entry/WindowDriver.h"
#include "tests/exchange/iba/IbaExchangeFixture.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QSpinBox>

using namespace exchangetest;

namespace {

// Drives the IBA exchange window end to end on top of a fixture that seeds local and server rows
// and records every prompt in m_prompts. The helpers open the window through the form registry in
// a given mode, read its tick grids back as text, click tick cells and press Start. Each test
// opens one window, drives it, then checks the prompts, the server rows and the local rows. m_form
// is a QPointer, so a window that closes itself and is freed reads as null. Only then does
// closed() report true.
class IbaExchangeFormTest : public IbaExchangeFixture {
protected:
    // The survey forms must be registered before open() can create the window by its registered
    // name, and the position store is pointed at positions.ini in this test's scratch folder.
    void SetUp() override {
        IbaExchangeFixture::SetUp();
        RegisterSurveyForms();
        vak::TfrmVAK::setPositionStoreFile(m_positions.file(QStringLiteral("positions.ini")));
    }
    // The window is deleted while the position store still names the scratch file and before the
    // fixture goes away; when the window already closed and was freed, data() is null and the
    // delete does nothing.
    void TearDown() override {
        delete m_form.data();
        vak::TfrmVAK::setPositionStoreFile({});
        IbaExchangeFixture::TearDown();
    }

    // Any earlier window is deleted first so only one exchange window exists at a time, as in the
    // screenshot test that opens upload and then download; the mode reaches the window as the
    // "mode" creation parameter.
    TfrmIBAWebProgress& open(int mode) {
        delete m_form.data();
        m_form = qobject_cast<TfrmIBAWebProgress*>(TFormRegistry::instance().Create(
            QStringLiteral("TfrmIBAWebProgress"), nullptr, {{QStringLiteral("mode"), mode}}));
        m_form->show();
        return *m_form;
    }
    bool closed() {
        // Closing alone does not null the pointer; only freeing the closed windows does, so true
        // here means the window closed itself.
        entrytest::freeClosedWindows();
        return m_form.isNull();
    }

    // The visible texts of a grid's rows, with "x" or "-" for the tick.
    static QStringList rows(const TickGrid* grid) {
        // Column 0 holds the tick, so the texts start at column 1 and skip hidden columns; a
        // ticked row with a date and a site reads "x|14-09-2024| Vejlerne".
        QStringList lines;
        for (int row = 0; row < grid->rowCount(); ++row) {
            QStringList cells{grid->isTicked(row) ? QStringLiteral("x") : QStringLiteral("-")};
            for (int column = 1; column < grid->columnCount(); ++column)
                if (!grid->isColumnHidden(column))
                    cells << grid->item(row, column)->text();
            lines << cells.join(QLatin1Char('|'));
        }
        return lines;
    }
    static void clickTick(TickGrid* grid, int row) {
        // Clicks the centre of the tick cell on the viewport as a user would, so the grid's own
        // click handling toggles it.
        const QRect cell = grid->visualRect(grid->model()->index(row, 0));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    }
    // In upload mode one press runs the upload; in download mode the first press searches and a
    // later press downloads the ticked rows.
    void press(TfrmIBAWebProgress& f) { QTest::mouseClick(f.btnStart, Qt::LeftButton); }

    qint64 serverCount(int site, const QDate& date) {
        // A server count at the given site and date owned by OtherObserver; the returned server id
        // is what a local row stores as webtid and what its snapshot file is named after.
        return addServerRow(QStringLiteral("IBATAELLING"), {{QStringLiteral("dato"), date},
                                                            {QStringLiteral("tidfra"), QStringLiteral("06:30")},
                                                            {QStringLiteral("ibalok"), site},
                                                            {QStringLiteral("obserid"), OtherObserver},
                                                            {QStringLiteral("metode"), 1},
                                                            {QStringLiteral("noter"), QStringLiteral("Serverens")}});
    }
    qint64 serverAssessment(int site, int year, const QString& noter) {
        // A server assessment for the given year, starting 1 May, for Species2 with ypmin 1 and
        // ypmax 2; the year is what the download filter's seYear matches.
        return addServerRow(QStringLiteral("IBAYNGL"), {{QStringLiteral("datofra"), QDate(year, 5, 1)},
                                                        {QStringLiteral("ypyear"), year},
                                                        {QStringLiteral("ibaid"), site},
                                                        {QStringLiteral("obserid"), OtherObserver},
                                                        {QStringLiteral("metodeid"), 1},
                                                        {QStringLiteral("hemmelig"), 0},
                                                        {QStringLiteral("artnr"), Species2},
                                                        {QStringLiteral("ypmin"), 1},
                                                        {QStringLiteral("ypmax"), 2},
                                                        {QStringLiteral("noter"), noter}});
    }

    // Turns null once the window is freed, so open() and TearDown never delete a window twice.
    QPointer<TfrmIBAWebProgress> m_form;
    vaktest::ScratchDir m_positions;
};

// Seeds the local states a count can have: webtid 0 (never sent), a positive server id (already
// sent) and the negative of a server id; and one unsent and one sent assessment.
TEST_F(IbaExchangeFormTest, UploadListsTheLocalRowsAndSendsTheTickedOnes) {
    const int site = addSite(QStringLiteral("Vejlerne"), true);
    const int fresh = addCount(site, QDate(2024, 9, 14), 0, {{Species1, 12}});
    const int sent = addCount(site, QDate(2024, 9, 20), int(firstServerId() + 700));
    const qint64 doomedServerId = serverCount(site, QDate(2024, 8, 1));
    // A negative webtid marks a local count whose server copy is to be removed; it names the
    // seeded server row so the upload has a row to delete.
    const int doomed = addCount(site, QDate(2024, 8, 1), int(-doomedServerId));
    const int assessment = addAssessment(site, Species1, 2024);
    addAssessment(site, Species2, 2024, int(firstServerId() + 701));

    TfrmIBAWebProgress& f = open(TfrmIBAWebProgress::UploadMode);
    EXPECT_EQ(f.Caption(), QStringLiteral("Upload IBA-tællinger"));
    EXPECT_EQ(GetHelpContext(&f), TfrmIBAWebProgress::HelpContext);
    EXPECT_EQ(f.btnStart->text(), QStringLiteral("Start"));
    EXPECT_EQ(f.btnClose->text(), QStringLiteral("Afslut"));
    EXPECT_FALSE(f.IsDownloadMode());
    EXPECT_FALSE(f.pnlRastFilter->isVisible());
    EXPECT_FALSE(f.pnlYnglFilter->isVisible());
    EXPECT_EQ(f.cbRast->text(), QStringLiteral(" Rastefugletællinger:"));
    EXPECT_EQ(f.cbYngl->text(), QStringLiteral(" Ynglefugletællinger:"));
    EXPECT_TRUE(f.cbRast->isChecked() && f.cbYngl->isChecked());
    // Ticked when never uploaded; the one marked for deletion is coloured and not ticked.
    EXPECT_EQ(rows(f.GridView1),
              (QStringList{"x|14-09-2024| Vejlerne", "-|20-09-2024| Vejlerne", "-|01-08-2024| Vejlerne"}));
    EXPECT_EQ(rows(f.GridView2),
              (QStringList{"x|2024|Gråstrubet Lappedykker| Vejlerne", "-|2024|Engsnarre| Vejlerne"}));
    // The rows carry their local id and webtid as values behind the visible columns.
    EXPECT_EQ(f.GridView1->value(2, TfrmIBAWebProgress::RowId).toInt(), doomed);
    EXPECT_EQ(f.GridView1->value(2, TfrmIBAWebProgress::RowWebId).toLongLong(), -doomedServerId);
    // Only the row marked for deletion gets this background.
    EXPECT_EQ(f.GridView1->item(2, 1)->background().color(), QColor(0xDB, 0xA2, 0xA2));
    EXPECT_NE(f.GridView1->item(0, 1)->background().color(), QColor(0xDB, 0xA2, 0xA2));
    EXPECT_EQ(f.GridView1->currentRow(), 0);
    EXPECT_EQ(f.GridView2->currentRow(), 0);

    // A click on the tick cell toggles it; a click elsewhere does not.
    clickTick(f.GridView1, 2);
    EXPECT_TRUE(f.GridView1->isTicked(2));
    // Column 1 of row 1 is not the tick cell, so this click must leave the row unticked.
    QTest::mouseClick(f.GridView1->viewport(), Qt::LeftButton, {},
                      f.GridView1->visualRect(f.GridView1->model()->index(1, 1)).center());
    EXPECT_FALSE(f.GridView1->isTicked(1));

    // An open count list is read again afterwards instead of having its table closed under it.
    QPointer<TfrmIBA_Taellinger> list = new TfrmIBA_Taellinger(dm());
    list->show();
    // Both read the same first id: the count table already gave it to the seeded server row, so
    // the new count gets one more, while the empty assessment table hands out this id itself.
    const qint64 newCountId = firstServerId(), newAssessmentId = firstServerId();
    // Ticked now are row 0 (never sent) and row 2 (marked for deletion, ticked above); the already
    // sent row stays as it is.
    press(f);

    // Both sections ran; their closing messages were shown and then the window closed.
    EXPECT_EQ(m_prompts.texts(), (QStringList{QStringLiteral("Tællingerne er nu uploadet"),
                                              QStringLiteral("Bestandsvurderingerne er nu uploadet")}));
    for (const auto& asked : m_prompts.asked)
        EXPECT_EQ(asked.type, vak::DialogType::Information);
    EXPECT_TRUE(closed());
    // The doomed server row is gone and only the fresh count exists on the server.
    EXPECT_EQ(serverRows(QStringLiteral("SELECT id, ibalok FROM IBATAELLING ORDER BY id")),
              QStringList{QStringLiteral("%1|%2").arg(newCountId + 1).arg(site)})
        << "the marked one deleted, the new one sent (the seeded server row took the first id)";
    // Only two local rows remain, so the doomed local count is removed too; the fresh one now
    // holds the server id and the sent one is untouched.
    EXPECT_EQ(m_local.rows(QStringLiteral("SELECT id, webtid FROM IBATAELLING ORDER BY id")),
              (QStringList{QStringLiteral("%1|%2").arg(fresh).arg(newCountId + 1),
                           QStringLiteral("%1|%2").arg(sent).arg(firstServerId() + 700)}));
    // The fresh count's snapshot now lies on the server under the new server id.
    EXPECT_EQ(readFile(serverSnapshot(newCountId + 1)), QStringLiteral("snapshot %1").arg(fresh));
    // The data module's table is still active and shows the new webtid, so the open list's table
    // was read again rather than left with stale rows.
    ASSERT_TRUE(dm().tblIBATaelling->isActive());
    EXPECT_EQ(dm().tblIBATaelling->recordCount(), 2);
    ASSERT_TRUE(dm().tblIBATaelling->locate(QStringLiteral("id"), QVariant(fresh)));
    EXPECT_EQ(dm().tblIBATaelling->fieldByName(QStringLiteral("webtid"))->asLargeInt(), newCountId + 1);
    list->Close();
    EXPECT_EQ(serverRows(QStringLiteral("SELECT id FROM IBAYNGL")), QStringList{QString::number(newAssessmentId)});
    EXPECT_EQ(m_local
                  .value(QStringLiteral("SELECT web_id FROM IBAYNGLEPAR WHERE id = :ID"),
                         {{QStringLiteral("ID"), assessment}})
                  .toLongLong(),
              newAssessmentId);
}

// A site added with false is one the owner is not caretaker for; uploading any count from it
// refuses the whole upload.
TEST_F(IbaExchangeFormTest, SectionsAndTicksDecideWhatIsSentAndARefusalKeepsTheWindowOpen) {
    const int cared = addSite(QStringLiteral("Vejlerne"), true);
    const int other = addSite(QStringLiteral("Tipperne"), false);
    addCount(cared, QDate(2024, 9, 14));
    addCount(other, QDate(2024, 9, 15));
    addAssessment(cared, Species1, 2024);

    // Fresh counts open ticked, so both counts start ticked here.
    TfrmIBAWebProgress& f = open(TfrmIBAWebProgress::UploadMode);
    // Unticking a section hides and disables its grid; ticking shows it again.
    f.cbYngl->click();
    EXPECT_FALSE(f.GridView2->isVisible());
    EXPECT_FALSE(f.GridView2->isEnabled());
    f.cbYngl->click();
    EXPECT_TRUE(f.GridView2->isVisible());
    EXPECT_TRUE(f.GridView2->isEnabled());
    // The third click leaves the assessment section off for the rest of the test.
    f.cbYngl->click();

    // Nothing ticked in the count section and the other section off: nothing happens.
    f.GridView1->setCurrentCell(0, 1);
    // Space on the current row toggles its tick like a click, so row 0 is unticked by key and row
    // 1 by mouse.
    QTest::keyClick(f.GridView1, Qt::Key_Space);
    clickTick(f.GridView1, 1);
    EXPECT_EQ(rows(f.GridView1), (QStringList{"-|14-09-2024| Vejlerne", "-|15-09-2024| Tipperne"}));
    // With no ticked count and the other section off, pressing Start neither prompts nor closes,
    // and the ticks stay as they were.
    press(f);
    EXPECT_TRUE(m_prompts.asked.isEmpty());
    EXPECT_FALSE(closed());
    EXPECT_EQ(rows(f.GridView1), (QStringList{"-|14-09-2024| Vejlerne", "-|15-09-2024| Tipperne"}))
        << "nothing changed: the ticks stay";
    EXPECT_TRUE(serverRows(QStringLiteral("SELECT id FROM IBATAELLING")).isEmpty());
    EXPECT_TRUE(serverRows(QStringLiteral("SELECT id FROM IBAYNGL")).isEmpty());

    // A site the owner does not care for: the error box, nothing sent, the window stays and lists again.
    clickTick(f.GridView1, 0);
    clickTick(f.GridView1, 1);
    EXPECT_EQ(rows(f.GridView1), (QStringList{"x|14-09-2024| Vejlerne", "x|15-09-2024| Tipperne"}));
    // The Vejlerne count is not sent either: one uncared site stops the whole upload, not just its
    // own row.
    press(f);
    EXPECT_EQ(m_prompts.texts(), QStringList{QStringLiteral("Det er ikke muligt at uploade tællinger fra "
                                                            "IBA-lokaliteten Tipperne, da du ikke er caretaker for "
                                                            "denne lokalitet!")});
    EXPECT_FALSE(closed());
    // Start is enabled again and the grid is listed anew with the same ticks, so the user can
    // untick Tipperne and retry.
    EXPECT_TRUE(f.btnStart->isEnabled());
    EXPECT_EQ(rows(f.GridView1), (QStringList{"x|14-09-2024| Vejlerne", "x|15-09-2024| Tipperne"}));
    EXPECT_TRUE(serverRows(QStringLiteral("SELECT id FROM IBATAELLING")).isEmpty());
    EXPECT_TRUE(serverRows(QStringLiteral("SELECT id FROM IBAYNGL")).isEmpty()) << "its section was off";
}

TEST_F(IbaExchangeFormTest, DownloadSearchesFirstAndThenFetchesTheTickedRows) {
    const int cared = addSite(QStringLiteral("Vejlerne"), true);
    const int other = addSite(QStringLiteral("Tipperne"), false);
    // Only the two Vejlerne counts in 2024 should be found: 31 Dec 2023 lies outside the period
    // and the Tipperne count, though in the period, is at a site the owner is not caretaker for.
    const qint64 wanted = serverCount(cared, QDate(2024, 9, 14));
    const qint64 skipped = serverCount(cared, QDate(2024, 10, 1));
    serverCount(cared, QDate(2023, 12, 31));
    serverCount(other, QDate(2024, 9, 20));
    // Only the two counts that can be found get a server snapshot.
    for (qint64 id : {wanted, skipped}) {
        QFile file(serverSnapshot(id));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("server snapshot");
    }
    // The double quotes in noter come down as asterisks, "Par *A*"; the 2023 assessment is left
    // out by the year filter.
    const qint64 assessment = serverAssessment(cared, 2024, QStringLiteral("Par \"A\""));
    serverAssessment(cared, 2023, QStringLiteral("Sidste år"));

    TfrmIBAWebProgress& f = open(TfrmIBAWebProgress::DownloadMode);
    EXPECT_EQ(f.Caption(), QStringLiteral("Download IBA-tællinger"));
    EXPECT_EQ(GetHelpContext(&f), TfrmIBAWebProgress::DownloadHelpContext);
    EXPECT_EQ(f.btnStart->text(), QStringLiteral("&Fremsøg"));
    EXPECT_TRUE(f.IsDownloadMode());
    EXPECT_TRUE(f.pnlRastFilter->isVisible());
    EXPECT_TRUE(f.pnlYnglFilter->isVisible());
    EXPECT_EQ(f.GridView1->rowCount(), 0);
    EXPECT_EQ(f.GridView2->rowCount(), 0);
    // Collects the labels inside the two filter panels, in the order findChildren returns them.
    QStringList filterTexts;
    for (QLabel* label : f.findChildren<QLabel*>())
        if (label->parentWidget() == f.pnlRastFilter || label->parentWidget() == f.pnlYnglFilter)
            filterTexts << label->text();
    EXPECT_EQ(filterTexts, (QStringList{"Hent tællinger fra perioden:", "og", "Hent bestandsvurderinger for året:"}));

    f.dtFra->setDate(QDate(2024, 1, 1));
    f.dtTil->setDate(QDate(2024, 12, 31));
    f.seYear->setValue(2024);
    // This first press only searches; each section reports its number of finds and the button
    // turns into Download.
    press(f);
    EXPECT_EQ(m_prompts.texts(),
              (QStringList{QStringLiteral("Der blev fundet 2 tællinger. Markér de tælliger, der skal downloades"),
                           QStringLiteral("Der blev fundet 1 bestandsvurderinger. Markér de bestandsvurderinger, der "
                                          "skal downloades")}));
    EXPECT_EQ(f.btnStart->text(), QStringLiteral("&Download"));
    // Sorted because the search order is not pinned down; in download mode the site text has no
    // leading space.
    QStringList found = rows(f.GridView1);
    found.sort();
    EXPECT_EQ(found, (QStringList{"x|01-10-2024|Vejlerne", "x|14-09-2024|Vejlerne"}));
    EXPECT_EQ(rows(f.GridView2), QStringList{"x|2024|Engsnarre|Vejlerne"});
    ASSERT_NE(f.RastResult(), nullptr);
    EXPECT_EQ(f.RastResult()->recordCount(), 2);
    EXPECT_TRUE(m_local.rows(QStringLiteral("SELECT id FROM IBATAELLING")).isEmpty()) << "a search fetches nothing";

    // Only the ticked count comes down, with its birds' count and its snapshot.
    for (int row = 0; row < f.GridView1->rowCount(); ++row)
        if (f.GridView1->value(row, TfrmIBAWebProgress::RowId).toLongLong() == skipped)
            clickTick(f.GridView1, row);
    // Cleared so that only the download's closing messages are checked below.
    m_prompts.asked.clear();
    QPointer<TfrmIBA_Taellinger> list = new TfrmIBA_Taellinger(dm());
    list->show();
    // The list opened before the download shows no counts and then shows the fetched one, so its
    // table was read again.
    EXPECT_EQ(dm().tblIBATaelling->recordCount(), 0);
    press(f);
    EXPECT_EQ(dm().tblIBATaelling->recordCount(), 1) << "the open list shows the fetched count";
    list->Close();
    EXPECT_EQ(m_prompts.texts(), (QStringList{QStringLiteral("Tællingerne er nu hentet"),
                                              QStringLiteral("bestandsvurderingerne er nu hentet")}));
    EXPECT_TRUE(closed());
    // The local count takes the server's date, site and notes, with the server id as webtid.
    EXPECT_EQ(m_local.rows(QStringLiteral("SELECT dato, ibalok, noter, webtid FROM IBATAELLING")),
              QStringList{QStringLiteral("2024-09-14|%1|Serverens|%2").arg(cared).arg(wanted)});
    // The ticked count's snapshot is copied as "<server id>.bin"; the unticked one's is not.
    EXPECT_EQ(readFile(localSnapshot(QStringLiteral("%1.bin").arg(wanted))), QStringLiteral("server snapshot"));
    EXPECT_FALSE(QFile::exists(localSnapshot(QStringLiteral("%1.bin").arg(skipped))));
    EXPECT_EQ(m_local.rows(QStringLiteral("SELECT ypyear, noter, web_id FROM IBAYNGLEPAR")),
              QStringList{QStringLiteral("2024|Par *A*|%1").arg(assessment)});
}

// Lists opened and closed before a download leave their tables active; lists opened after it must
// still show the fetched rows.
TEST_F(IbaExchangeFormTest, ListsOpenedAgainAfterADownloadShowWhatItFetched) {
    const int cared = addSite(QStringLiteral("Vejlerne"), true);
    const qint64 count = serverCount(cared, QDate(2024, 9, 14));
    {
        QFile file(serverSnapshot(count));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("server snapshot");
    }
    const qint64 assessment = serverAssessment(cared, 2024, QStringLiteral("Hentet"));

    // Both lists opened and closed again: their tables stay open in the data module.
    QPointer<TfrmIBA_Taellinger> counts = new TfrmIBA_Taellinger(dm());
    QPointer<TfrmIBA_Yngl> assessments = new TfrmIBA_Yngl(dm());
    counts->show();
    assessments->show();
    EXPECT_EQ(counts->Grid->dataSet()->recordCount(), 0);
    EXPECT_EQ(assessments->Grid->dataSet()->recordCount(), 0);
    counts->Close();
    assessments->Close();
    entrytest::freeClosedWindows();
    ASSERT_TRUE(counts.isNull() && assessments.isNull());
    // Both tables stay open after their lists were freed, which is the case the download must
    // handle.
    ASSERT_TRUE(dm().tblIBATaelling->isActive() && dm().tblIBAYnglePar->isActive());

    TfrmIBAWebProgress& f = open(TfrmIBAWebProgress::DownloadMode);
    f.dtFra->setDate(QDate(2024, 1, 1));
    f.dtTil->setDate(QDate(2024, 12, 31));
    f.seYear->setValue(2024);
    // First press searches and finds one row in each section; the second press downloads both and
    // the window closes.
    press(f);
    ASSERT_EQ(f.GridView1->rowCount(), 1);
    ASSERT_EQ(f.GridView2->rowCount(), 1);
    press(f);
    ASSERT_TRUE(closed());

    counts = new TfrmIBA_Taellinger(dm());
    assessments = new TfrmIBA_Yngl(dm());
    counts->show();
    assessments->show();
    vak::DataSet& countRows = *counts->Grid->dataSet();
    ASSERT_EQ(countRows.recordCount(), 1) << "the fetched count is listed";
    EXPECT_EQ(countRows.fieldByName(QStringLiteral("webtid"))->asLargeInt(), count);
    // The fetched count is listed with its site name resolved from ibalok.
    EXPECT_EQ(countRows.fieldByName(QStringLiteral("ibaloknavn"))->asString(), QStringLiteral("Vejlerne"));
    vak::DataSet& assessmentRows = *assessments->Grid->dataSet();
    ASSERT_EQ(assessmentRows.recordCount(), 1) << "the fetched assessment is listed";
    EXPECT_EQ(assessmentRows.fieldByName(QStringLiteral("web_id"))->asLargeInt(), assessment);
    counts->Close();
    assessments->Close();
}

// With the assessment section off, a search that finds no counts shows one message, keeps the
// button as Fremsøg and the window open, and a second press searches again.
TEST_F(IbaExchangeFormTest, ASearchThatFindsNothingSaysSoAndMaySearchAgain) {
    addSite(QStringLiteral("Vejlerne"), true);
    TfrmIBAWebProgress& f = open(TfrmIBAWebProgress::DownloadMode);
    // Unticking a section in download mode disables its filter panel.
    f.cbYngl->click();
    EXPECT_FALSE(f.pnlYnglFilter->isEnabled());
    press(f);
    EXPECT_EQ(m_prompts.texts(), QStringList{QStringLiteral("Der blev ingen tællinger fundet!")});
    EXPECT_EQ(f.btnStart->text(), QStringLiteral("&Fremsøg"));
    EXPECT_EQ(f.YnglResult(), nullptr) << "the unticked section was not searched";
    EXPECT_FALSE(closed());
    press(f);
    // The second search gave a second prompt, so the window still searches after an empty result.
    EXPECT_EQ(m_prompts.asked.size(), 2);
}

// Each step is a text, a kind and a number, followed by the state both bars must show after it.
TEST_F(IbaExchangeFormTest, ProgressKinds) {
    TfrmIBAWebProgress& f = open(TfrmIBAWebProgress::DownloadMode);
    struct Step {
        QString text;
        int kind, number;
        int bar1Max, bar1, bar2Max, bar2;
    };
    // Traced: kind 4 resets both bars to maximum 100 and value 0; kind 2 with 3 sets bar 1 to
    // maximum 3; kind 3 with 2 sets bar 2 to maximum 2 at 0; kind 1 adds one to bar 2 and kind 0
    // one to bar 1; the last kind 1 finds bar 2 at its maximum of 2 and leaves it there.
    const Step steps[] = {
        {QStringLiteral("Forbereder upload..."), 4, 0, 100, 0, 100, 0},
        {QStringLiteral("Henter"), 2, 3, 3, 0, 100, 0},
        {QString(), 3, 2, 3, 0, 2, 0},
        {QStringLiteral("01020"), 1, 0, 3, 0, 2, 1},
        {QStringLiteral("14-09-2024"), 0, 0, 3, 1, 2, 1},
        {QString(), 0, 0, 3, 2, 2, 1},
        {QStringLiteral("05110"), 1, 0, 3, 2, 2, 2},
        {QStringLiteral("05110"), 1, 0, 3, 2, 2, 2},
    };
    for (const Step& s : steps) {
        f.ShowIbaProgress(s.text, s.kind, s.number);
        // Kinds repeat, so the trace names the kind of the failing step, not its place in the
        // table.
        SCOPED_TRACE(s.kind);
        // The status label always shows the text after one leading space, even when the text is
        // empty.
        EXPECT_EQ(f.lblStatus->text(), QLatin1Char(' ') + s.text);
        EXPECT_EQ(f.ProgressBar1->maximum(), s.bar1Max);
        EXPECT_EQ(f.ProgressBar1->value(), s.bar1);
        EXPECT_EQ(f.ProgressBar2->maximum(), s.bar2Max);
        EXPECT_EQ(f.ProgressBar2->value(), s.bar2);
    }
    EXPECT_TRUE(m_prompts.asked.isEmpty());
    // The closing kind outside a run: the information box, then the window closes.
    f.ShowIbaProgress(QStringLiteral("Tællingerne er nu hentet"), 5, 0);
    ASSERT_EQ(m_prompts.asked.size(), 1);
    EXPECT_EQ(m_prompts.asked[0].type, vak::DialogType::Information);
    EXPECT_EQ(m_prompts.asked[0].text, QStringLiteral("Tællingerne er nu hentet"));
    EXPECT_TRUE(closed());
}

// Pictures of both modes with rows at 9 and 12 pt, written when VAK_SCREENSHOT_DIR names a folder.
class IbaExchangeScreens : public IbaExchangeFormTest, public ::testing::WithParamInterface<int> {};

// Skipped unless VAK_SCREENSHOT_DIR names a folder; the application font is set to the parameter's
// point size and restored at the end.
TEST_P(IbaExchangeScreens, BothModes) {
    const QString folder = qEnvironmentVariable("VAK_SCREENSHOT_DIR");
    if (folder.isEmpty())
        GTEST_SKIP() << "VAK_SCREENSHOT_DIR not set";
    const QFont oldFont = QApplication::font();
    QFont font = oldFont;
    font.setPointSize(GetParam());
    QApplication::setFont(font);
    // Pending events are processed first so the grab shows the layout under the new font; files
    // are named like "iba-exchange-upload-9pt.png".
    auto save = [&](QWidget* window, const QString& name) {
        QApplication::processEvents();
        EXPECT_TRUE(
            window->grab().save(QDir(folder).filePath(QStringLiteral("%1-%2pt.png").arg(name).arg(GetParam()))));
    };
    // Seeds each row state the grids can show (unsent, sent and marked for deletion) plus a long
    // site name that tests the column width.
    const int site = addSite(QStringLiteral("Vejlerne"), true);
    const int other = addSite(QStringLiteral("Skjern Å Enge og Ringkøbing Fjord"), true);
    addCount(site, QDate(2024, 9, 14));
    addCount(other, QDate(2024, 9, 21), int(firstServerId() + 800));
    addCount(site, QDate(2024, 10, 2), -int(firstServerId() + 801));
    addAssessment(site, Species1, 2024);
    addAssessment(other, Species2, 2024, int(firstServerId() + 802));
    serverCount(site, QDate(2024, 8, 30));
    serverCount(other, QDate(2024, 9, 2));
    serverAssessment(other, 2024, {});

    TfrmIBAWebProgress& up = open(TfrmIBAWebProgress::UploadMode);
    // Kind 4 only sets the status text and resets the bars, so the picture shows a status line
    // without starting an upload.
    up.ShowIbaProgress(QStringLiteral("Forbereder upload..."), 4, 0);
    save(&up, QStringLiteral("iba-exchange-upload"));

    // open() deletes the upload window before the download window is created.
    TfrmIBAWebProgress& down = open(TfrmIBAWebProgress::DownloadMode);
    down.dtFra->setDate(QDate(2024, 1, 1));
    down.dtTil->setDate(QDate(2024, 12, 31));
    down.seYear->setValue(2024);
    // The search fills both download grids before the picture is taken.
    press(down);
    save(&down, QStringLiteral("iba-exchange-download"));
    QApplication::setFont(oldFont);
}

// Runs the screenshot test once at 9 pt and once at 12 pt.
INSTANTIATE_TEST_SUITE_P(FontSizes, IbaExchangeScreens, ::testing::Values(9, 12));

} // namespace
