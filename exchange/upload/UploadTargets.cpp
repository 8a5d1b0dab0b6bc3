/*
 * Describes each upload target's local and server tables and computes the digests an upload record
 * compares. ServerDigests asks the server for a 16-digit MD5 prefix per row, over the columns the
 * chosen ServerDigest names. LocalStates hashes local rows the same length, leaving out the
 * columns the upload writes and folding in detail rows. Both split their id lists into runs of
 * consecutive ids with inParts and turn each batch into a WHERE clause with runsCondition.
 * UploadTablesOf maps a target to its row in Tables by its number, and every other function starts
 * from that lookup.
 */
#include "exchange/upload/UploadTargets.h"

#include "core/NamedDatabaseSettings.h"
#include "platform/db/Catalogue.h"
#include "platform/db/Database.h"
#include "platform/db/SqlTokenizer.h"
#include "platform/remote/RemoteConnection.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QMap>
#include <QStringList>

#include <algorithm>
#include <iterator>

namespace {

constexpr int RunsPerQuery = 500; // runs of consecutive ids in one statement
// The count of hex digits kept. The server's LEFT(MD5(...), 16) and digestOf's toHex().left(16)
// must agree, or no server digest would ever equal a stored one.
constexpr int DigestLength = 16;

// An observation changed after its upload carries the mark "UPL", which also takes its trip along.
const char* const ObservationMark = "UPDATE %1 SET MARKERING = 'UPL' WHERE (OBSNR = :K) AND (FUGLWEB_ID = :W)";
// Both marks have changedTarget Observation, so %1 is the observations' table. A changed trip
// marks each of its observations whose FUGLWEB_ID is not negative, leaving those marked for
// deletion alone.
const char* const TripMark = "UPDATE %1 SET MARKERING = 'UPL' WHERE (TURID = :K) AND (FUGLWEB_ID >= 0)";

// Indexed by UploadTarget minus one, so the order of the entries must follow the enum's numbers.
// Entries with databaseKind 0 name a fixed table instead of one of the named database.
const UploadTargetTables Tables[] = {
    {tkTurData, nullptr, "TURID", "TURWEB_ID", "", false, nullptr, nullptr, "TURDATA", "turid",
     "dato,loknr,tidfra,tidtil,obserid,medobser,metode,vindretning,vindstyrke,skydaekke,temperatur,nedboertype,"
     "nedboer,sigtbarhed,turnoter,fullist",
     "", "obserid", false, nullptr, int(UploadTarget::Observation), TripMark},
    {tkFugleData, nullptr, "OBSNR", "FUGLWEB_ID", ", MARKERING = ''", false, nullptr, nullptr, "FUGLEDATA", "obsid",
     "artnr,antal,tid,tid2,sex,alder,dragt,ynglemin,ynglemax,adf,hemmelig,fuglnoter,userid", "MARKERING",
     "turid,userid", false, nullptr, int(UploadTarget::Observation), ObservationMark},
    {tkYngleData, nullptr, "id", "YNGLEWEB_ID", "", false, nullptr, nullptr, "YNGLEDATA", "id",
     "artnr,ypmin,ypmax,adf,ynglnoter,metode,userid,hemmelig", "", "turid,userid", false, nullptr, 0, nullptr},
    {tkYnglePar, nullptr, "ID", "ypweb_id", "", true, nullptr, nullptr, "YNGLEPAR", "id",
     "ypyear,userid,visits,hemmelig,markering,bearbdato,ypmin,ypmax,noter,edittime", "", "userid", true,
     "userid,artnr,loknr,datofra,datotil", 0, nullptr},
    {0, "PKTRUTE", "RuteID", "WebID", "", false, nullptr, nullptr, "PKTRUTE", "rid",
     "navn,season,komment,map,northing,easting,oid,firstdate,firsttime,amt,kommune,pkt", "", "oid", false, nullptr, 0,
     nullptr},
    {0, "PKTPUNKT", "PunktID", "WebID", "", false, nullptr, nullptr, "PKTPUNKT", "pid",
     "rid,pktnr,northing,easting,loknr", "", "rid", false, nullptr, 0, nullptr},
    {0, "PKTTAELLING", "TaellingID", "WebID", ", Uploadet = :U", false, nullptr, nullptr, "PKTTAELLING", "tid",
     "rid,tdate,tyear,time1,time2,skydaekke,rain,snow,wind,sigt,kommentar,transferred", "Uploadet", "rid", false,
     nullptr, 0, nullptr},
    {0, "PKTHABITAT", "HabitatID", "WebID", "", false, nullptr, nullptr, "PKTHABITAT", "hid",
     "tid,pid,habkode1,habkode2,habkode3,habkode4,andet", "", "tid,pid", false, nullptr, 0, nullptr},
    {0, "PKTOBS", "ObsID", "WebID", "", false, nullptr, nullptr, "PKTOBS", "obsid", "tid,pid,artnr,antal", "",
     "tid,pid", false, nullptr, 0, nullptr},
    {0, "IBATAELLING", "id", "webtid", "", true, "IBAOBS", "ibaturid", "IBATAELLING", "id",
     "dato,tidfra,tidtil,ibalok,obserid,metode,vindretning,vindstyrke,skydaekke,temperatur,nedboertype,nedboer,"
     "sigtbarhed,noter,createtime,edittime",
     "", "obserid", true, "obserid,ibalok", 0, nullptr},
    {0, "IBAYNGLEPAR", "id", "web_id", "", true, nullptr, nullptr, "IBAYNGL", "id",
     "datofra,datotil,ypyear,ibaid,obserid,metodeid,visits,hemmelig,markering,bearbdato,artnr,ypmin,ypmax,noter,"
     "createtime,edittime",
     "", "obserid", true, "obserid,ibaid,artnr,datofra,datotil", 0, nullptr},
};

using IdRuns = QList<QPair<qint64, qint64>>;

// Runs over the ids in parts of a few hundred runs of consecutive ids: an upload's new rows have
// consecutive ids, so one part mostly holds them all.
template <typename Part> void inParts(QList<qint64> ids, Part part) {
    // Sorting and removing duplicates lets a run be found by looking only at neighbours. For
    // example, {5, 3, 4, 4, 9} becomes {3, 4, 5, 9}, giving the runs (3, 5) and (9, 9).
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    IdRuns runs;
    for (qsizetype first = 0; first < ids.size();) {
        qsizetype last = first;
        while (last + 1 < ids.size() && ids[last + 1] == ids[last] + 1)
            ++last;
        runs.append({ids[first], ids[last]});
        // Each batch handed on holds at most RunsPerQuery runs, however many ids there are.
        if (runs.size() == RunsPerQuery) {
            part(runs);
            runs.clear();
        }
        first = last + 1;
    }
    // Empty input never calls part, so callers issue no query for an empty list.
    if (!runs.isEmpty())
        part(runs);
}

// "(k BETWEEN 1 AND 40) OR (k = 57)": built from integers and a constant name only.
QString runsCondition(const QString& column, const IdRuns& runs) {
    // With the column OBSNR and the runs (3, 5) and (9, 9), this gives "(OBSNR BETWEEN 3 AND 5) OR
    // (OBSNR = 9)".
    QStringList conditions;
    for (const auto& [first, last] : runs)
        conditions << (first == last ? QStringLiteral("(%1 = %2)").arg(column).arg(first)
                                     : QStringLiteral("(%1 BETWEEN %2 AND %3)").arg(column).arg(first).arg(last));
    return conditions.join(QStringLiteral(" OR "));
}

// A local value into the hash with its kind, so that a changed type or a null reads differently.
void addValue(QCryptographicHash& hash, const QVariant& value) {
    // A kind byte goes in before each value's bytes, so the integer 1, the double 1.0 and the text
    // "1" hash differently.
    auto add = [&hash](char kind, const void* data, qsizetype size) {
        hash.addData(QByteArrayView(&kind, 1));
        hash.addData(QByteArrayView(static_cast<const char*>(data), size));
    };
    // Null and invalid values hash the same: the kind '0' with no data.
    if (value.isNull() || !value.isValid()) {
        add('0', nullptr, 0);
        return;
    }
    switch (value.typeId()) {
    case QMetaType::QDate: {
        const qint64 day = value.toDate().toJulianDay();
        add('d', &day, sizeof day);
        return;
    }
    case QMetaType::QTime: {
        const int ms = value.toTime().msecsSinceStartOfDay();
        add('t', &ms, sizeof ms);
        return;
    }
    case QMetaType::QDateTime: {
        const qint64 ms = value.toDateTime().toMSecsSinceEpoch();
        add('m', &ms, sizeof ms);
        return;
    }
    // A boolean is its kind byte alone, T or F.
    case QMetaType::Bool:
        add(value.toBool() ? 'T' : 'F', nullptr, 0);
        return;
    case QMetaType::Double: {
        const double d = value.toDouble();
        add('f', &d, sizeof d);
        return;
    }
    // Int and LongLong are both widened to 64 bits under one kind, so the same number hashes alike
    // whichever of the two a driver returns.
    case QMetaType::LongLong:
    case QMetaType::Int: {
        const qint64 n = value.toLongLong();
        add('i', &n, sizeof n);
        return;
    }
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        const qint64 size = bytes.size();
        add('x', &size, sizeof size); // the length first: two values never run together
        hash.addData(bytes);
        return;
    }
    // Any other type, text included, hashes as its toString text, prefixed by its length in
    // QChars.
    default: {
        const QString text = value.toString();
        const qint64 size = text.size();
        add('s', &size, sizeof size);
        // The UTF-16 code units as raw bytes: a text of 3 characters adds 6 bytes.
        hash.addData(QByteArrayView(reinterpret_cast<const char*>(text.constData()), size * qsizetype(sizeof(QChar))));
        return;
    }
    }
}

