#include "exchange/upload/UploadPending.h"

#include "platform/db/Catalogue.h"
#include "platform/db/Database.h"

namespace {

const QString PendingTable = QStringLiteral("UPLOADPENDING");
const QString CreatePendingTableSql = QStringLiteral(
    "CREATE TABLE IF NOT EXISTS \"UPLOADPENDING\" (\"ID\" AUTOINC, \"KIND\" VARCHAR(20), \"SERVER\" MEMO, "
    "\"DBNAME\" MEMO, \"TARGET\" INTEGER, \"LOCALKEY\" LARGEINT, \"SERVERID\" LARGEINT, \"INSERTED\" BOOLEAN, PRIMARY "
    "KEY (\"ID\"))");

// Rows of the tables every named database shares are the same whatever database was active.
bool sharedByDatabases(UploadTarget target) {
    const UploadTargetTables* t = UploadTablesOf(target);
    return t && t->databaseKind == 0;
}

} // namespace

UploadPending UploadPending::load(vak::Database& local, UploadKind kind, const QString& server,
                                  const QString& databaseName) {
    return loadWhere(local, kind, server, true, databaseName);
}

UploadPending UploadPending::loadElsewhere(vak::Database& local, UploadKind kind, const QString& server,
                                           const QString& databaseName) {
    return loadWhere(local, kind, server, false, databaseName);
}

UploadPending UploadPending::loadWhere(vak::Database& local, UploadKind kind, const QString& server, bool sameServer,
                                       const QString& databaseName) {
    UploadPending pending;
    if (!local.catalogue().exists(PendingTable))
        return pending;
    const vak::ResultSet rows = local.query(
        QStringLiteral(
            "SELECT TARGET, LOCALKEY, SERVERID, INSERTED, DBNAME FROM UPLOADPENDING WHERE (KIND = :K) AND ") +
            (sameServer ? QStringLiteral("(SERVER = :S)") : QStringLiteral("(SERVER <> :S)")) +
            QStringLiteral(" ORDER BY ID"),
        {{QStringLiteral("K"), UploadKindName(kind)}, {QStringLiteral("S"), server}});
    for (const QVector<QVariant>& row : rows.rows) {
        if (!IsUploadTarget(row.value(0).toInt()))
            continue;
        const Row r{UploadTarget(row.value(0).toInt()), row.value(1).toLongLong(), row.value(2).toLongLong(),
                    row.value(3).toBool(), row.value(4).toString()};
        if (!databaseName.isEmpty() && r.databaseName != databaseName && !sharedByDatabases(r.target))
            continue;
        pending.m_rows.append(r);
        pending.m_byTarget[int(r.target)].insert(r.localKey, r.serverId);
    }
    return pending;
}

void UploadPending::add(vak::Database& local, UploadKind kind, const QString& server, const QString& databaseName,
                        const Row& row) {
    if (!local.catalogue().exists(PendingTable))
        local.exec(CreatePendingTableSql);
    remove(local, kind, databaseName, {{row.target, row.localKey}});
    local.exec(QStringLiteral("INSERT INTO UPLOADPENDING (KIND, SERVER, DBNAME, TARGET, LOCALKEY, SERVERID, INSERTED) "
                              "VALUES (:K, :S, :D, :T, :L, :I, :N)"),
               {{QStringLiteral("K"), UploadKindName(kind)},
                {QStringLiteral("S"), server},
                {QStringLiteral("D"), databaseName},
                {QStringLiteral("T"), int(row.target)},
                {QStringLiteral("L"), row.localKey},
                {QStringLiteral("I"), row.serverId},
                {QStringLiteral("N"), row.inserted}});
}

void UploadPending::remove(vak::Database& local, UploadKind kind, const QString& databaseName,
                           const QList<QPair<UploadTarget, qint64>>& rows) {
    if (rows.isEmpty() || !any(local, kind))
        return;
    for (const auto& [target, key] : rows)
        local.exec(QStringLiteral("DELETE FROM UPLOADPENDING WHERE (KIND = :K) AND ((DBNAME = :D) OR (:SHARED = 1)) "
                                  "AND (TARGET = :T) AND (LOCALKEY = :L)"),
                   {{QStringLiteral("K"), UploadKindName(kind)},
                    {QStringLiteral("D"), databaseName},
                    {QStringLiteral("SHARED"), sharedByDatabases(target) ? 1 : 0},
                    {QStringLiteral("T"), int(target)},
                    {QStringLiteral("L"), key}});
}

bool UploadPending::any(vak::Database& local, UploadKind kind) {
    if (!local.catalogue().exists(PendingTable))
        return false;
    return !local
                .query(QStringLiteral("SELECT TOP 1 ID FROM UPLOADPENDING WHERE KIND = :K"),
                       {{QStringLiteral("K"), UploadKindName(kind)}})
                .rows.isEmpty();
}

qint64 UploadPending::serverId(UploadTarget target, qint64 localKey) const {
    return m_byTarget.value(int(target)).value(localKey, 0);
}

QList<qint64> UploadPending::localKeys(UploadTarget target) const {
    return m_byTarget.value(int(target)).keys();
}

QList<qint64> UploadPending::serverIds(UploadTarget target) const {
    return m_byTarget.value(int(target)).values();
}
