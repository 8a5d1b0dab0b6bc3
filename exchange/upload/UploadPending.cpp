/*
 * Reads and clears the local UPLOADPENDING table, whose rows are filed under the kind's name. Each
 * function first asks the catalogue whether the table exists, so a database without it loads
 * nothing, reports no rows and deletes nothing. load returns a kind's rows in ID order. The two
 * remove overloads delete rows either by row id or by kind, database, target and local key. They
 * issue one DELETE per row and open no transaction of their own.
 */
#include "exchange/upload/UploadPending.h"

#include "platform/db/Catalogue.h"
#include "platform/db/Database.h"

namespace {

const QString PendingTable = QStringLiteral("UPLOADPENDING");

} // namespace

// A target is shared when its table description has databaseKind 0. A target with no table
// description counts as not shared.
bool UploadPending::sharedByDatabases(UploadTarget target) {
    const UploadTargetTables* t = UploadTablesOf(target);
    return t && t->databaseKind == 0;
}

QList<UploadPending::Row> UploadPending::load(vak::Database& local, UploadKind kind) {
    QList<Row> rows;
    if (!local.catalogue().exists(PendingTable))
        return rows;
    const vak::ResultSet saved = local.query(
        QStringLiteral("SELECT ID, TARGET, LOCALKEY, SERVERID, INSERTED, DBNAME, SERVER FROM UPLOADPENDING WHERE "
                       "KIND = :K ORDER BY ID"),
        {{QStringLiteral("K"), UploadKindName(kind)}});
    for (const QVector<QVariant>& row : saved.rows) {
        // The columns are read by position, in the SELECT's order: ID, TARGET, LOCALKEY, SERVERID,
        // INSERTED, DBNAME, SERVER.
        Row r{row.value(0).toLongLong(), UploadTarget(row.value(1).toInt()),
              row.value(2).toLongLong(), row.value(3).toLongLong(),
              row.value(4).toBool(),     row.value(5).toString(),
              row.value(6).toString()};
        // A row that names no target can never be resolved: it goes.
        if (!IsUploadTarget(row.value(1).toInt()))
            r.target = UploadTarget(0);
        rows.append(r);
    }
    return rows;
}

void UploadPending::remove(vak::Database& local, const QList<qint64>& ids) {
    if (ids.isEmpty() || !local.catalogue().exists(PendingTable))
        return;
    for (const qint64 id : ids)
        local.exec(QStringLiteral("DELETE FROM UPLOADPENDING WHERE ID = :I"), {{QStringLiteral("I"), id}});
}

void UploadPending::remove(vak::Database& local, UploadKind kind, const QString& databaseName,
                           const QList<QPair<UploadTarget, qint64>>& rows) {
    // any() also covers the table check: when no row of the kind waits, there is nothing to
    // delete.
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
