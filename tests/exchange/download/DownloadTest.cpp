// Trips with their observations and breeding records downloaded from a central test database of its own
// and merged into the local database.
#include "core/VakError.h"
#include "exchange/download/DownloadSql.h"
#include "exchange/server/UserLevels.h"
#include "platform/db/DataSetError.h"
#include "tests/exchange/download/DownloadFixture.h"

using namespace exchangetest;

namespace {

// Builds a fixed set of server trips and reads the local tables back as rows joined by "|", with
// nulls shown as "null".
class DownloadTest : public DownloadFixture {
protected:
    // Trip T1 (17 May 2024, 06:00-09:30, Locality1): observation O1 (3 Species1, R/AD/S, sex "K", 07:15,
    // a note with quotes), O2 (2 Species2, female, a code number unknown locally) and breeding record Y1
    // (Species2 1-2 pairs, R, method 2); trip T2 (1 June 2024 without times): observation O3 (1 Species1 at
    // "00:00"-"00:00").
    void serverTrips() {
        m_t1 = serverTrip({});
        ServerObservation o1;
        o1.antal = 3, o1.adf = 11, o1.alder = 21, o1.dragt = 31, o1.sex = QStringLiteral("K");
        o1.tid = QStringLiteral("07:15"), o1.noter = QStringLiteral("ved \"søen\"");
        m_o1 = serverObservation(m_t1, o1);
        ServerObservation o2;
        o2.artNr = Species2, o2.antal = 2, o2.sex = QStringLiteral("F"), o2.adf = 99; // no such code locally
        m_o2 = serverObservation(m_t1, o2);
        m_y1 = serverBreedingRecord(m_t1, Species2, 1, 2, 11, 2);
        ServerTrip untimed;
        untimed.dato = QDate(2024, 6, 1);
        // Times of "00:00" on a trip come back as null locally, as the expected T2 row shows.
        untimed.tidFra = untimed.tidTil = QStringLiteral("00:00");
        m_t2 = serverTrip(untimed);
        ServerObservation o3;
        o3.tid = o3.tid2 = QStringLiteral("00:00");
        m_o3 = serverObservation(m_t2, o3);
    }

    // Ordered by date, so T1 comes before T2.
    QStringList trips() {
        return m_local.rows(QStringLiteral("SELECT DATO, TIDFRA, TIDTIL, LOKNR, OBSERID, OBSER_KODE, METODE, "
                                           "VINDRETNING, SKYDAEKKE, IFACE, TURWEB_ID FROM turdata_Data ORDER BY DATO"));
    }
    // Each observation is tied to its server trip through TURWEB_ID, so the expected rows do not
    // depend on local TURIDs.
    QStringList observations() {
        return m_local.rows(QStringLiteral("SELECT t.TURWEB_ID, f.ARTNR, f.ANTAL, f.SEX, f.ADF, f.ALDER, "
                                           "f.DRAGT, f.TID, f.TID2, f.HEMMELIG, "
                                           "f.MARKERING, f.NOTER, f.USERID, f.FUGLWEB_ID FROM fugledata_Data "
                                           "f, turdata_Data t WHERE f.TURID = "
                                           "t.TURID ORDER BY t.DATO, f.ARTNR"));
    }
    QStringList breedingRecords() {
        return m_local.rows(QStringLiteral("SELECT t.TURWEB_ID, y.artnr, y.ypmin, y.ypmax, y.adf, y.metode, y.noter, "
                                           "y.yhemmelig, y.userid, y.yngleweb_id FROM yngledata_Data y, turdata_Data t "
                                           "WHERE y.turid = t.TURID ORDER BY y.artnr"));
    }
    // Turns a server id into text for building the expected rows.
    QString n(qint64 id) { return QString::number(id); }

