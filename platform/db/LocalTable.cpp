#include "platform/db/LocalTable.h"

#include "platform/db/DataSetError.h"
#include "platform/db/Database.h"
#include "platform/db/FieldValue.h"
#include "platform/db/MasterLink.h"

namespace vak {

LocalTable::LocalTable(Database* database, QObject* parent) : LocalDataSet(database, parent) {}

void LocalTable::setTableName(const QString& name) {
    if (isActive())
        throw DataSetError(QStringLiteral("%1: Handlingen kan ikke udføres, mens tabellen er åben.").arg(objectName()));
    m_tableName = name;
}

void LocalTable::openData() {
    if (m_tableName.isEmpty())
        throw DataSetError(QStringLiteral("%1: Der er ikke angivet et tabelnavn.").arg(objectName()),
                           DbErrorCode::NoSuchTable);
    m_def = db().tableDef(m_tableName);
    setIndexDefs(m_def.indexes);
    setWriteTable(m_tableName);
    // The fields now; the rows when the view is first built, once the master link is known.
    adoptRowIds({}, m_def.columns, true);
    m_held = HeldRows();
    m_firstRead = true;
    watchRollback();
}

void LocalTable::reloadData() {
    m_held = HeldRows();
}

LocalTable::HeldRows LocalTable::wantedRows() const {
    HeldRows wanted;
    wanted.kind = HeldRows::All;
    const MasterLink* link = masterLink();
    if (!link || !link->applies())
        return wanted;
    // Rows are found by the link values through the store when every detail field is a column of
    // whole numbers or text (compared there as here); the view still tests each row it gets.
    for (const Field* f : link->linkedFields()) {
        const FieldCategory category = fieldCategory(f->dataType());
        if (!f->isDataField() || m_def.columnIndex(f->fieldName()) < 0 ||
            (category != FieldCategory::Integer && category != FieldCategory::Text))
            return wanted;
    }
    wanted.kind = HeldRows::Linked;
    wanted.values = link->values();
    return wanted;
}

bool LocalTable::holds(const HeldRows& wanted) const {
    if (m_held.kind != wanted.kind || m_held.values.size() != wanted.values.size())
        return false;
    const QList<Field*> fields = wanted.kind == HeldRows::Linked ? masterLink()->linkedFields() : QList<Field*>();
    for (int i = 0; i < wanted.values.size(); ++i) {
        const QVariant& a = m_held.values[i];
        const QVariant& b = wanted.values[i];
        if (a.isValid() != b.isValid() || (a.isValid() && compareValues(fields[i]->dataType(), a, b, false) != 0))
            return false;
    }
    return true;
}

bool LocalTable::findsRowIdsBy(const QList<Field*>& fields) const {
    // Columns whose values the store compares as the dataset does: whole numbers, text, dates, Booleans.
    for (const Field* f : fields) {
        const FieldCategory category = fieldCategory(f->dataType());
        if (!f->isDataField() || m_def.columnIndex(f->fieldName()) < 0 ||
            (category != FieldCategory::Integer && category != FieldCategory::Text && category != FieldCategory::Date &&
             category != FieldCategory::Boolean))
            return false;
    }
    return !fields.isEmpty() && m_held.kind == HeldRows::All;
}

std::vector<qint64> LocalTable::rowIdsMatching(const QList<Field*>& fields, const QVariantList& values,
                                               bool caseInsensitive) {
    Database::RowWriter::ColumnValues columnValues;
    for (int i = 0; i < fields.size(); ++i)
        columnValues.append({fields[i]->fieldName(), values.value(i)});
    return writeTableRowIds(columnValues, caseInsensitive);
}

void LocalTable::selectRecords() {
    const HeldRows wanted = wantedRows();
    if (!holds(wanted))
        readRows(wanted);
}

void LocalTable::readRows(const HeldRows& wanted) {
    // Read again, the order follows the table's current primary index (its layout may have changed).
    const TableDef def = m_firstRead ? m_def : db().tableDef(m_tableName);
    m_firstRead = false;
    QString primary;
    for (const IndexDef& index : def.indexes)
        if (index.isPrimary())
            primary = index.fieldList().join(QLatin1Char(';'));
    if (wanted.kind == HeldRows::All) {
        // Only the row ids are read now; a row's values are read when it is shown or worked on.
        adoptRowIds(db().readRowIds(m_tableName, primary), m_def.columns, false);
    } else {
        bool anyNull = false;
        for (const QVariant& v : wanted.values)
            anyNull = anyNull || isNullVariant(v);
        if (anyNull) {
            adoptRowIds({}, m_def.columns, false);
        } else {
            Database::RowWriter::ColumnValues columnValues;
            const QList<Field*> fields = masterLink()->linkedFields();
            for (int i = 0; i < fields.size(); ++i)
                columnValues.append({fields[i]->fieldName(), wanted.values[i]});
            adoptRowsWhere(columnValues, primary);
        }
    }
    m_held = wanted;
}

} // namespace vak
