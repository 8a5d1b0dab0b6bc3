/*
 * Uploads the local point counts to the server database: routes with their points, then counts
 * with their habitats and observations. run connects, checks that the user exists in the server's
 * OBSERDATA and then, inside an UploadTransaction over the server and the local database, walks
 * the routes. uploadRoute inserts a new route and its points, or for a route already uploaded only
 * refreshes its points' localities. uploadCount inserts each count not yet uploaded, together with
 * its habitats and observations. Each new server id is read back with LAST_INSERT_ID and stored in
 * the local row's WebID. m_init gives the total and also polls for stop; m_step reports the
 * running totals.
 */
#include "exchange/PointCountUpload.h"

#include "core/DataModuleU.h"
#include "core/VakError.h"
#include "exchange/PointCountTables.h"
#include "exchange/RangeCriteria.h"
#include "exchange/UploadTransaction.h"
#include "exchange/WebDatabase.h"
#include "platform/db/Database.h"
#include "platform/remote/RemoteConnection.h"
#include "platform/ui/Prompts.h"

#include <QDate>
#include <QLocale>
#include <QTime>

namespace {

// Read on the same connection right after each insert, so it gives that insert's id.
const QString LastInsertIdSql = QStringLiteral("SELECT LAST_INSERT_ID() AS LastInsertID");
const QString RightsSql = QStringLiteral("SELECT id FROM OBSERDATA WHERE id = :OBSER");
const QString PointLocalitySql = QStringLiteral("UPDATE PKTPUNKT SET loknr = :loknr where pid = :pid");
const QString RouteInsertSql = QStringLiteral(
    "INSERT INTO PKTRUTE (navn, season, komment, map, northing, easting, lastyear, oid, firstdate, firsttime, "
    "firstdate_vak, firsttime_vak, amt, kommune, pkt) VALUES (:navn, :season, :komment, :map, :northing, :easting, "
    ":lastyear, :oid, :firstdate, :firsttime, :firstdate_vak, :firsttime_vak, :amt, :kommune, :pkt)");
const QString PointInsertSql = QStringLiteral(
    "INSERT INTO PKTPUNKT (rid,pktnr,northing,easting,loknr) VALUES (:rid, :pktnr, :northing, :easting, :loknr)");
const QString CountInsertSql = QStringLiteral(
    "INSERT INTO PKTTAELLING (rid,tdate,tyear,time1,time2,skydaekke,rain,snow,wind,sigt,kommentar,transferred) "
    "VALUES (:rid, :tdate, :tyear, :time1, :time2, :skydaekke, :rain, :snow, :wind, :sigt, :kommentar, "
    ":transferred)");
const QString HabitatInsertSql = QStringLiteral(
    "INSERT INTO PKTHABITAT (tid,pid,habkode1,habkode2,habkode3,habkode4,andet) VALUES (:tid, :pid, :habkode1, "
    ":habkode2, :habkode3, :habkode4, :andet)");
const QString ObservationInsertSql =
    QStringLiteral("INSERT INTO PKTOBS (tid,pid,artnr,antal) VALUES (:tid, :pid, :artnr, :antal)");
const QString MaxYearSql = QStringLiteral("SELECT MAX(tyear) as maxyear FROM PKTTAELLING where rid = :rid");
const QString LastYearSql = QStringLiteral("UPDATE PKTRUTE SET lastyear = :maxyear where rid = :rid");

const QString RightsError = QStringLiteral(
    "Aktuelle bruger har ikke rettigheder til at uploade data!!. Prøv at synkronisere opslagstabeller. Er der "
    "stadig problemer skal lokalkoordinator kontaktes");
const QString HabitatProblem = QStringLiteral(
    "Tællingen er ikke uploadet korrekt: Habitatergistreringer kunne ikke tilknyttes punkterne. Kontakt Vak for "
    "hjælp med denne fejl.");
const QString ObservationProblem = QStringLiteral(
    "Tællingen er ikke uploadet korrekt: Obs kunne ikke tilknyttes punkterne. Kontakt Vak for hjælp med denne "
    "fejl.");

// A local value as the server takes it: Booleans as 1 or 0, the rest as it stands.
QVariant serverValue(const QVariant& value) {
    // For example true is sent as 1 and false as 0; other types pass unchanged.
    if (value.typeId() == QMetaType::Bool)
        return value.toBool() ? 1 : 0;
    return value;
}

// Count times go as "hh:nn" texts, "00:00" for none.
QString countTime(const QVariant& value) { return value.toTime().toString(QStringLiteral("HH:mm")); }

// An invalid QVariant, such as the one QHash::value returns for a missing key, counts as null and
// gives 0.
qint64 webIdOf(const QVariant& value) { return value.isNull() ? 0 : value.toLongLong(); }

} // namespace

