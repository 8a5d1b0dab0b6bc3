/*
 * Builds a benchmark's own central database on the private servers and points a fresh local
 * installation at it, with the same owner known on both sides; insertRows fills server tables in
 * batched multi-row INSERT statements.
 */
#include "bench/common/BenchCentral.h"

namespace bench {

namespace {
constexpr int RowsPerInsert = 1000;
}

BenchCentral::BenchCentral() {
    m_database = m_servers.createDatabase();
    m_servers.connect(m_sql, m_database);
    // The owner row on the server uses OwnerId 5001 and password 'pw', the same pair setOwner
    // writes into the local system table below.
    m_sql.exec(QStringLiteral("INSERT INTO OBSERDATA (id, initialer, obserkode, fornavn, efternavn, password) VALUES "
                              "(%1, 'EJ', 'EJER', 'Eva', 'Ejer', 'pw')")
                   .arg(OwnerId));
    // The version row carries the same text that BenchInstallation sets as the data module's
    // ProgramVersion.
    m_sql.exec(QStringLiteral("INSERT INTO SYS_PRG_VER VALUES ('3.1.3.07', '012345', '')"));
    m_servers.writeSettings(m_local.iniFile(), m_database);
    m_local.setOwner(OwnerId, QStringLiteral("pw"));
}

void BenchCentral::insertRows(const QString& table, const QString& columns, int count,
                              const std::function<QString(int)>& values) {
    // Rows go in batches of RowsPerInsert: for count 2500 this runs three statements of 1000, 1000
    // and 500 rows, and for count 0 it runs none.
    for (int first = 0; first < count; first += RowsPerInsert) {
        QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES ").arg(table, columns);
        for (int i = first; i < std::min(count, first + RowsPerInsert); ++i)
            sql += (i == first ? QStringLiteral("(") : QStringLiteral(",(")) + values(i) + QLatin1Char(')');
        m_sql.exec(sql);
    }
}

} // namespace bench
