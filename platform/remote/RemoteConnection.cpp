/*
 * Wraps one Connector/C session. connect() configures and opens the handle, and every
 * parameterised statement goes through run(). run() takes a MysqlStatement from a
 * most-recently-used list or prepares it, executes it, then updates what the client knows of
 * LAST_INSERT_ID(). That value is set by plain inserts into tables whose AUTO_INCREMENT column was
 * looked up and cached, and it lets query() answer SELECT LAST_INSERT_ID() locally once the
 * answer's shape is known. A RemoteError in run() clears it; a lost connection also drops the
 * handle and every statement. Transactions and KILL use the plain-text runPlain().
 */
#include "platform/remote/RemoteConnection.h"

#include "platform/remote/InsertIdStatements.h"
#include "platform/remote/MysqlStatement.h"
#include "platform/remote/NamedParameterSql.h"
#include "platform/remote/RemoteError.h"

#include <QFile>

#include <errmsg.h>
#include <mysql.h>

#include <QRegularExpression>

#include <mutex>

namespace vak {

namespace {

// When the list is full, the least recently used statement at the back is destroyed to make room.
constexpr std::size_t MaxPreparedStatements = 32;

void initLibrary() {
    static std::once_flag once;
    // call_once makes concurrent first constructions initialise the library exactly once.
    std::call_once(once, [] { mysql_library_init(0, nullptr, nullptr); });
}

} // namespace

RemoteConnection::RemoteConnection() {
    initLibrary();
}

RemoteConnection::~RemoteConnection() {
    disconnect();
}

void RemoteConnection::connect(const QString& host, int port, const QString& user, const QString& password,
                               const QString& database) {
    disconnect();
    MYSQL* mysql = mysql_init(nullptr);
    if (!mysql)
        throw RemoteError(CR_OUT_OF_MEMORY, QStringLiteral("Der er ikke hukommelse nok til en ny forbindelse."));

    const my_bool off = 0;
    const unsigned connectTimeout = unsigned(m_options.connectTimeoutSeconds);
    const unsigned readTimeout = unsigned(m_options.readTimeoutSeconds);
    const unsigned writeTimeout = unsigned(m_options.writeTimeoutSeconds);
    const unsigned noLocalFiles = 0; // the server may never make us send a local file
    // With reconnect off, a lost connection surfaces as an error instead of silently starting a
    // session without the prepared statements, transaction or LAST_INSERT_ID() the client relies
    // on.
    mysql_options(mysql, MYSQL_OPT_RECONNECT, &off);
    mysql_options(mysql, MYSQL_SET_CHARSET_NAME, "utf8mb4");
    mysql_options(mysql, MYSQL_OPT_CONNECT_TIMEOUT, &connectTimeout);
    mysql_options(mysql, MYSQL_OPT_READ_TIMEOUT, &readTimeout);
    mysql_options(mysql, MYSQL_OPT_WRITE_TIMEOUT, &writeTimeout);
    mysql_options(mysql, MYSQL_OPT_LOCAL_INFILE, &noLocalFiles);
    if (m_options.compression)
        mysql_options(mysql, MYSQL_OPT_COMPRESS, nullptr);
    const QByteArray caFile = QFile::encodeName(m_options.tlsCaFile);
    if (m_options.tlsRequired) {
        const my_bool on = 1;
        mysql_options(mysql, MYSQL_OPT_SSL_ENFORCE, &on);
        mysql_options(mysql, MYSQL_OPT_SSL_VERIFY_SERVER_CERT, &on);
        if (!caFile.isEmpty())
            mysql_options(mysql, MYSQL_OPT_SSL_CA, caFile.constData());
    } else {
        // TLS whenever the server offers it, its certificate unchecked; a server without it is still
        // reached (said outright: newer connector libraries check by default).
        const my_bool off = 0;
        mysql_ssl_set(mysql, nullptr, nullptr, nullptr, nullptr, nullptr);
        mysql_options(mysql, MYSQL_OPT_SSL_VERIFY_SERVER_CERT, &off);
    }

    const QByteArray h = host.toUtf8(), u = user.toUtf8(), p = password.toUtf8(), d = database.toUtf8();
    if (!mysql_real_connect(mysql, h.constData(), u.constData(), p.constData(),
                            database.isEmpty() ? nullptr : d.constData(), unsigned(port), nullptr, 0)) {
        // The error is built before mysql_close, which frees the handle its code and message are
        // read from.
        const RemoteError error(int(mysql_errno(mysql)), QString::fromUtf8(mysql_error(mysql)),
                                QString::fromLatin1(mysql_sqlstate(mysql)), true);
        mysql_close(mysql);
        throw error;
    }
    m_mysql = mysql;
    m_database = database;
    m_lastInsertId = 0;
    // A fresh session's LAST_INSERT_ID() is 0, so it is known without asking.
    m_knownLastInsertId = 0; // a new session's LAST_INSERT_ID()
}

void RemoteConnection::disconnect() {
    // The statements are cleared before the handle they were prepared on is closed.
    m_statements.clear(); // statements belong to the connection
    // Cached column lookups, temporary tables among them, belong to the closed session.
    m_autoIncrementColumns.clear();
    m_knownLastInsertId.reset();
    if (m_mysql)
        mysql_close(m_mysql);
    m_mysql = nullptr;
    m_inTransaction = false;
}

QString RemoteConnection::tlsCipher() const {
    const char* cipher = m_mysql ? mysql_get_ssl_cipher(m_mysql) : nullptr;
    return cipher ? QString::fromLatin1(cipher) : QString();
}

bool RemoteConnection::ping() {
    if (!m_mysql)
        return false;
    if (mysql_ping(m_mysql) == 0)
        return true;
    // A failed ping counts as a lost connection; the caller must connect again.
    disconnect();
    return false;
}

st_mysql* RemoteConnection::handle() {
    if (!m_mysql)
        throw RemoteError(CR_SERVER_GONE_ERROR, QStringLiteral("Der er ikke forbindelse til databaseserveren."));
    return m_mysql;
}

void RemoteConnection::fail() {
    const RemoteError error(int(mysql_errno(m_mysql)), QString::fromUtf8(mysql_error(m_mysql)),
                            QString::fromLatin1(mysql_sqlstate(m_mysql)));
    // Only a lost connection drops the handle; after other errors it stays open.
    if (error.isConnectionLost())
        disconnect();
    throw error;
}

RemoteConnection::PreparedStatement& RemoteConnection::prepared(const QString& sql) {
    for (auto it = m_statements.begin(); it != m_statements.end(); ++it) {
        if (it->sql == sql) {
            // splice moves the hit to the front without copying, keeping the list in
            // most-recently-used order.
            m_statements.splice(m_statements.begin(), m_statements, it);
            return m_statements.front();
        }
    }
    MYSQL* mysql = handle();
    const NamedParameterSql parsed(sql);
    // An unnamed "?" would leave a placeholder with no name to take its value by.
    if (parsed.bareQuestionMarks() > 0)
        throw RemoteError(
            0, QStringLiteral("Sætningen indeholder et '?' uden navn; parametrene skal have navne (:NAVN)."));
    // insertIdsOf may run SHOW COLUMNS through query(), which reorders and may trim the list; the
    // new entry is pushed only after that.
    const InsertIds insertIds = insertIdsOf(sql); // may ask the server: before this statement is kept
    auto statement = std::make_unique<MysqlStatement>(mysql, parsed);
    if (m_statements.size() >= MaxPreparedStatements)
        m_statements.pop_back();
    const QStringList names = parsed.placeholderNames();
    QStringList keys;
    for (const QString& name : names)
        keys << RemoteParams::keyOf(name);
    // answerColumns and answerType stay empty until query() sees the server's first answer.
    m_statements.push_front({sql, names, keys, std::move(statement), insertIds, {}, {}});
    return m_statements.front();
}

const RemoteConnection::PreparedStatement* RemoteConnection::kept(const QString& sql) const {
    for (const PreparedStatement& p : m_statements)
        if (p.sql == sql)
            return &p;
    return nullptr;
}

RemoteConnection::InsertIds RemoteConnection::insertIdsOf(const QString& sql) {
    if (isLastInsertIdQuery(sql))
        return InsertIds::Query;
    if (const std::optional<PlainInsert> insert = parsePlainInsert(sql)) {
        const std::optional<QString> column = autoIncrementColumn(insert->schema, insert->table);
        // An explicit value in the AUTO_INCREMENT column is reported with the result but leaves
        // LAST_INSERT_ID() as it was.
        if (column && !insert->columns.contains(*column, Qt::CaseInsensitive))
            return InsertIds::Generated;
        return InsertIds::Unknown;
    }
    // CALL counts here too, as a procedure may change tables; all of these also make
    // LAST_INSERT_ID() unknown in run().
    static const QRegularExpression schemaChange(QStringLiteral("^\\s*(ALTER|CREATE|DROP|RENAME|TRUNCATE|USE|CALL)\\b"),
                                                 QRegularExpression::CaseInsensitiveOption);
    return schemaChange.match(sql).hasMatch() ? InsertIds::SchemaChange : InsertIds::Unknown;
}

std::optional<QString> RemoteConnection::autoIncrementColumn(const QString& schema, const QString& table) {
    const QString key = schema + QLatin1Char('.') + table;
    const auto cached = m_autoIncrementColumns.constFind(key);
    // A failed lookup (nothing) is cached as well, so the table is not asked about again until the
    // cache is cleared.
    if (cached != m_autoIncrementColumns.constEnd())
        return *cached;
    auto quoted = [](QString name) {
        // A backquote in a name is doubled: a`b becomes `a``b`.
        return QLatin1Char('`') + name.replace(QLatin1Char('`'), QStringLiteral("``")) + QLatin1Char('`');
    };
    std::optional<QString> column;
    try {
        // The server finds the table as the insert will (temporary tables too).
        const RemoteResult columns =
            query(QStringLiteral("SHOW COLUMNS FROM ") +
                  (schema.isEmpty() ? QString() : quoted(schema) + QLatin1Char('.')) + quoted(table));
        // The server answered: "" means no AUTO_INCREMENT column, unlike nothing, which means no
        // answer.
        column = QString();
        const int field = columns.indexOf(QStringLiteral("Field")), extra = columns.indexOf(QStringLiteral("Extra"));
        // If either header is missing, the loop does not run and "" stays.
        for (int r = 0; r < columns.rowCount() && field >= 0 && extra >= 0; ++r)
            if (columns.value(r, extra).toString().contains(QLatin1String("auto_increment"), Qt::CaseInsensitive))
                column = columns.value(r, field).toString();
    } catch (const RemoteError& e) {
        // Any other error leaves column empty, so the insert is classed Unknown.
        if (e.isConnectionLost())
            throw;
    }
    m_autoIncrementColumns.insert(key, column);
    return column;
}

void RemoteConnection::forget(const QString& sql) {
    m_statements.remove_if([&](const PreparedStatement& p) { return p.sql == sql; });
}

template <typename Work> auto RemoteConnection::run(const QString& sql, const RemoteParams& params, Work work) {
    try {
        PreparedStatement& p = prepared(sql);
        p.statement->execute(p.names, p.keys, params);
        // Taken after every statement for lastInsertId(), apart from what is known of
        // LAST_INSERT_ID().
        m_lastInsertId = p.statement->insertId();
        switch (p.insertIds) {
        case InsertIds::Generated:
            if (m_lastInsertId > 0)
                m_knownLastInsertId = m_lastInsertId;
            else
                m_knownLastInsertId.reset();
            break;
        case InsertIds::Query:
            break; // the answer tells
        case InsertIds::SchemaChange:
            m_autoIncrementColumns.clear();
            [[fallthrough]];
        case InsertIds::Unknown:
            m_knownLastInsertId.reset();
            break;
        }
        // work runs after this bookkeeping, so query() can still set the known value from a
        // fetched answer.
        return work(p);
    } catch (const RemoteError& e) {
        // Any failure, a LAST_INSERT_ID() query's included, leaves the value unknown.
        m_knownLastInsertId.reset();
        if (e.isConnectionLost())
            disconnect();
        else
            forget(sql); // prepared afresh next time, in a clean state
        throw;
    }
}

quint64 RemoteConnection::exec(const QString& sql, const RemoteParams& params) {
    return run(sql, params, [](PreparedStatement& p) {
        const quint64 rows = p.statement->affectedRows();
        p.statement->discardResult();
        return rows;
    });
}

RemoteResult RemoteConnection::query(const QString& sql, const RemoteParams& params) {
    // With no parameters and a known value, a kept LAST_INSERT_ID() statement whose answer shape
    // was learned is answered locally: after an insert reporting 42, it returns one row [42] under
    // the column the server named before.
    if (m_knownLastInsertId && params.count() == 0) {
        const PreparedStatement* p = kept(sql);
        if (p && p->insertIds == InsertIds::Query && !p->answerColumns.isEmpty()) {
            QVariant value = QVariant::fromValue(*m_knownLastInsertId);
            // Converting to the type of the server's earlier answer keeps local and server answers
            // alike.
            value.convert(p->answerType);
            return RemoteResult(p->answerColumns, {{value}});
        }
    }
    return run(sql, params, [this](PreparedStatement& p) {
        RemoteResult result = p.statement->fetchAll();
        // Only a one-row, one-column answer is learned, and its value becomes the known one.
        if (p.insertIds == InsertIds::Query && result.rowCount() == 1 && result.columnCount() == 1) {
            p.answerColumns = result.columns();
            p.answerType = result.value(0, 0).metaType();
            m_knownLastInsertId = result.value(0, 0).toULongLong();
        }
        return result;
    });
}

void RemoteConnection::queryEach(const QString& sql, const RemoteParams& params,
                                 const std::function<void(const QList<RemoteColumn>&)>& columns,
                                 const std::function<void(QVariantList&)>& row) {
    // Going through query() lets the local answer apply; streaming one row would gain nothing.
    if (isLastInsertIdQuery(sql)) {
        // One row, which query() may answer without a round trip.
        RemoteResult result = query(sql, params);
        // A result without columns calls nothing, as on the streamed path.
        if (result.columnCount() > 0)
            columns(result.columns());
        for (QVariantList& values : result.takeRows())
            row(values);
        return;
    }
    run(sql, params, [&](PreparedStatement& p) {
        // Streamed, so the row count is 0 and is not passed on.
        p.statement->fetchEach([&](const QList<RemoteColumn>& described, quint64) { columns(described); }, row, true);
        // run() needs a returned value to deduce its type.
        return 0;
    });
}

void RemoteConnection::killConnection(quint64 connectionId) {
    // KILL takes no parameters; the id is a number.
    runPlain(QByteArrayLiteral("KILL CONNECTION ").append(QByteArray::number(connectionId)).constData());
}

void RemoteConnection::runPlain(const char* statement) {
    if (mysql_query(handle(), statement) != 0)
        fail();
}

void RemoteConnection::startTransaction() {
    // runPlain throws when the server refuses, so the flag is set only after success.
    runPlain("START TRANSACTION");
    m_inTransaction = true;
}

void RemoteConnection::commit() {
    // Cleared before the call, so inTransaction() is false even when the commit fails.
    m_inTransaction = false;
    if (mysql_commit(handle()) != 0)
        fail();
}

void RemoteConnection::rollback() {
    m_inTransaction = false;
    if (mysql_rollback(handle()) != 0)
        fail();
}

} // namespace vak
