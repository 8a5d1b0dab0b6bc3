#pragma once
// A central database of its own for one test: "vaktavlen_t_<random>" on the private MariaDB server,
// made from every schema file of tools/testservers/schema (observation and IBA tables in one database,
// as an INSTALLTYPE naming it gives both connections), dropped again at the end.
#include "platform/remote/RemoteConnection.h"

#include <QMap>
#include <QString>
#include <QStringList>

namespace exchangetest {

class CentralTestDatabase {
public:
    CentralTestDatabase();
    ~CentralTestDatabase();
    CentralTestDatabase(const CentralTestDatabase&) = delete;
    CentralTestDatabase& operator=(const CentralTestDatabase&) = delete;

    // Empty when it could not be made; then error() says why.
    QString name() const { return m_name; }
    QString error() const { return m_error; }

    // The test account on this database.
    vak::RemoteConnection& sql() { return m_sql; }
    // A new connection of the test account (after the server was started again).
    void reconnect();
    // Statements as the server's root (over its socket), e.g. triggers.
    void root(const QString& statements) const;

    // Points a program's settings file at this database (host, port, account, INSTALLTYPE).
    void writeSettings(const QString& iniFile) const;

    // One value of a query on this database.
    QVariant value(const QString& sql, const vak::RemoteParams& params = {});
    // Every row of a query, each row's values joined by "|" (null as "null").
    QStringList rows(const QString& sql, const vak::RemoteParams& params = {});

private:
    QMap<QString, QString> m_server;
    QString m_name;
    QString m_error;
    vak::RemoteConnection m_sql;
};

} // namespace exchangetest