    qint64 m_t1 = 0, m_t2 = 0, m_o1 = 0, m_o2 = 0, m_o3 = 0, m_y1 = 0;
};

TEST_F(DownloadTest, TripsWithObservationsAndBreedingRecordsIntoAnEmptyDatabase) {
    serverTrips();
    // The count covers observations only: 3. The breeding record is not counted;
    // EmptySourceMergesNothing gives 0 with only a breeding record.
    EXPECT_EQ(count(own()), 3);
    download(own());

    // Times of "00:00" become null. The wind direction NV and cloud cover 3 are filled in on the
    // local side.
    EXPECT_EQ(trips(), QStringList({"2024-05-17|06:00|09:30|101001|5001|EJER|1|NV|3|1|" + n(m_t1),
                                    "2024-06-01|null|null|101001|5001|EJER|1|NV|3|1|" + n(m_t2)}));
    // Code numbers 11, 21 and 31 become R, AD and S. O2's unknown code 99 becomes "-". Sex "K"
    // becomes "-" while "F" is kept.
    EXPECT_EQ(observations(), QStringList({n(m_t1) + "|01020|3|-|R|AD|S|07:15|null|false||ved \"søen\"|5001|" + n(m_o1),
                                           n(m_t1) + "|05110|2|F|-|-|-|null|null|false||null|5001|" + n(m_o2),
                                           n(m_t2) + "|01020|1|-|-|-|-|null|null|false||null|5001|" + n(m_o3)}));
    EXPECT_EQ(breedingRecords(), QStringList({n(m_t1) + "|05110|1|2|R|2|rede|false|5001|" + n(m_y1)}));
    // There is one progress event per observation with a running count 1, 2, 3, then one for the
    // breeding record, whose count starts again at 1.
    EXPECT_EQ(m_progress, QStringList({"Dato:17-05-2024, Artnr:01020|1", "Dato:17-05-2024, Artnr:05110|2",
                                       "Dato:01-06-2024, Artnr:01020|3", "Dato:17-05-2024, Artnr:05110|1"}));
    // After the merge, merge mode is off and the three local tables are closed again.
    EXPECT_FALSE(m_local.dm().MergeMode);
    EXPECT_FALSE(m_local.dm().tblTurData->isActive());
    EXPECT_FALSE(m_local.dm().tblFugleData->isActive());
    EXPECT_FALSE(m_local.dm().tblYngleData->isActive());
}

TEST_F(DownloadTest, DownloadingAgainChangesNothing) {
    serverTrips();
    download(own());
    const QStringList first = localState();
    // Two trips, three observations and one breeding record. A second download must give exactly
    // these rows again.
    ASSERT_EQ(first.size(), 2 + 3 + 1);
    download(own());
    EXPECT_EQ(localState(), first);
}

// A local trip with the same date, times, locality and observer takes the server trip's id instead
// of getting a twin. Local O1, which has the same key, takes O1's server id.
TEST_F(DownloadTest, LocalTripWithTheSameNaturalKeyIsUpdatedNotDuplicated) {
    serverTrips();
    const qint64 trip = m_local.addTrip({});
    LocalInstallation::Observation same; // O1 as the program stores it: sex "K" became "-"
    same.adf = QStringLiteral("R"), same.alder = QStringLiteral("AD"), same.dragt = QStringLiteral("S");
    same.tid = QStringLiteral("07:15");
    const qint64 o1 = m_local.addObservation(trip, same);
    LocalInstallation::Observation onlyHere;
    onlyHere.artNr = Species2, onlyHere.antal = 9;
    m_local.addObservation(trip, onlyHere);

    download(own());
    EXPECT_EQ(m_local.rows(QStringLiteral("SELECT TURID, TURWEB_ID FROM turdata_Data WHERE DATO = '2024-05-17'")),
              QStringList({n(trip) + "|" + n(m_t1)}));
    // Ordered by OBSNR: the updated O1, then the local-only row with server id -1, then O2, which
    // is added last.
    EXPECT_EQ(
        m_local.rows(QStringLiteral("SELECT ANTAL, FUGLWEB_ID FROM fugledata_Data WHERE TURID = :T ORDER BY OBSNR"),
                     {{QStringLiteral("T"), trip}}),
        QStringList({"3|" + n(m_o1), "9|-1", "2|" + n(m_o2)}));
    // The lowest OBSNR is still the local O1's, so that row was updated in place and not deleted
    // and added again.
    EXPECT_EQ(m_local.value(QStringLiteral("SELECT MIN(OBSNR) FROM fugledata_Data")).toLongLong(), o1);
}

// With OverWrite the local trip is replaced by a new row with a higher TURID. Its local-only
// observation and breeding record disappear with it.
TEST_F(DownloadTest, OverwriteReplacesTheTripWithItsObservationsAndRecords) {
    serverTrips();
    const qint64 trip = m_local.addTrip({});
    LocalInstallation::Observation onlyHere;
    onlyHere.artNr = Species2, onlyHere.antal = 9;
    m_local.addObservation(trip, onlyHere);
    m_local.addBreedingRecord(trip, Species1, 5, 6);

    TDownloadCriteria criteria = own();
    criteria.OverWrite = true;
    download(criteria);
    const qint64 replaced =
        m_local
            .value(QStringLiteral("SELECT TURID FROM turdata_Data WHERE TURWEB_ID = :W"), {{QStringLiteral("W"), m_t1}})
            .toLongLong();
    EXPECT_GT(replaced, trip);
    EXPECT_EQ(m_local.value(QStringLiteral("SELECT COUNT(*) FROM turdata_Data")).toInt(), 2);
    EXPECT_EQ(observations().size(), 3);
    EXPECT_EQ(breedingRecords(), QStringList({n(m_t1) + "|05110|1|2|R|2|rede|false|5001|" + n(m_y1)}));
    // Nothing is left behind without its trip.
    EXPECT_EQ(m_local
                  .value(QStringLiteral("SELECT COUNT(*) FROM yngledata_Data WHERE turid NOT IN (SELECT TURID FROM "
                                        "turdata_Data)"))
                  .toInt(),
              0);

    // A second overwrite replaces the trip again. The counts 3 and 1 show that nothing builds up.
    download(criteria); // again: replaced once more, nothing added
    EXPECT_EQ(observations().size(), 3);
    EXPECT_EQ(breedingRecords().size(), 1);
}

TEST_F(DownloadTest, TwoServerTripsWithOneLocalKeyKeepEveryObservation) {
    // Two server trips that differ only in their method: one local trip takes both.
    const qint64 first = serverTrip({});
    ServerTrip second;
    second.metode = 2;
    const qint64 other = serverTrip(second);
    ServerObservation three;
    three.antal = 3;
    const qint64 o1 = serverObservation(first, three);
    ServerObservation five;
    five.antal = 5, five.tid = QStringLiteral("08:00");
    const qint64 o2 = serverObservation(other, five);
    ServerObservation otherSpecies;
    otherSpecies.artNr = Species2;
    const qint64 o3 = serverObservation(other, otherSpecies);
    // The local key holds one observation per trip, species, time, sex, age, plumage and behaviour.
    ServerObservation sameKey;
    // Same species, time, sex and codes as `three`, but on the other trip. Once both server trips
    // land on one local trip this row is skipped, which the message counts as 1.
    sameKey.antal = 7;
    serverObservation(other, sameKey);
    const qint64 y1 = serverBreedingRecord(other, Species2, 1, 2);
    const QString message = QStringLiteral(
        "1 tur(e) fra serveren har samme dato, tidspunkter, lokalitet og observatør som en anden tur. Deres "
        "observationer er lagt på den anden tur, som beholder sine egne oplysninger (f.eks. metode). 1 "
        "observation(er) er ikke hentet, fordi den anden tur allerede har en observation af samme art med samme "
        "tid, køn, alder, dragt og adfærd.");

    // Add, overwrite and add again must each give the same message and the same rows. The single
    // local trip keeps the first trip's method 1 and server id.
    for (const bool overWrite : {false, true, false}) {
        SCOPED_TRACE(overWrite ? "overwrite" : "add");
        TDownloadCriteria criteria = own();
        criteria.OverWrite = overWrite;
        m_prompts.asked.clear();
        download(criteria);
        EXPECT_EQ(m_prompts.texts(), QStringList{message});
        EXPECT_EQ(trips(), QStringList{"2024-05-17|06:00|09:30|101001|5001|EJER|1|NV|3|1|" + n(first)});
        EXPECT_EQ(m_local.rows(QStringLiteral("SELECT ANTAL, FUGLWEB_ID FROM fugledata_Data ORDER BY FUGLWEB_ID")),
                  QStringList({"3|" + n(o1), "5|" + n(o2), "1|" + n(o3)}));
        EXPECT_EQ(m_local.rows(QStringLiteral("SELECT yngleweb_id FROM yngledata_Data")), QStringList{n(y1)});
    }
}

// Each case starts from the same rows and makes the trip merge fail. The whole download is then
// undone, one Error prompt is shown, and SilentAbort is thrown.
TEST_F(DownloadTest, FailureInTheTripsRollsBackEverything) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
        TDownloadCriteria criteria;
        QString keys;  // the failing row's keys
        QString error; // the error's own text
    };
    TDownloadCriteria all;
    all.AllObservations = true;
    const Case cases[] = {
        {"two observations the local unique index takes for one",
         [this] {
             ServerObservation clash;
             clash.tid = QStringLiteral("08:00"), clash.tid2 = QStringLiteral("09:00");
             serverObservation(m_t1, clash);
             clash.tid2 = QStringLiteral("10:00");
             serverObservation(m_t1, clash);
         },
         own(),
         "artnr: 01020, adf: 0",
         {}},
        {"an observer unknown locally",
         [this] {
             // Makes the owner an administrator, so AllObservations reaches the stranger's trip;
             // without that level, count(all) is 0 in CaretakerAndRarsyRights.
             grantLevel(10, 1);
             ServerTrip stranger;
             stranger.dato = QDate(2024, 7, 1);
             stranger.obserId = 7777;
             serverObservation(serverTrip(stranger), {});
         },
         all, "obserid: 7777, artnr: 01020, adf: 0",
         "Observatøren med ID:7777 findes ikke lokalt. Prøv at synkronisere databasen inden der downloades."},
        {"a species unknown locally",
         [this] {
             // The species exists on the server but not in the local database.
             m_server.sql().exec(QStringLiteral("INSERT INTO ARTDATA (artnr, rarsy) VALUES ('09999', 0)"));
             ServerTrip later;
             later.dato = QDate(2024, 7, 1);
             ServerObservation unknown;
             unknown.artNr = QStringLiteral("09999");
             serverObservation(serverTrip(later), unknown);
         },
         own(), "obserid: 5001, artnr: 09999, adf: 0", "Dette nummer/forkortelse findes ikke i databasen (09999)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both sides are cleared so each case starts from only the rows set up below, whatever the
        // previous case left behind.
        m_server.sql().exec(QStringLiteral("DELETE FROM FUGLEDATA"));
        m_server.sql().exec(QStringLiteral("DELETE FROM YNGLEDATA"));
        m_server.sql().exec(QStringLiteral("DELETE FROM TURDATA"));
        m_local.dm().LocalDatabase.exec(QStringLiteral("DELETE FROM fugledata_Data"));
        m_local.dm().LocalDatabase.exec(QStringLiteral("DELETE FROM yngledata_Data"));
        m_local.dm().LocalDatabase.exec(QStringLiteral("DELETE FROM turdata_Data"));
        // Local rows that must come through unchanged.
        LocalInstallation::Trip earlier;
        earlier.dato = QDate(2023, 3, 3);
        const qint64 trip = m_local.addTrip(earlier);
        m_local.addObservation(trip, {});
        m_local.addBreedingRecord(trip, Species1, 1, 1);
        serverTrips();
        c.arrange();
        const QStringList before = localState();
        m_prompts.asked.clear();

        EXPECT_THROW(download(c.criteria), vak::SilentAbort);
        // Joined into one string, so a failure prints both whole states.
        EXPECT_EQ(localState().join(QLatin1Char('\n')).toStdString(), before.join(QLatin1Char('\n')).toStdString());
        EXPECT_FALSE(m_local.dm().MergeMode);
        EXPECT_FALSE(m_local.dm().tblTurData->isActive());
        ASSERT_EQ(m_prompts.asked.size(), 1);
        const QString text = m_prompts.asked.first().text;
        EXPECT_EQ(m_prompts.asked.first().type, vak::DialogType::Error);
        // The prompt starts with the date, then the rollback notice, the failing row's keys in
        // parentheses, and last the error's own text.
        EXPECT_TRUE(text.startsWith(QStringLiteral("   DATABASEFEJL ved obs fra datoen ")));
        EXPECT_TRUE(text.contains(QStringLiteral("\rAlle hentede data er annulleret. \r(turid: ")))
            << text.toStdString();
        EXPECT_TRUE(text.contains(c.keys + QStringLiteral(")\r"))) << text.toStdString();
        if (!c.error.isEmpty()) {
            EXPECT_TRUE(text.endsWith(QStringLiteral(")\r") + c.error)) << text.toStdString();
        }
    }
}

