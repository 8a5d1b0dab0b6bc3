/*
 * Extends the upload fixture with server-side master data and helpers for download tests. SetUp
 * fills the central test database with the two species, three localities and some locality groups.
 * The server* helpers insert trips, observations, breeding records and assessments there and
 * return their auto-increment ids. The count and download helpers, for observations and for
 * assessments, run the download functions on the local installation over fixed wide ranges, and
 * recorder collects their progress into m_progress. localState snapshots the local trip,
 * observation and breeding tables for comparison.
 */
#include "tests/exchange/download/DownloadFixture.h"

#include "exchange/download/AssessmentDownload.h"
#include "exchange/download/ObservationDownload.h"

namespace exchangetest {

namespace {

// Ranges wide enough for every test row to fall inside: dates from 2000 to 2030 and the fixed
// species bounds below.
const QDate FirstDay(2000, 1, 1), LastDay(2030, 12, 31);
const QString FirstSpecies = QStringLiteral("00000"), LastSpecies = QStringLiteral("ååååå");

} // namespace

void DownloadFixture::SetUp() {
    UploadFixture::SetUp();
    // Stops when the base setup already failed, so no inserts run against a server that was never
    // prepared.
    if (HasFatalFailure())
        return;
    vak::RemoteConnection& sql = m_server.sql();
    // Species2 has rarsy 2 and OwnerId as coordinator, which coordinator-based criteria depend on;
    // Species1 has neither.
    sql.exec(QStringLiteral("INSERT INTO ARTDATA (artnr, artnavn, rarsy, koordinatorid) VALUES "
                            "('01020', 'Gråstrubet Lappedykker', 0, NULL), ('05110', 'Engsnarre', 2, :OWNER)"),
             {{QStringLiteral("OWNER"), OwnerId}});
    sql.exec(QStringLiteral("INSERT INTO LOKALITETER (loknr, loknavn, VIS) VALUES (101001, 'Ørestad Sø', 0), "
                            "(101002, 'Kalvebod Fælled', 0), (202001, 'Vejlerne', 0)"));
    auto group = [&sql](const char* name, int type) {
        sql.exec(QStringLiteral("INSERT INTO LOKGRP (navn, grptype) VALUES (:N, :T)"),
                 {{QStringLiteral("N"), QString::fromUtf8(name)}, {QStringLiteral("T"), type}});
        // The server's auto-increment key of the new row is the group's id.
        return int(sql.lastInsertId());
    };
    // Two groups of type 7 and one of type 2; the type 2 group holds all three localities.
    // Locality1 is in m_countyA, and Locality2 and IbaLocality are in m_countyB.
    m_countyA = group("Amt A", 7);
    m_countyB = group("Amt B", 7);
    const int assessmentGroup = group("Lokaliteter", 2);
    const QList<QPair<int, int>> links{{m_countyA, Locality1},       {m_countyB, Locality2},
                                       {m_countyB, IbaLocality},     {assessmentGroup, Locality1},
                                       {assessmentGroup, Locality2}, {assessmentGroup, IbaLocality}};
    for (const auto& [groupId, lokNr] : links)
        sql.exec(QStringLiteral("INSERT INTO LOKGRPLINK (grpid, loknr) VALUES (:G, :L)"),
                 {{QStringLiteral("G"), groupId}, {QStringLiteral("L"), lokNr}});
}

qint64 DownloadFixture::serverTrip(const ServerTrip& t) {
    // vindretning and skydaekke are fixed at 'NV' and 3 for every trip.
    m_server.sql().exec(
        QStringLiteral("INSERT INTO TURDATA (dato, loknr, tidfra, tidtil, obserid, metode, turnoter, interface, "
                       "vindretning, skydaekke) VALUES (:D, :L, :T1, :T2, :O, :M, :N, :I, 'NV', 3)"),
        {{QStringLiteral("D"), t.dato},
         {QStringLiteral("L"), t.lokNr},
         {QStringLiteral("T1"), t.tidFra},
         {QStringLiteral("T2"), t.tidTil},
         {QStringLiteral("O"), t.obserId},
         {QStringLiteral("M"), t.metode},
         {QStringLiteral("N"), t.noter},
         {QStringLiteral("I"), t.interfaceValue}});
    return qint64(m_server.sql().lastInsertId());
}

qint64 DownloadFixture::serverObservation(qint64 turId, const ServerObservation& o) {
    m_server.sql().exec(
        QStringLiteral("INSERT INTO FUGLEDATA (turid, artnr, antal, tid, tid2, sex, alder, dragt, adf, hemmelig, "
                       "markering, fuglnoter, userid) VALUES (:TUR, :ART, :ANTAL, :TID, :TID2, :SEX, :ALDER, :DRAGT, "
                       ":ADF, :H, NULL, :NOTER, :USERID)"),
        {{QStringLiteral("TUR"), turId},
         {QStringLiteral("ART"), o.artNr},
         {QStringLiteral("ANTAL"), o.antal},
         {QStringLiteral("TID"), o.tid},
         {QStringLiteral("TID2"), o.tid2},
         {QStringLiteral("SEX"), o.sex},
         {QStringLiteral("ALDER"), o.alder},
         {QStringLiteral("DRAGT"), o.dragt},
         {QStringLiteral("ADF"), o.adf},
         {QStringLiteral("H"), o.hemmelig},
         {QStringLiteral("NOTER"), o.noter},
         {QStringLiteral("USERID"), o.userId}});
    return qint64(m_server.sql().lastInsertId());
}

qint64 DownloadFixture::serverBreedingRecord(qint64 turId, const QString& artNr, int ypMin, int ypMax, int adf,
                                             int metode) {
    // Every breeding record gets the note 'rede', hemmelig 0 and OwnerId as user, whatever the
    // trip.
    m_server.sql().exec(QStringLiteral("INSERT INTO YNGLEDATA (turid, artnr, ypmin, ypmax, adf, ynglnoter, metode, "
                                       "hemmelig, userid) VALUES (:TUR, :ART, :MIN, :MAX, :ADF, 'rede', :M, 0, :U)"),
                        {{QStringLiteral("TUR"), turId},
                         {QStringLiteral("ART"), artNr},
                         {QStringLiteral("MIN"), ypMin},
                         {QStringLiteral("MAX"), ypMax},
                         {QStringLiteral("ADF"), adf},
                         {QStringLiteral("M"), metode},
                         {QStringLiteral("U"), OwnerId}});
    return qint64(m_server.sql().lastInsertId());
}

qint64 DownloadFixture::serverAssessment(const ServerAssessment& a) {
    // All dates derive from ypYear, and visits is always 2. For 2019 the period is 2019-04-01 to
    // 2019-06-30, bearbdato is 2019-08-01 00:00, and createtime and edittime are both 2019-08-02
    // 12:30, since :T is bound to both.
    m_server.sql().exec(
        QStringLiteral("INSERT INTO YNGLEPAR (datofra, datotil, ypyear, loknr, obserkode, userid, metodeid, visits, "
                       "hemmelig, markering, bearbdato, artnr, ypmin, ypmax, noter, edittime, createtime) VALUES "
                       "(:D1, :D2, :YR, :LOK, :KODE, :U, :MET, 2, :H, NULL, :BEARB, :ART, :MIN, :MAX, :NOTER, :T, :T)"),
        {{QStringLiteral("D1"), QDate(a.ypYear, 4, 1)},
         {QStringLiteral("D2"), QDate(a.ypYear, 6, 30)},
         {QStringLiteral("YR"), a.ypYear},
         {QStringLiteral("LOK"), a.lokNr},
         {QStringLiteral("KODE"), a.obserKode},
         {QStringLiteral("U"), a.userId},
         {QStringLiteral("MET"), a.metodeId},
         {QStringLiteral("H"), a.hemmelig},
         {QStringLiteral("BEARB"), QDateTime(QDate(a.ypYear, 8, 1), QTime(0, 0))},
         {QStringLiteral("ART"), a.artNr},
         {QStringLiteral("MIN"), a.ypMin},
         {QStringLiteral("MAX"), a.ypMax},
         {QStringLiteral("NOTER"), a.noter},
         {QStringLiteral("T"), QDateTime(QDate(a.ypYear, 8, 2), QTime(12, 30))}});
    return qint64(m_server.sql().lastInsertId());
}

void DownloadFixture::grantLevel(int groupId, int level) {
    // The group and its level row are added only if missing, but the OwnerId membership row is
    // inserted on each call.
    m_server.sql().exec(QStringLiteral("INSERT IGNORE INTO BRUGERGRUP (grupid, gruppe) VALUES (:G, 'gruppe')"),
                        {{QStringLiteral("G"), groupId}});
    m_server.sql().exec(
        QStringLiteral("INSERT IGNORE INTO BRUGERGRUP_NIVEAU (grupid, niveau, comment) VALUES (:G, :N, '')"),
        {{QStringLiteral("G"), groupId}, {QStringLiteral("N"), level}});
    m_server.sql().exec(QStringLiteral("INSERT INTO BRUGERGRUP_OBSERDATA (grupid, obsid, niveau) VALUES (:G, :O, :N)"),
                        {{QStringLiteral("G"), groupId}, {QStringLiteral("O"), OwnerId}, {QStringLiteral("N"), level}});
}

int DownloadFixture::count(const TDownloadCriteria& criteria) {
    // Observers 0 to 999999 cover every observer id. The observation functions take dates before
    // species, the breeding-pair ones species before dates.
    return CountDownloadObservations(m_local.dm(), 0, 999999, FirstDay, LastDay, FirstSpecies, LastSpecies, criteria);
}

int DownloadFixture::countAssessments(const TDownloadCriteria& criteria) {
    return CountDownloadBreedingPairs(m_local.dm(), 0, 999999, criteria, FirstSpecies, LastSpecies, FirstDay, LastDay);
}

void DownloadFixture::download(const TDownloadCriteria& criteria) {
    DownloadObservations(m_local.dm(), 0, 999999, FirstDay, LastDay, FirstSpecies, LastSpecies, criteria, recorder());
}

void DownloadFixture::downloadAssessments(const TDownloadCriteria& criteria) {
    DownloadBreedingPairs(m_local.dm(), 0, 999999, recorder(), criteria, FirstSpecies, LastSpecies, FirstDay, LastDay);
}

TDownloadCriteria DownloadFixture::own() {
    // Only own observations are chosen; every other criterion keeps its default.
    TDownloadCriteria criteria;
    criteria.OwnObservations = true;
    return criteria;
}

QStringList DownloadFixture::localState() {
    // Each table is ordered by its key so that two snapshots line up row by row.
    return m_local.rows(QStringLiteral("SELECT * FROM turdata_Data ORDER BY TURID")) +
           m_local.rows(QStringLiteral("SELECT * FROM fugledata_Data ORDER BY OBSNR")) +
           m_local.rows(QStringLiteral("SELECT * FROM yngledata_Data ORDER BY id"));
}

TMergeProgressEvent DownloadFixture::recorder() {
    // The callback captures this, so it must not outlive the fixture; a call with 'x' and 4
    // appends 'x|4'.
    return [this](const QString& text, int number) { m_progress << text + QLatin1Char('|') + QString::number(number); };
}

} // namespace exchangetest
