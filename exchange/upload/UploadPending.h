#pragma once
// Rows an earlier version kept waiting in the local table UPLOADPENDING: delivered by an upload whose
// outcome was unknown, changed locally before it was settled, and left without their server ids to be
// sent as updates later. Nothing adds to it any more: the settle with the server a row names resolves
// it once (see UploadSettlement).
#include "exchange/upload/UploadRecord.h"

#include <QList>
#include <QPair>

namespace vak {
class Database;
}

class UploadPending {
public:
    struct Row {
        qint64 id = 0; // of the table's row
        UploadTarget target;
        qint64 localKey = 0;
        qint64 serverId = 0;
        bool inserted = false; // the server row exists because of the upload that left it
        QString databaseName{};
        QString server{}; // the identity of the server the row was delivered to
    };

    // The rows of a kind, whatever server and named database they name.
    static QList<Row> load(vak::Database& local, UploadKind kind);
    // Ends the rows of the ids (Row::id), inside the caller's transaction.
    static void remove(vak::Database& local, const QList<qint64>& ids);
    // Ends the rows' entries of a kind in a named database (rows of the tables every named database
    // shares in any), whatever server they name, inside the caller's transaction.
    static void remove(vak::Database& local, UploadKind kind, const QString& databaseName,
                       const QList<QPair<UploadTarget, qint64>>& rows);
    // Whether any row of the kind waits, for any server and database.
    static bool any(vak::Database& local, UploadKind kind);
    // Rows of the tables every named database shares belong to whatever database is active.
    static bool sharedByDatabases(UploadTarget target);
};
