/*
 * Keeps a dataset wholly in memory. Column definitions can be set directly or taken from declared
 * data fields, and rows stay in memory while the table is closed. openData binds the definitions
 * as columns and keeps the stored rows only if the structure still matches the one they were made
 * for (m_boundDefs). It then appends any rows left in m_pendingRows by loadImage. loadFromDataSet
 * copies rows from another open dataset, and image()/loadImage turn the table into a MemTableImage
 * and back, which MemTableFile stores on disk.
 */
#include "platform/db/MemTable.h"

#include "platform/db/DataSetError.h"
#include "platform/db/FieldValue.h"

namespace vak {

namespace {

// Only names (ignoring case) and types are compared, and in order. Columns that differ only in
// size or required still count as the same structure, so rows kept while closed survive such a
// change.
bool sameStructure(const QList<ColumnDef>& a, const QList<ColumnDef>& b) {
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i)
        if (a[i].name.compare(b[i].name, Qt::CaseInsensitive) != 0 || a[i].type != b[i].type)
            return false;
    return true;
}

} // namespace

MemTable::MemTable(QObject* parent) : DataSet(parent) {}

// ---------------------------------------------------------------- structure

void MemTable::addFieldDef(const QString& name, FieldType type, int size, bool required) {
    // Builds on a copy and goes through setFieldDefs, so each added definition closes the table
    // and drops its rows.
    QList<ColumnDef> defs = m_defs;
    ColumnDef def;
    def.name = name;
    def.type = type;
    def.size = size;
    def.required = required;
    defs.append(def);
    setFieldDefs(defs);
}

void MemTable::setFieldDefs(const QList<ColumnDef>& defs) {
    close();
    m_defs = defs;
    resetRecords();
}

void MemTable::clearFieldDefs() {
    setFieldDefs({});
}

void MemTable::addIndexDef(const QString& name, const QString& fields, int options) {
    QList<IndexDef> defs = indexDefs();
    IndexDef def;
    def.name = name;
    def.fields = fields;
    def.options = options;
    defs.append(def);
    setIndexDefs(defs);
}

void MemTable::clearIndexDefs() {
    // The current index name is dropped first, so it never refers to an index definition that no
    // longer exists.
    if (!indexName().isEmpty())
        setIndexName({});
    setIndexDefs({});
}

QList<ColumnDef> MemTable::effectiveDefs() const {
    // Definitions that were set explicitly take priority. Without them, each declared data field
    // gives a column, and calculated or lookup fields are skipped.
    if (!m_defs.isEmpty())
        return m_defs;
    QList<ColumnDef> defs;
    for (const Field* f : fields()) {
        if (!f->isDataField())
            continue;
        ColumnDef def;
        def.name = f->fieldName();
        def.type = f->dataType();
        def.size = f->size();
        def.required = f->required();
        defs.append(def);
    }
    return defs;
}

void MemTable::createTable() {
    close();
    m_defs = effectiveDefs();
    resetRecords();
    // The empty rows now count as made for these definitions, so the next open keeps them instead
    // of discarding them as a mismatch.
    m_boundDefs = m_defs;
}

void MemTable::emptyTable() {
    resetRecords();
}

void MemTable::replaceStructure(const QList<ColumnDef>& defs) {
    close();
    // Existing data fields are removed so that open() makes new ones from the new definitions.
    // Other fields stay.
    for (Field* f : fields())
        if (f->isDataField())
            removeField(f);
    m_defs = defs;
    resetRecords();
    m_boundDefs = defs;
}

void MemTable::openData() {
    const QList<ColumnDef> defs = effectiveDefs();
    if (defs.isEmpty())
        throw DataSetError(QStringLiteral("%1: Hukommelsestabellen har ingen felter.").arg(objectName()));
    // Rows kept from an earlier structure cannot be read with new columns, so they are dropped and
    // the new structure is recorded.
    if (!sameStructure(defs, m_boundDefs)) {
        adoptRecords({});
        m_boundDefs = defs;
    }
    bindColumns(defs);
    beginRecords(true);
    // Rows handed over by loadImage are added once, at this open, and the list is cleared.
    for (QVector<QVariant>& row : m_pendingRows)
        addRecord(std::move(row));
    m_pendingRows.clear();
    endRecords();
}

