/*
 * Runs the commit of one upload unit in a fixed order. prepare() saves the record together with
 * the digests, then the server commits, then the record is applied locally. The constructor opens
 * the server transaction, and the destructor rolls it back unless commitServer has begun. A
 * process-wide hook can run before each of the two commits.
 */
#include "exchange/upload/UploadTransaction.h"

#include "core/LocalTransaction.h"
#include "core/VakError.h"
#include "platform/db/Database.h"
#include "platform/remote/RemoteConnection.h"
#include "platform/remote/RemoteError.h"

namespace {
// A function-local static shared by every transaction and empty until setCommitHook gives it a
// function.
UploadTransaction::CommitHook& commitHook() {
    static UploadTransaction::CommitHook hook;
    return hook;
}
} // namespace

void UploadTransaction::setCommitHook(CommitHook hook) {
    commitHook() = std::move(hook);
}

QString UploadTransaction::lostCommitText() {
    return QStringLiteral(
        "Forbindelsen til den centrale database blev afbrudt, mens data blev gemt. Det er derfor uvist, om "
        "de nåede frem. Ved næste upload undersøger programmet, hvad der nåede frem til den centrale "
        "database, så intet bliver sendt to gange.");
}

UploadTransaction::UploadTransaction(vak::RemoteConnection& server, vak::Database& local, UploadRecord& record)
    : m_server(server), m_local(local), m_record(record) {
    m_server.startTransaction();
    // From here until commitServer, leaving the scope makes the destructor roll back.
    m_serverOpen = true;
}

UploadTransaction::~UploadTransaction() {
    // Rolling back after an error: a second failure here must not hide the first.
    if (m_serverOpen) {
        try {
            // Skips the rollback on a dropped connection, and swallows anything the rollback
            // throws so the exception already in flight is the one reported.
            if (m_server.isConnected())
                m_server.rollback();
        } catch (...) {
        }
    }
}

void UploadTransaction::commit() {
    prepare();
    commitServer();
    commitLocal();
}

void UploadTransaction::prepare() {
    // m_prepared makes this run at most once, so the second call from commitServer after commit()
    // does nothing. The record is saved only when it holds an inserted row.
    if (!m_prepared && m_record.hasInserts()) {
        // The digests of the rows as this transaction leaves them, read before its commit.
        m_record.noteDigests(m_local, m_server);
        m_record.save(m_local);
    }
    m_prepared = true;
}

void UploadTransaction::commitServer() {
    prepare();
    if (commitHook())
        commitHook()(Step::ServerCommit, m_server, m_local);
    // Cleared before the commit, so a commit that throws is not followed by a rollback: the
    // outcome on the server is then unknown and is left for the next upload.
    m_serverOpen = false;
    try {
        m_server.commit();
    } catch (const vak::RemoteError& e) {
        // Only a lost connection becomes EVakError with lostCommitText; every other server error
        // is rethrown unchanged.
        if (e.isConnectionLost())
            throw EVakError(lostCommitText());
        throw;
    }
}

void UploadTransaction::commitLocal() {
    if (commitHook())
        commitHook()(Step::LocalCommit, m_server, m_local);
    // An empty record leaves the local database untouched, with no local transaction opened.
    if (m_record.isEmpty())
        return;
    // apply and its local commit run inside one local transaction.
    LocalTransaction transaction(m_local);
    m_record.apply(m_local);
    transaction.commit();
}
