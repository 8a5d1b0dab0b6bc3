/*
 * Sends the local point-count routes, their points, counts, habitat marks and observations to the
 * central observation database and records the server id each row gets. run connects, checks that
 * the user is an observer there, settles an earlier upload whose outcome was unknown, then
 * uploadAll walks the routes. Each route and each of its unsent counts goes under its own
 * UploadRecord and UploadTransaction. m_record points at the current record, which uploadRoute,
 * uploadCount and findUnlinked fill with the web ids they find or create. Before anything is
 * inserted, rows the server may already hold are matched by natural key, and rows held by the
 * settlement are counted but not sent.
 */
#include "exchange/pointcount/PointCountUpload.h"

#include "core/VakError.h"
#include "core/datamodule/DataModuleHelpers.h"
#include "core/datamodule/DataModuleU.h"
#include "exchange/pointcount/PointCountTables.h"
#include "exchange/server/WebDatabase.h"
#include "exchange/upload/UploadSettlement.h"
#include "exchange/upload/UploadTransaction.h"
#include "platform/db/Database.h"
#include "platform/remote/RemoteConnection.h"
#include "platform/ui/Prompts.h"
#include "platform/ui/WaitCursor.h"

#include <QDate>
#include <QLocale>
#include <QTime>

namespace {

const QString LastInsertIdSql = QStringLiteral("SELECT LAST_INSERT_ID() AS LastInsertID");
// An empty result means the user id is not an observer on the server, and checkRights then throws
// RightsError.
const QString RightsSql = QStringLiteral("SELECT id FROM OBSERDATA WHERE id = :OBSER");
// Refreshes only the locality number of a point that is already on the server.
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
// Together with LastYearSql, this sets a server route's lastyear to the latest count year the
// server holds for it; updateLastYear turns a null maximum into 0.
const QString MaxYearSql = QStringLiteral("SELECT MAX(tyear) as maxyear FROM PKTTAELLING where rid = :rid");
const QString LastYearSql = QStringLiteral("UPDATE PKTRUTE SET lastyear = :maxyear where rid = :rid");

// Natural keys of rows that may be on the server without their web id locally (null-safe compares).
const QString RouteByKeySql = QStringLiteral(
    "SELECT rid FROM PKTRUTE WHERE (oid <=> :oid) AND (navn <=> :navn) AND (season <=> :season) ORDER BY rid");
// Each key query orders by id, so findUnlinked tries the oldest matching server row first.
const QString PointByKeySql =
    QStringLiteral("SELECT pid FROM PKTPUNKT WHERE (rid = :rid) AND (pktnr <=> :pktnr) ORDER BY pid");
const QString CountByKeySql =
    QStringLiteral("SELECT tid FROM PKTTAELLING WHERE (rid = :rid) AND (tdate <=> :tdate) AND (time1 <=> :time1) AND "
                   "(time2 <=> :time2) ORDER BY tid");
// Matched by count and point only, so several habitats of one count on one point are told apart by
// findUnlinked skipping ids that are already claimed or linked.
const QString HabitatByKeySql =
    QStringLiteral("SELECT hid FROM PKTHABITAT WHERE (tid = :tid) AND (pid <=> :pid) ORDER BY hid");
const QString ObservationByKeySql = QStringLiteral(
    "SELECT obsid FROM PKTOBS WHERE (tid = :tid) AND (pid <=> :pid) AND (artnr <=> :artnr) AND (antal <=> :antal) "
    "ORDER BY obsid");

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
    if (value.typeId() == QMetaType::Bool)
        return value.toBool() ? 1 : 0;
    return value;
}

// Count times go as "hh:nn" texts, "00:00" for none.
QString countTime(const QVariant& value) {
    // A null or unreadable value gives an invalid QTime and so "00:00"; 7:05 becomes "07:05".
    const QTime time = value.toTime();
    return time.isValid() ? time.toString(QStringLiteral("HH:mm")) : QStringLiteral("00:00");
}

// Copies a parameter list, keeping its names and order, with each value passed through
// serverValue; findUnlinked and insertAndReadId send their values through it.
vak::RemoteParams serverValues(const vak::RemoteParams& values) {
    vak::RemoteParams bound;
    for (qsizetype i = 0; i < values.count(); ++i)
        bound.set(values.name(i), serverValue(values.value(values.name(i))));
    return bound;
}

