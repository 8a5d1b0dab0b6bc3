#pragma once
// One connection to a central MySQL/MariaDB database.
//
// Statements take named parameters (":NAME", see NamedParameterSql) whose values are always bound
// through a prepared statement, never written into the text. The connection never reconnects by
// itself: a lost connection shows as a RemoteError and isConnected() turning false, and the caller
// connects again. Text goes both ways as UTF-8 (utf8mb4). Host, account and password come from the
// caller and are never logged. One thread at a time may use a connection. The last statements run
// stay prepared on the server, so running one again costs one round trip. SELECT LAST_INSERT_ID()
// right after a plain INSERT that generated an id costs none: the insert's own result carries the id
// (see query()).
#include "platform/remote/RemoteParams.h"
#include "platform/remote/RemoteResult.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <list>
#include <memory>
#include <optional>

struct st_mysql;

namespace vak {

class MysqlStatement;

struct RemoteConnectOptions {
    int connectTimeoutSeconds = 20;
    // A long download is one long read; keep this well above the slowest query.
    int readTimeoutSeconds = 600;
    int writeTimeoutSeconds = 120;
    bool compression = false; // the protocol's zlib compression
    // TLS is used whenever the server offers it. Required: the server must offer it and its certificate
    // must verify against tlsCaFile (empty: the system's certificate authorities) and name the host.
    bool tlsRequired = false;
    QString tlsCaFile;
};

class RemoteConnection {
public:
    RemoteConnection();
    ~RemoteConnection();
    RemoteConnection(const RemoteConnection&) = delete;
    RemoteConnection& operator=(const RemoteConnection&) = delete;

    // Options for the next connect().
    void setOptions(const RemoteConnectOptions& options) { m_options = options; }
    RemoteConnectOptions options() const { return m_options; }

    // Opens the connection (closing an open one first); throws RemoteError when refused.
    void connect(const QString& host, int port, const QString& user, const QString& password, const QString& database);
    void disconnect();
    bool isConnected() const { return m_mysql != nullptr; }
    // The database named at connect().
    QString database() const { return m_database; }
    // The TLS cipher of the open connection; empty when it is not encrypted.
    QString tlsCipher() const;
    // A protocol ping that keeps the connection alive; false (and disconnected) when it is gone.
    bool ping();

    // Runs a statement; the number of rows it changed.
    quint64 exec(const QString& sql, const RemoteParams& params = {});
    // Runs a statement and reads its whole result (no columns when the statement gives none).
    // SELECT LAST_INSERT_ID() [AS name] is answered without a round trip when the statement before it
    // on this connection was an INSERT ... (columns) VALUES ... that generated an id and named no
    // AUTO_INCREMENT column: the server sent that id with the insert's result, and it is the value the
    // server would answer. The answer has the columns the server gave the first time it answered.
    RemoteResult query(const QString& sql, const RemoteParams& params = {});
    // The same with the rows handed over as they are read from the server instead of held:
    // columns(the result's columns) first, then row(values) for each row; nothing for a statement
    // without a result. row must not use this connection: it is busy until the last row is read.
    void queryEach(const QString& sql, const RemoteParams& params,
                   const std::function<void(const QList<RemoteColumn>&)>& columns,
                   const std::function<void(QVariantList&)>& row);
    // The AUTO_INCREMENT value the last statement generated; 0 when it generated none.
    quint64 lastInsertId() const { return m_lastInsertId; }

    void startTransaction();
    void commit();
    void rollback();
    bool inTransaction() const { return m_inTransaction; }

    // Ends another connection of the server (an account may end its own); it goes soon after.
    void killConnection(quint64 connectionId);

private:
    // What a statement means for the value of LAST_INSERT_ID().
    enum class InsertIds {
        Unknown,     // it may change the value in a way the client does not see
        Generated,   // a plain insert: the id it reports is the new value (when it reports one)
        Query,       // SELECT LAST_INSERT_ID()
        SchemaChange // may change tables: what is known of their AUTO_INCREMENT columns is dropped
    };
    struct PreparedStatement {
        QString sql;
        QStringList names; // parameter names of the placeholders, in order
        QStringList keys;  // their RemoteParams::keyOf()
        std::unique_ptr<MysqlStatement> statement;
        InsertIds insertIds = InsertIds::Unknown;
        QList<RemoteColumn> answerColumns; // a LAST_INSERT_ID() query's columns, as the server gave them
        QMetaType answerType;
    };

    template <typename Work> auto run(const QString& sql, const RemoteParams& params, Work work);
    // The prepared statement of the text (prepared now when not kept), moved to the front.
    PreparedStatement& prepared(const QString& sql);
    const PreparedStatement* kept(const QString& sql) const;
    InsertIds insertIdsOf(const QString& sql);
    // The table's AUTO_INCREMENT column ("" when it has none); nothing when the server cannot say.
    std::optional<QString> autoIncrementColumn(const QString& schema, const QString& table);
    void forget(const QString& sql);
    void runPlain(const char* statement);
    [[noreturn]] void fail();
    st_mysql* handle();

    st_mysql* m_mysql = nullptr;
    std::list<PreparedStatement> m_statements; // most recently used first
    RemoteConnectOptions m_options;
    QString m_database;
    quint64 m_lastInsertId = 0;
    std::optional<quint64> m_knownLastInsertId;                    // LAST_INSERT_ID() now, when the client knows it
    QHash<QString, std::optional<QString>> m_autoIncrementColumns; // by table as written
    bool m_inTransaction = false;
};

} // namespace vak
