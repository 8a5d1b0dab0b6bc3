/*
 * Implements a dataset with a cursor. open() runs the kind-specific openData(), rebuilds the
 * ordered view of row pointers and places the cursor on the first row; close() clears the view,
 * the edit buffer and the filter. The dataset owns its fields. Data fields read a record's values
 * by column slot, while calculated and lookup fields read its derived values, which are recomputed
 * whenever the shared derived stamp has moved since they were made. Rows can also arrive one at a
 * time through beginRecords, addRecord and endRecords; past a cell limit they go to a spill file
 * and are paged back in windows by a RowPager. Signals to views are suppressed while controls are
 * disabled and replayed as a reset once they are enabled again.
 */
#include "platform/db/DataSet.h"

#include "platform/db/DataSetError.h"
#include "platform/db/FieldValue.h"
#include "platform/db/FilterExpression.h"
#include "platform/db/MasterLink.h"
#include "platform/db/RowPager.h"
#include "platform/db/RowSpill.h"
#include "platform/db/StorageValue.h"

#include <algorithm>

namespace vak {

namespace {

// Stamp of the last change anywhere: derived values computed at an older stamp are stale.
quint64 s_derivedStamp = 1;

} // namespace

DataSet::DataSet(QObject* parent) : QObject(parent) {}

DataSet::~DataSet() {
    // The stamp is shared by all datasets, so lookups reading from this one are recomputed on
    // their next read.
    touchDerived(); // lookups into this dataset end here
    m_masterLink.reset();
    // The details are walked over a copy, so changes to m_details while links are reset do not
    // disturb the loop.
    for (DataSet* detail : std::vector<DataSet*>(m_details))
        detail->m_masterLink.reset();
}

void DataSet::touchDerived() {
    // One counter serves every dataset, so a change in one also makes the derived values held by
    // others stale.
    ++s_derivedStamp;
}

// ---------------------------------------------------------------- opening and state

void DataSet::open() {
    if (isActive())
        return;
    ++m_openSerial;
    fire(beforeOpen);
    try {
        openData();
        updateOrder();
        // The filter text is parsed against this dataset once the data is open; empty text means
        // no filter.
        m_filterExpression = m_filterText.isEmpty() ? nullptr : FilterExpression::parse(m_filterText, *this);
    } catch (...) {
        // On any failure the partly opened data is closed, paged rows are forgotten and the view
        // is emptied before rethrowing. The state has not been set to Browse, so the dataset stays
        // inactive.
        closeData();
        if (m_pager)
            m_pager->forgetAll();
        m_view.clear();
        throw;
    }
    m_state = DataSetState::Browse;
    if (m_masterLink)
        m_masterLink->update();
    rebuildView();
    // The cursor starts on the first row, or at -1 for an empty view. BOF is always set, and EOF
    // is set only when there are no rows.
    m_cursor = m_view.empty() ? -1 : 0;
    m_bof = true;
    m_eof = m_view.empty();
    ++m_changeStamp;
    touchDerived();
    emit activeChanged(true);
    // stateChanged is withheld while controls are disabled; enableControls emits it later.
    if (m_disableCount == 0)
        emit stateChanged(m_state);
    emitReset();
    fire(afterOpen);
    // afterScroll fires only when there is a row to stand on.
    if (!m_view.empty())
        fire(afterScroll);
}

void DataSet::close() {
    if (!isActive())
        return;
    ++m_openSerial;
    fire(beforeClose);
    // Any pending edit is settled before the data is closed.
    checkBrowseMode();
    closeData();
    // A kind that keeps its rows while closed (a memory table) keeps them paged as they are.
    if (m_records.empty()) {
        if (m_pager)
            m_pager->forgetAll();
        // The spill file goes only together with the rows that refer to it.
        dropSpill();
    }
    m_view.clear();
    m_buffer.reset();
    m_cursor = -1;
    m_bof = m_eof = true;
    m_filterExpression.reset();
    ++m_changeStamp;
    m_state = DataSetState::Inactive;
    emit activeChanged(false);
    if (m_disableCount == 0)
        emit stateChanged(m_state);
    emitReset();
    fire(afterClose);
}

void DataSet::setState(DataSetState state) {
    if (m_state == state)
        return;
    m_state = state;
    if (m_disableCount == 0)
        emit stateChanged(state);
}

void DataSet::fire(const Event& handler) {
    if (handler)
        handler(*this);
}

// Each of these guards throws DataSetError with a message that carries the dataset's object name.
void DataSet::requireActive() const {
    if (!isActive())
        throw DataSetError(
            QStringLiteral("%1: Handlingen kan ikke udføres, når tabellen er lukket.").arg(objectName()));
}

void DataSet::requireInactive() const {
    if (isActive())
        throw DataSetError(QStringLiteral("%1: Handlingen kan ikke udføres, mens tabellen er åben.").arg(objectName()));
}

void DataSet::requireModifiable() const {
    if (!canModify())
        throw DataSetError(QStringLiteral("%1: Tabellen kan kun læses og ikke ændres.").arg(objectName()));
}

// ---------------------------------------------------------------- fields

Field* DataSet::field(int index) const {
    // An index out of range gives null rather than throwing.
    return index >= 0 && index < fieldCount() ? m_fields[size_t(index)].get() : nullptr;
}

QList<Field*> DataSet::fields() const {
    QList<Field*> result;
    result.reserve(qsizetype(m_fields.size()));
    for (const auto& f : m_fields)
        result.append(f.get());
    return result;
}

QStringList DataSet::fieldNames() const {
    QStringList result;
    for (const auto& f : m_fields)
        result.append(f->fieldName());
    return result;
}

Field* DataSet::findField(const QString& name) const {
    const QString n = name.trimmed();
    for (const auto& f : m_fields)
        if (f->fieldName().compare(n, Qt::CaseInsensitive) == 0)
            return f.get();
    return nullptr;
}

Field* DataSet::fieldByName(const QString& name) const {
    Field* f = findField(name);
    if (!f)
        throw DataSetError(objectName().isEmpty()
                               ? QStringLiteral("Feltet %1 findes ikke.").arg(name)
                               : QStringLiteral("%1: Feltet %2 findes ikke.").arg(objectName(), name));
    return f;
}

int DataSet::fieldIndex(const Field* field) const {
    for (size_t i = 0; i < m_fields.size(); ++i)
        if (m_fields[i].get() == field)
            return int(i);
    return -1;
}

QList<Field*> DataSet::fieldList(const QString& names) const {
    QList<Field*> result;
    // Names are separated by semicolons, and empty or blank entries are skipped, so "A; B;;C"
    // gives three fields. An unknown name throws through fieldByName.
    for (const QString& name : names.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        if (!name.trimmed().isEmpty())
            result.append(fieldByName(name));
    return result;
}

Field* DataSet::createField(const QString& name, FieldType type, FieldKind kind) {
    // Duplicates are found through findField, which trims the name and ignores case.
    if (findField(name))
        throw DataSetError(QStringLiteral("Feltnavnet %1 findes to gange.").arg(name));
    m_fields.push_back(std::unique_ptr<Field>(new Field(this, name, type, kind)));
    return m_fields.back().get();
}

Field* DataSet::addField(const QString& name, FieldType type, int size, bool required) {
    requireInactive();
    Field* f = createField(name, type, FieldKind::Data);
    f->m_size = size;
    f->m_required = required;
    fieldPropertiesChanged();
    return f;
}

Field* DataSet::addCalculatedField(const QString& name, FieldType type, int size) {
    requireInactive();
    Field* f = createField(name, type, FieldKind::Calculated);
    f->m_size = size;
    // Adding a non-data field renumbers the derived slots of all non-data fields in field order.
    assignDerivedSlots();
    fieldPropertiesChanged();
    return f;
}

Field* DataSet::addLookupField(const QString& name, FieldType type, int size, const QString& keyFields,
                               DataSet* lookupDataSet, const QString& lookupKeyFields, const QString& resultField) {
    requireInactive();
    Field* f = createField(name, type, FieldKind::Lookup);
    f->m_size = size;
    f->m_keyFields = keyFields;
    f->m_lookupDataSet = lookupDataSet;
    f->m_lookupKeyFields = lookupKeyFields;
    f->m_lookupResultField = resultField;
    // Lookup fields are always read-only, since their value comes from the lookup dataset.
    f->m_readOnly = true;
    assignDerivedSlots();
    fieldPropertiesChanged();
    return f;
}

void DataSet::removeField(Field* field) {
    requireInactive();
    const int i = fieldIndex(field);
    if (i < 0)
        return;
    // The dataset owns its fields, so erasing destroys the Field object.
    m_fields.erase(m_fields.begin() + i);
    assignDerivedSlots();
    fieldPropertiesChanged();
}

void DataSet::clearFields() {
    requireInactive();
    m_fields.clear();
    // With no fields left there are no derived slots.
    m_derivedCount = 0;
    fieldPropertiesChanged();
}

void DataSet::moveField(Field* field, int position) {
    const int from = fieldIndex(field);
    if (from < 0)
        return;
    // The position is clamped into the list, so a position past the end moves the field to the
    // last place.
    position = std::clamp(position, 0, fieldCount() - 1);
    if (position == from)
        return;
    auto owned = std::move(m_fields[size_t(from)]);
    m_fields.erase(m_fields.begin() + from);
    m_fields.insert(m_fields.begin() + position, std::move(owned));
    fieldPropertiesChanged();
}

void DataSet::assignDerivedSlots() {
    // Data fields keep their column slot. Non-data fields are numbered 0, 1, ... in field order,
    // and the count sizes each record's derived vector.
    int slot = 0;
    for (const auto& f : m_fields)
        if (!f->isDataField())
            f->m_slot = slot++;
    m_derivedCount = slot;
    touchDerived();
}

void DataSet::fieldPropertiesChanged() {
    // While controls are disabled, one pending flag folds any number of field changes into a
    // single fieldsChanged from enableControls.
    if (m_disableCount > 0)
        m_fieldsChangedPending = true;
    else
        emit fieldsChanged();
}

void DataSet::bindColumns(const QList<ColumnDef>& columns) {
    // declared is true when any data field was set up by hand rather than made from columns; in
    // that case no fields are added for unbound columns.
    bool declared = false;
    for (const auto& f : m_fields)
        declared = declared || (f->isDataField() && !f->m_automatic);
    std::vector<bool> bound(size_t(columns.size()), false);
    for (size_t i = 0; i < m_fields.size();) {
        Field* f = m_fields[i].get();
        if (!f->isDataField()) {
            ++i;
            continue;
        }
        int column = -1;
        // Fields are matched to columns by name without regard to case, and the first matching
        // column wins.
        for (int c = 0; c < columns.size() && column < 0; ++c)
            if (columns[c].name.compare(f->fieldName(), Qt::CaseInsensitive) == 0)
                column = c;
        if (column < 0) {
            // A declared field without a column is an error. An automatic one is removed, and i
            // stays put so that the next field is examined.
            if (!f->m_automatic)
                throw DataSetError(QStringLiteral("%1: Feltet %2 findes ikke.").arg(objectName(), f->fieldName()));
            m_fields.erase(m_fields.begin() + qsizetype(i));
            continue;
        }
        bound[size_t(column)] = true;
        // A data field's slot is its column's index in the row values.
        f->m_slot = column;
        // Automatic fields take their type and size from the current column definition.
        if (f->m_automatic) {
            f->m_type = columns[column].type;
            f->m_size = columns[column].size;
        }
        ++i;
    }
    if (!declared) {
        // New fields go right after the last data field, in column order.
        size_t insertAt = 0;
        for (size_t i = 0; i < m_fields.size(); ++i)
            if (m_fields[i]->isDataField())
                insertAt = i + 1;
        for (int c = 0; c < columns.size(); ++c) {
            if (bound[size_t(c)])
                continue;
            const ColumnDef& def = columns[c];
            auto f = std::unique_ptr<Field>(new Field(this, def.name, def.type, FieldKind::Data));
            f->m_size = def.size;
            // AutoInc columns are never marked required, even when the definition says so.
            f->m_required = def.required && def.type != FieldType::AutoInc;
            f->m_automatic = true;
            f->m_slot = c;
            m_fields.insert(m_fields.begin() + qsizetype(insertAt++), std::move(f));
        }
    }
    // Each record's values vector is sized to this count (see newRecord).
    m_columnCount = int(columns.size());
    assignDerivedSlots();
    fieldPropertiesChanged();
}

std::unique_ptr<DataRecord> DataSet::newRecord(QVector<QVariant> values, qint64 rowId) {
    auto record = std::make_unique<DataRecord>();
    record->values = std::move(values);
    // Value lists that are too short are padded with null QVariants and long ones are cut, so
    // every slot lookup stays in range.
    if (record->values.size() != m_columnCount)
        record->values.resize(m_columnCount);
    record->rowId = rowId;
    // Serials rise in creation order, and recordIndex searches on that.
    record->serial = m_nextSerial++;
    return record;
}

void DataSet::adoptRecords(std::vector<std::unique_ptr<DataRecord>> records) {
    // New records replace the old ones: the pager's records, the spill file and the row-id index
    // are all discarded first.
    if (m_pager)
        m_pager->forgetAll();
    dropSpill();
    m_byRowIdValid = false;
    m_records = RowVector<std::unique_ptr<DataRecord>>(std::move(records));
    ++m_recordsStamp;
}

// ---------------------------------------------------------------- rows handed over one at a time

struct DataSet::Collected {
    std::vector<std::pair<QVector<QVariant>, qint64>> held; // values and row id, while few
    std::vector<std::pair<qint64, qint64>> kept;            // place in the spill file and row id
    std::unique_ptr<SpilledRows> ownSpill;                  // once they are many, unless appended
    SpilledRows* spill = nullptr;                           // to the rows' file the dataset has
    // cells counts the values held so far, at least one per row, to decide when to spill; append
    // adds the rows to the existing records instead of replacing them.
    qint64 cells = 0;
    bool append = false;
};

// addRecord dereferences the collection, so this must come first, and it must be closed by
// endRecords or abandonRecords.
void DataSet::beginRecords(bool append) {
    m_collected = std::make_unique<Collected>();
    m_collected->append = append;
}

void DataSet::abandonRecords() {
    // Discards the collected rows and any spill file made for them alone.
    m_collected.reset();
}

void DataSet::addRecord(QVector<QVariant> values, qint64 rowId) {
    Collected& c = *m_collected;
    if (!c.spill) {
        // With a limit of 1000 cells and 10 values per row, the 100th row still fits (1000 cells)
        // and the 101st switches to the file (1010).
        c.cells += std::max<qsizetype>(values.size(), 1);
        c.held.emplace_back(std::move(values), rowId);
        if (c.cells <= spillCells())
            return;
        // Too many to hold: these and the rest go to the file as they come.
        if (c.append && m_spill) {
            // In append mode the rows join the file that already backs this dataset; otherwise
            // they get a file of their own.
            c.spill = m_spill.get();
        } else {
            c.ownSpill = std::make_unique<SpilledRows>();
            c.spill = c.ownSpill.get();
        }
        for (auto& [heldValues, heldId] : c.held)
            c.kept.emplace_back(c.spill->writeRead(heldValues), heldId);
        c.held.clear();
        return;
    }
    // After the switch each row goes straight to the file, and only its place and row id are kept.
    c.kept.emplace_back(c.spill->writeRead(values), rowId);
}

void DataSet::endRecords(const QVector<FieldType>& storedTypes) {
    const std::unique_ptr<Collected> c = std::move(m_collected);
    const bool append = c->append;
    std::vector<std::unique_ptr<DataRecord>> records;
    records.reserve(c->held.size() + c->kept.size());
    for (auto& [values, rowId] : c->held) {
        // Held values are converted from their stored form per column. Columns typed Unknown, or
        // beyond storedTypes, are left as they are.
        for (qsizetype i = 0; i < values.size() && i < storedTypes.size(); ++i)
            if (storedTypes[i] != FieldType::Unknown)
                values[i] = StorageValue::fromStorage(values[i], storedTypes[i]);
        records.push_back(newRecord(std::move(values), rowId));
    }
    for (const auto& [place, rowId] : c->kept) {
        // Spilled rows become records with empty values that carry only their file place; their
        // values are paged in when first needed.
        auto record = newPagedRecord(rowId);
        record->stored = place;
        records.push_back(std::move(record));
    }
    if (!append) {
        // A fresh load replaces all records, and adoptRecords drops the previous spill file, so a
        // file made by this collection becomes the dataset's below.
        adoptRecords(std::move(records));
    } else {
        ++m_recordsStamp;
        m_byRowIdValid = false;
        for (auto& r : records) {
            DataRecord* record = r.get();
            m_records.push_back(std::move(r));
            // With a pager already running, each appended record that holds its values is adopted
            // by it.
            if (m_pager && RowPager::holdsValues(*record))
                m_pager->adopt(record, currentViewRecord());
        }
    }
    if (c->ownSpill) {
        // The rows already held go to the same file when they leave memory.
        c->ownSpill->setStoredTypes(storedTypes);
        // The collection's file becomes the dataset's row source. Every record still holding its
        // values is adopted by the new pager, so it can later leave memory to the same file.
        if (!m_spill) {
            setRowSource(nullptr);
            m_spill = std::move(c->ownSpill);
            setRowSource(m_spill.get());
            for (const auto& r : m_records)
                if (RowPager::holdsValues(*r))
                    m_pager->adopt(r.get(), currentViewRecord());
        }
    }
    // A collection that stayed in memory may still be large enough, together with the existing
    // rows, to be spilled now.
    spillIfLarge();
}

void DataSet::spillIfLarge() {
    // Nothing happens when rows are already paged or there are no columns. Otherwise rows times
    // columns is compared with the limit: with 100000 cells allowed, 5000 rows of 20 columns stay
    // in memory and 5001 rows spill.
    if (m_pager || m_columnCount == 0 || qint64(m_records.size()) * m_columnCount <= spillCells())
        return;
    m_spill = std::make_unique<SpilledRows>();
    setRowSource(m_spill.get());
    for (const auto& r : m_records)
        m_pager->adopt(r.get(), currentViewRecord());
}

qint64 DataSet::spillCells() const {
    // A positive per-dataset limit overrides the RowPager one; zero or less means the RowPager
    // limit applies.
    return m_spillCells > 0 ? m_spillCells : RowPager::spillCells();
}

void DataSet::dropSpill() {
    if (!m_spill)
        return;
    // The row source is cleared only when it is this spill file, so a source set from elsewhere
    // survives.
    if (m_rowSource == m_spill.get())
        setRowSource(nullptr);
    m_spill.reset();
}

// ---------------------------------------------------------------- paged rows

void DataSet::setRowSource(RowSource* source) {
    // A new source invalidates every paged record, so the old pager forgets all of them first. A
    // null source means no paging.
    if (m_pager)
        m_pager->forgetAll();
    m_rowSource = source;
    m_pager = source ? std::make_unique<RowPager>(*source) : nullptr;
}

std::unique_ptr<DataRecord> DataSet::newPagedRecord(qint64 rowId) {
    auto record = std::make_unique<DataRecord>();
    record->rowId = rowId;
    // The values stay empty until the pager reads them.
    record->serial = m_nextSerial++;
    return record;
}

size_t DataSet::recordIndex(const DataRecord& record) const {
    // Records are made in entry order, so their serials mostly rise along it.
    const auto bySerial = [](const std::unique_ptr<DataRecord>& r, quint64 serial) { return r->serial < serial; };
    // The binary search relies on serials rising along m_records, and its result is used only when
    // it lands on this very record.
    const auto at = std::lower_bound(m_records.begin(), m_records.end(), record.serial, bySerial);
    if (at != m_records.end() && at->get() == &record)
        return size_t(at - m_records.begin());
    // Otherwise a linear scan finds the record; one that is not in m_records gives
    // m_records.size().
    const auto found = std::find_if(m_records.begin(), m_records.end(),
                                    [&](const std::unique_ptr<DataRecord>& r) { return r.get() == &record; });
    return size_t(found - m_records.begin());
}

void DataSet::pageIn(const DataRecord& record, int viewRow, int window) const {
    // There is nothing to read without a pager, for a record that already holds values, or for the
    // edit buffer.
    if (!m_pager || RowPager::holdsValues(record) || &record == m_buffer.get())
        return;
    // A record found at viewRow is read together with its neighbours in the view; otherwise its
    // neighbours in m_records are used.
    const bool inView = viewRow >= 0 && viewRow < int(m_view.size()) && m_view[size_t(viewRow)] == &record;
    if (window <= 0)
        window = inView ? RowPager::viewWindow() : RowPager::window();
    // A window with a quarter of its rows before the row and the rest after it.
    const auto span = [window](int at, int count) {
        // A window of 40 at row 100 of 1000 gives rows 90 to 129, and at row 5 it gives rows 0 to
        // 39. Near the end the start is pulled back so the range still spans the whole window.
        int first = std::max(0, at - window / 4);
        const int last = std::min(count, first + window);
        first = std::max(0, last - window);
        return std::pair{first, last};
    };
    std::vector<DataRecord*> batch;
    if (inView) {
        // The edit buffer is left out of the batch.
        const auto [first, last] = span(viewRow, int(m_view.size()));
        for (int i = first; i < last; ++i)
            if (m_view[size_t(i)] != m_buffer.get())
                batch.push_back(m_view[size_t(i)]);
    } else if (const size_t at = recordIndex(record); at < m_records.size()) {
        const auto [first, last] = span(int(at), int(m_records.size()));
        for (int i = first; i < last; ++i)
            batch.push_back(m_records[size_t(i)].get());
    } else {
        // A record that is in neither list is read alone.
        batch.push_back(const_cast<DataRecord*>(&record));
    }
    // The whole batch is read in one call, with the current view record passed along.
    m_pager->read(batch, currentViewRecord());
}

bool DataSet::isGone(const DataRecord& record) const {
    return m_pager && m_pager->isGone(&record);
}

int DataSet::heldRowCount() const {
    // With paging, only the rows the pager has loaded count as held.
    return m_pager ? m_pager->loadedCount() : int(m_records.size());
}

void DataSet::setIndexDefs(const QList<IndexDef>& defs) {
    m_indexDefs = defs;
}

// ---------------------------------------------------------------- values

const DataRecord* DataSet::recordAt(int row) const {
    if (row < 0 || row >= int(m_view.size()))
        return nullptr;
    // The cursor row shows the edit buffer while one exists, so views see values that are not yet
    // posted.
    if (row == m_cursor && m_buffer)
        return m_buffer.get();
    return viewRecord(row);
}

const DataRecord* DataSet::activeRecord() const {
    // m_readRecord, set during calculation and by the per-row text readers, takes precedence over
    // the cursor row.
    if (m_readRecord)
        return m_readRecord;
    return recordAt(m_cursor);
}

QVariant DataSet::valueOf(const DataRecord& record, const Field& field) const {
    pageIn(record);
    // Data fields read their column slot; a slot out of range gives a null QVariant.
    if (field.isDataField())
        return record.values.value(field.m_slot);
    // Derived values are recomputed when the shared stamp has moved. The record being calculated
    // is excluded, so reading a derived field inside onCalcFields does not recurse.
    if (&record != m_calculating && record.derivedStamp != s_derivedStamp)
        computeDerived(const_cast<DataRecord&>(record));
    return record.derived.value(field.m_slot);
}

void DataSet::computeDerived(DataRecord& record) const {
    // The stamp is set first, so key reads made during the lookups below see the record as current
    // and do not start a second computation.
    record.derivedStamp = s_derivedStamp;
    // All derived values start null; lookups fill their own slots, and onCalcFields may set the
    // calculated ones.
    record.derived.fill(QVariant(), m_derivedCount);
    for (const auto& f : m_fields) {
        // A lookup whose dataset is missing or closed stays null.
        if (f->kind() != FieldKind::Lookup || !f->m_lookupDataSet || !f->m_lookupDataSet->isActive())
            continue;
        QVariantList keys;
        // Key values are read from this record in the order of the semicolon-separated key list.
        for (const Field* key : fieldList(f->m_keyFields))
            keys.append(valueOf(record, *key));
        record.derived[f->m_slot] = normalizeValue(
            f->dataType(), f->m_lookupDataSet->lookup(f->m_lookupKeyFields, keys, f->m_lookupResultField));
    }
    if (!onCalcFields)
        return;
    const DataRecord* savedRead = m_readRecord;
    const DataRecord* savedCalc = m_calculating;
    // While the handler runs, field reads go to this record and writes to derived fields go into
    // it. The previous pointers are restored afterwards, also on an exception, so nested
    // calculations unwind correctly.
    m_readRecord = m_calculating = &record;
    try {
        onCalcFields(const_cast<DataSet&>(*this));
    } catch (...) {
        m_readRecord = savedRead;
        m_calculating = savedCalc;
        throw;
    }
    m_readRecord = savedRead;
    m_calculating = savedCalc;
}

QVariant DataSet::fieldValue(const Field& field) const {
    const DataRecord* record = activeRecord();
    // During onValidate, the field being validated reports the proposed value instead of the one
    // in the buffer.
    if (&field == m_validating && record == m_buffer.get())
        return m_validatingValue;
    return record ? valueOf(*record, field) : QVariant();
}

QVariant DataSet::oldFieldValue(const Field& field) const {
    // An inserted row has no old values. Otherwise the old value comes from the view record, not
    // from the edit buffer.
    if (m_state == DataSetState::Insert)
        return {};
    if (m_cursor < 0)
        return {};
    return valueOf(*viewRecord(m_cursor), field);
}

void DataSet::setFieldValue(Field& field, const QVariant& value, bool validate) {
    // Inside onCalcFields a derived field is written straight into the record being calculated,
    // with no edit state needed.
    if (m_calculating && !field.isDataField()) {
        const_cast<DataRecord*>(m_calculating)->derived[field.m_slot] = normalizeValue(field.dataType(), value);
        return;
    }
    if (!isEditing())
        throw DataSetError(QStringLiteral("%1: Posten er ikke ved at blive rettet eller oprettet.").arg(objectName()));
    if (!field.isDataField() || field.readOnly())
        throw DataSetError(QStringLiteral("Feltet %1 kan ikke ændres.").arg(field.displayName()));
    QVariant v = normalizeValue(field.dataType(), value);
    // Over-long text for a sized, non-memo text field is cut to that size, so "København" in a
    // size-4 field is stored as "Købe".
    if (field.size() > 0 && isTextType(field.dataType()) && !isMemoType(field.dataType()) &&
        v.toString().size() > field.size())
        v = v.toString().left(field.size());
    // onValidate may throw to refuse the value; the previous validation state is restored either
    // way, which allows nested validations.
    if (validate && field.onValidate) {
        const Field* savedField = m_validating;
        const QVariant savedValue = m_validatingValue;
        m_validating = &field;
        m_validatingValue = v;
        try {
            field.onValidate(field);
        } catch (...) {
            m_validating = savedField;
            m_validatingValue = savedValue;
            throw;
        }
        m_validating = savedField;
        m_validatingValue = savedValue;
        if (!isEditing() || !m_buffer)
            return; // the handler ended the edit
    }
    // The value is stored only after validation. The stamp then moves, the row is reported changed
    // and the details are told, and onChange comes last.
    m_buffer->values[field.m_slot] = v;
    m_modified = true;
    touchDerived();
    emitRowChanged(m_cursor);
    notifyDetails();
    if (field.onChange)
        field.onChange(field);
}

QVariant DataSet::valueAt(int row, const Field& field) {
    const DataRecord* record = recordAt(row);
    return record ? valueOf(*record, field) : QVariant();
}

QVector<QVariant> DataSet::dataValuesAt(int row) const {
    const DataRecord* record = recordAt(row);
    return record ? record->values : QVector<QVariant>();
}

QString DataSet::displayTextAt(int row, const Field& field) {
    const DataRecord* record = recordAt(row);
    if (!record)
        return {};
    ReadScope scope(this, record);
    return field.displayText();
}

QString DataSet::textAt(int row, const Field& field) {
    const DataRecord* record = recordAt(row);
    if (!record)
        return {};
    ReadScope scope(this, record);
    return field.text();
}

// ---------------------------------------------------------------- cursor

int DataSet::recordCount() const {
    // A row being inserted is in the view but is not counted.
    return int(m_view.size()) - (m_state == DataSetState::Insert ? 1 : 0);
}

int DataSet::recNo() const {
    // Record numbers are 1-based, so no current row gives 0.
    return m_cursor + 1;
}

void DataSet::setRecNo(int recNo) {
    requireActive();
    // Numbers outside 1 to the view size are ignored without error.
    if (recNo < 1 || recNo > int(m_view.size()))
        return;
    // Settling the edit may drop an untouched new row above the target or move the posted row:
    // the row asked for is looked up again afterwards.
    const DataRecord* target = m_view[size_t(recNo - 1)];
    checkBrowseMode();
    int row = recNo - 1;
    if (row >= int(m_view.size()) || m_view[size_t(row)] != target) {
        const auto it = std::find(m_view.begin(), m_view.end(), target);
        if (it == m_view.end())
            return; // the target was the dropped row itself
        row = int(it - m_view.begin());
    }
    if (row != m_cursor)
        moveCursorTo(row);
}

void DataSet::moveCursorTo(int row) {
    fire(beforeScroll);
    m_cursor = row;
    // Landing on a given row clears both BOF and EOF.
    m_bof = m_eof = false;
    emitCurrentChanged();
    fire(afterScroll);
}

void DataSet::first() {
    requireActive();
    checkBrowseMode();
    fire(beforeScroll);
    const int old = m_cursor;
    m_cursor = m_view.empty() ? -1 : 0;
    m_bof = true;
    m_eof = m_view.empty();
    // currentRowChanged fires only when the cursor actually moved, while the scroll events fire
    // regardless.
    if (old != m_cursor)
        emitCurrentChanged();
    fire(afterScroll);
}

void DataSet::last() {
    requireActive();
    checkBrowseMode();
    fire(beforeScroll);
    const int old = m_cursor;
    m_cursor = int(m_view.size()) - 1;
    // last() sets EOF even when the view has rows, and sets BOF only for an empty view.
    m_eof = true;
    m_bof = m_view.empty();
    if (old != m_cursor)
        emitCurrentChanged();
    fire(afterScroll);
}

void DataSet::next() {
    moveBy(1);
}

void DataSet::prior() {
    moveBy(-1);
}

int DataSet::moveBy(int distance) {
    requireActive();
    checkBrowseMode();
    if (distance == 0)
        return 0;
    fire(beforeScroll);
    const int old = m_cursor;
    const int count = int(m_view.size());
    // Moving forward at EOF or backward at BOF does nothing. The target is computed in 64 bits and
    // then clamped: from row 8 of 10, moveBy(5) stops at row 9 with EOF set.
    if ((distance > 0 && !m_eof) || (distance < 0 && !m_bof)) {
        m_bof = m_eof = false;
        long long target = (long long)m_cursor + distance;
        if (target >= count) {
            target = count - 1;
            m_eof = true;
        } else if (target < 0) {
            target = count > 0 ? 0 : -1;
            m_bof = true;
        }
        // In an empty view the cursor stays at -1 with both flags set.
        if (count == 0)
            m_bof = m_eof = true;
        m_cursor = int(target);
    }
    if (old != m_cursor)
        emitCurrentChanged();
    fire(afterScroll);
    // Returns the distance actually moved, which can be shorter than asked: 1 in the example
    // above.
    return m_cursor - old;
}

// ---------------------------------------------------------------- notifications

void DataSet::emitReset() {
    if (m_disableCount > 0)
        return;
    emit dataReset();
    // A reset also reports the current row and tells the details.
    emit currentRowChanged(m_cursor);
    notifyDetails();
}

void DataSet::emitRowChanged(int row) {
    // Row -1, meaning no current row, is never reported.
    if (m_disableCount == 0 && row >= 0)
        emit rowChanged(row);
}

void DataSet::emitRowInserted(int row) {
    if (m_disableCount == 0)
        emit rowInserted(row);
}

void DataSet::emitRowRemoved(int row) {
    if (m_disableCount == 0)
        emit rowRemoved(row);
}

void DataSet::emitCurrentChanged() {
    if (m_disableCount > 0)
        return;
    emit currentRowChanged(m_cursor);
    notifyDetails();
}

void DataSet::disableControls() {
    ++m_disableCount;
}

void DataSet::enableControls() {
    // An enable without a matching disable is ignored, and only the outermost enable emits.
    if (m_disableCount == 0)
        return;
    if (--m_disableCount > 0)
        return;
    // Deferred field changes go out first, then the state and a full reset, because the row
    // signals were dropped in the meantime.
    if (m_fieldsChangedPending) {
        m_fieldsChangedPending = false;
        emit fieldsChanged();
    }
    emit stateChanged(m_state);
    emitReset();
}

} // namespace vak
