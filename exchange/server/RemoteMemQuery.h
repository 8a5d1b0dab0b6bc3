#pragma once
// The remote half of TMemQuery: a RemoteQuery on the data module's observation database.
#include "core/MemQuery.h"
#include "platform/remote/RemoteQuery.h"

#include <QPointer>

namespace vak {

class RemoteMemQuery : public RemoteQueryAdapter {
public:
    // Takes the query over; it goes with this adapter unless its QObject owner has taken it first.
    explicit RemoteMemQuery(RemoteQuery* query) : m_query(query) {}
    ~RemoteMemQuery() override { delete m_query.data(); }
    RemoteMemQuery(const RemoteMemQuery&) = delete;
    RemoteMemQuery& operator=(const RemoteMemQuery&) = delete;

    DataSet& dataSet() override { return *m_query; }
    void setSql(const QString& sql) override { m_query->setSql(sql); }
    int paramIndex(const QString& name) const override { return m_query->paramIndex(name); }
    void setParam(const QString& name, const QVariant& value) override { m_query->setParam(name, value); }
    qint64 execSql() override { return qint64(m_query->execSql()); }

private:
    QPointer<RemoteQuery> m_query;
};

// Makes every TMemQuery run its remote SQL on the observation database of the running program's data
// module (VakDataModule at the time the query is first used).
void InstallRemoteMemQueries();

} // namespace vak
