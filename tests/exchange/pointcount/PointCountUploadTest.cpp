// Point-count routes and counts carried to a central test database of its own.
#include "core/VakError.h"
#include "tests/exchange/pointcount/PointCountFixture.h"

#include <QTime>

using namespace exchangetest;

namespace {

using PointCountUploadTest = PointCountFixture;

TEST_F(PointCountUploadTest, NewRoutesWithCountsGoUpWithTheirServerIds) {
    const qint64 north =
        addRoute(QStringLiteral("Nordruten"), {{QStringLiteral("Season"), QStringLiteral("Y")},
                                               {QStringLiteral("Amt"), 70},
                                               {QStringLiteral("Kommune"), 751},
                                               {QStringLiteral("FoersteDato"), QDate(2023, 5, 2)},
                                               {QStringLiteral("LastYear"), 2023},
                                               {QStringLiteral("AntalPunkter"), 2},
                                               {QStringLiteral("Kommentar"), QStringLiteral("Langs åen")},
                                               {QStringLiteral("KortFindes"), true},
                                               {QStringLiteral("Northing"), 6200000},
                                               {QStringLiteral("Easting"), 570000}});
    // n1 and s1 have localities and n2 has none, which the server must store as a null loknr.
    const qint64 n1 = addPoint(north, 1, Locality1), n2 = addPoint(north, 2);
    const qint64 south = addRoute(QStringLiteral("Sydruten"));
    const qint64 s1 = addPoint(south, 1, Locality2);

    // c1 fills every count field; c2 falls in 2025, which becomes the route's lastyear on the
    // server; c3 belongs to the south route.
    const qint64 c1 = addCount(north, QDate(2024, 5, 10),
                               {{QStringLiteral("StartTid"), QTime(6, 30)},
                                {QStringLiteral("SlutTid"), QTime(8, 5)},
                                {QStringLiteral("Skydaekke"), 3},
                                {QStringLiteral("Nedboer"), 1},
                                {QStringLiteral("Sneforhold"), 2},
                                {QStringLiteral("Vindstyrke"), 4},
                                {QStringLiteral("Sigt"), 5},
                                {QStringLiteral("Kommentar"), QStringLiteral("Tåge")},
                                {QStringLiteral("Transfered"), true}});
    const qint64 c2 = addCount(north, QDate(2025, 5, 11));
    const qint64 c3 = addCount(south, QDate(2024, 6, 1));
    const qint64 h1 = addHabitat(c1, n2, 7);
    const qint64 o1 = addObservation(c1, n2, Species2, 3);
    // For i from 1 to 39: 19 observations on c2 at n1 and 20 on c3 at s1. With o1 on c1 that makes
    // 40 in all, 20 of them on the north route.
    for (int i = 1; i < 40; ++i)
        addObservation(i < 20 ? c2 : c3, i < 20 ? n1 : s1, Species1, i);

    // The upload stamps counts with this clock's date at midnight, which the Uploadet query below
    // matches.
    m_prompts.clock = QDateTime(QDate(2025, 6, 3), QTime(14, 20));
    vak::LocalTable& routeTable = *m_local.dm().tblPktRute;
    // The route table is open before the upload, so the check afterwards shows whether an already
    // open table sees the WebID written during the upload.
    routeTable.open();
    upload();
    routeTable.first();
    EXPECT_FALSE(routeTable.fieldByName(QStringLiteral("WebID"))->isNull()) << "the open table shows the web id";

    // 2 routes, 3 points, 3 counts, 1 habitat and 40 observations, all new.
    EXPECT_EQ(serverCounts(), QStringLiteral("2/3/3/1/40"));
    // One set-up call, giving the number of routes to send: 2.
    EXPECT_EQ(m_inits, QStringList{QStringLiteral("2 -1 -1 -1 -1|")});
    // After each route comes a step with 0 in the route slot, and after its counts a step with all
    // slots at -1. The running totals go 1/0/0, 1/2/20 (c1's 1 + c2's 19), 2/2/20, then 2/3/40.
    EXPECT_EQ(m_steps, QStringList({QStringLiteral("0 -1 -1 -1 -1|Ruter: 1, Tællinger: 0, Observationer: 0"),
                                    QStringLiteral("-1 -1 -1 -1 -1|Ruter: 1, Tællinger: 2, Observationer: 20"),
                                    QStringLiteral("0 -1 -1 -1 -1|Ruter: 2, Tællinger: 2, Observationer: 20"),
                                    QStringLiteral("-1 -1 -1 -1 -1|Ruter: 2, Tællinger: 3, Observationer: 40")}));

    // Server ids read back through the local WebID columns, used to join the server rows below to
    // the local ones.
    const qint64 rid = localWebId(QStringLiteral("PKTRUTE"), QStringLiteral("RuteID"), north).toLongLong();
    const qint64 pid2 = localWebId(QStringLiteral("PKTPUNKT"), QStringLiteral("PunktID"), n2).toLongLong();
    const qint64 tid1 = localWebId(QStringLiteral("PKTTAELLING"), QStringLiteral("TaellingID"), c1).toLongLong();
    // Last year is the latest count's year on the server; the local route keeps its own.
    EXPECT_EQ(
        serverRows(QStringLiteral("SELECT navn, oid, season, firstdate, firstdate_vak, amt, kommune, lastyear, "
                                  "pkt, komment, map, northing, easting FROM PKTRUTE WHERE rid = %1")
                       .arg(rid)),
        QStringList{QStringLiteral("Nordruten|5001|Y|2023-05-02|2023-05-02|70|751|2025|2|Langs åen|1|6200000|570000")});
    EXPECT_EQ(
        m_local.value(QStringLiteral("SELECT LastYear FROM PKTRUTE WHERE RuteID = :I"), {{QStringLiteral("I"), north}}),
        2023);
    // Points come in pid order, north's two then south's, each carrying its own route's server id;
    // the coordinates follow addPoint's 6200000 + number.
    EXPECT_EQ(
        serverRows(QStringLiteral("SELECT rid, pktnr, northing, easting, loknr FROM PKTPUNKT ORDER BY pid")),
        QStringList({QStringLiteral("%1|1|6200001|570001|101001").arg(rid),
                     QStringLiteral("%1|2|6200002|570002|null").arg(rid),
                     QStringLiteral("%1|1|6200001|570001|101002")
                         .arg(localWebId(QStringLiteral("PKTRUTE"), QStringLiteral("RuteID"), south).toLongLong())}));
    // The server stores times as "hh:mm" text and tyear from the count's date; Transfered true is
    // stored as 1.
    EXPECT_EQ(serverRows(QStringLiteral("SELECT rid, tdate, tyear, time1, time2, skydaekke, rain, snow, wind, sigt, "
                                        "kommentar, transferred FROM PKTTAELLING WHERE tid = %1")
                             .arg(tid1)),
              QStringList{QStringLiteral("%1|2024-05-10|2024|06:30|08:05|3|1|2|4|5|Tåge|1").arg(rid)});
    // habkode2 was never set locally and stays null; the habitat carries c1's and n2's server ids.
    EXPECT_EQ(serverRows(QStringLiteral("SELECT tid, pid, habkode1, habkode2, andet FROM PKTHABITAT")),
              QStringList{QStringLiteral("%1|%2|7|null|hegn").arg(tid1).arg(pid2)});
    EXPECT_EQ(serverRows(QStringLiteral("SELECT tid, pid, artnr, antal FROM PKTOBS WHERE obsid = %1")
                             .arg(localWebId(QStringLiteral("PKTOBS"), QStringLiteral("ObsID"), o1).toLongLong())),
              QStringList{QStringLiteral("%1|%2|05110|3").arg(tid1).arg(pid2)});
    EXPECT_GT(localWebId(QStringLiteral("PKTHABITAT"), QStringLiteral("HabitatID"), h1).toLongLong(), 0);
    // Uploadet matches 2025-06-03 00:00 although the clock said 14:20, so only the date is stored;
    // all three counts have it along with a WebID.
    EXPECT_EQ(m_local.value(QStringLiteral("SELECT COUNT(*) FROM PKTTAELLING WHERE (WebID > 0) AND (Uploadet = :U)"),
                            {{QStringLiteral("U"), QDateTime(QDate(2025, 6, 3), QTime(0, 0))}}),
              3);
    // Every observation, including the 39 from the loop, has its own WebID.
    EXPECT_EQ(m_local.value(QStringLiteral("SELECT COUNT(*) FROM PKTOBS WHERE WebID > 0")), 40);
}

TEST_F(PointCountUploadTest, SecondRunSendsOnlyWhatIsNewAndUpdatesLocalityNumbers) {
    const qint64 route = addRoute(QStringLiteral("Ruten"));
    const qint64 p1 = addPoint(route, 1, Locality1);
    addObservation(addCount(route, QDate(2023, 5, 1)), p1, Species1, 2);
    upload();
    // ASSERT, because the later expectations build on this first state.
    ASSERT_EQ(serverCounts(), QStringLiteral("1/1/1/0/1"));

    // A run with nothing new leaves every server total unchanged.
    upload();
    EXPECT_EQ(serverCounts(), QStringLiteral("1/1/1/0/1"));

    // The point's locality changes here and a new count is made; the route's name is not sent again.
    db().exec(QStringLiteral("UPDATE PKTPUNKT SET LokNr = :L WHERE PunktID = :P"),
              {{QStringLiteral("L"), Locality2}, {QStringLiteral("P"), p1}});
    db().exec(QStringLiteral("UPDATE PKTRUTE SET RuteNavn = 'Omdøbt' WHERE RuteID = :R"),
              {{QStringLiteral("R"), route}});
    addObservation(addCount(route, QDate(2024, 5, 1)), p1, Species2, 5);
    m_steps.clear();
    upload();
    // One new count and one new observation arrive; routes and points stay at 1, so the existing
    // route and point are not inserted again.
    EXPECT_EQ(serverCounts(), QStringLiteral("1/1/2/0/2"));
    // lastyear rises to 2024, the new count's year, while navn stays as first sent.
    EXPECT_EQ(serverRows(QStringLiteral("SELECT navn, lastyear FROM PKTRUTE")),
              QStringList{QStringLiteral("Ruten|2024")});
    EXPECT_EQ(serverRows(QStringLiteral("SELECT loknr FROM PKTPUNKT")), QStringList{QStringLiteral("101002")});
    // No route is counted because the route was already on the server.
    EXPECT_EQ(m_steps.last(), QStringLiteral("-1 -1 -1 -1 -1|Ruter: 0, Tællinger: 1, Observationer: 1"));
}

TEST_F(PointCountUploadTest, AStopBetweenCountsKeepsWhatWasSentAndTheNextRunSendsTheRest) {
    const qint64 route = addRoute(QStringLiteral("Ruten"));
    const qint64 point = addPoint(route, 1, Locality1);
    QList<qint64> counts;
    // Three counts on consecutive days, each with one observation whose antal is the day number.
    for (int day = 1; day <= 3; ++day) {
        counts << addCount(route, QDate(2024, 5, day));
        addObservation(counts.last(), point, Species1, day);
    }
    // A second route after the first, which the stop must also keep from going up.
    const qint64 later = addRoute(QStringLiteral("Senere"));
    addPoint(later, 1);

    m_stopAtPoll = 2; // read before the second count
    upload();
    // Before the stop, only the first route, its point, its first count and that count's
    // observation went up.
    EXPECT_EQ(serverCounts(), QStringLiteral("1/1/1/0/1"));
    EXPECT_GT(localWebId(QStringLiteral("PKTTAELLING"), QStringLiteral("TaellingID"), counts[0]).toLongLong(), 0);
    EXPECT_TRUE(localWebId(QStringLiteral("PKTTAELLING"), QStringLiteral("TaellingID"), counts[1]).isNull());
    EXPECT_TRUE(localWebId(QStringLiteral("PKTRUTE"), QStringLiteral("RuteID"), later).isNull());
    EXPECT_EQ(serverRows(QStringLiteral("SELECT lastyear FROM PKTRUTE")), QStringList{QStringLiteral("2024")});

    // With no stop, the next run sends the two remaining counts and the second route with its
    // point.
    m_stopAtPoll = 0;
    upload();
    EXPECT_EQ(serverCounts(), QStringLiteral("2/2/3/0/3"));
}

TEST_F(PointCountUploadTest, AFailingCountIsReportedAndSkippedWhileTheOthersGoUp) {
    // Each case puts one stray row into the bad count, either a habitat or an observation, each
    // with its own expected error text.
    struct Case {
        bool habitat;
        QString error;
    };
    const QList<Case> cases = {
        {true, QStringLiteral("Errorcode P2Tællingen er ikke uploadet korrekt: Habitatergistreringer kunne ikke "
                              "tilknyttes punkterne. Kontakt Vak for hjælp med denne fejl.")},
        {false, QStringLiteral("Errorcode P4Tællingen er ikke uploadet korrekt: Obs kunne ikke tilknyttes punkterne. "
                               "Kontakt Vak for hjælp med denne fejl.")}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.habitat ? "habitat" : "observation");
        // The first route and its count are sound and must go up even though a later count fails.
        const qint64 first = addRoute(QStringLiteral("Først"));
        const qint64 firstPoint = addPoint(first, 1);
        addObservation(addCount(first, QDate(2024, 5, 1)), firstPoint, Species1, 1);
        const qint64 route = addRoute(QStringLiteral("Ruten"));
        const qint64 point = addPoint(route, 1);
        // The bad count first gets a valid observation at its own point, so the failure must also
        // leave that observation off the server.
        const qint64 bad = addCount(route, QDate(2024, 5, 2));
        addObservation(bad, point, Species1, 1);
        // A point of another route is no point of this count.
        if (c.habitat)
            addHabitat(bad, firstPoint, 3);
        else
            addObservation(bad, firstPoint, Species2, 1);
        // A count without start or end time goes with "00:00".
        const qint64 good = addCount(route, QDate(2024, 5, 3));
        addObservation(good, point, Species2, 4);

        m_prompts.asked.clear();
        upload();
        // Exactly one prompt collects the failures of the whole run.
        ASSERT_EQ(m_prompts.asked.size(), 1);
        // The text names the route and gives the count's date as day-month-year.
        EXPECT_EQ(m_prompts.texts().first(),
                  QStringLiteral("Følgende er ikke uploadet (resten er uploadet):\r\nRute \"Ruten\", tælling "
                                 "02-05-2024: ") +
                      c.error);
        // Both routes and points, and the two sound counts with one observation each; no habitat,
        // because the only habitat belonged to the failed count.
        EXPECT_EQ(serverCounts(), QStringLiteral("2/2/2/0/2"));
        EXPECT_EQ(serverRows(QStringLiteral("SELECT tdate, time1, time2 FROM PKTTAELLING ORDER BY tdate")),
                  QStringList({QStringLiteral("2024-05-01|00:00|00:00"), QStringLiteral("2024-05-03|00:00|00:00")}));
        // The summary counts only the counts that went up: 2, not 3.
        EXPECT_EQ(m_steps.last(), QStringLiteral("-1 -1 -1 -1 -1|Ruter: 2, Tællinger: 2, Observationer: 2"));
        // The failed count and its observations stay unmatched locally, so the next run tries them
        // again.
        EXPECT_TRUE(localWebId(QStringLiteral("PKTTAELLING"), QStringLiteral("TaellingID"), bad).isNull());
        EXPECT_EQ(
            m_local.value(QStringLiteral("SELECT COUNT(*) FROM PKTOBS WHERE (TaellingID = :T) AND (WebID IS NOT NULL)"),
                          {{QStringLiteral("T"), bad}}),
            0);

        // Without the stray row the count goes up on the next run, and nothing else again.
        db().exec(QStringLiteral("DELETE FROM PKTHABITAT WHERE PunktID = :P"), {{QStringLiteral("P"), firstPoint}});
        // After this only the bad count's valid observation at its own point is left.
        db().exec(QStringLiteral("DELETE FROM PKTOBS WHERE (TaellingID = :T) AND (PunktID = :P)"),
                  {{QStringLiteral("T"), bad}, {QStringLiteral("P"), firstPoint}});
        m_prompts.asked.clear();
        upload();
        // No prompt, and only the former bad count with its observation is added: 3 counts and 3
        // observations.
        EXPECT_TRUE(m_prompts.asked.isEmpty());
        EXPECT_EQ(serverCounts(), QStringLiteral("2/2/3/0/3"));

        // Both sides are emptied, children before parents, so the next case starts from empty
        // tables; m_steps is cleared so its last() belongs to that case.
        for (const QString& table :
             {QStringLiteral("PKTOBS"), QStringLiteral("PKTHABITAT"), QStringLiteral("PKTTAELLING"),
              QStringLiteral("PKTPUNKT"), QStringLiteral("PKTRUTE")}) {
            m_server.sql().exec(QStringLiteral("DELETE FROM ") + table);
            db().exec(QStringLiteral("DELETE FROM ") + table);
        }
        m_steps.clear();
    }
}

