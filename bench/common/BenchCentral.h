#pragma once
// A central database of the benchmark's own on the private servers that knows the owner and allows the
// program's version, with a local installation pointed at it; and rows put on the server in multi-row
// inserts, so that filling it costs little of the benchmark's time.
#include "bench/common/BenchInstallation.h"
#include "bench/common/BenchServers.h"

#include <functional>

namespace bench {

class BenchCentral {
public:
    static constexpr int OwnerId = 5001;

    BenchCentral(); // throws std::runtime_error when the servers cannot be used

    BenchServers& servers() { return m_servers; }
    vak::RemoteConnection& sql() { return m_sql; }
    BenchInstallation& local() { return m_local; }
    TVakDataModule& dm() { return m_local.dm(); }
    QString database() const { return m_database; }

    // `count` rows into a server table: row i's values as SQL literals, "(...)" without the parentheses.
    void insertRows(const QString& table, const QString& columns, int count, const std::function<QString(int)>& values);

private:
    BenchServers m_servers;
    QString m_database;
    vak::RemoteConnection m_sql;
    BenchInstallation m_local;
};

} // namespace bench