// A null WebID counts as 0, which the callers treat as not on the server (any id below 1).
qint64 webIdOf(const QVariant& value) {
    return value.isNull() ? 0 : value.toLongLong();
}

// Maps an upload target to the local table whose WebID column findUnlinked checks; any target not
// listed, such as PointObservation, falls to PKTOBS.
QString localTableOf(UploadTarget target) {
    switch (target) {
    case UploadTarget::Route:
        return QStringLiteral("PKTRUTE");
    case UploadTarget::Point:
        return QStringLiteral("PKTPUNKT");
    case UploadTarget::PointCount:
        return QStringLiteral("PKTTAELLING");
    case UploadTarget::Habitat:
        return QStringLiteral("PKTHABITAT");
    default:
        return QStringLiteral("PKTOBS");
    }
}

} // namespace

PointCountUpload::PointCountUpload(TVakDataModule& dataModule, TPktStepEvent step, TPktInitEvent init)
    : m_dm(dataModule), m_step(std::move(step)), m_init(std::move(init)) {}

// The counters and the failure list restart at each run. Returns false only when
// ConnectWebDatabase refuses; any other failure is thrown after the connection is closed and the
// tables are refreshed.
bool PointCountUpload::run() {
    m_routes = m_counts = m_observations = 0;
    m_failures.clear();
    if (!ConnectWebDatabase(m_dm, true, true, wfUpload, true))
        return false;
    {
        vak::WaitCursor wait;
        try {
            // m_server stays pointed at the data module's connection, and every helper below
            // reaches the server through it.
            m_server = &m_dm.mySQLDatabase1.connection();
            checkRights();
            // An earlier upload whose outcome was unknown first: the rows it delivered get their web
            // ids, and the run below sends only what still has none.
            UploadSettlement settlement(m_dm.LocalDatabase, *m_server, UploadKind::PointCounts,
                                        m_dm.DatabaseSettings.Name());
            settlement.run();
            // The held list must be taken before uploadAll, which consults it for routes and
            // counts, while uploadRoute consults it for points.
            m_held = settlement.held();
            uploadAll();
        } catch (...) {
            m_dm.mySQLDatabase1.close();
            RefreshPointCountTables(m_dm);
            throw;
        }
        m_dm.mySQLDatabase1.close();
        RefreshPointCountTables(m_dm);
    }
    // Shown after the wait cursor is gone: the rows that skip listed, one per line.
    if (!m_failures.isEmpty())
        vak::ShowMessage(QStringLiteral("Følgende er ikke uploadet (resten er uploadet):\r\n") +
                         m_failures.join(QStringLiteral("\r\n")));
    return true;
}

// The logged-in user id must exist in OBSERDATA on the server; otherwise the run throws before
// anything is settled or sent.
void PointCountUpload::checkRights() {
    const int owner = m_dm.GetUserId();
    if (m_server->query(RightsSql, {{QStringLiteral("OBSER"), owner}}).isEmpty())
        throw EVakError(RightsError);
}

// Must be called only from a catch handler. When the connection is lost, the bare throw rethrows
// the exception being handled and ends the run; otherwise the row is listed as not uploaded and
// the run goes on.
void PointCountUpload::skip(const QString& what, const std::exception& error) {
    if (!m_server->isConnected())
        throw;
    m_failures.append(what + QStringLiteral(": ") + ExceptionMessage(error));
}

