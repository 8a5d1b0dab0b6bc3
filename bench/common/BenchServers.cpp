/*
 * Gives benchmarks the test MariaDB and FTP servers and databases of their own on them. The
 * constructor reads connection values from a servers.env file, either one shared through the
 * environment or one written by the start script it runs itself. Every database created here is
 * listed and dropped in the destructor, and servers this object started are stopped there as well.
 * All root work goes through the mariadb command-line client on the root socket, and the account
 * values feed both the program's connection and the plain client library.
 */
#include "bench/common/BenchServers.h"

#include "platform/settings/IniFile.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>

#include <stdexcept>

namespace bench {

namespace {

// Each line is split at its first '=' and both sides are trimmed, so "HOST = a=b" gives HOST →
// "a=b". Lines without '=' or starting with one are ignored, a repeated key keeps the later value,
// and quotes are kept as written.
QMap<QString, QString> readEnv(const QString& path) {
    QMap<QString, QString> values;
    QFile env(path);
    if (!env.open(QIODevice::ReadOnly | QIODevice::Text))
        throw std::runtime_error("cannot read " + path.toStdString());
    for (const QByteArray& line : env.readAll().split('\n')) {
        const qsizetype eq = line.indexOf('=');
        if (eq > 0)
            values.insert(QString::fromUtf8(line.left(eq)).trimmed(), QString::fromUtf8(line.mid(eq + 1)).trimmed());
    }
    return values;
}

// The script gets the command and the state folder it keeps its servers in. Its standard error
// passes through to ours, and it may take three minutes before a timeout or nonzero exit throws.
void runScript(const QString& command, const QString& state) {
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(QStringLiteral("bash"), {QStringLiteral(VAK_TESTSERVERS_SCRIPT), command, state});
    if (!p.waitForFinished(180000) || p.exitCode() != 0)
        throw std::runtime_error("the test servers did not " + command.toStdString());
}

} // namespace

BenchServers::BenchServers() {
    const QString shared = qEnvironmentVariable("VAK_BENCH_SERVERS_ENV");
    // Shared servers leave m_state empty, which tells the destructor not to stop them.
    if (!shared.isEmpty()) {
        m_values = readEnv(shared);
        return;
    }
    // The start script writes servers.env into this state folder, which lives inside the scratch
    // directory for as long as this object exists.
    m_state = m_scratch.filePath(QStringLiteral("servers"));
    runScript(QStringLiteral("start"), m_state);
    m_values = readEnv(m_state + QStringLiteral("/servers.env"));
}

BenchServers::~BenchServers() {
    // Destructors must not throw, so a failed drop is ignored and the remaining databases are
    // still tried.
    for (const QString& name : m_databases) {
        try {
            root({}, "DROP DATABASE IF EXISTS `" + name.toUtf8() + "`;\n");
        } catch (const std::exception&) {
        }
    }
    if (!m_state.isEmpty()) {
        try {
            runScript(QStringLiteral("stop"), m_state);
        } catch (const std::exception&) {
        }
    }
}

void BenchServers::root(const QString& database, const QByteArray& statements) const {
    QProcess client;
    // --no-defaults keeps any user or system option files from changing the client's behaviour,
    // and the root socket gives root access without a password.
    QStringList args{QStringLiteral("--no-defaults"), QStringLiteral("-uroot"),
                     QStringLiteral("--socket=") + value("MYSQL_ROOT_SOCKET")};
    if (!database.isEmpty())
        args << database;
    client.start(QStringLiteral("mariadb"), args);
    if (!client.waitForStarted(10000))
        throw std::runtime_error("the mariadb client did not start");
    client.write(statements);
    // Closing the write channel sends end-of-input, which lets the client finish once it has run
    // the statements; without it waitForFinished would wait out its two minutes.
    client.closeWriteChannel();
    if (!client.waitForFinished(120000) || client.exitStatus() != QProcess::NormalExit || client.exitCode() != 0)
        throw std::runtime_error("mariadb: " + client.readAllStandardError().toStdString());
}

void BenchServers::createEmptyDatabase(const QString& name) {
    root({}, "CREATE DATABASE `" + name.toUtf8() + "` CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_ci;\n");
    m_databases << name;
}

QString BenchServers::createDatabase() {
    // The name takes a random 64-bit number written in base 36, so benchmarks sharing one server
    // get different databases.
    const QString name = QStringLiteral("vaktavlen_b_%1").arg(QRandomGenerator::global()->generate64(), 0, 36);
    // The empty database is registered for dropping before the schema loads, so a failing schema
    // script still leaves nothing behind.
    createEmptyDatabase(name);
    QByteArray script;
    const QDir schema(QStringLiteral(VAK_TESTSERVERS_SCHEMA));
    // Both schema folders go, in this order, each with its .sql files sorted by name, into one
    // script run by one client call.
    for (const QString& folder : {QStringLiteral("vaktavlen_dk001"), QStringLiteral("vaktavlen_dk_iba")}) {
        const QDir dir(schema.filePath(folder));
        for (const QString& file : dir.entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name)) {
            QFile f(dir.filePath(file));
            if (!f.open(QIODevice::ReadOnly))
                throw std::runtime_error("cannot read " + f.fileName().toStdString());
            script += f.readAll() + "\n";
        }
    }
    root(name, script);
    return name;
}

