#include "platform/db/LocalDataSet.h"

#include "platform/db/DataSetError.h"
#include "platform/db/Database.h"
#include "platform/db/FieldValue.h"

namespace vak {

LocalDataSet::LocalDataSet(Database* database, QObject* parent) : DataSet(parent), m_database(database) {}

LocalDataSet::~LocalDataSet() { unwatchRollback(); }

void LocalDataSet::setDatabase(Database* database) {
    if (isActive())
        throw DataSetError(QStringLiteral("%1: Cannot perform this operation on an open dataset").arg(objectName()));
    m_database = database;
}

Database& LocalDataSet::db() const {
    if (!m_database)
        throw DataSetError(QStringLiteral("%1: No database is set").arg(objectName()), DbErrorCode::NotOpen);
    return *m_database;
}

void LocalDataSet::adoptResult(ResultSet& result, const QList<ColumnDef>& columns, bool bindFields) {
    if (bindFields)
        bindColumns(columns);
    std::vector<std::unique_ptr<DataRecord>> records;
    records.reserve(size_t(result.rows.size()));
    const bool withIds = result.rowIds.size() == result.rows.size();
    for (qsizetype i = 0; i < result.rows.size(); ++i)
        records.push_back(newRecord(std::move(result.rows[i]), withIds ? result.rowIds[i] : 0));
    result.rows.clear();
    adoptRecords(std::move(records));
}

void LocalDataSet::setWriteTable(const QString& table) {
    m_writeTable = table;
    m_writeDef = table.isEmpty() ? TableDef() : db().tableDef(table);
}

void LocalDataSet::watchRollback() {
    if (m_rollbackListener >= 0)
        return;
    m_rollbackListener = db().addRollbackListener([this] { reloadKeepingPosition(); });
}

void LocalDataSet::unwatchRollback() {
    if (m_rollbackListener >= 0 && m_database)
        m_database->removeRollbackListener(m_rollbackListener);
    m_rollbackListener = -1;
}

void LocalDataSet::closeData() {
    unwatchRollback();
    DataSet::closeData();
}

bool LocalDataSet::isTableColumn(const Field& field) const {
    return field.isDataField() && m_writeDef.columnIndex(field.fieldName()) >= 0;
}

void LocalDataSet::writeInsert(DataRecord& record) {
    QVariantMap values;
    for (const Field* f : fields())
        if (isTableColumn(*f) && record.values.value(dataSlot(*f)).isValid())
            values.insert(f->fieldName(), record.values.value(dataSlot(*f)));
    record.rowId = db().insertRow(m_writeTable, values);
    readBack(record);
}

void LocalDataSet::writeUpdate(const DataRecord&, DataRecord& changed, const QList<Field*>& changedFields) {
    QVariantMap values;
    for (const Field* f : changedFields)
        if (isTableColumn(*f))
            values.insert(f->fieldName(), changed.values.value(dataSlot(*f)));
    if (values.isEmpty())
        return;
    db().updateRow(m_writeTable, changed.rowId, values);
    readBack(changed);
}

void LocalDataSet::writeDelete(const DataRecord& record) { db().deleteRow(m_writeTable, record.rowId); }

void LocalDataSet::readBack(DataRecord& record) {
    const QVector<QVariant> row = db().readRow(m_writeTable, record.rowId);
    for (int c = 0; c < row.size() && c < m_writeDef.columns.size(); ++c) {
        const Field* f = findField(m_writeDef.columns[c].name);
        if (f && f->isDataField())
            record.values[dataSlot(*f)] = normalizeValue(f->dataType(), row[c]);
    }
}

} // namespace vak