void PointCountUpload::uploadAll() {
    // Routes come in RuteID order. init sets the routes bar maximum to their number and leaves the
    // other bars alone.
    const vak::ResultSet routes = m_dm.LocalDatabase.query(QStringLiteral("SELECT * FROM PKTRUTE ORDER BY RuteID"));
    m_stop = false;
    // m_heldRows collects, per server, the routes and counts left to that server's settlement.
    m_heldRows = {};
    if (m_init)
        m_init(QString(), routes.rowCount(), -1, -1, -1, -1, m_stop);
    for (int row = 0; row < routes.rowCount() && !m_stop; ++row) {
        const QString routeName =
            QStringLiteral("Rute \"") + routes.value(row, QStringLiteral("RuteNavn")).toString() + QLatin1Char('"');
        const QVariant routeId = routes.value(row, QStringLiteral("RuteID"));
        // Named by a record that waits for its own server: sent, with its counts, once that is settled.
        if (m_held.contains(UploadTarget::Route, routeId.toLongLong())) {
            const QString server = m_held.server(UploadTarget::Route, routeId.toLongLong());
            m_heldRows.add(server, HeldUploads::Noun::Route);
            m_heldRows.add(server, HeldUploads::Noun::Count, countsToSend(routeId).rowCount());
            step(0);
            continue;
        }
        Route route;
        // commit is reached only when uploadRoute returns. On an exception the route is listed by
        // skip and none of its counts are tried.
        try {
            UploadRecord record(UploadKind::PointCounts, m_dm.DatabaseSettings.Name());
            m_record = &record;
            UploadTransaction transaction(*m_server, m_dm.LocalDatabase, record);
            route = uploadRoute(routes, row);
            transaction.commit();
        } catch (const std::exception& e) {
            skip(routeName, e);
            step(0);
            continue;
        }
        // m_routes counts only routes inserted now; a route already linked or matched by key is
        // not counted.
        if (!route.sentBefore)
            ++m_routes;
        step(0);

        const vak::ResultSet counts = countsToSend(routeId);
        // stopRequested asks the init callback for the stop flag before each count.
        for (int c = 0; c < counts.rowCount() && !stopRequested(); ++c) {
            const qint64 countId = counts.value(c, QStringLiteral("TaellingID")).toLongLong();
            // A count held for a settlement is counted under its server and skipped.
            if (m_held.contains(UploadTarget::PointCount, countId)) {
                m_heldRows.add(m_held.server(UploadTarget::PointCount, countId), HeldUploads::Noun::Count);
                continue;
            }
            // m_observations is put back on failure, so the summary leaves out the observations of
            // a count that did not commit.
            const int observationsBefore = m_observations;
            try {
                UploadRecord record(UploadKind::PointCounts, m_dm.DatabaseSettings.Name());
                m_record = &record;
                UploadTransaction transaction(*m_server, m_dm.LocalDatabase, record);
                uploadCount(counts, c, route);
                transaction.commit();
                // Counted only after commit returns.
                ++m_counts;
            } catch (const std::exception& e) {
                m_observations = observationsBefore;
                skip(routeName + QStringLiteral(", tælling ") +
                         counts.value(c, QStringLiteral("Dato")).toDate().toString(ShortDateFormat()),
                     e);
            }
        }
        // Runs even when some counts failed, since the server's latest year follows whichever
        // counts it now holds; a failure here is listed under the route name.
        try {
            updateLastYear(route.webId);
        } catch (const std::exception& e) {
            skip(routeName, e);
        }
        // -1 leaves the routes bar as it is and only refreshes the summary text.
        step(-1);
        // The stop flag is read between routes, and the loop condition then sees it; after the
        // last route there is nothing left to stop.
        if (row + 1 < routes.rowCount())
            stopRequested();
    }
}

// Counts of the route whose web id is null or below 1, in TaellingID order.
vak::ResultSet PointCountUpload::countsToSend(const QVariant& routeId) {
    return m_dm.LocalDatabase.query(
        QStringLiteral("SELECT * FROM PKTTAELLING WHERE (RuteID = :R) AND ((WebID IS NULL) OR (WebID < 1)) ORDER BY "
                       "TaellingID"),
        {{QStringLiteral("R"), routeId}});
}

// Calling the init callback with all numbers at -1 changes no bar and only updates m_stop.
bool PointCountUpload::stopRequested() {
    if (m_init)
        m_init(QString(), -1, -1, -1, -1, -1, m_stop);
    return m_stop;
}

