// The owner's point-count routes fetched from a central test database of its own.
#include "core/VakError.h"
#include "tests/exchange/pointcount/PointCountFixture.h"

#include <QTime>

using namespace exchangetest;

namespace {

// Each test starts from a server holding the owner's route with two points, one count, one habitat
// mark and two observations, plus one route of another observer. A complete owner download
// therefore gives 1/2/1/1/2 in localCounts() order, and any local row added beforehand shows up as
// a difference.
class PointCountDownloadTest : public PointCountFixture {
protected:
    // On the server: the owner's route with two points and one count (a habitat mark and two
    // observations), and another observer's route.
    void SetUp() override {
        PointCountFixture::SetUp();
        // The returned server ids are kept because the later rows and the expectations refer to
        // them. The expected local row shows map 1 as KortFindes true and old_rutenr as GlRuteNr.
        m_rid = addServerRow(QStringLiteral("PKTRUTE"), {{QStringLiteral("navn"), QStringLiteral("Skovruten")},
                                                         {QStringLiteral("oid"), OwnerId},
                                                         {QStringLiteral("season"), QStringLiteral("V")},
                                                         {QStringLiteral("firstdate"), QDate(2020, 1, 5)},
                                                         {QStringLiteral("firsttime"), QStringLiteral("07:15")},
                                                         {QStringLiteral("lastyear"), 2024},
                                                         {QStringLiteral("pkt"), 2},
                                                         {QStringLiteral("komment"), QStringLiteral("Ved skoven")},
                                                         {QStringLiteral("map"), 1},
                                                         {QStringLiteral("northing"), 6100000},
                                                         {QStringLiteral("easting"), 550000},
                                                         {QStringLiteral("old_rutenr"), QStringLiteral("R17")}});
        m_pid1 = addServerRow(
            QStringLiteral("PKTPUNKT"),
            {{QStringLiteral("rid"), m_rid}, {QStringLiteral("pktnr"), 1}, {QStringLiteral("loknr"), Locality1}});
        // Point 2 has no locality, so the download must accept a null loknr; the habitat and the
        // second observation hang on this point.
        m_pid2 =
            addServerRow(QStringLiteral("PKTPUNKT"), {{QStringLiteral("rid"), m_rid}, {QStringLiteral("pktnr"), 2}});
        // transferred 1 is expected locally as Transfered true, while Uploadet comes out as the
        // prompt clock's time, as the first test checks.
        m_tid = addServerRow(QStringLiteral("PKTTAELLING"), {{QStringLiteral("rid"), m_rid},
                                                             {QStringLiteral("tdate"), QDate(2024, 1, 6)},
                                                             {QStringLiteral("tyear"), 2024},
                                                             {QStringLiteral("time1"), QStringLiteral("07:15")},
                                                             {QStringLiteral("time2"), QStringLiteral("09:40")},
                                                             {QStringLiteral("skydaekke"), 2},
                                                             {QStringLiteral("rain"), 1},
                                                             {QStringLiteral("snow"), 3},
                                                             {QStringLiteral("wind"), 4},
                                                             {QStringLiteral("sigt"), 5},
                                                             {QStringLiteral("kommentar"), QStringLiteral("Frost")},
                                                             {QStringLiteral("transferred"), 1}});
        addServerRow(QStringLiteral("PKTHABITAT"), {{QStringLiteral("tid"), m_tid},
                                                    {QStringLiteral("pid"), m_pid2},
                                                    {QStringLiteral("habkode1"), 4},
                                                    {QStringLiteral("andet"), QStringLiteral("sø")}});
        addServerRow(QStringLiteral("PKTOBS"), {{QStringLiteral("tid"), m_tid},
                                                {QStringLiteral("pid"), m_pid1},
                                                {QStringLiteral("artnr"), Species1},
                                                {QStringLiteral("antal"), 3}});
        addServerRow(QStringLiteral("PKTOBS"), {{QStringLiteral("tid"), m_tid},
                                                {QStringLiteral("pid"), m_pid2},
                                                {QStringLiteral("artnr"), Species2},
                                                {QStringLiteral("antal"), 1}});
        // Because it belongs to OtherObserver, this route must never arrive locally; every
        // expected local route count leaves it out.
        addServerRow(QStringLiteral("PKTRUTE"),
                     {{QStringLiteral("navn"), QStringLiteral("Andens")}, {QStringLiteral("oid"), OtherObserver}});
    }

    // The rows one per line, readable in a failure.
    std::string localRows(const QString& sql) { return m_local.rows(sql).join(QLatin1Char('\n')).toStdString(); }

