/*
 * Holds an SQL text and its parameter values and runs it on the local database. Opening streams
 * the rows into the dataset, binds fields to the result's columns and takes its source table as
 * the write table, empty for a read-only result; reloading reads the whole result again without
 * rebinding. Parameter names are those the database finds in the SQL, and only those take values.
 */
#include "platform/db/LocalQuery.h"

#include "platform/db/DataSetError.h"
#include "platform/db/Database.h"

namespace vak {

LocalQuery::LocalQuery(Database* database, QObject* parent) : LocalDataSet(database, parent) {}

void LocalQuery::setSql(const QString& sql) {
    close();
    m_sql = sql;
    Params kept;
    // Values of names the new SQL no longer uses are dropped.
    for (const QString& name : paramNames())
        if (m_params.contains(name))
            kept.set(name, m_params.value(name));
    m_params = kept;
}

QStringList LocalQuery::paramNames() const {
    // Blank SQL has no parameters and needs no database.
    return m_sql.trimmed().isEmpty() ? QStringList() : db().parameterNames(m_sql);
}

int LocalQuery::paramIndex(const QString& name) const {
    const QStringList names = paramNames();
    for (int i = 0; i < names.size(); ++i)
        if (names[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

void LocalQuery::setParam(const QString& name, const QVariant& value) {
    if (paramIndex(name) < 0)
        throw DataSetError(QStringLiteral("%1: Parameteren %2 findes ikke.").arg(objectName(), name),
                           DbErrorCode::MissingParameter);
    m_params.set(name, value);
}

QVariant LocalQuery::param(const QString& name) const {
    return m_params.value(name);
}

qint64 LocalQuery::execSql() {
    // Runs whether or not the query is open and leaves its rows alone.
    m_rowsAffected = db().exec(m_sql, m_params);
    return m_rowsAffected;
}

void LocalQuery::openData() {
    run(true);
    // The listener is added after the rows are in, and only once.
    watchRollback();
}

void LocalQuery::reloadData() {
    run(false);
}

void LocalQuery::run(bool bindFields) {
    if (bindFields) {
        // The rows as they are read: a large result need not be held twice.
        setWriteTable(adoptQueryRows(m_sql, m_params).sourceTable);
        return;
    }
    // On reload the fields and write table from open stay; adoptResult maps the new columns to the
    // bound ones by name.
    ResultSet result = db().query(m_sql, m_params);
    if (bindFields)
        setWriteTable(result.sourceTable);
    const QList<ColumnDef> columns = result.columns;
    adoptResult(result, columns, bindFields);
}

} // namespace vak