// Breeding records are merged in their own transaction after the observations. An unknown species
// there undoes only the breeding records, and the error names the trip date.
TEST_F(DownloadTest, FailureInTheBreedingRecordsRollsBackOnlyThem) {
    serverTrips();
    m_server.sql().exec(QStringLiteral("INSERT INTO ARTDATA (artnr, rarsy) VALUES ('09999', 0)"));
    serverBreedingRecord(m_t1, QStringLiteral("09999"), 1, 1);
    try {
        download(own());
        FAIL() << "no error";
    } catch (const EVakError& e) {
        EXPECT_EQ(e.message(),
                  QStringLiteral("   DATABASEFEJL ved obs fra datoen 17-05-2024\rAlle hentede data er "
                                 "annulleret. \rDette nummer/forkortelse findes ikke i databasen (09999)"));
    }
    EXPECT_EQ(observations().size(), 3); // the first transaction stays
    EXPECT_TRUE(breedingRecords().isEmpty());
    EXPECT_FALSE(m_local.dm().MergeMode);
    EXPECT_FALSE(m_local.dm().tblYngleData->isActive());
}

TEST_F(DownloadTest, EmptySourceMergesNothing) {
    // A breeding record with no observation counts as 0. Nothing is merged, not even that breeding
    // record, and no progress event is raised.
    m_y1 = serverBreedingRecord(serverTrip({}), Species1, 1, 2); // a breeding record, no observation
    EXPECT_EQ(count(own()), 0);
    download(own());
    EXPECT_TRUE(localState().isEmpty());
    EXPECT_TRUE(m_progress.isEmpty());
}

