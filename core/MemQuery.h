#pragma once
// Runs an SQL text on the local database (or, with the remote flag, on the central observation
// database) and copies the result into a memory table.
#include <QObject>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>

class TMemQuery;
class QDateTime;
namespace vak {
class DataSet;
class Database;
class LocalQuery;
class MemTable;

// A query on the central observation database as TMemQuery drives it. The central-server layer
// implements it on its default connection and installs a factory with TMemQuery::SetRemoteQueryFactory.
class RemoteQueryAdapter {
public:
    virtual ~RemoteQueryAdapter() = default;
    // The query as a dataset: open, close, fields and rows.
    virtual DataSet& dataSet() = 0;
    // Replaces the SQL text; closes the query.
    virtual void setSql(const QString& sql) = 0;
    // Position of the SQL's parameter of that name (any letter case); -1 when there is none.
    virtual int paramIndex(const QString& name) const = 0;
    // Raises the query's missing-parameter error for a name the SQL does not hold.
    virtual void setParam(const QString& name, const QVariant& value) = 0;
    // Runs the SQL as a statement; returns the rows it changed.
    virtual qint64 execSql() = 0;
};

// Makes the remote query of a new TMemQuery (owner: the TMemQuery).
using RemoteQueryFactory = std::function<std::unique_ptr<RemoteQueryAdapter>(QObject* owner)>;
} // namespace vak

// Typed parameter setters working on the parameters of the active query.
class TVAKQueryParams {
public:
    explicit TVAKQueryParams(TMemQuery& owner) : m_owner(owner) {}
    int IndexOf(const QString& name) const;
    void SetInteger(const QString& name, int value);
    void SetString(const QString& name, const QString& value);
    void SetDateTime(const QString& name, const QDateTime& value);
    void SetBoolean(const QString& name, bool value);

private:
    TMemQuery& m_owner;
};

// A local query, a remote query and a result memory table; the remote flag picks the active query.
// Both queries keep their own SQL, parameters and state while the other one is active.
class TMemQuery : public QObject {
    Q_OBJECT
public:
    // The local query runs on the database (the data module's local database).
    TMemQuery(vak::Database& database, QObject* owner = nullptr);
    ~TMemQuery() override;

    void SetRemote(bool remote) { m_remote = remote; }
    bool Remote() const { return m_remote; }
    // The active query's SQL lines.
    QStringList& SQL() { return m_remote ? m_remoteSql : m_localSql; }
    TVAKQueryParams& Params() { return m_params; }
    // The active query as a dataset, with the current SQL lines.
    vak::DataSet* Query();
    // Opens the active query and copies its structure and rows into the result table.
    void Open();
    void ExecSQL();
    // Closes the active query; the result table keeps its rows.
    void Close();
    vak::MemTable* ResultTable() const { return m_result; }
    vak::LocalQuery* LocalQuery() const { return m_local; }

    // Installed by the central-server layer; an empty factory makes remote use raise.
    static void SetRemoteQueryFactory(vak::RemoteQueryFactory factory);

private:
    friend class TVAKQueryParams;
    int paramIndex(const QString& name);
    void setParam(const QString& name, const QVariant& value);
    vak::RemoteQueryAdapter& remoteQuery();

    vak::LocalQuery* m_local;
    std::unique_ptr<vak::RemoteQueryAdapter> m_remoteQuery;
    QString m_remoteSqlText; // the text last handed to the remote query
    vak::MemTable* m_result;
    TVAKQueryParams m_params;
    QStringList m_localSql;
    QStringList m_remoteSql;
    bool m_remote = false;
};