TEST_F(PointCountUploadTest, AFailedCommitNeverSendsARowTwice) {
    // Each side runs the same three uploads against fresh tables.
    for (const CommitFailure side : {CommitFailure::Server, CommitFailure::Local}) {
        SCOPED_TRACE(side == CommitFailure::Server ? "server" : "local");
        const qint64 route = addRoute(QStringLiteral("Ruten"), {{QStringLiteral("Season"), QStringLiteral("Y")}});
        const qint64 p1 = addPoint(route, 1, Locality1), p2 = addPoint(route, 2);
        const qint64 count = addCount(route, QDate(2024, 5, 2), {{QStringLiteral("StartTid"), QTime(5, 0)}});
        addHabitat(count, p1, 2);
        addObservation(count, p2, Species1, 3);
        // Two identical observations; the final check on distinct WebIDs shows each is matched to
        // its own server row.
        addObservation(count, p2, Species1, 3);
        // Every run ends the commit failure so the next one starts without it; only a server-side
        // failure may throw out of upload().
        auto run = [this, side] {
            try {
                upload();
            } catch (const std::exception& e) {
                // A lost server connection ends the upload; a failed local commit only skips the row.
                EXPECT_EQ(side, CommitFailure::Server) << e.what();
            }
            endCommitFailure();
        };

        // The route's commit fails: on the server nothing stays, locally nothing is marked.
        failCommit(side);
        run();
        // A failed server commit leaves the server empty. A failed local commit leaves the route
        // and its two points on the server while no local point gets a WebID.
        EXPECT_EQ(serverCounts(),
                  side == CommitFailure::Server ? QStringLiteral("0/0/0/0/0") : QStringLiteral("1/2/0/0/0"));
        EXPECT_EQ(m_local.value(QStringLiteral("SELECT COUNT(*) FROM PKTPUNKT WHERE WebID IS NOT NULL")), 0);
        // A failed local commit is reported in one prompt naming the route instead of ending the
        // upload.
        if (side == CommitFailure::Local) {
            ASSERT_EQ(m_prompts.asked.size(), 1);
            EXPECT_TRUE(m_prompts.texts().first().contains(QStringLiteral("Rute \"Ruten\": ")));
        }

        // The count's commit fails after the route went through.
        failCommit(side, 1);
        run();
        // Server side: this run sends the route and points, and the count fails. Local side: the
        // route is not sent again (still 1/2), and the count goes up with its habitat and
        // observations but is not marked locally.
        EXPECT_EQ(serverCounts(),
                  side == CommitFailure::Server ? QStringLiteral("1/2/0/0/0") : QStringLiteral("1/2/1/1/2"));
        // Either way, the route now carries its server id.
        EXPECT_GT(localWebId(QStringLiteral("PKTRUTE"), QStringLiteral("RuteID"), route).toLongLong(), 0);
        EXPECT_TRUE(localWebId(QStringLiteral("PKTTAELLING"), QStringLiteral("TaellingID"), count).isNull());

        // The next run sends what is missing once and marks every local row with its own server row.
        run();
        // The same totals as after the local failure: rows already on the server are not sent a
        // second time.
        EXPECT_EQ(serverCounts(), QStringLiteral("1/2/1/1/2"));
        // The two identical observations carry two different WebIDs.
        EXPECT_EQ(m_local.value(QStringLiteral("SELECT COUNT(DISTINCT WebID) FROM PKTOBS")), 2);
        // The local count, point 2 and habitat each carry the id of the single matching server
        // row.
        EXPECT_EQ(localWebId(QStringLiteral("PKTTAELLING"), QStringLiteral("TaellingID"), count),
                  m_server.value(QStringLiteral("SELECT tid FROM PKTTAELLING")));
        EXPECT_EQ(localWebId(QStringLiteral("PKTPUNKT"), QStringLiteral("PunktID"), p2),
                  m_server.value(QStringLiteral("SELECT pid FROM PKTPUNKT WHERE pktnr = 2")));
        EXPECT_EQ(localWebId(QStringLiteral("PKTHABITAT"), QStringLiteral("HabitatID"),
                             m_local.value(QStringLiteral("SELECT HabitatID FROM PKTHABITAT")).toLongLong()),
                  m_server.value(QStringLiteral("SELECT hid FROM PKTHABITAT")));

        // Both sides are emptied between the two failure sides.
        for (const QString& table :
             {QStringLiteral("PKTOBS"), QStringLiteral("PKTHABITAT"), QStringLiteral("PKTTAELLING"),
              QStringLiteral("PKTPUNKT"), QStringLiteral("PKTRUTE")}) {
            m_server.sql().exec(QStringLiteral("DELETE FROM ") + table);
            db().exec(QStringLiteral("DELETE FROM ") + table);
        }
        m_prompts.asked.clear();
    }
}

TEST_F(PointCountUploadTest, MissingOwnerSendsNothing) {
    addPoint(addRoute(QStringLiteral("Ruten")), 1);
    // No owner is set locally.
    m_local.setOwner(QVariant(), QString());
    upload();
    // One prompt reports the missing owner; m_inits stays empty, so the upload ends before
    // announcing any route.
    EXPECT_EQ(m_prompts.asked.size(), 1);
    EXPECT_EQ(serverCounts(), QStringLiteral("0/0/0/0/0"));
    EXPECT_TRUE(m_inits.isEmpty());
    EXPECT_EQ(m_local.value(QStringLiteral("SELECT COUNT(*) FROM PKTRUTE WHERE WebID IS NOT NULL")), 0);
}

} // namespace