PointCountUpload::PointCountUpload(TVakDataModule& dataModule, TPktStepEvent step, TPktInitEvent init)
    : m_dm(dataModule), m_step(std::move(step)), m_init(std::move(init)) {}

// The counters are reset on every run. A failed connection returns false before anything else
// happens. On any exception the server connection is closed and the exception is thrown again; the
// local tables are refreshed only after a commit.
bool PointCountUpload::run() {
    m_routes = m_counts = m_observations = 0;
    if (!ConnectWebDatabase(m_dm, true, true, wfUpload, true))
        return false;
    HourGlass wait;
    try {
        // The pointer points into mySQLDatabase1's connection and is used only until that database
        // is closed below.
        m_server = &m_dm.mySQLDatabase1.connection();
        checkRights();
        UploadTransaction transaction(*m_server, m_dm.LocalDatabase);
        uploadAll();
        transaction.commit();
        RefreshPointCountTables(m_dm);
    } catch (...) {
        m_dm.mySQLDatabase1.close();
        throw;
    }
    m_dm.mySQLDatabase1.close();
    return true;
}

void PointCountUpload::checkRights() {
    const int owner = m_dm.GetUserId();
    // The logged-in user's id must exist on the server; otherwise this throws before any
    // transaction is opened.
    if (m_server->query(RightsSql, {{QStringLiteral("OBSER"), owner}}).isEmpty())
        throw EVakError(RightsError);
}

// Routes go in RuteID order. m_init first gets the route count with -1 in the other slots; it gets
// m_stop by reference and may set it to ask for a stop.
void PointCountUpload::uploadAll() {
    const vak::ResultSet routes =
        m_dm.LocalDatabase.query(QStringLiteral("SELECT * FROM PKTRUTE ORDER BY RuteID"));
    m_stop = false;
    if (m_init)
        m_init(QString(), routes.rowCount(), -1, -1, -1, -1, m_stop);
    for (int row = 0; row < routes.rowCount() && !m_stop; ++row) {
        const QHash<qint64, QVariant> points = uploadRoute(routes, row);
        const qint64 routeId = routes.value(row, QStringLiteral("RuteID")).toLongLong();
        // WebID is read again after uploadRoute because that call may just have written it for a
        // new route.
        const qint64 routeWebId = m_dm.LocalDatabase
                                      .query(QStringLiteral("SELECT WebID FROM PKTRUTE WHERE RuteID = :R"),
                                             {{QStringLiteral("R"), routeId}})
                                      .rows.value(0)
                                      .value(0)
                                      .toLongLong();
        step(0);

        // Only counts not yet uploaded are taken: WebID null or below 1.
        const vak::ResultSet counts = m_dm.LocalDatabase.query(
            QStringLiteral("SELECT * FROM PKTTAELLING WHERE (RuteID = :R) AND ((WebID IS NULL) OR (WebID < 1)) "
                           "ORDER BY TaellingID"),
            {{QStringLiteral("R"), routeId}});
        // The stop check comes before each count. A stop part way through still updates this
        // route's lastyear below.
        for (int c = 0; c < counts.rowCount() && !stopRequested(); ++c)
            uploadCount(counts, c, routeWebId, points);

        // The highest tyear among all of the route's counts on the server; with no counts the null
        // becomes 0.
        const QVariant maxYear =
            m_server->query(MaxYearSql, {{QStringLiteral("rid"), routeWebId}}).value(0, 0);
        m_server->exec(LastYearSql, {{QStringLiteral("maxyear"), maxYear.isNull() ? QVariant(0) : maxYear},
                                     {QStringLiteral("rid"), routeWebId}});
        step(-1);
        // Between routes the stop is polled; after the last route it is not, and the loop
        // condition reads m_stop.
        if (row + 1 < routes.rowCount())
            stopRequested();
    }
}

bool PointCountUpload::stopRequested() {
    if (m_init)
        m_init(QString(), -1, -1, -1, -1, -1, m_stop);
    return m_stop;
}