TEST_F(DownloadTest, CountyRightsBringOnlyThePermittedLocalities) {
    // Another observer at Locality1 (county A): one open, one secret observation; at Locality2 (county
    // B): one; the owner at Locality2: one.
    ServerTrip theirs;
    // The other observer has an open and a secret observation at Locality1 (county A) and an open
    // one at Locality2 (county B); the owner has one at Locality2.
    theirs.obserId = OtherObserver;
    const qint64 atA = serverTrip(theirs);
    ServerObservation open;
    open.userId = OtherObserver;
    serverObservation(atA, open);
    ServerObservation secret = open;
    secret.artNr = Species2, secret.hemmelig = 1;
    serverObservation(atA, secret);
    theirs.lokNr = Locality2;
    serverObservation(serverTrip(theirs), open);
    ServerTrip mine;
    mine.lokNr = Locality2;
    serverObservation(serverTrip(mine), {});

    struct Case {
        QList<QPair<int, int>> levels;
        bool countyA; // else the whole country
        int expected;
    };
    // Levels are (group, level) pairs. With (3,3) and county A, only the open observation at
    // Locality1 counts. With (3,5) and (3,3) and the whole country, all three open observations
    // count, the owner's included, and the secret one is left out.
    const Case cases[] = {
        {{{3, 3}}, true, 1},          {{}, true, 0}, {{{2, 4}}, false, 0}, // whole country needs (3,5)
        {{{3, 5}}, false, 0},         // ... and AMT is bound only for (3,3) or (2,4)
        {{{3, 5}, {3, 3}}, false, 3}, // every open observation
    };
    for (const Case& c : cases) {
        // The memberships are cleared before each case so levels from earlier cases do not add up.
        m_server.sql().exec(QStringLiteral("DELETE FROM BRUGERGRUP_OBSERDATA"));
        for (const auto& [group, level] : c.levels)
            grantLevel(group, level);
        TDownloadCriteria criteria;
        criteria.CountyObservations = true;
        criteria.CountyGroupId = c.countyA ? m_countyA : WholeCountryGroupId;
        EXPECT_EQ(count(criteria), c.expected) << c.levels.size() << " " << c.countyA;
    }

    m_server.sql().exec(QStringLiteral("DELETE FROM BRUGERGRUP_OBSERDATA"));
    grantLevel(3, 3);
    TDownloadCriteria criteria;
    criteria.CountyObservations = true;
    criteria.CountyGroupId = m_countyA;
    download(criteria);
    // Only the other observer's open observation at Locality1 comes down.
    EXPECT_EQ(m_local.rows(QStringLiteral("SELECT t.LOKNR, t.OBSERID, f.ARTNR FROM fugledata_Data f, turdata_Data t "
                                          "WHERE f.TURID = t.TURID")),
              QStringList({"101001|5002|01020"}));
}

