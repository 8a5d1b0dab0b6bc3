#include "exchange/upload/UploadRecord.h"

#include "core/LocalTransaction.h"
#include "core/NamedDatabaseSettings.h"
#include "platform/db/Catalogue.h"
#include "platform/db/Database.h"
#include "platform/db/SqlTokenizer.h"
#include "platform/remote/RemoteConnection.h"
#include "platform/ui/Prompts.h"

#include <QDateTime>
#include <QMap>
#include <QStringList>

#include <iterator>

namespace {

const QString RecordTable = QStringLiteral("UPLOADRECORD");
const QString CreateRecordTableSql = QStringLiteral(
    "CREATE TABLE IF NOT EXISTS \"UPLOADRECORD\" (\"ID\" AUTOINC, \"KIND\" VARCHAR(20), \"DBNAME\" MEMO, "
    "\"ENTRIES\" MEMO, PRIMARY KEY (\"ID\"))");
constexpr int IdsPerQuery = 500;
constexpr qint64 MaxRowsPerRun = 10000000; // more than an upload sends; a damaged record reads no further

// Where a target's rows live, here and on the server. Every name is one of these constants.
struct TargetTables {
    int databaseKind; // a table of the named database (tk...), or 0 for the fixed table below
    const char* table;
    const char* key;
    const char* webId;
    const char* extraSet;    // more columns the web id comes with
    bool signedWebId;        // a negative web id marks the row for deletion on the server: the sign stays
    const char* detailTable; // rows that go with a deleted row, by their column detailKey
    const char* detailKey;
    const char* serverTable;
    const char* serverId;
};

const TargetTables* tablesOf(UploadTarget target) {
    static const TargetTables tables[] = {
        {tkTurData, nullptr, "TURID", "TURWEB_ID", "", false, nullptr, nullptr, "TURDATA", "turid"},
        {tkFugleData, nullptr, "OBSNR", "FUGLWEB_ID", ", MARKERING = ''", false, nullptr, nullptr, "FUGLEDATA",
         "obsid"},
        {tkYngleData, nullptr, "id", "YNGLEWEB_ID", "", false, nullptr, nullptr, "YNGLEDATA", "id"},
        {tkYnglePar, nullptr, "ID", "ypweb_id", "", true, nullptr, nullptr, "YNGLEPAR", "id"},
        {0, "PKTRUTE", "RuteID", "WebID", "", false, nullptr, nullptr, "PKTRUTE", "rid"},
        {0, "PKTPUNKT", "PunktID", "WebID", "", false, nullptr, nullptr, "PKTPUNKT", "pid"},
        {0, "PKTTAELLING", "TaellingID", "WebID", ", Uploadet = :U", false, nullptr, nullptr, "PKTTAELLING", "tid"},
        {0, "PKTHABITAT", "HabitatID", "WebID", "", false, nullptr, nullptr, "PKTHABITAT", "hid"},
        {0, "PKTOBS", "ObsID", "WebID", "", false, nullptr, nullptr, "PKTOBS", "obsid"},
        {0, "IBATAELLING", "id", "webtid", "", true, "IBAOBS", "ibaturid", "IBATAELLING", "id"},
        {0, "IBAYNGLEPAR", "id", "web_id", "", true, nullptr, nullptr, "IBAYNGL", "id"},
    };
    const int index = int(target) - 1;
    return index >= 0 && index < int(std::size(tables)) ? &tables[index] : nullptr;
}

QString kindName(UploadKind kind) {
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

char flagOf(const UploadRecord::Entry& e) {
    return e.deletion ? 'D' : e.inserted ? 'I' : 'F';
}

// One line per run of rows of one target and flag (I inserted, F found, D deleted) whose local keys
// and server ids go up by one: "<target> <first local key> <first server id> <flag> <rows>". An
// upload's new rows mostly make one run per target.
QString encode(const QList<UploadRecord::Entry>& entries) {
    QMap<QPair<int, char>, QList<const UploadRecord::Entry*>> groups;
    for (const UploadRecord::Entry& e : entries)
        groups[{int(e.target), flagOf(e)}].append(&e);
    QString text;
    for (auto group = groups.cbegin(); group != groups.cend(); ++group) {
        const QList<const UploadRecord::Entry*>& rows = group.value();
        for (qsizetype first = 0; first < rows.size();) {
            qsizetype next = first + 1;
            while (next < rows.size() && rows[next]->localKey == rows[next - 1]->localKey + 1 &&
                   rows[next]->serverId == rows[next - 1]->serverId + (rows[next]->deletion ? 0 : 1))
                ++next;
            text += QStringLiteral("%1 %2 %3 %4 %5\n")
                        .arg(group.key().first)
                        .arg(rows[first]->localKey)
                        .arg(rows[first]->serverId)
                        .arg(QLatin1Char(group.key().second))
                        .arg(next - first);
            first = next;
        }
    }
    return text;
}

} // namespace

UploadRecord::UploadRecord(UploadKind kind, const QString& databaseName) : m_kind(kind), m_databaseName(databaseName) {}

void UploadRecord::setWebId(UploadTarget target, qint64 localKey, qint64 serverId, bool inserted) {
    m_entries.append({target, localKey, serverId, inserted, false, true});
    m_claimed[int(target)].insert(serverId);
}

void UploadRecord::deleteLocal(UploadTarget target, qint64 localKey) {
    m_entries.append({target, localKey, 0, false, true, true});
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

void UploadRecord::save(vak::Database& local) {
    LocalTransaction transaction(local);
    if (!local.catalogue().exists(RecordTable))
        local.exec(CreateRecordTableSql);
    local.exec(QStringLiteral("INSERT INTO UPLOADRECORD (KIND, DBNAME, ENTRIES) VALUES (:K, :D, :E)"),
               {{QStringLiteral("K"), kindName(m_kind)},
                {QStringLiteral("D"), m_databaseName},
                {QStringLiteral("E"), encode(m_entries)}});
    const qint64 id = local.lastInsertRowId();
    transaction.commit();
    m_savedId = id;
}

void UploadRecord::apply(vak::Database& local) const {
    // The per-database tables are those of the database the record was made in; a database deleted
    // since has no rows left to write.
    QHash<int, QString> tables;
    auto tableOf = [&](const TargetTables& t) {
        if (t.databaseKind == 0)
            return QString::fromLatin1(t.table);
        auto it = tables.find(t.databaseKind);
        if (it == tables.end()) {
            const QString name = TVaktavleDatabaseSettings::TableNameFor(t.databaseKind, m_databaseName);
            it = tables.insert(t.databaseKind,
                               local.catalogue().exists(name) ? vak::SqlTokenizer::quoteName(name) : QString());
        }
        return *it;
    };
    const QDateTime today(vak::Prompts::instance().now().date(), QTime(0, 0));
    for (const Entry& e : m_entries) {
        const TargetTables* t = tablesOf(e.target);
        if (!t || (e.inserted && !e.onServer))
            continue;
        const QString table = tableOf(*t);
        if (table.isEmpty())
            continue;
        const QString key = QString::fromLatin1(t->key), webId = QString::fromLatin1(t->webId);
        if (e.deletion) {
            local.exec(QStringLiteral("DELETE FROM ") + table + QStringLiteral(" WHERE ") + key +
                           QStringLiteral(" = :K"),
                       {{QStringLiteral("K"), e.localKey}});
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
        if (!t->signedWebId) {
            local.exec(set, params);
            continue;
        }
        // A row marked for deletion meanwhile stays marked, now under its new id.
        local.exec(set + QStringLiteral(" AND ((") + webId + QStringLiteral(" IS NULL) OR (") + webId +
                       QStringLiteral(" >= 0))"),
                   params);
        local.exec(QStringLiteral("UPDATE ") + table + QStringLiteral(" SET ") + webId +
                       QStringLiteral(" = :W WHERE (") + key + QStringLiteral(" = :K) AND (") + webId +
                       QStringLiteral(" < 0)"),
                   {{QStringLiteral("W"), -e.serverId}, {QStringLiteral("K"), e.localKey}});
    }
    dropSaved(local);
}

bool UploadRecord::confirm(vak::RemoteConnection& server) {
    QHash<int, QList<qint64>> inserted;
    for (const Entry& e : std::as_const(m_entries))
        if (e.inserted)
            inserted[int(e.target)].append(e.serverId);
    QHash<int, QSet<qint64>> found;
    for (auto it = inserted.cbegin(); it != inserted.cend(); ++it) {
        const TargetTables* t = tablesOf(UploadTarget(it.key()));
        if (!t)
            continue;
        const QList<qint64>& ids = it.value();
        for (qsizetype first = 0; first < ids.size(); first += IdsPerQuery) {
            QStringList list;
            for (qsizetype i = first; i < qMin(ids.size(), first + IdsPerQuery); ++i)
                list << QString::number(ids[i]);
            // Built from integers and this file's names only.
            const vak::RemoteResult result = server.query(
                QStringLiteral("SELECT ") + QString::fromLatin1(t->serverId) + QStringLiteral(" FROM ") +
                QString::fromLatin1(t->serverTable) + QStringLiteral(" WHERE ") + QString::fromLatin1(t->serverId) +
                QStringLiteral(" IN (") + list.join(QLatin1Char(',')) + QLatin1Char(')'));
            for (int row = 0; row < result.rowCount(); ++row)
                found[it.key()].insert(result.value(row, 0).toLongLong());
        }
    }
    bool any = false;
    for (Entry& e : m_entries) {
        if (!e.inserted)
            continue;
        e.onServer = found.value(int(e.target)).contains(e.serverId);
        any = any || e.onServer;
    }
    return any;
}

QList<UploadRecord> UploadRecord::loadSaved(vak::Database& local, UploadKind kind) {
    QList<UploadRecord> records;
    if (!local.catalogue().exists(RecordTable))
        return records;
    const vak::ResultSet saved =
        local.query(QStringLiteral("SELECT ID, DBNAME, ENTRIES FROM UPLOADRECORD WHERE KIND = :K ORDER BY ID"),
                    {{QStringLiteral("K"), kindName(kind)}});
    for (int row = 0; row < saved.rowCount(); ++row) {
        UploadRecord record(kind, saved.value(row, QStringLiteral("DBNAME")).toString());
        record.m_savedId = saved.value(row, QStringLiteral("ID")).toLongLong();
        const QString entries = saved.value(row, QStringLiteral("ENTRIES")).toString();
        for (const QStringView line : QStringView(entries).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            const QList<QStringView> parts = line.split(QLatin1Char(' '));
            if (parts.size() != 5 || !tablesOf(UploadTarget(parts[0].toInt())))
                continue;
            const UploadTarget target = UploadTarget(parts[0].toInt());
            const qint64 key = parts[1].toLongLong(), serverId = parts[2].toLongLong();
            const qint64 rows = parts[4].toLongLong();
            if (rows < 1 || rows > MaxRowsPerRun)
                continue;
            for (qint64 i = 0; i < rows; ++i) {
                if (parts[3] == QLatin1String("D"))
                    record.deleteLocal(target, key + i);
                else
                    record.setWebId(target, key + i, serverId + i, parts[3] == QLatin1String("I"));
            }
        }
        records.append(record);
    }
    return records;
}

void UploadRecord::dropSaved(vak::Database& local) const {
    if (m_savedId > 0)
        local.exec(QStringLiteral("DELETE FROM UPLOADRECORD WHERE ID = :ID"), {{QStringLiteral("ID"), m_savedId}});
}

void RecoveredRows::add(UploadTarget target, qint64 localKey, qint64 serverId) {
    m_rows[int(target)].insert(localKey, serverId);
}

void RecoveredRows::add(const RecoveredRows& other) {
    for (auto target = other.m_rows.cbegin(); target != other.m_rows.cend(); ++target)
        for (auto row = target.value().cbegin(); row != target.value().cend(); ++row)
            m_rows[target.key()].insert(row.key(), row.value());
}

bool RecoveredRows::contains(UploadTarget target, qint64 localKey) const {
    return m_rows.value(int(target)).contains(localKey);
}

QList<qint64> RecoveredRows::serverIds(UploadTarget target) const {
    return m_rows.value(int(target)).values();
}

RecoveredRows ResolveSavedUploads(vak::Database& local, vak::RemoteConnection& server, UploadKind kind,
                                  const QString& databaseName) {
    RecoveredRows recovered;
    for (UploadRecord& record : UploadRecord::loadSaved(local, kind)) {
        const bool committed = record.confirm(server);
        LocalTransaction transaction(local);
        if (committed)
            record.apply(local);
        else
            record.dropSaved(local);
        transaction.commit();
        if (!committed)
            continue;
        // Rows of another named database are not this upload's.
        for (const UploadRecord::Entry& e : record.entries())
            if (!e.deletion && e.onServer &&
                (tablesOf(e.target)->databaseKind == 0 || record.databaseName() == databaseName))
                recovered.add(e.target, e.localKey, e.serverId);
    }
    return recovered;
}