// Returns local PunktID to server point id. For a route that already has a WebID nothing is
// inserted: each point's stored WebID is returned (null for a point never uploaded), the server's
// loknr is refreshed for the uploaded points, and m_routes does not grow.
QHash<qint64, QVariant> PointCountUpload::uploadRoute(const vak::ResultSet& routes, int row) {
    auto route = [&](const char* column) { return routes.value(row, QString::fromLatin1(column)); };
    const QVariant routeId = route("RuteID");
    const vak::ResultSet points =
        m_dm.LocalDatabase.query(QStringLiteral("SELECT * FROM PKTPUNKT WHERE RuteID = :R ORDER BY Nummer, PunktID"),
                                 {{QStringLiteral("R"), routeId}});
    auto point = [&](int p, const char* column) { return points.value(p, QString::fromLatin1(column)); };
    QHash<qint64, QVariant> webIds;

    if (!route("WebID").isNull()) {
        for (int p = 0; p < points.rowCount(); ++p) {
            webIds.insert(point(p, "PunktID").toLongLong(), point(p, "WebID"));
            if (!point(p, "WebID").isNull())
                m_server->exec(PointLocalitySql,
                               {{QStringLiteral("loknr"), point(p, "LokNr")}, {QStringLiteral("pid"), point(p, "WebID")}});
        }
        return webIds;
    }

    const QVariant firstTime = route("FoersteTid");
    // The same text is sent as firsttime and as firsttime_vak, and the same date as firstdate and
    // firstdate_vak; a null time sends an empty text.
    const QString firstTimeText =
        firstTime.isNull() ? QString() : QLocale().toString(firstTime.toTime(), QLocale::ShortFormat);
    const qint64 rid = insertAndReadId(RouteInsertSql, {{QStringLiteral("navn"), route("RuteNavn")},
                                                        {QStringLiteral("season"), route("Season")},
                                                        {QStringLiteral("komment"), route("Kommentar")},
                                                        {QStringLiteral("map"), route("KortFindes").toBool() ? 1 : 0},
                                                        {QStringLiteral("northing"), route("Northing")},
                                                        {QStringLiteral("easting"), route("Easting")},
                                                        {QStringLiteral("lastyear"), route("LastYear")},
                                                        {QStringLiteral("oid"), route("ObserID")},
                                                        {QStringLiteral("firstdate"), route("FoersteDato")},
                                                        {QStringLiteral("firsttime"), firstTimeText},
                                                        {QStringLiteral("firstdate_vak"), route("FoersteDato")},
                                                        {QStringLiteral("firsttime_vak"), firstTimeText},
                                                        {QStringLiteral("amt"), route("Amt")},
                                                        {QStringLiteral("kommune"), route("Kommune")},
                                                        {QStringLiteral("pkt"), route("AntalPunkter")}});
    // The local WebID is written right after each insert, so a rerun after a failure treats the
    // route as already uploaded.
    setLocalWebId(QStringLiteral("PKTRUTE"), QStringLiteral("RuteID"), routeId, rid);
    for (int p = 0; p < points.rowCount(); ++p) {
        const qint64 pid = insertAndReadId(PointInsertSql, {{QStringLiteral("rid"), rid},
                                                            {QStringLiteral("pktnr"), point(p, "Nummer")},
                                                            {QStringLiteral("northing"), point(p, "Northing")},
                                                            {QStringLiteral("easting"), point(p, "Easting")},
                                                            {QStringLiteral("loknr"), point(p, "LokNr")}});
        setLocalWebId(QStringLiteral("PKTPUNKT"), QStringLiteral("PunktID"), point(p, "PunktID"), pid);
        webIds.insert(point(p, "PunktID").toLongLong(), pid);
    }
    ++m_routes;
    return webIds;
}