TEST_F(DownloadTest, CaretakerAndRarsyRights) {
    makeOwnerCaretaker(); // of IbaLocality, which lies in county B
    ServerTrip atIba;
    atIba.lokNr = IbaLocality, atIba.obserId = OtherObserver;
    ServerObservation theirs;
    theirs.userId = OtherObserver;
    serverObservation(serverTrip(atIba), theirs);
    ServerTrip elsewhere;
    elsewhere.obserId = OtherObserver, elsewhere.dato = QDate(2024, 8, 1);
    ServerObservation coordinated = theirs; // a species the owner coordinates, secret
    coordinated.artNr = Species2, coordinated.hemmelig = 1, coordinated.adf = 12;
    serverObservation(serverTrip(elsewhere), coordinated);
    ServerTrip mine;
    mine.dato = QDate(2024, 9, 1);
    serverObservation(serverTrip(mine), {});

    TDownloadCriteria caretaker;
    caretaker.CaretakerObservations = true;
    // The caretaker part brings the observation at the IBA locality, and adding OwnObservations
    // brings the owner's trip too. A group the owner does not care for leaves only the own trip.
    EXPECT_EQ(count(caretaker), 1);
    caretaker.OwnObservations = true;
    EXPECT_EQ(count(caretaker), 2);
    caretaker.IbaGroupId = 987654321; // a site the owner takes no care of: own trips only
    EXPECT_EQ(count(caretaker), 1);

    TDownloadCriteria rarsy;
    rarsy.RarsyObservations = true;
    // The coordinated species comes down even though it is secret. It keeps HEMMELIG true, and its
    // code 12 becomes T.
    EXPECT_EQ(count(rarsy), 1);
    download(rarsy);
    EXPECT_EQ(m_local.rows(QStringLiteral("SELECT ARTNR, HEMMELIG, USERID, ADF FROM fugledata_Data")),
              QStringList({"05110|true|5002|T"}));

    TDownloadCriteria all;
    all.AllObservations = true;
    EXPECT_EQ(count(all), 0); // not an administrator
    grantLevel(10, 1);
    EXPECT_EQ(count(all), 3);
}

