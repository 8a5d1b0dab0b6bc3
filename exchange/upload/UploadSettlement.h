#pragma once
// Settles what uploads of one kind left when their outcome was never known (the answer to COMMIT
// lost, the program stopped between the server's commit and the local one), by what the server holds
// now: an upload starts with it, every download of the kind does before it merges, and so does the
// program's start.
//
// Only records made against this server and database are settled (whatever account made them: any
// account reads the same rows); the others wait until that server and database are used again, and
// the rows they name are not sent meanwhile (held()). The connection that was to commit must be gone
// first: it is ended when it is still there (a COMMIT in flight could otherwise land after the rows
// were sent again); when it will not go, an upload stops with a message and the record is settled the
// next time.
//
// A record is one transaction, settled as a whole: it committed when its inserted rows are on the
// server with the owner and the parent links it sent (a server restarted after a crash hands out the
// ids of an uncommitted transaction again, to other clients' rows, whatever values they hold; the
// other values a coordinator may correct meanwhile). Then every row is left as the lost local commit
// would have left it:
// - every row delivered gets its web id; a row the server changed since keeps the server's values;
// - a row the user changed since is, besides, in the state a row changed after its upload is in: an
//   observation carries the mark "UPL", and so does every uploaded observation of a trip changed
//   since, which takes the trip along; the other kinds keep the change locally, as after any later
//   edit. Either goes up only when the user sends it again;
// - a row deleted locally since is forgotten and its server row stays, as after any local deletion of
//   an uploaded row; only assessments, IBA counts and IBA assessments, whose local deletion reaches
//   the server, are deleted there, and only when no local row carries that server id now and the
//   row's table still exists (a named database deleted since drops tables, no rows).
// A record that did not commit writes nothing: its rows are sent again.
//
// Rows an earlier version left waiting as updates (UploadPending) are resolved the same way once, with
// the server they name: each takes its server id and the mark of a changed row, unless it carries an
// id by now.
#include "exchange/upload/UploadRecord.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

namespace vak {
class Database;
class RemoteConnection;
} // namespace vak

class UploadSettlement {
public:
    UploadSettlement(vak::Database& local, vak::RemoteConnection& server, UploadKind kind, const QString& databaseName);
    virtual ~UploadSettlement() = default;
    UploadSettlement(const UploadSettlement&) = delete;
    UploadSettlement& operator=(const UploadSettlement&) = delete;

    // A record whose connection is still at work on the server: an upload stops (EVakError with
    // stillCommittingText(), after waiting a while for it to go); a download and the start leave it
    // for later at once.
    enum class Busy { Raise, Leave };

    // Settles every saved record of the kind made against this server and database.
    void run(Busy busy = Busy::Raise);

    // Rows of the active named database (and the shared tables) that got their web ids; those changed
    // locally since are marked changed (UploadRows::isChanged).
    const UploadRows& recovered() const { return m_recovered; }
    // Rows of the active named database (and the shared tables) that records not settled now name,
    // each with the server it waits for: not to be sent until those are settled.
    const UploadRows& held() const { return m_held; }
    const UploadServerState& server() const { return m_state; }
    // Whether run() left a record for later because its connection was still at work (Busy::Leave).
    bool leftUnsettled() const { return m_leftUnsettled; }

    static QString stillCommittingText();
    // How long run() waits for an ended connection to go.
    static void setWaitMilliseconds(int milliseconds);

protected:
    // A server row that a local row named.
    struct ServerRow {
        UploadTarget target;
        qint64 localKey = 0;
        qint64 serverId = 0;
    };

    // Server rows gone (committed): deleted because their local rows were deleted since, or replaced by
    // the transaction of a settled record.
    virtual void serverRowsDeleted(const QList<ServerRow>&) {}
    // An inserted row of a record that did not commit; idInUse: another row has its id now.
    virtual void notDelivered(const UploadRecord::Entry&, bool /*idInUse*/) {}
    // Inside the local transaction, just before the record is written to the local rows; and after
    // that transaction committed.
    virtual void applying(const UploadRecord&) {}
    virtual void applied(const UploadRecord&) {}

    vak::Database& m_local;
    vak::RemoteConnection& m_server;

private:
    bool connectionGone(const UploadServerState& recorded, Busy busy);
    void settle(UploadRecord& record);
    // Whether the record's transaction committed, by its inserted rows on the server now; present:
    // the ids of those rows that the server holds.
    bool committed(const UploadRecord& record, QHash<int, QSet<qint64>>& present);
    // A server row of a row deleted locally goes only where the local deletion reaches the server
    // and nothing local names the row now.
    bool deletesOnServer(UploadTarget target, const QString& databaseName, qint64 serverId);
    // The rows of the record (or one row) wait for the server named, where they are of the active
    // named database or the shared tables.
    void hold(const UploadRecord& record, const QString& server);
    void hold(UploadTarget target, const QString& databaseName, qint64 localKey, qint64 serverId,
              const QString& server);
    // Writes the record's rows in one local transaction, ending the earlier version's waiting rows
    // given; notes the rows it gave their web ids.
    void write(UploadRecord& record, const QList<qint64>& earlierRowsDone = {});
    // The rows an earlier version left waiting: resolved with this server, held for another.
    void resolveEarlierRows();
    void deleteOnServer(const QList<ServerRow>& rows);

    UploadKind m_kind;
    QString m_databaseName;
    UploadServerState m_state;
    UploadRows m_recovered;
    UploadRows m_held;
    bool m_leftUnsettled = false;
};