void MemTable::writeInsert(DataRecord& record) {
    for (const Field* f : fields()) {
        if (!f->isDataField() || f->dataType() != FieldType::AutoInc || record.values[dataSlot(*f)].isValid())
            continue;
        // A missing AutoInc value becomes one more than the highest in any record, and null counts
        // as 0. For example, 3 and 7 give 8, and an empty table or only negative values give 1.
        qint64 highest = 0;
        for (const auto& r : records())
            highest = std::max(highest, valuesOf(*r).value(dataSlot(*f)).toLongLong());
        record.values[dataSlot(*f)] = highest + 1;
    }
}

// ---------------------------------------------------------------- index maintenance

void MemTable::disableIndexes() {
    m_indexesEnabled = false;
}

void MemTable::enableIndexes() {
    if (m_indexesEnabled)
        return;
    m_indexesEnabled = true;
    // Turning maintenance back on reorders the rows that were posted while it was off. Calling it
    // when already enabled does nothing.
    dataChanged();
}

// ---------------------------------------------------------------- copying

namespace {

// Whether every value is in the form normalizeValue gives for its column (null, or the category's type).
bool isNormalized(const QVector<QVariant>& values, const std::vector<FieldCategory>& categories) {
    for (qsizetype c = 0; c < values.size(); ++c) {
        const QVariant& v = values[c];
        if (!v.isValid())
            continue;
        const int id = v.typeId();
        bool normal = false;
        switch (categories[size_t(c)]) {
        case FieldCategory::Text:
            normal = id == QMetaType::QString;
            break;
        case FieldCategory::Integer:
            normal = id == QMetaType::LongLong;
            break;
        case FieldCategory::Float:
            normal = id == QMetaType::Double;
            break;
        case FieldCategory::Boolean:
            normal = id == QMetaType::Bool;
            break;
        case FieldCategory::Date:
            // A date, time or date-time must also be valid, so an invalid one is sent through
            // normalizeValue rather than shared.
            normal = id == QMetaType::QDate && v.toDate().isValid();
            break;
        case FieldCategory::Time:
            normal = id == QMetaType::QTime && v.toTime().isValid();
            break;
        case FieldCategory::DateTime:
            normal = id == QMetaType::QDateTime && v.toDateTime().isValid();
            break;
        case FieldCategory::Bytes:
            normal = id == QMetaType::QByteArray;
            break;
        case FieldCategory::Other:
            normal = id != QMetaType::Nullptr;
            break;
        }
        if (!normal)
            return false;
    }
    return true;
}

} // namespace

void MemTable::loadFromDataSet(DataSet& source, CopyMode mode) {
    // Reading from itself would add rows to the same record list it is reading.
    if (&source == this)
        throw DataSetError(QStringLiteral("%1: En hukommelsestabel kan ikke indlæses fra sig selv.").arg(objectName()));
    if (!source.isActive())
        throw DataSetError(
            QStringLiteral("%1: Handlingen kan ikke udføres, når tabellen er lukket.").arg(source.objectName()));
    const QList<Field*> sourceFields = source.fields();
    if (mode == CopyStructure) {
        QList<ColumnDef> defs;
        for (const Field* f : sourceFields) {
            ColumnDef def;
            def.name = f->fieldName();
            def.type = f->dataType();
            def.size = f->size();
            // Calculated and lookup source fields become ordinary data fields. Only a source data
            // field can bring the required flag.
            def.required = f->isDataField() && f->required();
            defs.append(def);
        }
        replaceStructure(defs);
        open();
        // Fields exist only after open(), so display settings are copied over afterward.
        for (const Field* f : sourceFields) {
            Field* mine = fieldByName(f->fieldName());
            mine->setDisplayLabel(f->displayLabel());
            mine->setVisible(f->visible());
            mine->setDisplayWidth(f->displayWidth());
        }
    } else if (!isActive()) {
        open();
    }
    // A pending edit must be posted or cancelled before records are replaced.
    checkBrowseMode();
    QList<QPair<const Field*, const Field*>> pairs; // source field, own field
    for (const Field* f : sourceFields)
        if (const Field* mine = findField(f->fieldName()); mine && mine->isDataField())
            pairs.append(qMakePair(f, static_cast<const Field*>(mine)));
    // A source whose data fields are this table's, in the same slots and of the same types, gives its
    // rows' values as they stand: shared, copied only when one side changes them. A value in another
    // form than this table keeps is converted, as every value of other sources is.
    bool sameLayout = pairs.size() == columnCount();
    std::vector<FieldCategory> categories(size_t(columnCount()), FieldCategory::Other);
    for (const auto& [from, to] : pairs) {
        sameLayout =
            sameLayout && from->isDataField() && dataSlot(*from) == dataSlot(*to) && from->dataType() == to->dataType();
        categories[size_t(dataSlot(*to))] = fieldCategory(to->dataType());
    }
    beginRecords(true);
    for (int row = 0; row < source.viewCount(); ++row) {
        if (sameLayout) {
            QVector<QVariant> values = source.dataValuesAt(row);
            // Even with the same layout, a row is shared only if every value is already in
            // normalized form. Otherwise it is converted field by field below.
            if (values.size() == columnCount() && isNormalized(values, categories)) {
                addRecord(std::move(values));
                continue;
            }
        }
        QVector<QVariant> values(columnCount());
        for (const auto& [from, to] : pairs)
            values[dataSlot(*to)] = normalizeValue(to->dataType(), source.valueAt(row, *from));
        addRecord(std::move(values));
    }
    endRecords();
    dataChanged();
}

