#pragma once
// Runs an SQL text on the local database (or, with the remote flag, on the central observation
// database) and copies the result into a memory table.
#include <QObject>
#include <QStringList>

class TVakDataModule;
class TMemQuery;
namespace vak {
class DataSet;
class LocalQuery;
class MemTable;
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

class TMemQuery : public QObject {
    Q_OBJECT
public:
    TMemQuery(TVakDataModule& dataModule, QObject* owner = nullptr);
    ~TMemQuery() override;

    void SetRemote(bool remote);
    bool Remote() const { return m_remote; }
    QStringList& SQL();
    TVAKQueryParams& Params() { return m_params; }
    vak::DataSet* Query();
    void Open();
    void ExecSQL();
    void Close();
    vak::MemTable* ResultTable() const { return m_result; }

    vak::LocalQuery* LocalQuery() const { return m_local; }

private:
    friend class TVAKQueryParams;
    void syncLocalSql();

    TVakDataModule& m_dataModule;
    vak::LocalQuery* m_local;
    vak::MemTable* m_result;
    TVAKQueryParams m_params;
    QStringList m_localSql;
    QStringList m_remoteSql;
    bool m_remote = false;
};
