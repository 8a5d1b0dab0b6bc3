#pragma once
// One prepared statement on an open Connector/C connection: binds the values of its named
// parameters, runs, and reads the result, whole into memory or a row at a time. Used by
// RemoteConnection only.
#include "platform/remote/NamedParameterSql.h"
#include "platform/remote/RemoteParams.h"
#include "platform/remote/RemoteResult.h"

#include <mysql.h>

#include <functional>
#include <vector>

namespace vak {

class MysqlStatement {
public:
    // Prepares the statement; throws RemoteError when the server refuses it.
    MysqlStatement(MYSQL* mysql, const NamedParameterSql& sql);
    ~MysqlStatement();
    MysqlStatement(const MysqlStatement&) = delete;
    MysqlStatement& operator=(const MysqlStatement&) = delete;

    // Binds every placeholder from the values (a name without a value is an error) and runs. keys
    // are the names' RemoteParams::keyOf(), in the same order.
    void execute(const QStringList& names, const QStringList& keys, const RemoteParams& params);
    bool hasResult() const;
    // All rows of the result of execute().
    RemoteResult fetchAll();
    // The result of execute() handed over as it is read: columns(the columns, the number of rows)
    // first, then row(values) for each row. Nothing is called for a statement without a result.
    // A streamed result is read from the server row by row (the number of rows is then 0, and the
    // connection runs nothing else until the last row is read); otherwise it is stored whole first.
    void fetchEach(const std::function<void(const QList<RemoteColumn>&, quint64)>& columns,
                   const std::function<void(QVariantList&)>& row, bool streamed = false);
    // Drops a result nobody reads.
    void discardResult();

    quint64 affectedRows() const;
    quint64 insertId() const;

private:
    struct ParamBuffer {
        long long integer = 0;
        double real = 0;
        MYSQL_TIME time{};
        QByteArray bytes;
        unsigned long length = 0;
        my_bool isNull = 0;
    };
    struct ColumnBuffer {
        enum class Kind { Integer, Real, Decimal, Temporal, Text, Binary, Bit } kind = Kind::Text;
        long long integer = 0;
        double real = 0;
        MYSQL_TIME time{};
        QByteArray bytes;
        unsigned long length = 0;
        my_bool isNull = 0;
        my_bool error = 0;
    };

    [[noreturn]] void fail() const;
    static void bindValue(MYSQL_BIND& bind, ParamBuffer& buffer, const QString& name, const QVariant& value);
    static RemoteColumn describe(const MYSQL_FIELD& field);
    static void prepareColumn(MYSQL_BIND& bind, ColumnBuffer& buffer, const MYSQL_FIELD& field);
    QVariant readColumn(MYSQL_BIND& bind, ColumnBuffer& buffer, const MYSQL_FIELD& field, unsigned index);

    MYSQL_STMT* m_stmt = nullptr;
    std::vector<MYSQL_BIND> m_paramBinds;
    std::vector<ParamBuffer> m_params;
};

} // namespace vak