// ---------------------------------------------------------------- files

MemTableImage MemTable::image() {
    requireActive();
    checkBrowseMode();
    MemTableImage image;
    QList<const Field*> dataFields;
    for (const Field* f : fields()) {
        if (!f->isDataField())
            continue;
        dataFields.append(f);
        MemTableFieldDef def;
        def.column.name = f->fieldName();
        def.column.type = f->dataType();
        def.column.size = f->size();
        def.column.required = f->required();
        def.column.defaultText = f->defaultExpression();
        // A label equal to the field name is stored empty, so the default label follows the name
        // when loaded.
        def.displayLabel = f->displayLabel() == f->fieldName() ? QString() : f->displayLabel();
        def.visible = f->visible();
        def.displayWidth = f->displayWidth();
        image.fields.append(def);
    }
    image.indexes = indexDefs();
    image.indexName = indexName();
    // Every row in the current order: the view when it shows them all in that order.
    std::vector<DataRecord*> ordered;
    // The view can be used as it stands only when indexes are maintained and no filter, range or
    // link hides rows. Otherwise all records are sorted by the current order.
    if (m_indexesEnabled && viewRecords().size() == records().size()) {
        ordered.assign(viewRecords().begin(), viewRecords().end());
    } else {
        ordered.reserve(records().size());
        for (const auto& r : records())
            ordered.push_back(r.get());
        currentOrder().sort(*this, ordered);
    }
    // When the data fields hold slots 0, 1, ... in order, a row shares its record's values.
    bool slotsInOrder = true;
    for (qsizetype i = 0; i < dataFields.size(); ++i)
        slotsInOrder = slotsInOrder && dataSlot(*dataFields[i]) == i;
    image.rows.reserve(qsizetype(ordered.size()));
    for (const DataRecord* r : ordered) {
        const QVector<QVariant>& values = valuesOf(*r);
        // A record whose value count differs from the data field count is copied slot by slot, and
        // value() gives null for any slot it lacks.
        if (slotsInOrder && values.size() == dataFields.size()) {
            image.rows.append(values);
            continue;
        }
        QVector<QVariant> row;
        row.reserve(dataFields.size());
        for (const Field* f : dataFields)
            row.append(values.value(dataSlot(*f)));
        image.rows.append(std::move(row));
    }
    return image;
}

void MemTable::saveToFile(const QString& path) {
    MemTableFile::save(path, image());
}

void MemTable::loadFromFile(const QString& path) {
    loadImage(MemTableFile::load(path));
}

void MemTable::loadImage(MemTableImage image) {
    QList<ColumnDef> defs;
    for (const MemTableFieldDef& f : image.fields)
        defs.append(f.column);
    replaceStructure(defs);
    setIndexDefs(image.indexes);
    setIndexName(image.indexName);
    // The rows are held until open() binds the new columns, and openData appends them there.
    m_pendingRows = std::move(image.rows);
    open();
    // Display settings and defaults are applied after open(), once the fields exist.
    for (const MemTableFieldDef& def : image.fields) {
        Field* f = fieldByName(def.column.name);
        f->setDisplayLabel(def.displayLabel);
        f->setVisible(def.visible);
        f->setDisplayWidth(def.displayWidth);
        f->setDefaultExpression(def.column.defaultText);
    }
}

} // namespace vak
