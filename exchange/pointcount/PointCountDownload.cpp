/*
 * Downloads the owner's point-count routes from the central server into the local tables. It first
 * checks rights and settles uploads with an unknown outcome, then deletes earlier downloaded rows
 * (or all rows). Each route is stored with its points and counts, and each count with its habitats
 * and observations, all inside one local transaction. Children are linked to parents through the
 * local ids found by WebID. Progress goes through init (row counts, plus a stop flag) and step;
 * each call passes -1 for the levels it does not concern.
 */
#include "exchange/pointcount/PointCountDownload.h"

#include "core/VakError.h"
#include "core/datamodule/DataModuleU.h"
#include "exchange/pointcount/PointCountTables.h"
#include "exchange/server/WebDatabase.h"
#include "exchange/upload/LeftUploads.h"
#include "platform/db/Database.h"
#include "platform/remote/RemoteConnection.h"
#include "platform/ui/Prompts.h"
#include "platform/ui/WaitCursor.h"

#include <QDateTime>
#include <QLocale>

namespace {

// The owner must have an OBSERDATA row; an empty result makes checkRights throw RightsError before
// anything local changes.
const QString RightsSql = QStringLiteral("SELECT id FROM OBSERDATA WHERE id = :OBSER");
const QString RoutesSql = QStringLiteral("SELECT * FROM PKTRUTE \nWHERE (PKTRUTE.oid = :OBSER)");
const QString PointsSql = QStringLiteral("SELECT * FROM PKTPUNKT WHERE rid = :RUTE");
const QString CountsSql = QStringLiteral("SELECT * FROM PKTTAELLING WHERE rid = :RUTE");
const QString HabitatsSql = QStringLiteral("SELECT * FROM PKTHABITAT WHERE tid = :T");
const QString ObservationsSql = QStringLiteral("SELECT * FROM PKTOBS WHERE tid = :T");

const QString RightsError = QStringLiteral(
    "Aktuelle bruger har ikke rettigheder til at downloade data!!. Prøv at synkronisere opslagstabeller. Er der "
    "stadig problemer skal lokalkoordinator kontaktes");

// A server time text ("hh:nn", with or without seconds, or the locale's short time); null when empty
// or unreadable.
QVariant timeOf(const QVariant& text) {
    const QString t = text.toString().trimmed();
    if (t.isEmpty())
        return {};
    // Formats are tried in order. For example, "7:05" fails H:mm:ss and matches H:mm, giving
    // 07:05; "7.05" matches H.mm.
    for (const char* format : {"H:mm:ss", "H:mm", "H.mm.ss", "H.mm"}) {
        const QTime time = QTime::fromString(t, QString::fromLatin1(format));
        if (time.isValid())
            return time;
    }
    // The last resort is the user's locale short time; if that also fails, the result is null.
    const QTime time = QLocale().toTime(t, QLocale::ShortFormat);
    return time.isValid() ? QVariant(time) : QVariant();
}

} // namespace

PointCountDownload::PointCountDownload(TVakDataModule& dataModule, TPktStepEvent step, TPktInitEvent init)
    : m_dm(dataModule), m_step(std::move(step)), m_init(std::move(init)) {}

bool PointCountDownload::run(bool deleteAll) {
    m_routes = m_counts = m_observations = 0;
    m_stop = false;
    // A refused connection returns false with nothing local touched.
    if (!ConnectWebDatabase(m_dm, true, true, wfDownload, true))
        return false;
    vak::WaitCursor wait;
    try {
        m_server = &m_dm.mySQLDatabase1.connection();
        const int owner = m_dm.GetUserId();
        checkRights(owner);
        // Uploads with an unknown outcome first: rows the download replaces carry their web ids.
        SettleBeforeDownload(m_dm, UploadKind::PointCounts);
        vak::Database& local = m_dm.LocalDatabase;
        // All deletions and inserts of downloadAll share this transaction, so an error leaves the
        // earlier local rows exactly as they were.
        local.startTransaction();
        try {
            downloadAll(owner, deleteAll);
            local.commit();
        } catch (...) {
            // Errors from the rollback are swallowed so that the original error is the one
            // rethrown.
            try {
                local.rollback();
            } catch (...) {
            }
            throw;
        }
        // The tables are refreshed only after the commit, so they show the new rows. Stopping
        // through init still commits what was stored up to that point.
        RefreshPointCountTables(m_dm);
    } catch (...) {
        m_dm.mySQLDatabase1.close();
        throw;
    }
    m_dm.mySQLDatabase1.close();
    return true;
}

void PointCountDownload::checkRights(int owner) {
    if (m_server->query(RightsSql, {{QStringLiteral("OBSER"), owner}}).isEmpty())
        throw EVakError(RightsError);
}

