#pragma once
// The private MariaDB and FTP servers of tools/testservers for benchmarks that talk to a central
// server, and a central database of the benchmark's own on them. When VAK_BENCH_SERVERS_ENV names the
// servers.env of servers started already (as `make bench` does), those are used; otherwise the
// benchmark starts its own and stops them at the end.
#include "platform/remote/RemoteConnection.h"

#include <mysql.h>

#include <QMap>
#include <QString>
#include <QTemporaryDir>

namespace bench {

class BenchServers {
public:
    BenchServers(); // throws std::runtime_error when the servers cannot be started
    ~BenchServers();
    BenchServers(const BenchServers&) = delete;
    BenchServers& operator=(const BenchServers&) = delete;

    QString value(const char* key) const { return m_values.value(QString::fromLatin1(key)); }

    // A new database "vaktavlen_b_<random>" with every table of the test schema (observation and IBA
    // tables together), dropped when the servers object ends. Throws when it cannot be made.
    QString createDatabase();
    // An empty database of the given name (dropped at the end as well).
    void createEmptyDatabase(const QString& name);
    // Statements as the server's root, on a database or none.
    void root(const QString& database, const QByteArray& statements) const;

    // A connection of the test account to a database.
    void connect(vak::RemoteConnection& connection, const QString& database) const;
    // The same with the client library alone, for the plain-engine figures: utf8mb4, TLS whenever the
    // server offers it (as the program connects), certificate unchecked. Throws when it cannot connect.
    MYSQL* connectPlain(const QString& database) const;
    // Points a program's settings file at a database (host, port, account, INSTALLTYPE).
    void writeSettings(const QString& iniFile, const QString& database) const;

private:
    QTemporaryDir m_scratch;
    QString m_state; // set when this object started the servers
    QMap<QString, QString> m_values;
    QStringList m_databases;
};

} // namespace bench
