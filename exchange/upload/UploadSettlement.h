#pragma once
// Settles what uploads of one kind left when their outcome was never known (the answer to COMMIT
// lost, the program stopped between the server's commit and the local one), by what the server holds
// now: an upload starts with it, and so does the program.
//
// Only records made against this server, database and account are settled; the others wait until
// that server is used again. The connection that was to commit must be gone first: it is ended when
// it is still there (a COMMIT in flight could otherwise land after the rows were sent again), and
// when it will not go the upload stops with a message, to be settled the next time.
//
// A recorded row counts as delivered when the server row of its id holds what the upload set (its
// digest), not merely when the id exists: a server restarted after a crash hands out the ids of an
// uncommitted transaction again, to other users' rows. Then:
// - delivered rows get their web ids, as the lost local commit would have written them;
// - rows deleted locally since are deleted on the server;
// - when a delivered row was changed locally since, the record's rows keep their local state (not
//   uploaded, or marked for upload) and wait in UploadPending, to be sent as updates of their server
//   rows by the next upload that takes them;
// - rows the server does not hold go again as new.
#include "exchange/upload/UploadPending.h"
#include "exchange/upload/UploadRecord.h"

#include <QList>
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

    // Settles every saved record of the kind made against this server. Raises EVakError with
    // stillCommittingText() when the connection of such a record is still at work on the server.
    void run();

    // Rows of the active named database (and the fixed tables) that got their web ids.
    const RecoveredRows& recovered() const { return m_recovered; }
    // The rows of the active named database waiting to be sent as updates (read by run()).
    const UploadPending& pending() const { return m_pending; }
    const UploadServerState& server() const { return m_state; }

    static QString stillCommittingText();
    // How long run() waits for an ended connection to go.
    static void setWaitMilliseconds(int milliseconds);

protected:
    // Server rows deleted (committed) because their local rows were deleted since.
    virtual void serverRowsDeleted(const QList<UploadPending::Row>&) {}
    // An inserted row the server does not hold as sent; idInUse: another row has its id now.
    virtual void notDelivered(const UploadRecord::Entry&, bool /*idInUse*/) {}
    // Inside the local transaction, just before the record is written to the local rows; and after
    // that transaction committed.
    virtual void applying(const UploadRecord&) {}
    virtual void applied(const UploadRecord&) {}

    vak::Database& m_local;
    vak::RemoteConnection& m_server;

private:
    bool connectionGone(const UploadServerState& recorded);
    void settle(UploadRecord& record);
    // Pending rows whose local rows were deleted since: their server rows go.
    void settleDeletedPending();
    void deleteOnServer(const QList<UploadPending::Row>& rows);

    UploadKind m_kind;
    QString m_databaseName;
    UploadServerState m_state;
    RecoveredRows m_recovered;
    UploadPending m_pending;
};