    // Server ids of the owner's route, its points 1 and 2, and its count, used where an
    // expectation names the server side.
    qint64 m_rid = 0, m_pid1 = 0, m_pid2 = 0, m_tid = 0;
};

TEST_F(PointCountDownloadTest, OwnersRoutesArriveWithTheirServerIds) {
    // A local route without a WebID that exists before the download must survive a download
    // without deleteAll, and is later the only route sent up.
    const qint64 localOnly = addRoute(QStringLiteral("Kun her"));
    addPoint(localOnly, 1);
    // The fixed clock comes back as the downloaded count's Uploadet, 2025-02-01T10:30.
    m_prompts.clock = QDateTime(QDate(2025, 2, 1), QTime(10, 30));

    download(false);

    // 2 routes (the local-only one plus the owner's, the other observer's skipped), 3 points (1
    // local + 2 downloaded), then the one count, the one habitat and the two observations.
    EXPECT_EQ(localCounts(), QStringLiteral("2/3/1/1/2"));
    EXPECT_EQ(
        localRows(QStringLiteral("SELECT RuteNavn, ObserID, Season, FoersteDato, FoersteTid, LastYear, AntalPunkter, "
                                 "Kommentar, KortFindes, Northing, Easting, GlRuteNr, WebID FROM PKTRUTE "
                                 "WHERE WebID IS NOT NULL")),
        QStringLiteral("Skovruten|5001|V|2020-01-05|07:15:00.000|2024|2|Ved skoven|true|6100000|550000|R17|%1")
            .arg(m_rid)
            .toStdString());
    EXPECT_EQ(
        localRows(QStringLiteral("SELECT Dato, StartTid, SlutTid, Skydaekke, Nedboer, Sneforhold, Vindstyrke, Sigt, "
                                 "Kommentar, Transfered, Uploadet, WebID FROM PKTTAELLING")),
        QStringLiteral("2024-01-06|07:15:00.000|09:40:00.000|2|1|3|4|5|Frost|true|2025-02-01T10:30:00.000|%1")
            .arg(m_tid)
            .toStdString());
    // Habitats and observations point at the local copies of their points.
    EXPECT_EQ(localRows(QStringLiteral(
                  "SELECT P.Nummer, H.HabitatKode1, H.Andet FROM PKTHABITAT H, PKTPUNKT P, PKTTAELLING T "
                  "WHERE (H.PunktID = P.PunktID) AND (H.TaellingID = T.TaellingID)")),
              "2|4|sø");
    EXPECT_EQ(
        localRows(QStringLiteral("SELECT P.Nummer, O.ArtNr, O.Antal FROM PKTOBS O, PKTPUNKT P, PKTTAELLING T "
                                 "WHERE (O.PunktID = P.PunktID) AND (O.TaellingID = T.TaellingID) ORDER BY P.Nummer")),
        "1|01020|3\n2|05110|1");

    // The init callback is called once per table, each call filling one slot and leaving -1 in the
    // rest: 1 route, 2 points, 1 count, 1 habitat, 2 observations.
    EXPECT_EQ(m_inits, QStringList({QStringLiteral("1 -1 -1 -1 -1|"), QStringLiteral("-1 2 -1 -1 -1|"),
                                    QStringLiteral("-1 -1 1 -1 -1|"), QStringLiteral("-1 -1 -1 1 -1|"),
                                    QStringLiteral("-1 -1 -1 -1 2|")}));
    // The final step has 0 in the observation slot and a summary of 1 route, 1 count and 2
    // observations.
    EXPECT_EQ(m_steps.last(), QStringLiteral("-1 -1 -1 -1 0|Ruter: 1, Tællinger: 1, Observationer: 2"));

    // Cleared so that m_steps.last() after the upload is the upload's own summary.
    m_steps.clear();
    upload();
    // Nothing of it goes up again; the local-only route does.
    EXPECT_EQ(serverCounts(), QStringLiteral("3/3/1/1/2"));
    // The summary counts only the sent route; 0 counts and 0 observations show the downloaded
    // count was not sent.
    EXPECT_EQ(m_steps.last(), QStringLiteral("-1 -1 -1 -1 -1|Ruter: 1, Tællinger: 0, Observationer: 0"));
}

TEST_F(PointCountDownloadTest, RouteWithCountNotUploadedKeepsItsPoints) {
    // The route came down earlier; a count made here since refers to the local point ids.
    download(false);
    // Local ids of the downloaded route and its point 2, recorded so the second download can be
    // checked to keep these rows rather than replace them.
    const qint64 route = m_local.value(QStringLiteral("SELECT RuteID FROM PKTRUTE")).toLongLong();
    const qint64 point2 = m_local.value(QStringLiteral("SELECT PunktID FROM PKTPUNKT WHERE Nummer = 2")).toLongLong();
    // This local count has no WebID and refers to the local point id, which is why the route and
    // its points must survive the next download.
    const qint64 count = addCount(route, QDate(2025, 1, 3));
    addObservation(count, point2, Species1, 7);
    // A server-side change to point 2's locality that the second download must apply to the
    // existing local point.
    m_server.sql().exec(QStringLiteral("UPDATE PKTPUNKT SET loknr = :L WHERE pid = :P"),
                        {{QStringLiteral("L"), Locality2}, {QStringLiteral("P"), m_pid2}});

    download(false);
    // 1 route and 2 points kept; 2 counts (the downloaded one plus the local one), 1 habitat, and
    // 3 observations (the two downloaded plus the local one with antal 7).
    EXPECT_EQ(localCounts(), QStringLiteral("1/2/2/1/3"));
    EXPECT_EQ(m_local.value(QStringLiteral("SELECT RuteID FROM PKTRUTE")), route);
    EXPECT_EQ(localRows(QStringLiteral("SELECT PunktID, LokNr FROM PKTPUNKT WHERE Nummer = 2")),
              QStringLiteral("%1|%2").arg(point2).arg(Locality2).toStdString());

    // The kept count goes up with its observation at the right point.
    upload();
    // The local point 2 maps to m_pid2 through its WebID, so the uploaded observation lands on the
    // server's point 2.
    EXPECT_EQ(serverRows(QStringLiteral("SELECT pid, artnr, antal FROM PKTOBS WHERE antal = 7")),
              QStringList{QStringLiteral("%1|01020|7").arg(m_pid2)});

    // Deleting everything first leaves only the server's rows.
    addRoute(QStringLiteral("Kun her"));
    // The server now holds two counts and three observations after the upload, so deleteAll again
    // gives 1/2/2/1/3, but now built only from server rows.
    download(true);
    EXPECT_EQ(localCounts(), QStringLiteral("1/2/2/1/3"));
    EXPECT_EQ(m_local.value(QStringLiteral("SELECT COUNT(*) FROM PKTRUTE WHERE WebID IS NULL")), 0);
}

TEST_F(PointCountDownloadTest, DeleteAllRemovesLocalOnlyRoutes) {
    const qint64 localOnly = addRoute(QStringLiteral("Kun her"));
    // The local-only route has a point, a count and an observation, so delete-all must remove the
    // whole chain, not just the route row.
    addObservation(addCount(localOnly, QDate(2024, 3, 3)), addPoint(localOnly, 1), Species1, 1);
    download(true);
    // Only the owner's server rows remain.
    EXPECT_EQ(localCounts(), QStringLiteral("1/2/1/1/2"));
    EXPECT_EQ(m_local.value(QStringLiteral("SELECT COUNT(*) FROM PKTRUTE WHERE RuteNavn = 'Kun her'")), 0);
}

TEST_F(PointCountDownloadTest, ServerErrorLeavesTheLocalSideUnchanged) {
    addPoint(addRoute(QStringLiteral("Kun her")), 1);
    // Without the observations table, the download's read of observations fails partway through.
    m_server.sql().exec(QStringLiteral("DROP TABLE PKTOBS"));
    EXPECT_ANY_THROW(download(true));
    // Even with deleteAll requested, the local-only route and its point are still there after the
    // failure.
    EXPECT_EQ(localCounts(), QStringLiteral("1/1/0/0/0"));
    EXPECT_EQ(m_local.value(QStringLiteral("SELECT RuteNavn FROM PKTRUTE")), QStringLiteral("Kun her"));
}

TEST_F(PointCountDownloadTest, CancelKeepsWhatWasWritten) {
    // A second owner route, without points or counts.
    addServerRow(QStringLiteral("PKTRUTE"),
                 {{QStringLiteral("navn"), QStringLiteral("Anden rute")}, {QStringLiteral("oid"), OwnerId}});
    // Asked to stop at the count bar's set-up of the first route: its points stay, no count comes.
    m_stopAtInit = 3;
    download(false);
    // One route with its two points is written, nothing of the second route, and no counts.
    EXPECT_EQ(localCounts(), QStringLiteral("1/2/0/0/0"));
}

} // namespace
