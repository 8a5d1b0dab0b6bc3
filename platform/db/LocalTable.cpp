#include "platform/db/LocalTable.h"

#include "platform/db/DataSetError.h"
#include "platform/db/Database.h"

namespace vak {

LocalTable::LocalTable(Database* database, QObject* parent) : LocalDataSet(database, parent) {}

void LocalTable::setTableName(const QString& name) {
    if (isActive())
        throw DataSetError(QStringLiteral("%1: Handlingen kan ikke udføres, mens tabellen er åben.").arg(objectName()));
    m_tableName = name;
}

void LocalTable::openData() {
    if (m_tableName.isEmpty())
        throw DataSetError(QStringLiteral("%1: Der er ikke angivet et tabelnavn.").arg(objectName()), DbErrorCode::NoSuchTable);
    m_def = db().tableDef(m_tableName);
    setIndexDefs(m_def.indexes);
    setWriteTable(m_tableName);
    readRows(true);
    watchRollback();
}

void LocalTable::reloadData() { readRows(false); }

void LocalTable::readRows(bool bindFields) {
    // Read again, the order follows the table's current primary index (its layout may have changed).
    const TableDef def = bindFields ? m_def : db().tableDef(m_tableName);
    QString primary;
    for (const IndexDef& index : def.indexes)
        if (index.isPrimary())
            primary = index.fieldList().join(QLatin1Char(';'));
    ResultSet result = db().readTable(m_tableName, primary);
    adoptResult(result, m_def.columns, bindFields);
}

} // namespace vak
