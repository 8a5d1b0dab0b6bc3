#pragma once
// Settles what uploads of one kind left when their outcome was never known (the answer to COMMIT
// lost, the program stopped between the server's commit and the local one), by what the server holds
// now: an upload starts with it, every download of the kind does before it merges, and so does the
// program's start.
//
// Only records made against this server, database and account are settled; the others wait until
// that server is used again, and the rows they name are not sent meanwhile (held()). The connection
// that was to commit must be gone first: it is ended when it is still there (a COMMIT in flight could
// otherwise land after the rows were sent again); when it will not go, an upload stops with a message
// and the record is settled the next time.
//
// A record is one transaction, settled as a whole: it committed when its inserted rows are on the
// server with the owner and the parent links it sent (a server restarted after a crash hands out the
// ids of an uncommitted transaction again, to other clients' rows, whatever values they hold). Then:
// - every row is delivered and gets its web id, as the lost local commit would have written it; a
//   row the server changed since keeps the server's values;
// - a row the user changed since keeps its local state (not uploaded, or marked for upload) and waits
//   in UploadPending, to be sent as an update of its server row by the next upload that takes it;
// - a row deleted locally since is forgotten and its server row stays, as after any local deletion of
//   an uploaded row; only assessments, IBA counts and IBA assessments, whose local deletion reaches
//   the server, are deleted there, and only when no local row carries that server id now and the
//   row's table still exists (a named database deleted since drops tables, no rows).
// A record that did not commit writes nothing: its rows are sent again.
#include "exchange/upload/UploadPending.h"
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

    // Settles every saved record of the kind made against this server.
    void run(Busy busy = Busy::Raise);

    // Rows of the active named database (and the shared tables) that got their web ids.
    const UploadRows& recovered() const { return m_recovered; }
    // The rows of the active named database waiting to be sent as updates (read by run()).
    const UploadPending& pending() const { return m_pending; }
    // Rows of the active named database (and the shared tables) that records not settled now name,
    // or that wait to be sent to another server: not to be sent until those are settled.
    const UploadRows& held() const { return m_held; }
    const UploadServerState& server() const { return m_state; }
    // Whether run() left a record for later because its connection was still at work (Busy::Leave).
    bool leftUnsettled() const { return m_leftUnsettled; }

    static QString stillCommittingText();
    // How long run() waits for an ended connection to go.
    static void setWaitMilliseconds(int milliseconds);

protected:
    // Server rows gone (committed) that a local row named: deleted because their local rows were
    // deleted since, or replaced by the transaction of a settled record.
    virtual void serverRowsDeleted(const QList<UploadPending::Row>&) {}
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
    void hold(const UploadRecord& record);
    // Pending rows whose local rows were deleted since.
    void settleDeletedPending();
    void deleteOnServer(const QList<UploadPending::Row>& rows);

    UploadKind m_kind;
    QString m_databaseName;
    UploadServerState m_state;
    UploadRows m_recovered;
    UploadRows m_held;
    UploadPending m_pending;
    bool m_leftUnsettled = false;
};
