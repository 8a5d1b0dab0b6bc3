/*
 * Keeps the outcome of one upload and writes it back locally. The engines add entries through
 * setWebId, deleteLocal and dropServerRow. noteDigests then fills in digests, earlier web ids and
 * the server's state, so it must run before save for these to be stored. save encodes the entries
 * as run lines plus digest lines into the local UPLOADRECORD table. apply writes web ids,
 * deletions and changed marks into the local tables, clears the matching UPLOADPENDING rows and
 * deletes the saved record. loadSaved rebuilds records of a kind from that table. UploadRows maps
 * each target's local keys to a server id, changed flag and server.
 */
#include "exchange/upload/UploadRecord.h"

#include "core/LocalTransaction.h"
#include "exchange/upload/UploadPending.h"
#include "platform/db/Catalogue.h"
#include "platform/db/Database.h"
#include "platform/remote/RemoteConnection.h"
#include "platform/ui/Prompts.h"

#include <QDateTime>
#include <QMap>
#include <QStringList>

namespace {

const QString RecordTable = QStringLiteral("UPLOADRECORD");
const QString CreateRecordTableSql = QStringLiteral(
    "CREATE TABLE IF NOT EXISTS \"UPLOADRECORD\" (\"ID\" AUTOINC, \"KIND\" VARCHAR(20), \"DBNAME\" MEMO, "
    "\"ENTRIES\" MEMO, \"SERVER\" MEMO, \"CONNID\" LARGEINT, \"STARTED\" LARGEINT, \"DIGESTS\" MEMO, "
    "\"FORM\" INTEGER, PRIMARY KEY (\"ID\"))");
// Columns a record saved by an earlier version lacks.
const char* const LaterColumns[][2] = {
    {"SERVER", "MEMO"}, {"CONNID", "LARGEINT"}, {"STARTED", "LARGEINT"}, {"DIGESTS", "MEMO"}, {"FORM", "INTEGER"}};
constexpr qint64 MaxRowsPerRun = 10000000; // more than an upload sends; a damaged record reads no further

// Deletion takes precedence over drop, and drop over insert. An entry that is neither is coded F
// (found).
char flagOf(const UploadRecord::Entry& e) {
    return e.deletion ? 'D' : e.dropped ? 'R' : e.inserted ? 'I' : 'F';
}

// An empty digest is written as "-" so every digest line keeps its space-separated fields.
// loadSaved turns "-" back into an empty string.
QString digestText(const QString& digest) {
    return digest.isEmpty() ? QStringLiteral("-") : digest;
}

// Three states: "-" when no earlier web id is known, "N" when it was known to be null, otherwise
// the number. webIdOf reverses this.
QString webIdText(const std::optional<QVariant>& webId) {
    if (!webId)
        return QStringLiteral("-");
    return webId->isNull() ? QStringLiteral("N") : QString::number(webId->toLongLong());
}

std::optional<QVariant> webIdOf(QStringView text) {
    if (text == QLatin1String("-"))
        return std::nullopt;
    if (text == QLatin1String("N"))
        return QVariant();
    return QVariant(text.toLongLong());
}

// One line per run of rows of one target and flag (I inserted, F found, D deleted, R server row
// dropped) whose local keys go up by one and whose server ids go up by one (D, R: stay the same):
// "<target> <first local key> <first server id> <flag> <rows>". An upload's new rows mostly make one
// run per target. The digests follow in the same order, one line "<owner digest> <local digest>
// <web id then>" per row (a record of an earlier version has "<server digest> <local digest>").
void encode(const QList<UploadRecord::Entry>& entries, QString& runs, QString& digests) {
    // QMap orders groups by target, then by flag letter, so the lines come out target by target.
    // Within a group, entries keep their m_entries order, and a run only joins neighbours in that
    // order.
    QMap<QPair<int, char>, QList<const UploadRecord::Entry*>> groups;
    for (const UploadRecord::Entry& e : entries)
        groups[{int(e.target), flagOf(e)}].append(&e);
    for (auto group = groups.cbegin(); group != groups.cend(); ++group) {
        const QList<const UploadRecord::Entry*>& rows = group.value();
        // D and R runs repeat the first server id; the other flags step it by one. Example: target
        // 3, local keys 10, 11, 12 with server ids 500, 501, 502, all inserted, give the single
        // line "3 10 500 I 3".
        const int step = group.key().second == 'D' || group.key().second == 'R' ? 0 : 1;
        for (qsizetype first = 0; first < rows.size();) {
            qsizetype next = first + 1;
            while (next < rows.size() && rows[next]->localKey == rows[next - 1]->localKey + 1 &&
                   rows[next]->serverId == rows[next - 1]->serverId + step)
                ++next;
            runs += QStringLiteral("%1 %2 %3 %4 %5\n")
                        .arg(group.key().first)
                        .arg(rows[first]->localKey)
                        .arg(rows[first]->serverId)
                        .arg(QLatin1Char(group.key().second))
                        .arg(next - first);
            // Digest lines are written in run order, which is group order and not m_entries order.
            // loadSaved consumes them one per decoded entry in that same order.
            for (qsizetype i = first; i < next; ++i)
                digests += digestText(rows[i]->ownerDigest) + QLatin1Char(' ') + digestText(rows[i]->localDigest) +
                           QLatin1Char(' ') + webIdText(rows[i]->previousWebId) + QLatin1Char('\n');
            first = next;
        }
    }
}

// The table is created on first use. An existing table gets each missing column of LaterColumns
// added. The ID = 0 query is only there to learn the table's column names.
void ensureRecordTable(vak::Database& local) {
    if (!local.catalogue().exists(RecordTable)) {
        local.exec(CreateRecordTableSql);
        return;
    }
    const vak::ResultSet probe = local.query(QStringLiteral("SELECT * FROM UPLOADRECORD WHERE ID = 0"));
    for (const auto& [column, type] : LaterColumns)
        if (probe.columnIndex(QLatin1String(column)) < 0)
            local.exec(
                QStringLiteral("ALTER TABLE UPLOADRECORD ADD %1 %2").arg(QLatin1String(column), QLatin1String(type)));
}

// Skipping empty parts keeps the trailing newline from producing a blank line that would be taken
// as a run or a digest.
QList<QStringView> lines(const QString& text) {
    return QStringView(text).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace

// This name is what the KIND columns of UPLOADRECORD and UPLOADPENDING are matched against. An
// unlisted value gives an empty string.
QString UploadKindName(UploadKind kind) {
    switch (kind) {
    case UploadKind::Trips:
        return QStringLiteral("TRIPS");
    case UploadKind::Assessments:
        return QStringLiteral("ASSESSMENTS");
    case UploadKind::PointCounts:
        return QStringLiteral("POINTCOUNTS");
    case UploadKind::IbaCounts:
        return QStringLiteral("IBACOUNTS");
    case UploadKind::IbaAssessments:
        return QStringLiteral("IBAASSESSMENTS");
    }
    return {};
}

// One query returns the connection id, the identity "host:port/database", and the server's start
// time: the current Unix time minus its uptime in seconds, for example 1000000 - 400 = 999600.
// With no row, a default state comes back.
UploadServerState UploadServerState::read(vak::RemoteConnection& server) {
    const vak::RemoteResult result = server.query(QStringLiteral(
        "SELECT CONNECTION_ID(), @@hostname, @@port, DATABASE(), UNIX_TIMESTAMP() - "
        "CAST(VARIABLE_VALUE AS SIGNED) FROM information_schema.GLOBAL_STATUS WHERE VARIABLE_NAME = 'UPTIME'"));
    UploadServerState state;
    if (result.rowCount() == 0)
        return state;
    state.connectionId = result.value(0, 0).toLongLong();
    state.identity = result.value(0, 1).toString() + QLatin1Char(':') + result.value(0, 2).toString() +
                     QLatin1Char('/') + result.value(0, 3).toString();
    state.started = result.value(0, 4).toLongLong();
    return state;
}

// Example: recorded "h:3306/db/u@x" matches current "h:3306/db", because the remainder "u@x"
// contains '@'. Recorded "h:3306/db2" does not match.
bool UploadServerState::sameServer(const QString& recorded, const QString& current) {
    if (recorded == current)
        return true;
    // "<host>:<port>/<database>/<user>@<host>": the account an earlier version added.
    return recorded.startsWith(current + QLatin1Char('/')) &&
           recorded.mid(current.size() + 1).contains(QLatin1Char('@'));
}

// Example: "h:3306/db/u@x" gives "serveren h:3306, database db". An identity without '/' gives
// only "serveren" followed by the whole string.
QString UploadServerState::describe(const QString& identity) {
    // The server's own name and port, then the database; an earlier version's account is left out.
    const QString server = identity.section(QLatin1Char('/'), 0, 0);
    const QString database = identity.section(QLatin1Char('/'), 1, 1);
    if (database.isEmpty())
        return QStringLiteral("serveren ") + server;
    return QStringLiteral("serveren ") + server + QStringLiteral(", database ") + database;
}

UploadRecord::UploadRecord(UploadKind kind, const QString& databaseName) : m_kind(kind), m_databaseName(databaseName) {}

// Only setWebId entries are added to m_claimed, so claims() answers for delivered or found rows
// and not for deletions or drops. This includes entries rebuilt by loadSaved.
void UploadRecord::setWebId(UploadTarget target, qint64 localKey, qint64 serverId, bool inserted) {
    m_entries.append({target, localKey, serverId, inserted, false});
    m_claimed[int(target)].insert(serverId);
}

// The positional initializer sets deletion and leaves inserted false, so the entry is coded D.
void UploadRecord::deleteLocal(UploadTarget target, qint64 localKey, qint64 serverId) {
    m_entries.append({target, localKey, serverId, false, true});
}

// A dropped entry is stored and encoded as R, but apply skips it: it writes nothing locally and is
// not counted as written.
void UploadRecord::dropServerRow(UploadTarget target, qint64 localKey, qint64 serverId) {
    Entry e{target, localKey, serverId};
    e.dropped = true;
    e.apply = false;
    m_entries.append(e);
}

bool UploadRecord::claims(UploadTarget target, qint64 serverId) const {
    return m_claimed.value(int(target)).contains(serverId);
}

bool UploadRecord::hasInserts() const {
    for (const Entry& e : m_entries)
        if (e.inserted)
            return true;
    return false;
}

// Server ids and local keys are collected per target, skipping deletions and drops. Each target
// then costs one ServerDigests call and one LocalStates call. An entry whose local row is not
// found keeps an empty local digest and no earlier web id, so apply later writes it without the
// unchanged condition. The server state is read last, on the same connection.
void UploadRecord::noteDigests(vak::Database& local, vak::RemoteConnection& server) {
    QHash<int, QList<qint64>> ids, keys;
    for (const Entry& e : std::as_const(m_entries)) {
        if (e.deletion || e.dropped)
            continue;
        ids[int(e.target)] << e.serverId;
        keys[int(e.target)] << e.localKey;
    }
    for (auto it = ids.cbegin(); it != ids.cend(); ++it) {
        const UploadTarget target = UploadTarget(it.key());
        const QHash<qint64, QString> owners = ServerDigests(server, target, it.value(), ServerDigest::Owner);
        const QHash<qint64, LocalRowState> states = LocalStates(local, target, m_databaseName, keys.value(it.key()));
        for (Entry& e : m_entries) {
            if (e.target != target || e.deletion || e.dropped)
                continue;
            e.ownerDigest = owners.value(e.serverId);
            const auto state = states.constFind(e.localKey);
            if (state != states.cend()) {
                e.localDigest = state->digest;
                e.previousWebId = state->webId;
            }
        }
    }
    m_server = UploadServerState::read(server);
}

// Encoding happens before the transaction. Creating or altering the table, the insert and reading
// the new id all happen inside it, and m_savedId is set only after the commit.
void UploadRecord::save(vak::Database& local) {
    QString runs, digests;
    encode(m_entries, runs, digests);
    LocalTransaction transaction(local);
    ensureRecordTable(local);
    local.exec(QStringLiteral("INSERT INTO UPLOADRECORD (KIND, DBNAME, ENTRIES, SERVER, CONNID, STARTED, DIGESTS, "
                              "FORM) VALUES (:K, :D, :E, :S, :C, :T, :G, :F)"),
               {{QStringLiteral("K"), UploadKindName(m_kind)},
                {QStringLiteral("D"), m_databaseName},
                {QStringLiteral("E"), runs},
                {QStringLiteral("S"), m_server.identity},
                {QStringLiteral("C"), m_server.connectionId},
                {QStringLiteral("T"), m_server.started},
                {QStringLiteral("G"), digests},
                {QStringLiteral("F"), CurrentForm}});
    const qint64 id = local.lastInsertRowId();
    transaction.commit();
    m_savedId = id;
}

bool UploadRecord::dropsServerRows() const {
    for (const Entry& e : m_entries)
        if (e.dropped)
            return true;
    return false;
}

void UploadRecord::apply(vak::Database& local, bool keepSaved) const {
    // The per-database tables are those of the database the record was made in; a database deleted
    // since has no rows left to write.
    QHash<int, QString> tables;
    // Each target's table name is looked up once and cached. An empty name means the record's
    // database no longer has that table, and its entries are skipped.
    auto tableOf = [&](UploadTarget target) {
        auto it = tables.find(int(target));
        if (it == tables.end())
            it = tables.insert(int(target), UploadLocalTable(local, target, m_databaseName));
        return *it;
    };
    // Today at midnight. It is bound as :U only when the target's extra SET text uses that
    // parameter.
    const QDateTime today(vak::Prompts::instance().now().date(), QTime(0, 0));
    QList<QPair<UploadTarget, qint64>> written;
    for (const Entry& e : m_entries) {
        const UploadTargetTables* t = UploadTablesOf(e.target);
        if (!t || !e.apply || e.dropped)
            continue;
        const QString table = tableOf(e.target);
        if (table.isEmpty())
            continue;
        // Deletions and updates alike go into written, so their UPLOADPENDING rows are removed at
        // the end.
        written.append({e.target, e.localKey});
        const QString key = QString::fromLatin1(t->key), webId = QString::fromLatin1(t->webId);
        if (e.deletion) {
            local.exec(QStringLiteral("DELETE FROM ") + table + QStringLiteral(" WHERE ") + key +
                           QStringLiteral(" = :K"),
                       {{QStringLiteral("K"), e.localKey}});
            // A target with a detail table also loses the detail rows that carry the same local
            // key.
            if (t->detailTable)
                local.exec(QStringLiteral("DELETE FROM ") + QString::fromLatin1(t->detailTable) +
                               QStringLiteral(" WHERE ") + QString::fromLatin1(t->detailKey) + QStringLiteral(" = :K"),
                           {{QStringLiteral("K"), e.localKey}});
            continue;
        }
        vak::Params params{{QStringLiteral("W"), e.serverId}, {QStringLiteral("K"), e.localKey}};
        if (QLatin1String(t->extraSet).contains(QLatin1String(":U")))
            params.set(QStringLiteral("U"), today);
        const QString set = QStringLiteral("UPDATE ") + table + QStringLiteral(" SET ") + webId +
                            QStringLiteral(" = :W") + QString::fromLatin1(t->extraSet) + QStringLiteral(" WHERE (") +
                            key + QStringLiteral(" = :K)");
        // Only while the row still has the web id it had when the record was made: one given since
        // (by a download, say) stays. An earlier record does not know it.
        const std::optional<QVariant>& before = e.previousWebId;
        QString unchanged;
        if (before) {
            unchanged = before->isNull() ? QStringLiteral(" AND (") + webId + QStringLiteral(" IS NULL)")
                                         : QStringLiteral(" AND (") + webId + QStringLiteral(" = :P)");
            if (!before->isNull())
                params.set(QStringLiteral("P"), before->toLongLong());
        }
        // Without signed web ids, one conditional UPDATE is enough.
        if (!t->signedWebId) {
            local.exec(set + unchanged, params);
            continue;
        }
        // A row marked for deletion meanwhile stays marked, now under its new id.
        local.exec(set + (before ? unchanged
                                 : QStringLiteral(" AND ((") + webId + QStringLiteral(" IS NULL) OR (") + webId +
                                       QStringLiteral(" >= 0))")),
                   params);
        // Signed targets use a negative web id as the deletion mark. Example: earlier id 7, server
        // id 42. A row still at 7 becomes 42 in the first UPDATE; a row marked -7 becomes -42 in
        // the second. With no earlier id known, the first UPDATE only touches null or non-negative
        // ids, and the second turns any negative id into -42. A null or zero earlier id has no
        // separate marked form, so the second UPDATE is skipped.
        if (before && (before->isNull() || before->toLongLong() <= 0))
            continue;
        vak::Params marked{{QStringLiteral("W"), -e.serverId}, {QStringLiteral("K"), e.localKey}};
        QString markedNow = QStringLiteral(" < 0)");
        if (before) {
            markedNow = QStringLiteral(" = :P)");
            marked.set(QStringLiteral("P"), -before->toLongLong());
        }
        local.exec(QStringLiteral("UPDATE ") + table + QStringLiteral(" SET ") + webId +
                       QStringLiteral(" = :W WHERE (") + key + QStringLiteral(" = :K) AND (") + webId + markedNow,
                   marked);
    }
    // Marked once every web id is written: an observation's web id comes with an empty mark.
    for (const Entry& e : m_entries) {
        // This loop runs after the first loop has written every web id. It applies only to entries
        // flagged changed whose target has a changed mark. The mark statement gets the table of
        // changedTarget as %1 and the entry's local key and server id as :K and :W.
        const UploadTargetTables* t = UploadTablesOf(e.target);
        if (!t || !e.apply || !e.changed || e.deletion || e.dropped || !t->changedMark)
            continue;
        const QString table = UploadLocalTable(local, UploadTarget(t->changedTarget), m_databaseName);
        if (!table.isEmpty())
            local.exec(QString::fromLatin1(t->changedMark).arg(table),
                       {{QStringLiteral("K"), e.localKey}, {QStringLiteral("W"), e.serverId}});
    }
    // After the pending rows are cleared, the saved record is deleted unless the caller asks to
    // keep it. apply itself leaves the record unchanged.
    UploadPending::remove(local, m_kind, m_databaseName, written);
    if (!keepSaved)
        dropSaved(local);
}

QList<UploadRecord> UploadRecord::loadSaved(vak::Database& local, UploadKind kind) {
    QList<UploadRecord> records;
    if (!local.catalogue().exists(RecordTable))
        return records;
    const vak::ResultSet saved = local.query(QStringLiteral("SELECT * FROM UPLOADRECORD WHERE KIND = :K ORDER BY ID"),
                                             {{QStringLiteral("K"), UploadKindName(kind)}});
    for (int row = 0; row < saved.rowCount(); ++row) {
        UploadRecord record(kind, saved.value(row, QStringLiteral("DBNAME")).toString());
        record.m_savedId = saved.value(row, QStringLiteral("ID")).toLongLong();
        record.m_server.identity = saved.value(row, QStringLiteral("SERVER")).toString();
        record.m_server.connectionId = saved.value(row, QStringLiteral("CONNID")).toLongLong();
        record.m_server.started = saved.value(row, QStringLiteral("STARTED")).toLongLong();
        // A table saved before FORM existed has no such column, and the form then reads as 0.
        const int formColumn = saved.columnIndex(QStringLiteral("FORM"));
        record.m_form = formColumn < 0 ? 0 : saved.rows[row][formColumn].toInt();
        const QString entries = saved.value(row, QStringLiteral("ENTRIES")).toString();
        const QString digestText = saved.value(row, QStringLiteral("DIGESTS")).toString();
        const QList<QStringView> digests = lines(digestText);
        qsizetype nextDigest = 0;
        // Digest lines pair with entries only by position. A malformed run line therefore skips
        // the run and also abandons all remaining digests, rather than attaching them to the wrong
        // rows. Malformed means not five fields, a row count outside 1 to MaxRowsPerRun, or an
        // unknown target.
        for (const QStringView line : lines(entries)) {
            const QList<QStringView> parts = line.split(QLatin1Char(' '));
            const qint64 rows = parts.size() == 5 ? parts[4].toLongLong() : 0;
            if (rows < 1 || rows > MaxRowsPerRun || !IsUploadTarget(parts[0].toInt())) {
                nextDigest = digests.size(); // the digests no longer line up with the rows
                continue;
            }
            const UploadTarget target = UploadTarget(parts[0].toInt());
            const qint64 key = parts[1].toLongLong(), serverId = parts[2].toLongLong();
            for (qint64 i = 0; i < rows; ++i) {
                if (parts[3] == QLatin1String("D"))
                    record.deleteLocal(target, key + i, serverId);
                else if (parts[3] == QLatin1String("R"))
                    record.dropServerRow(target, key + i, serverId);
                else
                    record.setWebId(target, key + i, serverId + i, parts[3] == QLatin1String("I"));
                if (nextDigest < digests.size()) {
                    const QList<QStringView> fields = digests[nextDigest++].split(QLatin1Char(' '));
                    Entry& e = record.m_entries.last();
                    auto digest = [](QStringView text) {
                        return text == QLatin1String("-") ? QString() : text.toString();
                    };
                    // Two fields are a server digest and a local digest. Three fields add the
                    // owner digest and the earlier web id. Any other count still uses up the line
                    // but fills nothing.
                    if (fields.size() == 2) {
                        e.serverDigest = digest(fields[0]);
                        e.localDigest = digest(fields[1]);
                    } else if (fields.size() == 3) {
                        e.ownerDigest = digest(fields[0]);
                        e.localDigest = digest(fields[1]);
                        e.previousWebId = webIdOf(fields[2]);
                    }
                }
            }
        }
        records.append(record);
    }
    return records;
}

bool UploadRecord::anySaved(vak::Database& local, UploadKind kind) {
    return local.catalogue().exists(RecordTable) &&
           !local
                .query(QStringLiteral("SELECT TOP 1 ID FROM UPLOADRECORD WHERE KIND = :K"),
                       {{QStringLiteral("K"), UploadKindName(kind)}})
                .rows.isEmpty();
}

// Records that were never saved or loaded have m_savedId 0 and delete nothing. The DELETE runs in
// whatever transaction the caller holds.
void UploadRecord::dropSaved(vak::Database& local) const {
    if (m_savedId > 0)
        local.exec(QStringLiteral("DELETE FROM UPLOADRECORD WHERE ID = :ID"), {{QStringLiteral("ID"), m_savedId}});
}

void UploadRows::add(UploadTarget target, qint64 localKey, qint64 serverId, bool changed, const QString& server) {
    m_rows[int(target)].insert(localKey, {serverId, changed, server});
}

void UploadRows::add(const UploadRows& other) {
    for (auto target = other.m_rows.cbegin(); target != other.m_rows.cend(); ++target)
        for (auto row = target.value().cbegin(); row != target.value().cend(); ++row)
            m_rows[target.key()].insert(row.key(), row.value());
}

bool UploadRows::contains(UploadTarget target, qint64 localKey) const {
    return m_rows.value(int(target)).contains(localKey);
}

// For an unknown target or key, these lookups return the values of a default-constructed Row.
bool UploadRows::isChanged(UploadTarget target, qint64 localKey) const {
    return m_rows.value(int(target)).value(localKey).changed;
}

qint64 UploadRows::serverId(UploadTarget target, qint64 localKey) const {
    return m_rows.value(int(target)).value(localKey).serverId;
}

QString UploadRows::server(UploadTarget target, qint64 localKey) const {
    return m_rows.value(int(target)).value(localKey).server;
}

// The ids come out in the container's iteration order, not in the order they were added.
QList<qint64> UploadRows::serverIds(UploadTarget target) const {
    QList<qint64> ids;
    for (const Row& row : m_rows.value(int(target)))
        ids << row.serverId;
    return ids;
}