// Returns the route's web id, whether it was on the server before, and a map from local PunktID to
// point web id that uploadCount uses for habitats and observations.
PointCountUpload::Route PointCountUpload::uploadRoute(const vak::ResultSet& routes, int row) {
    auto route = [&](const char* column) { return routes.value(row, QString::fromLatin1(column)); };
    const QVariant routeId = route("RuteID");
    const vak::ResultSet points =
        m_dm.LocalDatabase.query(QStringLiteral("SELECT * FROM PKTPUNKT WHERE RuteID = :R ORDER BY Nummer, PunktID"),
                                 {{QStringLiteral("R"), routeId}});
    auto point = [&](int p, const char* column) { return points.value(p, QString::fromLatin1(column)); };
    Route result;

    // A route with a WebID is not sent again; its sentBefore also lets uploadCount look for its
    // counts on the server.
    const bool routeSent = !route("WebID").isNull();
    if (routeSent) {
        result.webId = route("WebID").toLongLong();
        result.sentBefore = true;
    } else {
        // The first time goes as locale short-format text, empty when null, and the same date and
        // time fill both the firstdate and the firstdate_vak pairs.
        const QVariant firstTime = route("FoersteTid");
        const QString firstTimeText =
            firstTime.isNull() ? QString() : QLocale().toString(firstTime.toTime(), QLocale::ShortFormat);
        vak::RemoteParams values{{QStringLiteral("navn"), route("RuteNavn")},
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
                                 {QStringLiteral("pkt"), route("AntalPunkter")}};
        // A server route with the same observer, name and season is taken over instead of
        // inserted. For example, if ids 12 and 15 are found and 12 is already linked locally, 15
        // is used and sentBefore becomes true.
        result.webId = findUnlinked(RouteByKeySql,
                                    {{QStringLiteral("oid"), route("ObserID")},
                                     {QStringLiteral("navn"), route("RuteNavn")},
                                     {QStringLiteral("season"), route("Season")}},
                                    UploadTarget::Route);
        result.sentBefore = result.webId > 0;
        if (!result.sentBefore)
            result.webId = insertAndReadId(RouteInsertSql, values);
        // The last argument tells the record whether the row was inserted now or only linked.
        m_record->setWebId(UploadTarget::Route, routeId.toLongLong(), result.webId, !result.sentBefore);
    }

    for (int p = 0; p < points.rowCount(); ++p) {
        const qint64 key = point(p, "PunktID").toLongLong();
        qint64 pid = webIdOf(point(p, "WebID"));
        // A held point keeps its current web id (0 when null) in the map and is not sent.
        if (m_held.contains(UploadTarget::Point, key)) {
            result.points.insert(key, pid);
            continue;
        }
        vak::RemoteParams pointValues{{QStringLiteral("rid"), result.webId},
                                      {QStringLiteral("pktnr"), point(p, "Nummer")},
                                      {QStringLiteral("northing"), point(p, "Northing")},
                                      {QStringLiteral("easting"), point(p, "Easting")},
                                      {QStringLiteral("loknr"), point(p, "LokNr")}};
        // Three cases: the point is already linked; the route is new here or matched; or the point
        // has no web id under a linked route. The last case falls through both branches and maps
        // the point to 0, so its habitats and observations raise the P2 or P4 error.
        if (pid > 0) {
            // A route sent before has its points' locality numbers sent again.
            if (routeSent)
                m_server->exec(PointLocalitySql,
                               {{QStringLiteral("loknr"), point(p, "LokNr")}, {QStringLiteral("pid"), pid}});
        } else if (!routeSent) {
            // Only under a route matched by key can the server already hold the point; under a
            // route inserted now, findUnlinked is not asked.
            if (result.sentBefore) {
                pid =
                    findUnlinked(PointByKeySql,
                                 {{QStringLiteral("rid"), result.webId}, {QStringLiteral("pktnr"), point(p, "Nummer")}},
                                 UploadTarget::Point);
                if (pid > 0)
                    m_server->exec(PointLocalitySql,
                                   {{QStringLiteral("loknr"), point(p, "LokNr")}, {QStringLiteral("pid"), pid}});
            }
            // inserted is false for a matched point, so the record links that point without
            // marking it as new.
            const bool inserted = pid < 1;
            if (inserted)
                pid = insertAndReadId(PointInsertSql, pointValues);
            m_record->setWebId(UploadTarget::Point, key, pid, inserted);
        }
        result.points.insert(key, pid);
    }
    return result;
}