// The row's values but the skipped columns, into the hash.
void addRow(QCryptographicHash& hash, const vak::ResultSet& rows, int row, const QList<int>& skipped) {
    // Columns are taken in the result set's order, so the digest depends on the order in which the
    // query returns the columns as well as on their values.
    for (int c = 0; c < rows.columns.size(); ++c)
        if (!skipped.contains(c))
            addValue(hash, rows.rows[row][c]);
}

// Keeps the first 16 hex digits, that is the first 8 bytes of the MD5.
QString digestOf(QCryptographicHash& hash) {
    return QString::fromLatin1(hash.result().toHex().left(DigestLength));
}

// Names the result set lacks are left out without notice.
QList<int> columnsNamed(const vak::ResultSet& rows, const QStringList& names) {
    QList<int> found;
    for (const QString& name : names) {
        const int c = rows.columnIndex(name);
        if (c >= 0)
            found << c;
    }
    return found;
}

} // namespace

const UploadTargetTables* UploadTablesOf(UploadTarget target) {
    // Target 1 maps to Tables[0] and 11 to Tables[10]. A number such as 0 or 12 falls outside the
    // table and gives nullptr.
    const int index = int(target) - 1;
    return index >= 0 && index < int(std::size(Tables)) ? &Tables[index] : nullptr;
}

