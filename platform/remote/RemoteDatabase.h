#pragma once
// A connection component for one central database: it holds the connection and opens it with
// parameters taken from a source function just before each connect, so changed settings count at
// the next connect. Queries on it open it when it is closed; it stays open until close().
#include "platform/remote/RemoteConnection.h"

#include <QString>

#include <functional>

namespace vak {

struct RemoteServerParams {
    QString host;
    int port = 3306;
    QString user;
    QString password;
    QString database;
    bool compression = false;
    bool tlsRequired = false; // see RemoteConnectOptions
    QString tlsCaFile;
};

// Connects the connection with the parameters (its timeouts stay as set); throws RemoteError when
// refused or when no host is set.
void ConnectWith(RemoteConnection& connection, const RemoteServerParams& params);

class RemoteDatabase {
public:
    using ParamsSource = std::function<RemoteServerParams()>;

    explicit RemoteDatabase(ParamsSource source = {}) : m_source(std::move(source)) {}
    RemoteDatabase(const RemoteDatabase&) = delete;
    RemoteDatabase& operator=(const RemoteDatabase&) = delete;

    void setParamsSource(ParamsSource source) { m_source = std::move(source); }
    // Connects with the source's parameters when not connected; throws RemoteError when refused.
    void open();
    void close() { m_connection.disconnect(); }
    bool isConnected() const { return m_connection.isConnected(); }
    // The database the open connection uses.
    QString databaseName() const { return m_connection.database(); }

    RemoteConnection& connection() { return m_connection; }

private:
    ParamsSource m_source;
    RemoteConnection m_connection;
};

} // namespace vak