void PointCountDownload::downloadAll(int owner, bool deleteAll) {
    const vak::RemoteResult routes = m_server->query(RoutesSql, {{QStringLiteral("OBSER"), owner}});
    // With deleteAll, all local point counts are removed. Otherwise only downloaded rows (those
    // with a WebID) are removed, and counts entered locally are kept.
    if (deleteAll)
        m_dm.DeleteAllPointCounts();
    else
        DeleteDownloadedPointCounts(m_dm);
    // The route total goes to init first; its stop answer is checked before the first route is
    // stored.
    init(routes.rowCount(), -1, -1, -1, -1);
    for (int row = 0; row < routes.rowCount() && !m_stop; ++row) {
        const QVariant rid = routes.value(row, QStringLiteral("rid"));
        const qint64 routeId = storeRoute(routes, row);
        ++m_routes;
        step(summary(), 0, -1, -1, -1, -1);
        storePoints(routeId, rid);
        storeCounts(routeId, rid);
    }
}

qint64 PointCountDownload::storeRoute(const vak::RemoteResult& routes, int row) {
    auto route = [&](const char* column) { return routes.value(row, QString::fromLatin1(column)); };
    const QVariant rid = route("rid");
    // KortFindes is true only when the server's map value is 1.
    vak::Params values{
        {QStringLiteral("RuteNavn"), route("navn")},       {QStringLiteral("ObserID"), route("oid")},
        {QStringLiteral("Season"), route("season")},       {QStringLiteral("FoersteDato"), route("firstdate")},
        {QStringLiteral("LastYear"), route("lastyear")},   {QStringLiteral("AntalPunkter"), route("pkt")},
        {QStringLiteral("Kommentar"), route("komment")},   {QStringLiteral("KortFindes"), route("map").toInt() == 1},
        {QStringLiteral("Northing"), route("northing")},   {QStringLiteral("Easting"), route("easting")},
        {QStringLiteral("GlRuteNr"), route("old_rutenr")}, {QStringLiteral("WebID"), rid}};
    QString columns = QStringLiteral("RuteNavn, ObserID, Season, FoersteDato, LastYear, AntalPunkter, Kommentar, "
                                     "KortFindes, Northing, Easting, GlRuteNr, WebID");
    // FoersteTid is part of the statement only when the server has a text for it. On update, an
    // empty server value therefore leaves the local time unchanged.
    if (!route("firsttime").toString().isEmpty()) {
        values.set(QStringLiteral("FoersteTid"), timeOf(route("firsttime")));
        columns += QStringLiteral(", FoersteTid");
    }
    const QStringList names = columns.split(QStringLiteral(", "));
    // A downloaded route can still exist here when a locally entered count (no WebID) uses it,
    // since DeleteDownloadedPointCounts keeps such routes. Updating it in place keeps its RuteID,
    // so that count still points at it.
    const qint64 existing = localId(QStringLiteral("PKTRUTE"), QStringLiteral("RuteID"), rid);
    if (existing > 0) {
        QStringList assignments;
        for (const QString& name : names)
            assignments << name + QStringLiteral(" = :") + name;
        values.set(QStringLiteral("ID"), existing);
        m_dm.LocalDatabase.exec(QStringLiteral("UPDATE PKTRUTE SET ") + assignments.join(QStringLiteral(", ")) +
                                    QStringLiteral(" WHERE RuteID = :ID"),
                                values);
        return existing;
    }
    m_dm.LocalDatabase.exec(QStringLiteral("INSERT INTO PKTRUTE (") + columns + QStringLiteral(") VALUES (:") +
                                names.join(QStringLiteral(", :")) + QStringLiteral(")"),
                            values);
    // The new RuteID is read back by WebID, because the insert does not return it.
    return localId(QStringLiteral("PKTRUTE"), QStringLiteral("RuteID"), rid);
}

void PointCountDownload::storePoints(qint64 routeId, const QVariant& rid) {
    const vak::RemoteResult points = m_server->query(PointsSql, {{QStringLiteral("RUTE"), rid}});
    // The point loop does not check m_stop, so a route's points are always stored in full.
    init(-1, points.rowCount(), -1, -1, -1);
    for (int row = 0; row < points.rowCount(); ++row) {
        auto point = [&](const char* column) { return points.value(row, QString::fromLatin1(column)); };
        const vak::Params values{{QStringLiteral("R"), routeId},
                                 {QStringLiteral("N"), point("pktnr")},
                                 {QStringLiteral("NO"), point("northing")},
                                 {QStringLiteral("E"), point("easting")},
                                 {QStringLiteral("L"), point("loknr")},
                                 {QStringLiteral("W"), point("pid")}};
        // A kept route's point keeps its local id.
        if (!localPoint(routeId, point("pid")).isNull())
            m_dm.LocalDatabase.exec(QStringLiteral("UPDATE PKTPUNKT SET Nummer = :N, Northing = :NO, Easting = :E, "
                                                   "LokNr = :L WHERE (RuteID = :R) AND (WebID = :W)"),
                                    values);
        else
            m_dm.LocalDatabase.exec(QStringLiteral("INSERT INTO PKTPUNKT (RuteID, Nummer, Northing, Easting, LokNr, "
                                                   "WebID) VALUES (:R, :N, :NO, :E, :L, :W)"),
                                    values);
        step(QString(), -1, 0, -1, -1, -1);
    }
}

