#pragma once
// The two transactions of one upload: the server's and the local database's, started in that order.
// commit() commits the server's first, then the local one; leaving the scope without a commit rolls
// back whatever is still open, the local one first.
#include <functional>

namespace vak {
class Database;
class RemoteConnection;
} // namespace vak

class UploadTransaction {
public:
    UploadTransaction(vak::RemoteConnection& server, vak::Database& local);
    ~UploadTransaction();
    UploadTransaction(const UploadTransaction&) = delete;
    UploadTransaction& operator=(const UploadTransaction&) = delete;

    void commit();

    // Runs in commit() before either side commits (tests use it to make a commit fail).
    using CommitHook = std::function<void(vak::RemoteConnection& server, vak::Database& local)>;
    static void setBeforeCommitHook(CommitHook hook);

private:
    vak::RemoteConnection& m_server;
    vak::Database& m_local;
    bool m_localOpen = false;
    bool m_serverOpen = false;
};
