/*
 * Builds point-count rows on the local database and on the test server, runs the upload and the
 * download with callbacks that record every progress and set-up call as text, and reads back row
 * counts and rows for comparison. Local helpers go through insert(), which finds the new key by
 * reading the table's largest key afterwards; server rows go in as one parameterized INSERT.
 * m_steps and m_inits grow across runs until a test clears them, and m_stopAtInit and m_stopAtPoll
 * decide when the callbacks ask an exchange to stop.
 */
#include "tests/exchange/pointcount/PointCountFixture.h"

#include "exchange/pointcount/PointCountDownload.h"
#include "exchange/pointcount/PointCountUpload.h"
#include "platform/db/Database.h"

namespace exchangetest {

namespace {

// Formats one callback call as the five counters separated by spaces, then "|" and the text; for
// example, routes 2 with the rest -1 and empty text gives "2 -1 -1 -1 -1|".
QString callback(const QString& text, int routes, int points, int counts, int habitats, int observations) {
    return QStringLiteral("%1 %2 %3 %4 %5|%6")
        .arg(routes)
        .arg(points)
        .arg(counts)
        .arg(habitats)
        .arg(observations)
        .arg(text);
}

// Table order shared by localCounts() and serverCounts(); the server is queried with the same
// table names.
const QStringList LocalTables = {QStringLiteral("PKTRUTE"), QStringLiteral("PKTPUNKT"), QStringLiteral("PKTTAELLING"),
                                 QStringLiteral("PKTHABITAT"), QStringLiteral("PKTOBS")};

} // namespace

// The key is read as MAX(key) after the insert, so it is the new row's key only while each new row
// gets the largest key in its table.
qint64 PointCountFixture::insert(const QString& table, const QString& key, const QVariantMap& values) {
    db().insertRow(table, values);
    return db()
        .query(QStringLiteral("SELECT MAX(") + key + QStringLiteral(") FROM ") + table)
        .rows.value(0)
        .value(0)
        .toLongLong();
}

qint64 PointCountFixture::addRoute(const QString& name, const QVariantMap& extra) {
    QVariantMap values{{QStringLiteral("RuteNavn"), name}, {QStringLiteral("ObserID"), OwnerId}};
    values.insert(extra);
    return insert(QStringLiteral("PKTRUTE"), QStringLiteral("RuteID"), values);
}

// Coordinates come from the number: point 1 gets Northing 6200001 and Easting 570001, which the
// upload test expects on the server. LokNr defaults to a null QVariant.
qint64 PointCountFixture::addPoint(qint64 route, int number, const QVariant& lokNr) {
    return insert(QStringLiteral("PKTPUNKT"), QStringLiteral("PunktID"),
                  {{QStringLiteral("RuteID"), route},
                   {QStringLiteral("Nummer"), number},
                   {QStringLiteral("Northing"), 6200000 + number},
                   {QStringLiteral("Easting"), 570000 + number},
                   {QStringLiteral("LokNr"), lokNr}});
}

qint64 PointCountFixture::addCount(qint64 route, const QDate& date, const QVariantMap& extra) {
    QVariantMap values{{QStringLiteral("RuteID"), route}, {QStringLiteral("Dato"), date}};
    values.insert(extra);
    return insert(QStringLiteral("PKTTAELLING"), QStringLiteral("TaellingID"), values);
}

// Andet is always "hegn", which the upload test reads back from the server.
qint64 PointCountFixture::addHabitat(qint64 count, qint64 point, int code) {
    return insert(QStringLiteral("PKTHABITAT"), QStringLiteral("HabitatID"),
                  {{QStringLiteral("TaellingID"), count},
                   {QStringLiteral("PunktID"), point},
                   {QStringLiteral("HabitatKode1"), code},
                   {QStringLiteral("Andet"), QStringLiteral("hegn")}});
}

qint64 PointCountFixture::addObservation(qint64 count, qint64 point, const QString& artNr, int antal) {
    return insert(QStringLiteral("PKTOBS"), QStringLiteral("ObsID"),
                  {{QStringLiteral("TaellingID"), count},
                   {QStringLiteral("PunktID"), point},
                   {QStringLiteral("ArtNr"), artNr},
                   {QStringLiteral("Antal"), antal}});
}

// Each column name is also its parameter name, so {navn, oid} becomes "INSERT INTO T (navn, oid)
// VALUES (:navn, :oid)". QVariantMap iterates in sorted key order, so both lists follow that
// order.
qint64 PointCountFixture::addServerRow(const QString& table, const QVariantMap& values) {
    QStringList names;
    vak::RemoteParams params;
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        names << it.key();
        params.set(it.key(), it.value());
    }
    m_server.sql().exec(QStringLiteral("INSERT INTO ") + table + QStringLiteral(" (") +
                            names.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (:") +
                            names.join(QStringLiteral(", :")) + QStringLiteral(")"),
                        params);
    return qint64(m_server.sql().lastInsertId());
}

void PointCountFixture::upload() {
    // The init callback has two roles. A call with empty text and all counters negative polls the
    // stop flag, and any other call is a set-up recorded in m_inits. m_stopPolls counts polls
    // across upload() calls and gives stop from poll number m_stopAtPoll onward.
    UploadPointCounts(
        m_local.dm(),
        [this](const QString& text, int r, int p, int c, int h, int o) { m_steps << callback(text, r, p, c, h, o); },
        [this](const QString& text, int r, int p, int c, int h, int o, bool& stop) {
            // A call that sets nothing only reads the stop flag.
            if (text.isEmpty() && r < 0 && p < 0 && c < 0 && h < 0 && o < 0)
                stop = m_stopAtPoll > 0 && ++m_stopPolls >= m_stopAtPoll;
            else
                m_inits << callback(text, r, p, c, h, o);
        });
}

void PointCountFixture::download(bool deleteAll) {
    DownloadPointCounts(
        m_local.dm(), deleteAll,
        [this](const QString& text, int r, int p, int c, int h, int o) { m_steps << callback(text, r, p, c, h, o); },
        [this](const QString& text, int r, int p, int c, int h, int o, bool& stop) {
            // Each call is recorded before the stop check, so with m_stopAtInit 3 the third call
            // is recorded and answered with stop; the size also counts entries left from earlier
            // runs.
            m_inits << callback(text, r, p, c, h, o);
            stop = m_stopAtInit > 0 && m_inits.size() >= m_stopAtInit;
        });
}

// Runs one COUNT(*) per table in LocalTables order through the given reader and joins the results,
// for example "2/3/1/1/2".
QString PointCountFixture::counts(const std::function<QVariant(const QString&)>& count) {
    QStringList n;
    for (const QString& table : LocalTables)
        n << count(QStringLiteral("SELECT COUNT(*) FROM ") + table).toString();
    return n.join(QLatin1Char('/'));
}

QString PointCountFixture::serverCounts() {
    return counts([this](const QString& sql) { return m_server.value(sql); });
}

QString PointCountFixture::localCounts() {
    return counts([this](const QString& sql) { return m_local.value(sql); });
}

// Each row becomes its values joined by "|", with SQL null written as "null", so a point without a
// locality reads like "…|570002|null".
QStringList PointCountFixture::serverRows(const QString& sql) {
    QStringList rows;
    const vak::RemoteResult result = m_server.sql().query(sql);
    for (const QVariantList& row : result.rows()) {
        QStringList values;
        for (const QVariant& v : row)
            values << (v.isNull() ? QStringLiteral("null") : v.toString());
        rows << values.join(QLatin1Char('|'));
    }
    return rows;
}

// Null for a local row that has not been matched to a server row.
QVariant PointCountFixture::localWebId(const QString& table, const QString& key, qint64 id) {
    return m_local.value(QStringLiteral("SELECT WebID FROM ") + table + QStringLiteral(" WHERE ") + key +
                             QStringLiteral(" = :I"),
                         {{QStringLiteral("I"), id}});
}

} // namespace exchangetest
