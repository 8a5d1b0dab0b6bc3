// Trips with observations and breeding records carried to a central test database of its own.
#include "core/VakError.h"
#include "platform/remote/RemoteError.h"
#include "tests/exchange/upload/UploadFixture.h"

using namespace exchangetest;

namespace {

class TripUploadTest : public UploadFixture {
protected:
    // Every local trip, observation and breeding record with its web id and mark.
    QStringList localRows() {
        return m_local.rows(QStringLiteral("SELECT TURID, TURWEB_ID FROM turdata_Data ORDER BY TURID")) +
               m_local.rows(
                   QStringLiteral("SELECT OBSNR, ANTAL, FUGLWEB_ID, MARKERING FROM fugledata_Data ORDER BY OBSNR")) +
               m_local.rows(QStringLiteral("SELECT id, yngleweb_id FROM yngledata_Data ORDER BY id"));
    }
    // The web ids as the server would have to hold them: trip, observations, breeding records.
    QStringList serverRowsOfLocalIds() {
        // Only trips and observations are checked here. For each local web id it counts the server
        // rows holding that id, so "1" at every position shows that each local row points at
        // exactly one server row.
        QStringList rows;
        for (const QString& line : m_local.rows(QStringLiteral("SELECT TURWEB_ID FROM turdata_Data ORDER BY TURID")))
            rows << m_server
                        .value(QStringLiteral("SELECT COUNT(*) FROM TURDATA WHERE turid = :I"),
                               {{QStringLiteral("I"), line.toInt()}})
                        .toString();
        for (const QString& line : m_local.rows(QStringLiteral("SELECT FUGLWEB_ID FROM fugledata_Data ORDER BY OBSNR")))
            rows << m_server
                        .value(QStringLiteral("SELECT COUNT(*) FROM FUGLEDATA WHERE obsid = :I"),
                               {{QStringLiteral("I"), line.toInt()}})
                        .toString();
        return rows;
    }
};

// Two observations and one breeding record under one trip are sent, then one observation is
// changed and another added. The test proves that a second and a third upload only update rows and
// add the new one.
TEST_F(TripUploadTest, TripWithObservationsAndBreedingRecordThenChangeAndUploadAgain) {
    const qint64 trip = m_local.addTrip({});
    LocalInstallation::Observation first;
    first.antal = 3;
    // Behaviour code "R" arrives as 11, both in the selection line "[11,-,0,0]" and in the
    // server's adf column.
    first.adf = QStringLiteral("R");
    // Notes made only of blanks reach the server as NULL, as the fuglnoter value of row 0 shows.
    first.noter = QStringLiteral("   ");
    const qint64 o1 = m_local.addObservation(trip, first);
    LocalInstallation::Observation second;
    second.artNr = Species2;
    second.tid = QStringLiteral("07:15");
    second.noter = QStringLiteral("Hørt, ikke set");
    m_local.addObservation(trip, second);
    m_local.addBreedingRecord(trip, Species1, 2, 4);

    // The selection text lists observations first, then a separator line, then breeding records
    // with their min-max range, for example "2-4".
    Selection selection = select();
    EXPECT_EQ(selection.lines,
              QStringList({"17-05-2024 101001-Ørestad Sø EJ 01020-Gråstrubet Lappedykker 3 [11,-,0,0] ...",
                           "17-05-2024 101001-Ørestad Sø EJ 05110-Engsnarre 1 [0,-,0,0] ...",
                           "     <<<<<<<< YNGLEPAR >>>>>>>>",
                           "17-05-2024 101001-Ørestad Sø EJ 01020-Gråstrubet Lappedykker 2-4 ..."}));
    upload(selection);
    // The log has one line per uploaded row, and breeding records are prefixed "[YP]". The status
    // line names the breeding records.
    EXPECT_EQ(m_status, QStringLiteral("1 ynglepar uploadet"));
    EXPECT_EQ(m_log, QStringList({" 17-05-2024 Gråstrubet Lappedykker", " 17-05-2024 Engsnarre",
                                  "[YP] 17-05-2024 Gråstrubet Lappedykker"}));
    // The counts are trips/observations/breeding records on the server.
    EXPECT_EQ(serverCounts(), QStringLiteral("1/2/1"));

    const qint64 webTrip = m_local.value(QStringLiteral("SELECT TURWEB_ID FROM turdata_Data")).toLongLong();
    // The trip arrives with fullist 0, interface 1 and NULL notes. Its turid is the id written
    // back into TURWEB_ID.
    EXPECT_EQ(m_server.sql()
                  .query(QStringLiteral("SELECT turid, dato, loknr, tidfra, tidtil, obserid, metode, turnoter, "
                                        "fullist, interface FROM TURDATA"))
                  .row(0),
              QVariantList({int(webTrip), QDate(2024, 5, 17), Locality1, QStringLiteral("06:00"),
                            QStringLiteral("09:30"), OwnerId, 1, QVariant(), 0, 1}));
    const auto observations = m_server.sql().query(QStringLiteral(
        "SELECT turid, artnr, antal, tid, tid2, sex, alder, dragt, adf, hemmelig, fuglnoter, userid FROM FUGLEDATA "
        "ORDER BY artnr"));
    // An observation without a time is sent with "00:00" in both tid and tid2, and with the
    // program owner as userid.
    EXPECT_EQ(observations.row(0),
              QVariantList({int(webTrip), Species1, 3, QStringLiteral("00:00"), QStringLiteral("00:00"),
                            QStringLiteral("-"), 0, 0, 11, 0, QVariant(), OwnerId}));
    EXPECT_EQ(observations.value(1, QStringLiteral("tid")).toString(), QStringLiteral("07:15"));
    EXPECT_EQ(observations.value(1, QStringLiteral("fuglnoter")).toString(), QStringLiteral("Hørt, ikke set"));
    EXPECT_EQ(m_server.sql()
                  .query(QStringLiteral("SELECT turid, artnr, ypmin, ypmax, adf, metode, userid FROM YNGLEDATA"))
                  .row(0),
              QVariantList({int(webTrip), Species1, 2, 4, 11, 2, OwnerId}));
    // A successful upload stamps today's date as the owner's latest contribution.
    EXPECT_EQ(
        m_server
            .value(QStringLiteral("SELECT sidstebidrag FROM OBSERDATA WHERE id = :I"), {{QStringLiteral("I"), OwnerId}})
            .toDate(),
        QDate::currentDate());
    EXPECT_EQ(serverRowsOfLocalIds(), QStringList({"1", "1", "1"}));
    // Uploading clears the observation's MARKERING, so the row no longer qualifies for the next
    // default selection.
    EXPECT_EQ(
        m_local
            .value(QStringLiteral("SELECT MARKERING FROM fugledata_Data WHERE OBSNR = :O"), {{QStringLiteral("O"), o1}})
            .toString(),
        QString());

    // A change marked for upload and a new observation: only these two go, and nothing doubles.
    m_local.dm().LocalDatabase.exec(
        QStringLiteral("UPDATE fugledata_Data SET ANTAL = 5, MARKERING = 'UPL' WHERE OBSNR = :O"),
        {{QStringLiteral("O"), o1}});
    LocalInstallation::Observation third;
    third.alder = QStringLiteral("AD");
    m_local.addObservation(trip, third);
    // The default selection takes only unsent rows and rows marked 'UPL', here the changed o1 and
    // the new third. Nothing from the breeding records qualifies.
    Selection again = select();
    EXPECT_EQ(again.observations->recordCount(), 2);
    EXPECT_EQ(again.breeding->recordCount(), 0);
    m_log.clear();
    upload(again);
    // Three observations in total means o1 was updated in place, with antal 5, rather than
    // inserted again.
    EXPECT_EQ(serverCounts(), QStringLiteral("1/3/1"));
    EXPECT_EQ(m_server
                  .value(QStringLiteral("SELECT antal FROM FUGLEDATA WHERE obsid = :I"),
                         {{QStringLiteral("I"), m_local.value(QStringLiteral("SELECT FUGLWEB_ID FROM fugledata_Data "
                                                                             "WHERE OBSNR = :O"),
                                                              {{QStringLiteral("O"), o1}})}})
                  .toInt(),
              5);

    // Everything once more, uploaded rows included: updates only.
    Selection all = select(false);
    // select(false) brings back rows that were already uploaded. Each is found by its web id, so
    // the counts stay the same.
    EXPECT_EQ(all.observations->recordCount(), 3);
    upload(all);
    EXPECT_EQ(serverCounts(), QStringLiteral("1/3/1"));
    EXPECT_EQ(serverRowsOfLocalIds(), QStringList({"1", "1", "1", "1"}));
}

TEST_F(TripUploadTest, ResetWebIdsMatchByNaturalKey) {
    const qint64 trip = m_local.addTrip({});
    m_local.addObservation(trip, {});
    LocalInstallation::Observation timed;
    timed.tid = QStringLiteral("08:00");
    m_local.addObservation(trip, timed);
    m_local.addBreedingRecord(trip, Species2, 1, 1);
    Selection first = select();
    upload(first);
    const QStringList uploaded = localRows();

    // A web id of -1 makes every row look unsent. Each must then be matched on the server by its
    // natural key.
    for (const char* reset : {"UPDATE turdata_Data SET TURWEB_ID = -1", "UPDATE fugledata_Data SET FUGLWEB_ID = -1",
                              "UPDATE yngledata_Data SET yngleweb_id = -1"})
        m_local.dm().LocalDatabase.exec(QString::fromLatin1(reset));
    Selection again = select();
    // Both observations are selected again because their web ids were reset.
    EXPECT_EQ(again.observations->recordCount(), 2);
    upload(again);
    EXPECT_EQ(serverCounts(), QStringLiteral("1/2/1"));
    // The snapshot is identical to the one taken after the first upload: every row regained its
    // former server id, and nothing was doubled.
    EXPECT_EQ(localRows(), uploaded);
}

TEST_F(TripUploadTest, NewRowsWithOneNaturalKeyStayApart) {
    // No time and "00:00" are one key on the server, two rows here.
    const qint64 trip = m_local.addTrip({});
    m_local.addObservation(trip, {});
    LocalInstallation::Observation midnight;
    midnight.tid = QStringLiteral("00:00");
    m_local.addObservation(trip, midnight);
    // A trip without times is sent with "00:00"; its breeding records find it by id.
    LocalInstallation::Trip untimed;
    untimed.lokNr = Locality2;
    untimed.tidFra = QVariant();
    untimed.tidTil = QVariant();
    // The second trip has no times, so it is sent with "00:00". Its breeding record must reach it
    // by server id, not by times.
    const qint64 other = m_local.addTrip(untimed);
    m_local.addObservation(other, {});
    m_local.addBreedingRecord(other, Species1, 1, 2);

    Selection selection = select();
    upload(selection);
    // Two trips, three observations and one breeding record show that the two same-key
    // observations of the first trip stayed apart.
    EXPECT_EQ(serverCounts(), QStringLiteral("2/3/1"));
    EXPECT_EQ(serverRowsOfLocalIds(), QStringList({"1", "1", "1", "1", "1"}));
    // Three distinct ids with time "00:00": the untimed and the midnight observation of the first
    // trip, plus the untimed observation of the second trip.
    EXPECT_EQ(m_server.value(QStringLiteral("SELECT COUNT(DISTINCT obsid) FROM FUGLEDATA WHERE tid = '00:00'")).toInt(),
              3);
}

TEST_F(TripUploadTest, ServerErrorLeavesBothSidesUnchangedAndRetrySucceeds) {
    const qint64 t1 = m_local.addTrip({});
    m_local.addObservation(t1, {});
    LocalInstallation::Trip later;
    later.dato = QDate(2024, 5, 18);
    const qint64 t2 = m_local.addTrip(later);
    LocalInstallation::Observation unlucky;
    unlucky.antal = 13;
    m_local.addObservation(t2, unlucky);
    m_local.addObservation(t2, {.artNr = Species2});
    // The server refuses, through a trigger, any observation with antal 13. The second trip's
    // first observation then fails after the first trip and its observation were already sent in
    // the same run.
    m_server.root(QStringLiteral("DELIMITER //\nCREATE TRIGGER no13 BEFORE INSERT ON FUGLEDATA FOR EACH ROW "
                                 "IF NEW.antal = 13 THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'Ingen 13'; "
                                 "END IF//\n"));
    const QStringList before = localRows();

    Selection selection = select();
    try {
        // Only the observation engine runs, so the RemoteError and its server message can be
        // checked directly.
        TripUploadEngine(m_local.dm(), TripUploadEngine::Kind::Observations, progress()).run(*selection.observations);
        FAIL() << "no error";
    } catch (const vak::RemoteError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Ingen 13"));
    }
    // Nothing remains on the server, not even the rows inserted before the refused one, and no
    // contribution date is stamped.
    EXPECT_EQ(serverCounts(), QStringLiteral("0/0/0"));
    EXPECT_TRUE(m_server.value(QStringLiteral("SELECT sidstebidrag FROM OBSERDATA")).isNull());
    EXPECT_EQ(localRows(), before);
    // The selection itself shows the rows as they are.
    selection.observations->first();
    EXPECT_EQ(selection.observations->fieldByName(QStringLiteral("TURWEB_ID"))->asInteger(), -1);

    m_server.root(QStringLiteral("DROP TRIGGER no13"));
    Selection retry = select();
    upload(retry);
    // The retry sends both trips and all three observations. There are no breeding records in this
    // test, so the last count stays 0.
    EXPECT_EQ(serverCounts(), QStringLiteral("2/3/0"));
    EXPECT_EQ(serverRowsOfLocalIds(), QStringList({"1", "1", "1", "1", "1"}));
}

TEST_F(TripUploadTest, LocalErrorLeavesBothSidesUnchangedAndRetrySucceeds) {
    QList<qint64> trips;
    for (int day = 1; day <= 3; ++day) {
        LocalInstallation::Trip trip;
        trip.dato = QDate(2024, 6, day);
        trips << m_local.addTrip(trip);
        m_local.addObservation(trips.last(), {});
    }
    Selection selection = select();
    // The middle trip goes away after the search.
    m_local.dm().LocalDatabase.exec(QStringLiteral("DELETE FROM turdata_Data WHERE TURID = :T"),
                                    {{QStringLiteral("T"), trips[1]}});
    const QStringList before = localRows();
    EXPECT_THROW(
        TripUploadEngine(m_local.dm(), TripUploadEngine::Kind::Observations, progress()).run(*selection.observations),
        EVakError);
    EXPECT_EQ(serverCounts(), QStringLiteral("0/0/0"));
    EXPECT_EQ(localRows(), before);

    Selection retry = select();
    // A fresh selection no longer contains the deleted trip's observation, so only two trips go.
    EXPECT_EQ(retry.observations->recordCount(), 2);
    upload(retry);
    EXPECT_EQ(serverCounts(), QStringLiteral("2/2/0"));
}

TEST_F(TripUploadTest, AFailedCommitNeverSendsARowTwice) {
    for (const CommitFailure side : {CommitFailure::Server, CommitFailure::Local}) {
        SCOPED_TRACE(side == CommitFailure::Server ? "server" : "local");
        LocalInstallation::Trip untimed;
        untimed.tidFra = QVariant();
        untimed.tidTil = QVariant();
        const qint64 trip = m_local.addTrip(untimed);
        m_local.addObservation(trip, {});
        // The second observation's notes are blanks only, so on the server they become NULL like
        // the first observation's. Its key still differs by species.
        m_local.addObservation(trip, {.artNr = Species2, .noter = QStringLiteral("  ")});
        m_local.addBreedingRecord(trip, Species1, 1, 2);
        const QStringList before = localRows();

        Selection selection = select();
        // Only the observation engine runs here, so the breeding record is never sent in the
        // failed run, whichever side fails.
        failCommit(side);
        try {
            TripUploadEngine(m_local.dm(), TripUploadEngine::Kind::Observations, progress())
                .run(*selection.observations);
            ADD_FAILURE() << "no error";
        } catch (const std::exception&) {
        }
        endCommitFailure();
        // The server keeps the rows only when its own commit went through; locally nothing is marked.
        EXPECT_EQ(serverCounts(), side == CommitFailure::Server ? QStringLiteral("0/0/0") : QStringLiteral("1/2/0"));
        EXPECT_EQ(localRows(), before);

        // The retry must recognise the trip and observations the lost local commit delivered, and
        // add only the breeding record.
        Selection retry = select();
        upload(retry);
        EXPECT_EQ(serverCounts(), QStringLiteral("1/2/1"));
        EXPECT_EQ(serverRowsOfLocalIds(), QStringList({"1", "1", "1"}));
        // The breeding record points at the one existing server trip, not at a second copy.
        EXPECT_EQ(m_server.value(QStringLiteral("SELECT COUNT(*) FROM YNGLEDATA y, TURDATA t WHERE y.turid = t.turid")),
                  1);

        // Every table on both sides is emptied, so the next pass of the loop starts from nothing.
        m_server.sql().exec(QStringLiteral("DELETE FROM YNGLEDATA"));
        m_server.sql().exec(QStringLiteral("DELETE FROM FUGLEDATA"));
        m_server.sql().exec(QStringLiteral("DELETE FROM TURDATA"));
        m_local.dm().LocalDatabase.exec(QStringLiteral("DELETE FROM yngledata_Data"));
        m_local.dm().LocalDatabase.exec(QStringLiteral("DELETE FROM fugledata_Data"));
        m_local.dm().LocalDatabase.exec(QStringLiteral("DELETE FROM turdata_Data"));
    }
}

TEST_F(TripUploadTest, WhatALostCommitDeliveredIsNotSentAgainByAnyEngineOfTheNextUpload) {
    // The breeding engine's local commit fails after the server kept the trip and the record.
    const qint64 trip = m_local.addTrip({});
    m_local.addBreedingRecord(trip, Species1, 1, 2);
    Selection first = select();
    failCommit(CommitFailure::Local);
    EXPECT_ANY_THROW(
        TripUploadEngine(m_local.dm(), TripUploadEngine::Kind::BreedingRecords, progress()).run(*first.breeding));
    endCommitFailure();
    EXPECT_EQ(serverCounts(), QStringLiteral("1/0/1"));

    // The trip's and the record's keys change, an observation joins the trip, and both engines run in
    // one upload: the observation engine finds what the lost commit delivered, the breeding engine
    // then leaves the record alone.
    m_local.dm().LocalDatabase.exec(QStringLiteral("UPDATE turdata_Data SET TIDFRA = '05:30'"));
    // New times and a new method change both natural keys, so neither row can be matched by key
    // any more.
    m_local.dm().LocalDatabase.exec(QStringLiteral("UPDATE yngledata_Data SET metode = 3"));
    m_local.addObservation(trip, {});
    Selection next = select();
    EXPECT_EQ(next.breeding->recordCount(), 1);
    upload(next);
    // The counts stay at one trip and one breeding record, so both were found despite the changed
    // keys, and only the observation is added.
    EXPECT_EQ(serverCounts(), QStringLiteral("1/1/1"));
    EXPECT_EQ(serverRowsOfLocalIds(), QStringList({"1", "1"}));
    // The breeding record takes over the server id that the lost commit had already delivered.
    EXPECT_EQ(m_local.value(QStringLiteral("SELECT yngleweb_id FROM yngledata_Data")),
              m_server.value(QStringLiteral("SELECT id FROM YNGLEDATA")));
    // The trip went again by its id, with the time changed here.
    EXPECT_EQ(m_server.value(QStringLiteral("SELECT tidfra FROM TURDATA")).toString(), QStringLiteral("05:30"));
}

TEST_F(TripUploadTest, SomeoneElsesObservationIsSkipped) {
    // The server already holds another observer's trip and observation, with userid 999 and antal
    // 7.
    m_server.sql().exec(QStringLiteral("INSERT INTO TURDATA (dato, loknr, tidfra, tidtil, obserid, metode) VALUES "
                                       "('2024-05-17', :L, '06:00', '09:30', :O, 1)"),
                        {{QStringLiteral("L"), Locality1}, {QStringLiteral("O"), OtherObserver}});
    const qint64 serverTrip = qint64(m_server.sql().lastInsertId());
    m_server.sql().exec(
        QStringLiteral("INSERT INTO FUGLEDATA (turid, artnr, antal, tid, sex, alder, dragt, adf, userid) "
                       "VALUES (:T, :A, 7, '00:00', '-', 0, 0, 0, 999)"),
        {{QStringLiteral("T"), serverTrip}, {QStringLiteral("A"), Species1}});

    LocalInstallation::Trip theirs;
    theirs.obserId = OtherObserver;
    const qint64 trip = m_local.addTrip(theirs);
    // Only the second observation, of Species2, is inserted. The first is logged as not uploadable
    // and left for its owner.
    const qint64 obs = m_local.addObservation(trip, {}); // same natural key as the server's row
    LocalInstallation::Observation mine;
    mine.artNr = Species2;
    m_local.addObservation(trip, mine);

    Selection selection = select();
    upload(selection);
    EXPECT_TRUE(m_log.contains(QStringLiteral("-Obs kunne ikke uploades (17-05-2024 Gråstrubet Lappedykker")))
        << m_log.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(serverCounts(), QStringLiteral("1/2/0"));
    // The other user's count stays at 7, so the clash was neither overwritten nor doubled.
    EXPECT_EQ(m_server.value(QStringLiteral("SELECT antal FROM FUGLEDATA WHERE userid = 999")).toInt(), 7);
    // The skipped observation keeps -1, so it stays unsent locally.
    EXPECT_EQ(m_local
                  .value(QStringLiteral("SELECT FUGLWEB_ID FROM fugledata_Data WHERE OBSNR = :O"),
                         {{QStringLiteral("O"), obs}})
                  .toInt(),
              -1);
    // The local trip takes over the server trip's id, found by date, locality, times and observer.
    EXPECT_EQ(m_local.value(QStringLiteral("SELECT TURWEB_ID FROM turdata_Data")).toLongLong(), serverTrip);
}

TEST_F(TripUploadTest, CaretakerGate) {
    LocalInstallation::Trip iba;
    iba.lokNr = IbaLocality;
    // Method 9 on a locality the owner is not caretaker for stops the whole upload before anything
    // is sent.
    iba.metode = 9;
    const qint64 trip = m_local.addTrip(iba);
    m_local.addObservation(trip, {});
    m_local.addObservation(trip, {.artNr = Species2});

    Selection selection = select();
    EXPECT_EQ(
        TripUploadEngine(m_local.dm(), TripUploadEngine::Kind::Observations, progress()).run(*selection.observations),
        TripUploadEngine::Outcome::CaretakerRefused);
    // The prompt lists one line per observation, so the two observations of the one trip give two
    // identical lines.
    EXPECT_EQ(m_prompts.texts(),
              QStringList{QStringLiteral("Der er angivet \"IBA-tælling\" på lokaliteter, som programmets ejer ikke er "
                                         "caretaker for:\r\nDato: 17-05-2024, Loknr: 202001\r\nDato: 17-05-2024, "
                                         "Loknr: 202001\r\n\r\nDer kan intet uploades, før det er rettet!")});
    EXPECT_EQ(serverCounts(), QStringLiteral("0/0/0"));
    // The refusal comes before any login, so SYS_PRG_LOGIN stays empty.
    EXPECT_EQ(m_server.value(QStringLiteral("SELECT COUNT(*) FROM SYS_PRG_LOGIN")).toInt(), 0);

    // Once the owner is caretaker, the same rows go through unchanged.
    makeOwnerCaretaker();
    Selection again = select();
    upload(again);
    EXPECT_EQ(serverCounts(), QStringLiteral("1/2/0"));
}

TEST_F(TripUploadTest, MissingOwnerSendsNothing) {
    m_local.addObservation(m_local.addTrip({}), {});
    Selection selection = select(true, false);
    // The owner is cleared after the selection was made, so the engine itself must notice it. It
    // reports NotConnected and sends nothing.
    m_local.setOwner(QVariant(), QString());
    EXPECT_EQ(
        TripUploadEngine(m_local.dm(), TripUploadEngine::Kind::Observations, progress()).run(*selection.observations),
        TripUploadEngine::Outcome::NotConnected);
    EXPECT_EQ(serverCounts(), QStringLiteral("0/0/0"));
}

} // namespace