void BenchServers::connect(vak::RemoteConnection& connection, const QString& database) const {
    connection.connect(value("MYSQL_HOST"), value("MYSQL_PORT").toInt(), value("MYSQL_USER"), value("MYSQL_PASSWORD"),
                       database);
}

MYSQL* BenchServers::connectPlain(const QString& database) const {
    // The caller owns the returned handle and closes it with mysql_close.
    MYSQL* mysql = mysql_init(nullptr);
    const my_bool off = 0;
    mysql_options(mysql, MYSQL_SET_CHARSET_NAME, "utf8mb4");
    // All-null TLS settings ask the client to use TLS when the server offers it, and the option
    // below turns off certificate verification.
    mysql_ssl_set(mysql, nullptr, nullptr, nullptr, nullptr, nullptr);
    mysql_options(mysql, MYSQL_OPT_SSL_VERIFY_SERVER_CERT, &off);
    // The byte arrays stay alive through mysql_real_connect, so the constData pointers it receives
    // stay valid; the error text is copied before mysql_close frees the handle.
    const QByteArray host = value("MYSQL_HOST").toUtf8(), user = value("MYSQL_USER").toUtf8(),
                     password = value("MYSQL_PASSWORD").toUtf8(), db = database.toUtf8();
    if (!mysql_real_connect(mysql, host.constData(), user.constData(), password.constData(), db.constData(),
                            value("MYSQL_PORT").toUInt(), nullptr, 0)) {
        const std::string error = mysql_error(mysql);
        mysql_close(mysql);
        throw std::runtime_error("connect: " + error);
    }
    return mysql;
}

void BenchServers::writeSettings(const QString& iniFile, const QString& database) const {
    vak::IniFile ini(iniFile);
    ini.WriteString(QStringLiteral("SYSTEM"), QStringLiteral("SERVERHOST"), value("MYSQL_HOST"));
    // INSTALLTYPE carries the database name that the program's settings point at.
    ini.WriteString(QStringLiteral("SYSTEM"), QStringLiteral("INSTALLTYPE"), database);
    ini.WriteString(QStringLiteral("SERVER"), QStringLiteral("PORT"), value("MYSQL_PORT"));
    ini.WriteString(QStringLiteral("SERVER"), QStringLiteral("ACCOUNT"), value("MYSQL_USER"));
    ini.WriteString(QStringLiteral("SERVER"), QStringLiteral("PASSWORD"), value("MYSQL_PASSWORD"));
}

} // namespace bench