// Sends one count under route.webId, then those of its habitats and observations that have no web
// id, each tied to its point's web id through route.points.
void PointCountUpload::uploadCount(const vak::ResultSet& counts, int row, const Route& route) {
    auto count = [&](const char* column) { return counts.value(row, QString::fromLatin1(column)); };
    const QVariant countId = count("TaellingID");
    const QDate date = count("Dato").toDate();
    // For example, a start of 6:30 and no end give time1 "06:30" and time2 "00:00"; the same texts
    // are used to match an existing count.
    const QString time1 = countTime(count("StartTid"));
    const QString time2 = countTime(count("SlutTid"));

    // tyear is null when the date is invalid.
    vak::RemoteParams countValues{{QStringLiteral("rid"), route.webId},
                                  {QStringLiteral("tdate"), count("Dato")},
                                  {QStringLiteral("tyear"), date.isValid() ? QVariant(date.year()) : QVariant()},
                                  {QStringLiteral("time1"), time1},
                                  {QStringLiteral("time2"), time2},
                                  {QStringLiteral("skydaekke"), count("Skydaekke")},
                                  {QStringLiteral("rain"), count("Nedboer")},
                                  {QStringLiteral("snow"), count("Sneforhold")},
                                  {QStringLiteral("wind"), count("Vindstyrke")},
                                  {QStringLiteral("sigt"), count("Sigt")},
                                  {QStringLiteral("kommentar"), count("Kommentar")},
                                  {QStringLiteral("transferred"), count("Transfered").toBool() ? 1 : 0}};
    // Rows the server may hold already are looked for only under a route that was there before.
    qint64 tid = 0;
    if (route.sentBefore)
        tid = findUnlinked(CountByKeySql,
                           {{QStringLiteral("rid"), route.webId},
                            {QStringLiteral("tdate"), count("Dato")},
                            {QStringLiteral("time1"), time1},
                            {QStringLiteral("time2"), time2}},
                           UploadTarget::PointCount);
    // countOnServer decides whether the count's habitats and observations are looked for on the
    // server as well.
    const bool countOnServer = tid > 0;
    if (!countOnServer)
        tid = insertAndReadId(CountInsertSql, countValues);
    m_record->setWebId(UploadTarget::PointCount, countId.toLongLong(), tid, !countOnServer);

    // The web id of a habitat's or observation's point; 0 when the point is not one of the route's.
    auto pointWebId = [&](const QVariant& punktId) {
        return punktId.isNull() ? 0 : route.points.value(punktId.toLongLong());
    };
    // problem stays 0 when every row found a point; 2 marks a habitat without one, 4 an
    // observation without one, and a later 4 overwrites a 2.
    int problem = 0;
    const vak::ResultSet habitats =
        m_dm.LocalDatabase.query(QStringLiteral("SELECT * FROM PKTHABITAT WHERE TaellingID = :T ORDER BY HabitatID"),
                                 {{QStringLiteral("T"), countId}});
    for (int h = 0; h < habitats.rowCount(); ++h) {
        auto habitat = [&](const char* column) { return habitats.value(h, QString::fromLatin1(column)); };
        // Rows with a web id of 1 or more were sent before and are left alone.
        if (webIdOf(habitat("WebID")) >= 1)
            continue;
        const qint64 pid = pointWebId(habitat("PunktID"));
        // The habitat is passed over, and the count still throws at the end after the other rows
        // are sent.
        if (pid < 1) {
            problem = 2;
            continue;
        }
        const vak::RemoteParams habitatValues{{QStringLiteral("tid"), tid},
                                              {QStringLiteral("pid"), pid},
                                              {QStringLiteral("habkode1"), habitat("HabitatKode1")},
                                              {QStringLiteral("habkode2"), habitat("HabitatKode2")},
                                              {QStringLiteral("habkode3"), habitat("HabitatKode3")},
                                              {QStringLiteral("habkode4"), habitat("HabitatKode4")},
                                              {QStringLiteral("andet"), habitat("Andet")}};
        qint64 hid = 0;
        // Looked for only under a matched count, by count and point alone, since the habitat codes
        // are not part of the key.
        if (countOnServer)
            hid = findUnlinked(HabitatByKeySql, {{QStringLiteral("tid"), tid}, {QStringLiteral("pid"), pid}},
                               UploadTarget::Habitat);
        const bool inserted = hid < 1;
        if (inserted)
            hid = insertAndReadId(HabitatInsertSql, habitatValues);
        m_record->setWebId(UploadTarget::Habitat, habitat("HabitatID").toLongLong(), hid, inserted);
    }
    const vak::ResultSet observations = m_dm.LocalDatabase.query(
        QStringLiteral("SELECT * FROM PKTOBS WHERE TaellingID = :T ORDER BY ObsID"), {{QStringLiteral("T"), countId}});
    for (int o = 0; o < observations.rowCount(); ++o) {
        auto observation = [&](const char* column) { return observations.value(o, QString::fromLatin1(column)); };
        if (webIdOf(observation("WebID")) >= 1)
            continue;
        const qint64 pid = pointWebId(observation("PunktID"));
        if (pid < 1) {
            problem = 4;
            continue;
        }
        const vak::RemoteParams values{{QStringLiteral("tid"), tid},
                                       {QStringLiteral("pid"), pid},
                                       {QStringLiteral("artnr"), observation("ArtNr")},
                                       {QStringLiteral("antal"), observation("Antal")}};
        qint64 obsid = 0;
        // Under a matched count, an observation is matched on count, point, species number and
        // amount.
        if (countOnServer)
            obsid = findUnlinked(ObservationByKeySql, values, UploadTarget::PointObservation);
        const bool inserted = obsid < 1;
        if (inserted)
            obsid = insertAndReadId(ObservationInsertSql, values);
        m_record->setWebId(UploadTarget::PointObservation, observation("ObsID").toLongLong(), obsid, inserted);
        // Counts both new and matched observations; uploadAll restores the total if the count does
        // not commit.
        ++m_observations;
    }
    // Thrown after all other rows are sent, so uploadAll skips this count without reaching its
    // commit. For example, problem 4 gives "Errorcode P4" followed by the observation text.
    if (problem != 0)
        throw EVakError(QStringLiteral("Errorcode P") + QString::number(problem) +
                        (problem == 2 ? HabitatProblem : ObservationProblem));
}