// BuildDownloadCriteria returns the WHERE fragment for the given levels and flags. The secret part
// leaves out secret rows and, for species with rarsy 2 or 3, rows whose ADF is in the listed code
// numbers.
TEST_F(DownloadTest, CriteriaFragments) {
    TUserLevels none, administrator, county;
    // Level 1 in group 10 makes an administrator, and level 3 in group 3 gives county rights; this
    // matches the levels used in the rights tests above.
    administrator.AddLevel(10, {}, 1, {});
    county.AddLevel(3, {}, 3, {});
    const QString secret =
        QStringLiteral(" ((F.hemmelig <> 1) AND  NOT (((A.rarsy = 2) OR (A.rarsy = 3)) AND (F.adf in "
                       "(64,75,76,77,78,79,80,81,82,83,84,85,86,87,88,89,90,91,92,93,94,95,96,97,98,"
                       "99,100,103))))");
    struct Case {
        const char* name;
        TDownloadCriteria criteria;
        const TUserLevels* levels;
        bool forObservations;
        QString fragment;
    };
    TDownloadCriteria ownOnly = own();
    TDownloadCriteria ownAssessments;
    ownAssessments.OwnAssessments = true;
    TDownloadCriteria rarsy;
    rarsy.RarsyObservations = true;
    TDownloadCriteria all;
    all.AllObservations = true;
    TDownloadCriteria countyBox;
    countyBox.CountyObservations = true;
    countyBox.CountyGroupId = 7;
    TDownloadCriteria countyAndRarsy = countyBox;
    countyAndRarsy.RarsyAssessments = true;
    TDownloadCriteria chosenButUnchecked; // a county chosen, its box unchecked again
    chosenButUnchecked.CountyGroupId = 7;
    chosenButUnchecked.OwnObservations = true;
    // Without rights, "all" becomes obserid -99999 and a county becomes REFKODE -999. An
    // administrator gets an empty fragment. For breeding records, the secret part checks
    // Y.hemmelig without the code list, with the coordinator as an alternative. A county group
    // that is set adds the county part even when its box is unchecked.
    const Case cases[] = {
        {"own", ownOnly, &none, true, "( (T.obserid = :OBSER)) "},
        {"own assessments", ownAssessments, &none, false, "( (T.obserid = :OBSER)) "},
        {"rarsy", rarsy, &none, true, "( (A.koordinatorid = :OBSER2) )"},
        {"all, no rights", all, &none, true, "(T.obserid = -99999)"},
        {"all, administrator", all, &administrator, true, ""},
        {"county", countyBox, &county, true, "( (LG.ID = :AMT) and (LG.GRPTYPE = 7)  AND " + secret + ")"},
        {"county without rights", countyBox, &none, true, "( (LG.REFKODE = -999)  AND " + secret + ")"},
        {"county and rarsy, breeding records", countyAndRarsy, &county, false,
         "( (LG.ID = :AMT) and (LG.GRPTYPE = 7)  AND ( ((Y.hemmelig <> 1) AND  NOT ((A.rarsy = 2) OR "
         "(A.rarsy = 3))) "
         "OR  (A.koordinatorid = :OBSER2) ))"},
        {"county chosen, box unchecked", chosenButUnchecked, &county, true,
         "(( (LG.ID = :AMT) and (LG.GRPTYPE = 7)  AND " + secret + ") OR  (T.obserid = :OBSER)) "},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BuildDownloadCriteria(m_local.dm(), *c.levels, c.criteria, c.forObservations), c.fragment) << c.name;

    // With a caretaker part: the county alternative joins inside its parentheses.
    makeOwnerCaretaker();
    // With a caretaker part, the caretaker locality list and the county condition share one set of
    // parentheses, and the secret part follows them.
    TDownloadCriteria both = countyBox;
    both.CaretakerObservations = true;
    EXPECT_EQ(BuildDownloadCriteria(m_local.dm(), county, both, true),
              "( ((L.LOKNR IN (202001))  OR  (LG.ID = :AMT) and (LG.GRPTYPE = 7) )  AND " + secret + ")");
    // A group the owner takes no care of gives an empty locality text.
    EXPECT_EQ(GetCaretakerLocalityText(m_local.dm(), 987654321), QString());
}

} // namespace