// Inserts one count, stores its WebID and Uploadet (today at midnight, taken from Prompts::now),
// and then inserts its habitats and observations, which point at the server's point ids through
// `points`.
void PointCountUpload::uploadCount(const vak::ResultSet& counts, int row, qint64 routeWebId,
                                   const QHash<qint64, QVariant>& points) {
    auto count = [&](const char* column) { return counts.value(row, QString::fromLatin1(column)); };
    const QVariant countId = count("TaellingID");
    const QDate date = count("Dato").toDate();
    const qint64 tid = insertAndReadId(CountInsertSql, {{QStringLiteral("rid"), routeWebId},
                                                        {QStringLiteral("tdate"), count("Dato")},
                                                        {QStringLiteral("tyear"), date.isValid() ? QVariant(date.year()) : QVariant()},
                                                        {QStringLiteral("time1"), countTime(count("StartTid"))},
                                                        {QStringLiteral("time2"), countTime(count("SlutTid"))},
                                                        {QStringLiteral("skydaekke"), count("Skydaekke")},
                                                        {QStringLiteral("rain"), count("Nedboer")},
                                                        {QStringLiteral("snow"), count("Sneforhold")},
                                                        {QStringLiteral("wind"), count("Vindstyrke")},
                                                        {QStringLiteral("sigt"), count("Sigt")},
                                                        {QStringLiteral("kommentar"), count("Kommentar")},
                                                        {QStringLiteral("transferred"), count("Transfered").toBool() ? 1 : 0}});
    m_dm.LocalDatabase.exec(
        QStringLiteral("UPDATE PKTTAELLING SET WebID = :W, Uploadet = :U WHERE TaellingID = :T"),
        {{QStringLiteral("W"), tid},
         {QStringLiteral("U"), QDateTime(vak::Prompts::instance().now().date(), QTime(0, 0))},
         {QStringLiteral("T"), countId}});
    ++m_counts;

    // The web id of a habitat's or observation's point; 0 when the point is not one of the route's.
    auto pointWebId = [&](const QVariant& punktId) {
        // A point not in the map, or one without a web id, gives 0, so its row is skipped below.
        return punktId.isNull() ? 0 : webIdOf(points.value(punktId.toLongLong()));
    };
    // The code for the last failing kind wins: 2 for a habitat, 4 for an observation. Because
    // observations come second, any failed observation gives 4. The other rows are still inserted
    // and their WebIDs written before the throw at the end.
    int problem = 0;
    const vak::ResultSet habitats = m_dm.LocalDatabase.query(
        QStringLiteral("SELECT * FROM PKTHABITAT WHERE TaellingID = :T ORDER BY HabitatID"), {{QStringLiteral("T"), countId}});
    for (int h = 0; h < habitats.rowCount(); ++h) {
        auto habitat = [&](const char* column) { return habitats.value(h, QString::fromLatin1(column)); };
        const qint64 pid = pointWebId(habitat("PunktID"));
        if (pid < 1) {
            problem = 2;
            continue;
        }
        const qint64 hid = insertAndReadId(HabitatInsertSql, {{QStringLiteral("tid"), tid},
                                                              {QStringLiteral("pid"), pid},
                                                              {QStringLiteral("habkode1"), habitat("HabitatKode1")},
                                                              {QStringLiteral("habkode2"), habitat("HabitatKode2")},
                                                              {QStringLiteral("habkode3"), habitat("HabitatKode3")},
                                                              {QStringLiteral("habkode4"), habitat("HabitatKode4")},
                                                              {QStringLiteral("andet"), habitat("Andet")}});
        setLocalWebId(QStringLiteral("PKTHABITAT"), QStringLiteral("HabitatID"), habitat("HabitatID"), hid);
    }
    const vak::ResultSet observations = m_dm.LocalDatabase.query(
        QStringLiteral("SELECT * FROM PKTOBS WHERE TaellingID = :T ORDER BY ObsID"), {{QStringLiteral("T"), countId}});
    for (int o = 0; o < observations.rowCount(); ++o) {
        auto observation = [&](const char* column) { return observations.value(o, QString::fromLatin1(column)); };
        const qint64 pid = pointWebId(observation("PunktID"));
        if (pid < 1) {
            problem = 4;
            continue;
        }
        const qint64 obsid = insertAndReadId(ObservationInsertSql, {{QStringLiteral("tid"), tid},
                                                                    {QStringLiteral("pid"), pid},
                                                                    {QStringLiteral("artnr"), observation("ArtNr")},
                                                                    {QStringLiteral("antal"), observation("Antal")}});
        setLocalWebId(QStringLiteral("PKTOBS"), QStringLiteral("ObsID"), observation("ObsID"), obsid);
        ++m_observations;
    }
    if (problem != 0)
        throw EVakError(QStringLiteral("Errorcode P") + QString::number(problem) +
                        (problem == 2 ? HabitatProblem : ObservationProblem));
}

// Every value goes through serverValue, so a Boolean column is sent as 1 or 0. The id comes from a
// second query on the same connection.
qint64 PointCountUpload::insertAndReadId(const QString& sql, const vak::RemoteParams& values) {
    vak::RemoteParams bound;
    for (qsizetype i = 0; i < values.count(); ++i)
        bound.set(values.name(i), serverValue(values.value(values.name(i))));
    m_server->exec(sql, bound);
    return m_server->query(LastInsertIdSql).value(0, 0).toLongLong();
}

void PointCountUpload::setLocalWebId(const QString& table, const QString& keyColumn, const QVariant& key, qint64 webId) {
    // Table and column names are this file's own constants.
    m_dm.LocalDatabase.exec(QStringLiteral("UPDATE ") + table + QStringLiteral(" SET WebID = :W WHERE ") + keyColumn +
                                QStringLiteral(" = :K"),
                            {{QStringLiteral("W"), webId}, {QStringLiteral("K"), key}});
}

// Passes the running totals; the route argument is given as it stands, 0 after a route's upload
// and -1 once the route is done.
void PointCountUpload::step(int routes) {
    if (m_step)
        m_step(PointCountSummary(m_routes, m_counts, m_observations), routes, -1, -1, -1, -1);
}

// run's result is dropped, so a failed connection returns silently, while exceptions reach the
// caller.
void UploadPointCounts(TVakDataModule& dataModule, TPktStepEvent step, TPktInitEvent init) {
    PointCountUpload(dataModule, std::move(step), std::move(init)).run();
}