bool IsUploadTarget(int number) {
    return UploadTablesOf(UploadTarget(number)) != nullptr;
}

QString UploadLocalTable(vak::Database& local, UploadTarget target, const QString& databaseName) {
    const UploadTargetTables* t = UploadTablesOf(target);
    if (!t)
        return {};
    // The name is checked against the catalogue before it is quoted, so a missing table gives an
    // empty string rather than a name that would fail later.
    const QString name = t->databaseKind == 0 ? QString::fromLatin1(t->table)
                                              : TVaktavleDatabaseSettings::TableNameFor(t->databaseKind, databaseName);
    return local.catalogue().exists(name) ? vak::SqlTokenizer::quoteName(name) : QString();
}

QHash<qint64, QString> ServerDigests(vak::RemoteConnection& server, UploadTarget target, const QList<qint64>& ids,
                                     ServerDigest covering) {
    QHash<qint64, QString> digests;
    const UploadTargetTables* t = UploadTablesOf(target);
    if (!t || ids.isEmpty())
        return digests;
    QStringList quoted;
    // Values reads serverColumns. EarlierOwner reads earlierOwnerColumns when the target has them;
    // otherwise it, like Owner, reads ownerColumns. For example, Assessment with EarlierOwner
    // hashes "userid,artnr,loknr,datofra,datotil", while Trip with EarlierOwner falls back to
    // "obserid".
    const char* columns = covering == ServerDigest::Values                                   ? t->serverColumns
                          : covering == ServerDigest::EarlierOwner && t->earlierOwnerColumns ? t->earlierOwnerColumns
                                                                                             : t->ownerColumns;
    // QUOTE makes a NULL into the word NULL, so CONCAT_WS, which skips NULL arguments, keeps each
    // column's place. It also quotes string values, so a comma inside a value cannot pass for a
    // separator.
    for (const QString& column : QString::fromLatin1(columns).split(QLatin1Char(',')))
        quoted << QStringLiteral("QUOTE(") + column + QLatin1Char(')');
    const QString id = QString::fromLatin1(t->serverId);
    const QString select = QStringLiteral("SELECT ") + id + QStringLiteral(", LEFT(MD5(CONCAT_WS(',', ") +
                           quoted.join(QStringLiteral(", ")) + QStringLiteral(")), %1) FROM ").arg(DigestLength) +
                           QString::fromLatin1(t->serverTable) + QStringLiteral(" WHERE ");
    // Ids with no server row are simply absent from the result, so they get no entry.
    inParts(ids, [&](const IdRuns& runs) {
        const vak::RemoteResult result = server.query(select + runsCondition(id, runs));
        for (int row = 0; row < result.rowCount(); ++row)
            digests.insert(result.value(row, 0).toLongLong(), result.value(row, 1).toString());
    });
    return digests;
}

