/*
 * Creates a database of its own for a test by piping CREATE DATABASE and every .sql file of two
 * schema folders to the mariadb command-line client as root over the socket, then connects the
 * test account to it. A non-empty error leaves the name empty, so the destructor drops only a
 * database that was made. Later, root() runs statements as root, and value() and rows() read
 * through the test account's connection.
 */
#include "tests/exchange/CentralTestDatabase.h"

#include "platform/settings/IniFile.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QProcess>
#include <QRandomGenerator>

namespace exchangetest {

namespace {

// Runs the mariadb client without option files, as root over MYSQL_ROOT_SOCKET, selects the
// database when one is named and feeds it the script on stdin. It returns an empty string on
// success, a short text when the client does not start within 10 s or finish within 60 s, and
// otherwise the client's stderr.
QString runRoot(const QMap<QString, QString>& server, const QString& database, const QByteArray& input) {
    QProcess client;
    QStringList args{QStringLiteral("--no-defaults"), QStringLiteral("-uroot"),
                     QStringLiteral("--socket=") + server.value(QStringLiteral("MYSQL_ROOT_SOCKET"))};
    if (!database.isEmpty())
        args << database;
    client.start(QStringLiteral("mariadb"), args);
    if (!client.waitForStarted(10000))
        return QStringLiteral("the mariadb client did not start");
    client.write(input);
    client.closeWriteChannel();
    if (!client.waitForFinished(60000))
        return QStringLiteral("the mariadb client did not finish");
    if (client.exitStatus() != QProcess::NormalExit || client.exitCode() != 0)
        return QString::fromUtf8(client.readAllStandardError());
    return {};
}

} // namespace

CentralTestDatabase::CentralTestDatabase() : m_server(vaktest::serverSettings()) {
    // Without server settings nothing is created, and only error() tells why.
    if (m_server.isEmpty()) {
        m_error = QStringLiteral("no test servers");
        return;
    }
    // The 64-bit random number written in base 36 makes each test's database name unlikely to
    // collide with another's.
    const QString name = QStringLiteral("vaktavlen_t_%1").arg(QRandomGenerator::global()->generate64(), 0, 36);
    // Backticks quote the name in the statements; the USE makes every schema file that follows
    // create its tables in the new database.
    QByteArray script = "CREATE DATABASE `" + name.toUtf8() +
                        "` CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_ci;\nUSE `" + name.toUtf8() + "`;\n";
    const QDir schema(vaktest::sourceDir() + QStringLiteral("/tools/testservers/schema"));
    for (const QString& folder : {QStringLiteral("vaktavlen_dk001"), QStringLiteral("vaktavlen_dk_iba")}) {
        const QDir dir(schema.filePath(folder));
        // Files are read sorted by name, so they always run in the same order.
        for (const QString& file : dir.entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name)) {
            QFile f(dir.filePath(file));
            if (!f.open(QIODevice::ReadOnly)) {
                m_error = QStringLiteral("cannot read ") + f.fileName();
                return;
            }
            // A newline keeps the end of one file apart from the start of the next.
            script += f.readAll() + "\n";
        }
    }
    // The whole script runs in one client call; on failure m_name stays empty, so no connection is
    // made and nothing is dropped later.
    m_error = runRoot(m_server, {}, script);
    if (!m_error.isEmpty())
        return;
    m_name = name;
    reconnect();
}

void CentralTestDatabase::reconnect() {
    // The port setting is converted with toInt, which gives 0 when it is not a number.
    m_sql.connect(m_server.value(QStringLiteral("MYSQL_HOST")), m_server.value(QStringLiteral("MYSQL_PORT")).toInt(),
                  m_server.value(QStringLiteral("MYSQL_USER")), m_server.value(QStringLiteral("MYSQL_PASSWORD")),
                  m_name);
}

CentralTestDatabase::~CentralTestDatabase() {
    // The test account's connection is ended before the drop; the drop's own error text is
    // ignored.
    m_sql.disconnect();
    if (!m_name.isEmpty())
        runRoot(m_server, {}, "DROP DATABASE IF EXISTS `" + m_name.toUtf8() + "`;\n");
}

// Runs with this database selected and turns any client error into a std::runtime_error that
// carries the client's message.
void CentralTestDatabase::root(const QString& statements) const {
    const QString error = runRoot(m_server, m_name, statements.toUtf8());
    if (!error.isEmpty())
        throw std::runtime_error(error.toStdString());
}

void CentralTestDatabase::writeSettings(const QString& iniFile) const {
    vak::IniFile ini(iniFile);
    ini.WriteString(QStringLiteral("SYSTEM"), QStringLiteral("SERVERHOST"),
                    m_server.value(QStringLiteral("MYSQL_HOST")));
    // INSTALLTYPE gets this database's name, so a program started with this file uses the test
    // database.
    ini.WriteString(QStringLiteral("SYSTEM"), QStringLiteral("INSTALLTYPE"), m_name);
    ini.WriteString(QStringLiteral("SERVER"), QStringLiteral("PORT"), m_server.value(QStringLiteral("MYSQL_PORT")));
    ini.WriteString(QStringLiteral("SERVER"), QStringLiteral("ACCOUNT"), m_server.value(QStringLiteral("MYSQL_USER")));
    ini.WriteString(QStringLiteral("SERVER"), QStringLiteral("PASSWORD"),
                    m_server.value(QStringLiteral("MYSQL_PASSWORD")));
}

// The first column of the first row, or a null QVariant when the query returned no rows.
QVariant CentralTestDatabase::value(const QString& sql, const vak::RemoteParams& params) {
    const vak::RemoteResult result = m_sql.query(sql, params);
    return result.isEmpty() ? QVariant() : result.value(0, 0);
}

QStringList CentralTestDatabase::rows(const QString& sql, const vak::RemoteParams& params) {
    const vak::RemoteResult result = m_sql.query(sql, params);
    QStringList lines;
    for (const QVariantList& row : result.rows()) {
        QStringList values;
        for (const QVariant& v : row)
            values << (v.isNull() ? QStringLiteral("null") : v.toString());
        lines << values.join(QLatin1Char('|'));
    }
    return lines;
}

} // namespace exchangetest
