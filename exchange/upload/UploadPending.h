#pragma once
// Rows an upload delivered whose local values changed before its outcome was known: the server holds
// them under a known id, the local rows do not carry it yet. They are kept in the local table
// UPLOADPENDING, by kind, server and named database (rows of the tables every named database shares
// belong to all of them), until an upload sends them again as updates of that server row, or the
// settle finds them deleted locally.
#include "exchange/upload/UploadRecord.h"

#include <QHash>
#include <QList>
#include <QPair>

namespace vak {
class Database;
}

class UploadPending {
public:
    struct Row {
        UploadTarget target;
        qint64 localKey = 0;
        qint64 serverId = 0;
        bool inserted = false; // the server row exists because of the upload that left it
        QString databaseName{};
    };

    // The rows of a kind made against a server (its identity) in a named database (every database
    // when none is named).
    static UploadPending load(vak::Database& local, UploadKind kind, const QString& server,
                              const QString& databaseName = {});
    // The rows of a kind in a named database made against any other server.
    static UploadPending loadElsewhere(vak::Database& local, UploadKind kind, const QString& server,
                                       const QString& databaseName);
    // Notes a row, inside the caller's transaction.
    static void add(vak::Database& local, UploadKind kind, const QString& server, const QString& databaseName,
                    const Row& row);
    // Ends the rows' entries of a kind in a named database, whatever server they name, inside the
    // caller's transaction.
    static void remove(vak::Database& local, UploadKind kind, const QString& databaseName,
                       const QList<QPair<UploadTarget, qint64>>& rows);
    // Whether any row of the kind waits, for any server and database.
    static bool any(vak::Database& local, UploadKind kind);

    // The server id a local row is to be sent as; 0 when it has none.
    qint64 serverId(UploadTarget target, qint64 localKey) const;
    QList<qint64> localKeys(UploadTarget target) const;
    QList<qint64> serverIds(UploadTarget target) const;
    const QList<Row>& rows() const { return m_rows; }
    bool isEmpty() const { return m_rows.isEmpty(); }

private:
    static UploadPending loadWhere(vak::Database& local, UploadKind kind, const QString& server, bool sameServer,
                                   const QString& databaseName);

    QList<Row> m_rows;
    QHash<int, QHash<qint64, qint64>> m_byTarget;
};
