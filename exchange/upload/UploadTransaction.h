#pragma once
// One unit of work of an upload: a server transaction, and the local writes it leads to, noted in an
// UploadRecord while the server statements run. commit() saves the record (when it holds an inserted
// row) in a local commit of its own, commits the server's transaction, then writes the record to the
// local rows in one local transaction, which also removes the saved record. Leaving the scope without
// a commit rolls back the server's transaction; a record saved before stays for the next upload to
// settle (see UploadSettlement).
//
// A connection lost while the server commits gives EVakError with a Danish text saying so: whether
// the data arrived is then unknown, and the next upload finds out.
#include "exchange/upload/UploadRecord.h"

#include <functional>

namespace vak {
class Database;
class RemoteConnection;
} // namespace vak

class UploadTransaction {
public:
    UploadTransaction(vak::RemoteConnection& server, vak::Database& local, UploadRecord& record);
    ~UploadTransaction();
    UploadTransaction(const UploadTransaction&) = delete;
    UploadTransaction& operator=(const UploadTransaction&) = delete;

    // All three steps below.
    void commit();
    // Saves the record when it holds an inserted row (with the digests the server gives the rows now).
    void prepare();
    // Commits the server's transaction.
    void commitServer();
    // Writes the record to the local rows (in a local transaction of its own).
    void commitLocal();

    // The text shown when the connection was lost during the server's commit.
    static QString lostCommitText();

    // Runs before each commit, the record saved (tests use it to cut an upload there).
    enum class Step { ServerCommit, LocalCommit };
    using CommitHook = std::function<void(Step step, vak::RemoteConnection& server, vak::Database& local)>;
    static void setCommitHook(CommitHook hook);

private:
    vak::RemoteConnection& m_server;
    vak::Database& m_local;
    UploadRecord& m_record;
    bool m_serverOpen = false;
    bool m_prepared = false;
};