QHash<qint64, LocalRowState> LocalStates(vak::Database& local, UploadTarget target, const QString& databaseName,
                                         const QList<qint64>& keys) {
    QHash<qint64, LocalRowState> states;
    const UploadTargetTables* t = UploadTablesOf(target);
    const QString table = UploadLocalTable(local, target, databaseName);
    // An unknown target, a missing local table or an empty key list all give an empty map.
    if (!t || table.isEmpty() || keys.isEmpty())
        return states;
    const QString key = QString::fromLatin1(t->key);
    // The web id and localWritten columns stay out of the hash, so the upload's own writes leave
    // the digest unchanged. For a trip, localWritten is empty and only the web id is skipped.
    QStringList written{QString::fromLatin1(t->webId)};
    if (*t->localWritten)
        written << QString::fromLatin1(t->localWritten).split(QLatin1Char(','));
    inParts(keys, [&](const IdRuns& runs) {
        // The detail rows of each row, in an order of their values (a save may give them new ids).
        QHash<qint64, QList<QByteArray>> details;
        // Of the targets in Tables, only IbaCount has a detail table, IBAOBS joined by ibaturid.
        if (t->detailTable) {
            const QString detailKey = QString::fromLatin1(t->detailKey);
            const vak::ResultSet rows =
                local.query(QStringLiteral("SELECT * FROM ") + QString::fromLatin1(t->detailTable) +
                            QStringLiteral(" WHERE ") + runsCondition(detailKey, runs));
            // The detail row's own id and its owner key stay out, so a detail row saved again
            // under a new id with the same values hashes the same.
            const QList<int> skipped = columnsNamed(rows, {QStringLiteral("id"), detailKey});
            const int owner = rows.columnIndex(detailKey);
            for (int row = 0; row < rows.rowCount(); ++row) {
                QCryptographicHash hash(QCryptographicHash::Md5);
                addRow(hash, rows, row, skipped);
                // Keeps the raw 16-byte MD5 of each detail row under its owner's key, so it can be
                // folded into that owner's hash below.
                details[rows.rows[row][owner].toLongLong()] << hash.result();
            }
        }
        const vak::ResultSet rows = local.query(QStringLiteral("SELECT * FROM ") + table + QStringLiteral(" WHERE ") +
                                                runsCondition(key, runs));
        const QList<int> skipped = columnsNamed(rows, written);
        const int keyColumn = rows.columnIndex(key);
        const int webIdColumn = rows.columnIndex(QString::fromLatin1(t->webId));
        for (int row = 0; row < rows.rowCount(); ++row) {
            const qint64 k = rows.rows[row][keyColumn].toLongLong();
            QCryptographicHash hash(QCryptographicHash::Md5);
            addRow(hash, rows, row, skipped);
            // Sorting the detail hashes makes the digest independent of the order in which the
            // detail rows come back. A row with no detail rows adds nothing here.
            QList<QByteArray> detail = details.value(k);
            std::sort(detail.begin(), detail.end());
            for (const QByteArray& d : std::as_const(detail))
                hash.addData(d);
            // When the table has no web id column, webId is an invalid QVariant.
            states.insert(k, {digestOf(hash), webIdColumn >= 0 ? rows.rows[row][webIdColumn] : QVariant()});
        }
    });
    return states;
}

// Looks through every local table of the target's kind for a row carrying the server id. For a
// named-database kind the catalogue is matched against the kind's table name prefix, so every
// named database's copy is searched.
bool ServerIdCarried(vak::Database& local, UploadTarget target, qint64 serverId) {
    const UploadTargetTables* t = UploadTablesOf(target);
    if (!t)
        return false;
    // Every named database's table of the kind: a copy downloaded into another one names the row too.
    const QStringList tables =
        t->databaseKind == 0
            ? QStringList{QString::fromLatin1(t->table)}
            : local.catalogue().match(TVaktavleDatabaseSettings::TableNameFor(t->databaseKind, QString()) +
                                      QLatin1Char('*'));
    const QString webId = QString::fromLatin1(t->webId);
    for (const QString& table : tables) {
        // Skips a fixed table that this local database lacks.
        if (!local.catalogue().exists(table))
            continue;
        // The names are the catalogue's and the target's constants; the id is bound.
        if (!local
                 .query(QStringLiteral("SELECT TOP 1 ") + webId + QStringLiteral(" FROM ") +
                            vak::SqlTokenizer::quoteName(table) + QStringLiteral(" WHERE (") + webId +
                            QStringLiteral(" = :W) OR (") + webId + QStringLiteral(" = :N)"),
                        {{QStringLiteral("W"), serverId}, {QStringLiteral("N"), -serverId}})
                 .rows.isEmpty())
            return true;
    }
    // Reached when no table of the kind holds the id.
    return false;
}