void PointCountDownload::storeCounts(qint64 routeId, const QVariant& rid) {
    const vak::RemoteResult counts = m_server->query(CountsSql, {{QStringLiteral("RUTE"), rid}});
    init(-1, -1, counts.rowCount(), -1, -1);
    for (int row = 0; row < counts.rowCount() && !m_stop; ++row) {
        auto count = [&](const char* column) { return counts.value(row, QString::fromLatin1(column)); };
        const QVariant tid = count("tid");
        // Transfered is true only for a non-null value above 0; null and 0 both give false.
        const QVariant transferred = count("transferred");
        // Counts are always inserted, never updated: DeleteDownloadedPointCounts removes every
        // local count carrying a WebID. Uploadet gets the moment of the download.
        m_dm.LocalDatabase.exec(
            QStringLiteral("INSERT INTO PKTTAELLING (RuteID, Dato, StartTid, SlutTid, Skydaekke, Nedboer, Sneforhold, "
                           "Vindstyrke, Sigt, Kommentar, WebID, Transfered, Uploadet) VALUES (:R, :D, :T1, :T2, :SKY, "
                           ":RAIN, :SNOW, :WIND, :SIGT, :K, :W, :TR, :U)"),
            {{QStringLiteral("R"), routeId},
             {QStringLiteral("D"), count("tdate")},
             {QStringLiteral("T1"), timeOf(count("time1"))},
             {QStringLiteral("T2"), timeOf(count("time2"))},
             {QStringLiteral("SKY"), count("skydaekke")},
             {QStringLiteral("RAIN"), count("rain")},
             {QStringLiteral("SNOW"), count("snow")},
             {QStringLiteral("WIND"), count("wind")},
             {QStringLiteral("SIGT"), count("sigt")},
             {QStringLiteral("K"), count("kommentar")},
             {QStringLiteral("W"), tid},
             {QStringLiteral("TR"), !transferred.isNull() && transferred.toInt() > 0},
             {QStringLiteral("U"), vak::Prompts::instance().now()}});
        // The new TaellingID is read back by WebID so habitats and observations can be attached to
        // it.
        const qint64 countId = localId(QStringLiteral("PKTTAELLING"), QStringLiteral("TaellingID"), tid);
        ++m_counts;
        step(summary(), -1, -1, 0, -1, -1);
        // The habitat and observation loops do not check m_stop, so a stop takes effect at the
        // next count or route.
        storeHabitats(routeId, countId, tid);
        storeObservations(routeId, countId, tid);
    }
}

void PointCountDownload::storeHabitats(qint64 routeId, qint64 countId, const QVariant& tid) {
    const vak::RemoteResult habitats = m_server->query(HabitatsSql, {{QStringLiteral("T"), tid}});
    init(-1, -1, -1, habitats.rowCount(), -1);
    for (int row = 0; row < habitats.rowCount(); ++row) {
        auto habitat = [&](const char* column) { return habitats.value(row, QString::fromLatin1(column)); };
        m_dm.LocalDatabase.exec(
            QStringLiteral("INSERT INTO PKTHABITAT (TaellingID, WebID, PunktID, HabitatKode1, HabitatKode2, "
                           "HabitatKode3, HabitatKode4, Andet) VALUES (:T, :W, :P, :H1, :H2, :H3, :H4, :A)"),
            {{QStringLiteral("T"), countId},
             {QStringLiteral("W"), habitat("hid")},
             {QStringLiteral("P"), localPoint(routeId, habitat("pid"))},
             {QStringLiteral("H1"), habitat("habkode1")},
             {QStringLiteral("H2"), habitat("habkode2")},
             {QStringLiteral("H3"), habitat("habkode3")},
             {QStringLiteral("H4"), habitat("habkode4")},
             {QStringLiteral("A"), habitat("andet")}});
        step(QString(), -1, -1, -1, 0, -1);
    }
}