// Runs outside any UploadTransaction, directly on the server connection.
void PointCountUpload::updateLastYear(qint64 routeWebId) {
    const QVariant maxYear = m_server->query(MaxYearSql, {{QStringLiteral("rid"), routeWebId}}).value(0, 0);
    m_server->exec(LastYearSql, {{QStringLiteral("maxyear"), maxYear.isNull() ? QVariant(0) : maxYear},
                                 {QStringLiteral("rid"), routeWebId}});
}

// Returns the first server id, in the query's order, that no row of the current record claims and
// no local row of the target's table holds as WebID; 0 when there is none. The key values go
// through serverValues, so Booleans match as 1 or 0.
qint64 PointCountUpload::findUnlinked(const QString& sql, const vak::RemoteParams& key, UploadTarget target) {
    const QString localTable = localTableOf(target);
    const vak::RemoteResult found = m_server->query(sql, serverValues(key));
    for (int row = 0; row < found.rowCount(); ++row) {
        const qint64 id = found.value(row, 0).toLongLong();
        // Taken by a row of this transaction already.
        if (m_record->claims(target, id))
            continue;
        // The table name is one of this file's constants.
        if (m_dm.LocalDatabase
                .query(QStringLiteral("SELECT COUNT(*) FROM ") + localTable + QStringLiteral(" WHERE WebID = :W"),
                       {{QStringLiteral("W"), id}})
                .rows.value(0)
                .value(0)
                .toLongLong() == 0)
            return id;
    }
    return 0;
}

// Both statements run on m_server, where LAST_INSERT_ID gives the id that this insert generated.
qint64 PointCountUpload::insertAndReadId(const QString& sql, const vak::RemoteParams& values) {
    m_server->exec(sql, serverValues(values));
    return m_server->query(LastInsertIdSql).value(0, 0).toLongLong();
}

// Updates only the routes bar, with the running summary as status text: 0 steps it by one, -1
// leaves it.
void PointCountUpload::step(int routes) {
    if (m_step)
        m_step(PointCountSummary(m_routes, m_counts, m_observations), routes, -1, -1, -1, -1);
}

// The bool that run returns is dropped, so a refused connection returns with no sign.
void UploadPointCounts(TVakDataModule& dataModule, TPktStepEvent step, TPktInitEvent init) {
    PointCountUpload(dataModule, std::move(step), std::move(init)).run();
}
