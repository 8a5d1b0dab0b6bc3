/*
 * Keeps a local query on the given database and a remote query, and sends SQL, parameters and
 * execution to the one the remote flag selects. Query() is the shared entry point: it joins the
 * active SQL lines and hands the text to the active query only when the text changed. Every other
 * method calls it first, so it always acts on the current text. Open copies the opened query into
 * the result table. TVAKQueryParams forwards its typed setters to the owner's private parameter
 * methods.
 */
#include "core/MemQuery.h"

#include "core/VakError.h"
#include "platform/db/LocalQuery.h"
#include "platform/db/MemTable.h"

#include <QDateTime>

namespace {

// A function-local static, so all TMemQuery objects share one factory; replacing it affects only
// adapters made afterwards, because each object keeps the adapter it already has.
vak::RemoteQueryFactory& remoteQueryFactory() {
    static vak::RemoteQueryFactory factory;
    return factory;
}

QString sqlText(const QStringList& lines) {
    return lines.join(QLatin1Char('\n'));
}

} // namespace

// The local query and the result table have this object as Qt parent and are deleted with it; the
// remote adapter is held by m_remoteQuery instead.
TMemQuery::TMemQuery(vak::Database& database, QObject* owner)
    : QObject(owner), m_local(new vak::LocalQuery(&database, this)), m_result(new vak::MemTable(this)),
      m_params(*this) {}

TMemQuery::~TMemQuery() = default;

void TMemQuery::SetRemoteQueryFactory(vak::RemoteQueryFactory factory) {
    remoteQueryFactory() = std::move(factory);
}

vak::RemoteQueryAdapter& TMemQuery::remoteQuery() {
    // Made on first remote use only, so a query that stays local never needs a factory.
    if (!m_remoteQuery) {
        if (!remoteQueryFactory())
            throw EVakError(QStringLiteral("Forbindelsen til den centrale database er ikke tilgængelig"));
        m_remoteQuery = remoteQueryFactory()(this);
    }
    return *m_remoteQuery;
}

vak::DataSet* TMemQuery::Query() {
    if (m_remote) {
        vak::RemoteQueryAdapter& remote = remoteQuery();
        const QString text = sqlText(m_remoteSql);
        // Compared with the cached text because setSql closes the remote query; setting an
        // unchanged text again would close an open query.
        if (text != m_remoteSqlText) {
            remote.setSql(text);
            m_remoteSqlText = text;
        }
        return &remote.dataSet();
    }
    const QString text = sqlText(m_localSql);
    if (m_local->sql() != text)
        m_local->setSql(text);
    return m_local;
}

void TMemQuery::Open() {
    vak::DataSet* query = Query();
    // Closing first makes a query that is already open run again with its current SQL and
    // parameters.
    query->close();
    query->open();
    m_result->loadFromDataSet(*query, vak::MemTable::CopyStructure);
}

void TMemQuery::ExecSQL() {
    Query();
    if (m_remote)
        remoteQuery().execSql();
    else
        m_local->execSql();
}

void TMemQuery::Close() {
    if (m_remote) {
        // Without an adapter nothing is open, and skipping remoteQuery() here avoids raising when
        // no factory is installed.
        if (m_remoteQuery)
            m_remoteQuery->dataSet().close();
    } else {
        m_local->close();
    }
}

int TMemQuery::paramIndex(const QString& name) {
    Query();
    return m_remote ? remoteQuery().paramIndex(name) : m_local->paramIndex(name);
}

void TMemQuery::setParam(const QString& name, const QVariant& value) {
    Query();
    if (m_remote)
        remoteQuery().setParam(name, value);
    else
        m_local->setParam(name, value);
}

int TVAKQueryParams::IndexOf(const QString& name) const {
    return m_owner.paramIndex(name);
}

void TVAKQueryParams::SetInteger(const QString& name, int value) {
    // Widened to qint64 before it becomes a QVariant.
    m_owner.setParam(name, qint64(value));
}

void TVAKQueryParams::SetString(const QString& name, const QString& value) {
    m_owner.setParam(name, value);
}

void TVAKQueryParams::SetDateTime(const QString& name, const QDateTime& value) {
    m_owner.setParam(name, value);
}

void TVAKQueryParams::SetBoolean(const QString& name, bool value) {
    m_owner.setParam(name, value);
}