void PointCountDownload::storeObservations(qint64 routeId, qint64 countId, const QVariant& tid) {
    const vak::RemoteResult observations = m_server->query(ObservationsSql, {{QStringLiteral("T"), tid}});
    init(-1, -1, -1, -1, observations.rowCount());
    for (int row = 0; row < observations.rowCount(); ++row) {
        auto observation = [&](const char* column) { return observations.value(row, QString::fromLatin1(column)); };
        const QVariant artNr = observation("artnr");
        m_dm.LocalDatabase.exec(
            QStringLiteral("INSERT INTO PKTOBS (TaellingID, WebID, ArtNr, Antal, PunktID) VALUES (:T, :W, :ART, :N, "
                           ":P)"),
            {{QStringLiteral("T"), countId},
             {QStringLiteral("W"), observation("obsid")},
             {QStringLiteral("ART"), artNr.isNull() ? QVariant() : QVariant(artNr.toString())},
             {QStringLiteral("N"), observation("antal")},
             {QStringLiteral("P"), localPoint(routeId, observation("pid"))}});
        ++m_observations;
        step(summary(), -1, -1, -1, -1, 0);
    }
}

// The lookup is limited to the route, so a point's WebID is matched only among that route's
// points. The result is null when there is no pid or no match.
QVariant PointCountDownload::localPoint(qint64 routeId, const QVariant& pid) {
    if (pid.isNull())
        return {};
    return m_dm.LocalDatabase
        .query(QStringLiteral("SELECT PunktID FROM PKTPUNKT WHERE (RuteID = :R) AND (WebID = :W)"),
               {{QStringLiteral("R"), routeId}, {QStringLiteral("W"), pid}})
        .rows.value(0)
        .value(0);
}

// Returns the key of the first row with this WebID; when no row matches, the empty value converts
// to 0.
qint64 PointCountDownload::localId(const QString& table, const QString& keyColumn, const QVariant& webId) {
    // Table and column names are this file's own constants.
    return m_dm.LocalDatabase
        .query(QStringLiteral("SELECT ") + keyColumn + QStringLiteral(" FROM ") + table +
                   QStringLiteral(" WHERE WebID = :W"),
               {{QStringLiteral("W"), webId}})
        .rows.value(0)
        .value(0)
        .toLongLong();
}

// Each call replaces m_stop with the callback's answer, so the flag reflects only the latest init.
void PointCountDownload::init(int routes, int points, int counts, int habitats, int observations) {
    if (m_init) {
        bool stop = false;
        m_init(QString(), routes, points, counts, habitats, observations, stop);
        m_stop = stop;
    }
}

void PointCountDownload::step(const QString& text, int routes, int points, int counts, int habitats, int observations) {
    if (m_step)
        m_step(text, routes, points, counts, habitats, observations);
}

// Running totals of routes, counts and observations stored so far in this run.
QString PointCountDownload::summary() const {
    return PointCountSummary(m_routes, m_counts, m_observations);
}

// Deletes downloaded point-count rows in dependency order. Observations and counts with a WebID go
// first, then downloaded routes that no locally entered count uses, then downloaded habitats. Rows
// left without a parent count or route are removed last. For example, a downloaded route with one
// locally entered count survives with its points, so that count keeps its route.
void DeleteDownloadedPointCounts(TVakDataModule& dataModule) {
    for (const char* sql :
         {"DELETE FROM PKTOBS WHERE WEBID IS NOT NULL", "DELETE FROM PKTTAELLING WHERE WEBID IS NOT NULL",
          "DELETE FROM PKTRUTE WHERE (WEBID IS NOT NULL) AND (PKTRUTE.RUTEID NOT IN (SELECT PKTTAELLING.RUTEID FROM "
          "PKTTAELLING WHERE WEBID IS NULL)) ",
          "DELETE FROM PKTHABITAT WHERE WEBID IS NOT NULL",
          "DELETE FROM PKTOBS WHERE TAELLINGID NOT IN (SELECT TAELLINGID FROM PKTTAELLING)",
          "DELETE FROM PKTHABITAT WHERE TAELLINGID NOT IN (SELECT TAELLINGID FROM PKTTAELLING)",
          "DELETE FROM PKTTAELLING WHERE RUTEID NOT IN (SELECT RUTEID FROM PKTRUTE)",
          "DELETE FROM PKTPUNKT WHERE RUTEID NOT IN (SELECT RUTEID FROM PKTRUTE)"})
        dataModule.ExecLocalSQL(QString::fromUtf8(sql));
}

// Runs one download on a temporary object; errors raised by run reach the caller as exceptions.
void DownloadPointCounts(TVakDataModule& dataModule, bool deleteAll, TPktStepEvent step, TPktInitEvent init) {
    PointCountDownload(dataModule, std::move(step), std::move(init)).run(deleteAll);
}
