/*
 * Holds rows of the local database either as values in memory, taken from a result or from a query
 * as it reads, or as records holding only a row id that readValues fills through the write table's
 * RowWriter. Posts go through rowWriter, which rebuilds a WritePlan when the table's layout
 * changed: data slots to columns for writes, columns back to fields for read-back. A rollback
 * listener, added by watchRollback and removed on close or destruction, reloads the rows keeping
 * the position.
 */
#include "platform/db/LocalDataSet.h"

#include "platform/db/DataSetError.h"
#include "platform/db/Database.h"
#include "platform/db/FieldValue.h"

#include <algorithm>

namespace vak {

LocalDataSet::LocalDataSet(Database* database, QObject* parent) : DataSet(parent), m_database(database) {}

// Removes the rollback listener so the database no longer calls into this object.
LocalDataSet::~LocalDataSet() {
    unwatchRollback();
}

void LocalDataSet::setDatabase(Database* database) {
    // The rows, writer and rollback listener belong to the current database, so it is not swapped
    // while open.
    if (isActive())
        throw DataSetError(QStringLiteral("%1: Handlingen kan ikke udføres, mens tabellen er åben.").arg(objectName()));
    m_database = database;
}

// Every database access goes through here, so a missing database fails with NotOpen rather than a
// null dereference.
Database& LocalDataSet::db() const {
    if (!m_database)
        throw DataSetError(QStringLiteral("%1: Der er ikke valgt en database.").arg(objectName()),
                           DbErrorCode::NotOpen);
    return *m_database;
}

namespace {

QStringList columnNames(const QList<ColumnDef>& columns) {
    QStringList names;
    names.reserve(columns.size());
    for (const ColumnDef& c : columns)
        names << c.name;
    return names;
}

// Case-insensitive; the first match wins, -1 when absent.
int indexOfName(const QStringList& names, const QString& name) {
    for (int i = 0; i < names.size(); ++i)
        if (names[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

} // namespace

void LocalDataSet::bindResultColumns(const QList<ColumnDef>& columns) {
    bindColumns(columns);
    // Kept so later results can be compared with the columns the fields were bound to.
    m_boundColumns = columnNames(columns);
}

void LocalDataSet::adoptResult(ResultSet& result, const QList<ColumnDef>& columns, bool bindFields) {
    // The rows now live in memory, so no row source is needed.
    setRowSource(nullptr);
    if (bindFields)
        bindResultColumns(columns);
    QList<int> sourceOf; // result column of each bound column; empty when they are the same
    const QStringList resultColumns = columnNames(result.columns);
    // Example: bound A;B;C, result B;C gives sourceOf {-1,0,1}; each record's A stays an invalid
    // QVariant.
    if (resultColumns != m_boundColumns)
        for (const QString& name : std::as_const(m_boundColumns))
            sourceOf << indexOfName(resultColumns, name);
    std::vector<std::unique_ptr<DataRecord>> records;
    records.reserve(size_t(result.rows.size()));
    // Row ids are used only when there is one per row; otherwise each record gets 0.
    const bool withIds = result.rowIds.size() == result.rows.size();
    for (qsizetype i = 0; i < result.rows.size(); ++i) {
        // Moves the values out, leaving the result's rows empty; the list itself is cleared below.
        QVector<QVariant> values = std::move(result.rows[i]);
        if (!sourceOf.isEmpty()) {
            QVector<QVariant> mapped(sourceOf.size());
            for (int c = 0; c < sourceOf.size(); ++c)
                if (sourceOf[c] >= 0)
                    mapped[c] = values.value(sourceOf[c]);
            values = std::move(mapped);
        }
        records.push_back(newRecord(std::move(values), withIds ? result.rowIds[i] : 0));
    }
    result.rows.clear();
    adoptRecords(std::move(records));
}

ResultSet LocalDataSet::adoptQueryRows(const QString& sql, const Params& params) {
    setRowSource(nullptr);
    QVector<FieldType> storedTypes;
    ResultSet head;
    // Records are gathered between begin and end; any failure of the query or the binding drops
    // the partial ones before rethrowing.
    beginRecords();
    try {
        // Each row goes to addRecord as it is read instead of into the returned ResultSet.
        head = db().queryEach(
            sql, params, [&](QVector<QVariant>& row, qint64 rowId) { addRecord(std::move(row), rowId); }, storedTypes);
        bindResultColumns(head.columns);
    } catch (...) {
        abandonRecords();
        throw;
    }
    endRecords(storedTypes);
    return head;
}

void LocalDataSet::adoptRowIds(const std::vector<qint64>& ids, const QList<ColumnDef>& columns, bool bindFields) {
    if (bindFields)
        bindResultColumns(columns);
    // These records hold only an id; their values come later through readValues, with this object
    // as the row source.
    setRowSource(this);
    std::vector<std::unique_ptr<DataRecord>> records;
    records.reserve(ids.size());
    for (const qint64 id : ids)
        records.push_back(newPagedRecord(id));
    adoptRecords(std::move(records));
}

QVector<QVariant> LocalDataSet::toDataSlots(QVector<QVariant>& row) const {
    QVector<QVariant> values(columnCount());
    // Columns beyond readField, or with no data field, are dropped; slots of fields without a
    // column stay invalid.
    for (int c = 0; c < row.size() && c < m_plan.readField.size(); ++c)
        if (const Field* f = m_plan.readField[c])
            values[dataSlot(*f)] = std::move(row[c]);
    return values;
}

void LocalDataSet::readValues(const std::vector<DataRecord*>& records, std::vector<DataRecord*>& gone) {
    // The layout's check and the rows under one lock of the file.
    Database::ReadBatch batch(db());
    // Fetched inside the batch, so a changed layout rebuilds readField before the rows are read
    // through it.
    Database::RowWriter& writer = rowWriter();
    std::vector<qint64> ids;
    ids.reserve(records.size());
    for (const DataRecord* r : records)
        ids.push_back(r->rowId);
    // The callback's index matches the order of records, so found marks which ids were delivered.
    std::vector<bool> found(records.size(), false);
    // Each column of the table's layout now goes to the data field of its name, as a read-back does.
    writer.readRows(ids, [&](size_t i, QVector<QVariant>& row) {
        records[i]->values = toDataSlots(row);
        found[i] = true;
    });
    for (size_t i = 0; i < records.size(); ++i) {
        if (found[i])
            continue;
        // A row no longer in the table gets empty slots and is reported in gone for the caller to
        // handle.
        records[i]->values = QVector<QVariant>(columnCount());
        gone.push_back(records[i]);
    }
}

void LocalDataSet::adoptRowsWhere(const Database::RowWriter::ColumnValues& columnValues,
                                  const QString& orderByColumns) {
    setRowSource(nullptr);
    std::vector<std::unique_ptr<DataRecord>> records;
    {
        // Scoped in braces so the batch ends before the records are adopted.
        Database::ReadBatch batch(db());
        rowWriter().readWhere(columnValues, orderByColumns, [&](qint64 rowId, QVector<QVariant>& row) {
            records.push_back(newRecord(toDataSlots(row), rowId));
        });
    }
    adoptRecords(std::move(records));
}

std::vector<qint64> LocalDataSet::writeTableRowIds(const Database::RowWriter::ColumnValues& columnValues,
                                                   bool caseInsensitive) {
    Database::ReadBatch batch(db());
    return rowWriter().findRowIds(columnValues, caseInsensitive);
}

void LocalDataSet::setWriteTable(const QString& table) {
    // The writer is bound to the old table; the next rowWriter call makes one for the new table.
    m_writer.reset();
    m_writeTable = table;
    // The layout as the table is set; isTableColumn uses it, while the writer's layout may change
    // later.
    m_writeDef = table.isEmpty() ? TableDef() : db().tableDef(table);
}

void LocalDataSet::watchRollback() {
    // A second call keeps the listener already added.
    if (m_rollbackListener >= 0)
        return;
    m_rollbackListener = db().addRollbackListener([this] { reloadKeepingPosition(); });
}

void LocalDataSet::unwatchRollback() {
    // Without a database there is nothing to remove; the id is forgotten either way.
    if (m_rollbackListener >= 0 && m_database)
        m_database->removeRollbackListener(m_rollbackListener);
    m_rollbackListener = -1;
}

void LocalDataSet::closeData() {
    unwatchRollback();
    // Dropped on close so the next open builds a fresh writer and plan.
    m_writer.reset();
    DataSet::closeData();
}

bool LocalDataSet::isTableColumn(const Field& field) const {
    return field.isDataField() && m_writeDef.columnIndex(field.fieldName()) >= 0;
}

void LocalDataSet::writeInsert(DataRecord& record) {
    Database::RowWriter& writer = rowWriter();
    // Example: field NOTE was in the layout at open but the table dropped it; an insert with NOTE
    // set throws NoSuchColumn, one with NOTE empty goes through.
    for (const auto& [name, slot] : std::as_const(m_plan.missing))
        if (record.values.value(slot).isValid())
            throw DbError(DbErrorCode::NoSuchColumn,
                          QStringLiteral("Tabellen %1 har intet felt %2.").arg(writer.layout().name, name));
    // Values in the order of the writer's current columns; a column without a field stays invalid.
    QVector<QVariant> values(m_plan.slotOfColumn.size());
    for (int c = 0; c < values.size(); ++c)
        if (const int slot = m_plan.slotOfColumn[c]; slot >= 0)
            values[c] = record.values.value(slot);
    // The new row id is stored first, since readBack reads the row by it to pick up values the
    // store set.
    record.rowId = writer.insert(values);
    readBack(record);
}

// Only changed fields that are table columns are written; with none, nothing is written or read
// back.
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

void LocalDataSet::writeDelete(const DataRecord& record) {
    rowWriter().deleteRow(record.rowId);
}

void LocalDataSet::readBack(DataRecord& record) {
    Database::RowWriter& writer = rowWriter();
    // Unlike toDataSlots, read-back values are normalized to each field's data type.
    const QVector<QVariant> row = writer.readRow(record.rowId);
    for (int c = 0; c < row.size() && c < m_plan.readField.size(); ++c)
        if (const Field* f = m_plan.readField[c])
            record.values[dataSlot(*f)] = normalizeValue(f->dataType(), row[c]);
}

Database::RowWriter& LocalDataSet::rowWriter() {
    if (!m_writer)
        m_writer = std::make_unique<Database::RowWriter>(db(), m_writeTable);
    // The plan is rebuilt only when refresh reports true; otherwise the existing plan is kept.
    if (!m_writer->refresh())
        return *m_writer;
    // The fields written are those of the table's layout when the dataset opened, each to the column of
    // its name now; the values read back go to the data field named by each column of the layout now.
    const QList<ColumnDef>& columns = m_writer->layout().columns;
    m_plan = WritePlan();
    m_plan.slotOfColumn.fill(-1, columns.size());
    m_plan.readField.fill(nullptr, columns.size());
    for (int c = 0; c < columns.size(); ++c) {
        // Calculated or other non-data fields with a column's name are not read back.
        const Field* f = findField(columns[c].name);
        if (f && f->isDataField())
            m_plan.readField[c] = f;
    }
    for (const Field* f : fields()) {
        if (!isTableColumn(*f))
            continue;
        // Fields come from the layout recorded by setWriteTable; their column is looked up in the
        // writer's layout now.
        const int column = m_writer->layout().columnIndex(f->fieldName());
        if (column >= 0)
            m_plan.slotOfColumn[column] = dataSlot(*f);
        else
            m_plan.missing.append({f->fieldName(), dataSlot(*f)});
    }
    // Pairs sort by name first, so the error above names the missing field first by name.
    std::sort(m_plan.missing.begin(), m_plan.missing.end());
    return *m_writer;
}

} // namespace vak
