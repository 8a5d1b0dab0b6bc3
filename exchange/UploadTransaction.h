#pragma once
// The two transactions of one upload: the server's and the local database's, started in that order.
// commit() commits the local one first, then the server's; leaving the scope without a commit rolls
// back the local one, then the server's.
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

private:
    vak::RemoteConnection& m_server;
    vak::Database& m_local;
    bool m_localOpen = false;
    bool m_serverOpen = false;
};
