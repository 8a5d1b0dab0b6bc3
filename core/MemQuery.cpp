#include "core/MemQuery.h"

#include "core/DataModuleU.h"
#include "core/VakError.h"
#include "platform/db/LocalQuery.h"
#include "platform/db/MemTable.h"

#include <QDateTime>

TMemQuery::TMemQuery(TVakDataModule& dataModule, QObject* owner)
    : QObject(owner), m_dataModule(dataModule), m_local(new vak::LocalQuery(&dataModule.LocalDatabase, this)),
      m_result(new vak::MemTable(this)), m_params(*this) {}

TMemQuery::~TMemQuery() = default;

void TMemQuery::SetRemote(bool remote) { m_remote = remote; }

QStringList& TMemQuery::SQL() { return m_remote ? m_remoteSql : m_localSql; }

void TMemQuery::syncLocalSql() {
    const QString text = m_localSql.join(QLatin1Char('\n'));
    if (m_local->sql() != text)
        m_local->setSql(text);
}

vak::DataSet* TMemQuery::Query() {
    if (m_remote)
        throw EVakError(QStringLiteral("Forbindelsen til den centrale database er ikke tilgængelig"));
    syncLocalSql();
    return m_local;
}

void TMemQuery::Open() {
    vak::DataSet* query = Query();
    m_local->close();
    query->open();
    m_result->loadFromDataSet(*query, vak::MemTable::CopyStructure);
    if (!m_result->isActive())
        m_result->open();
}

void TMemQuery::ExecSQL() {
    Query();
    m_local->execSql();
}

void TMemQuery::Close() {
    if (!m_remote)
        m_local->close();
}

int TVAKQueryParams::IndexOf(const QString& name) const {
    m_owner.Query();
    return m_owner.m_local->paramIndex(name);
}

void TVAKQueryParams::SetInteger(const QString& name, int value) {
    m_owner.Query();
    m_owner.m_local->setParam(name, qint64(value));
}

void TVAKQueryParams::SetString(const QString& name, const QString& value) {
    m_owner.Query();
    m_owner.m_local->setParam(name, value);
}

void TVAKQueryParams::SetDateTime(const QString& name, const QDateTime& value) {
    m_owner.Query();
    m_owner.m_local->setParam(name, value);
}

void TVAKQueryParams::SetBoolean(const QString& name, bool value) {
    m_owner.Query();
    m_owner.m_local->setParam(name, value);
}
