// DataSet: which rows are shown and in what order (orders, filters, ranges, master-detail links),
// and finding rows (locate, lookup, bookmarks).
#include "platform/db/DataSet.h"

#include "platform/db/DataSetError.h"
#include "platform/db/FieldValue.h"
#include "platform/db/FilterExpression.h"
#include "platform/db/MasterLink.h"
#include "platform/db/RowPager.h"

#include <algorithm>

namespace vak {

// ---------------------------------------------------------------- building the view

bool DataSet::accepts(const DataRecord& record) const {
    // Tests run in this order: master link, range, then filter expression and onFilterRecord. The
    // filter tests run only while filtering is on.
    if (m_masterLink && !m_masterLink->accepts(record))
        return false;
    if (m_range.isSet() && !m_range.contains(*this, record, m_order))
        return false;
    if (!m_filtered)
        return true;
    if (m_filterExpression && !m_filterExpression->matches(*this, record, m_filterCaseInsensitive))
        return false;
    if (onFilterRecord) {
        // The handler receives the dataset, with constness cast off, while a ReadScope over this
        // record is held.
        ReadScope scope(this, &record);
        if (!onFilterRecord(const_cast<DataSet&>(*this)))
            return false;
    }
    return true;
}

void DataSet::rebuildView() {
    // Candidates come from none when the master accepts none, from the link index bucket when one
    // applies, and otherwise from all records. Each is kept if accepted and not gone, then the
    // view is sorted.
    m_view.clear();
    selectRecords();
    // A row the store no longer had when it was read leaves the view.
    const bool anyGone = m_pager && m_pager->anyGone();
    if (m_masterLink && m_masterLink->acceptsNone()) {
        // A new master row: no detail row has its null link value.
    } else if (const std::vector<DataRecord*>* linked = linkedRecords()) {
        m_view.reserve(linked->size());
        for (DataRecord* r : *linked)
            if (accepts(*r) && !(anyGone && isGone(*r)))
                m_view.push_back(r);
    } else {
        m_view.reserve(m_records.size());
        for (const auto& r : m_records)
            if (accepts(*r) && !(anyGone && isGone(*r)))
                m_view.push_back(r.get());
    }
    m_order.sort(*this, m_view);
    ++m_changeStamp;
}

// A detail linked by one integer field takes its candidate rows from an index of that field's values,
// in entry order, instead of testing every row at each move of the master.
const std::vector<DataRecord*>* DataSet::linkedRecords() {
    qint64 key = 0;
    const Field* field = m_masterLink ? m_masterLink->integerKey(key) : nullptr;
    // Without an integer-keyed master link this gives null, and the caller scans every record.
    if (!field)
        return nullptr;
    // The index is rebuilt when the link field differs or the records changed since it was built.
    // Null values are left out.
    if (m_linkIndexField != field || m_linkIndexStamp != m_recordsStamp) {
        m_linkIndex.clear();
        for (const auto& r : m_records) {
            const QVariant& v = valuesOf(*r).at(field->m_slot);
            if (!isNullVariant(v))
                m_linkIndex[v.toLongLong()].push_back(r.get());
        }
        m_linkIndexField = field;
        m_linkIndexStamp = m_recordsStamp;
    }
    static const std::vector<DataRecord*> none;
    const auto it = m_linkIndex.constFind(key);
    // A key with no bucket gives a shared empty vector, so the view is empty rather than scanned.
    // For rows linked 7, 7, 9 the buckets are 7 with two rows and 9 with one; key 8 finds none.
    return it == m_linkIndex.constEnd() ? &none : &*it;
}

void DataSet::addToLinkIndex(DataRecord* record) {
    const QVariant& v = record->values.at(m_linkIndexField->m_slot);
    if (isNullVariant(v))
        return;
    // Entry order within a value, as a build of the index gives.
    std::vector<DataRecord*>& rows = m_linkIndex[v.toLongLong()];
    // upper_bound by serial keeps the bucket sorted: inserting serial 6 into 2, 5, 9 gives 2, 5,
    // 6, 9.
    rows.insert(std::upper_bound(rows.begin(), rows.end(), record,
                                 [](const DataRecord* a, const DataRecord* b) { return a->serial < b->serial; }),
                record);
}

void DataSet::removeFromLinkIndex(const DataRecord* record, const QVariant& value) {
    if (isNullVariant(value))
        return;
    // A null value or a missing bucket leaves the index alone. An emptied bucket stays in the map.
    const auto it = m_linkIndex.find(value.toLongLong());
    if (it == m_linkIndex.end())
        return;
    std::vector<DataRecord*>& rows = *it;
    rows.erase(std::remove(rows.begin(), rows.end(), record), rows.end());
}

void DataSet::applyViewChange(bool keepCurrent) {
    // The record pointer is remembered across the rebuild. Without keepCurrent, or if that row is
    // gone, the first row becomes current, or -1 when the view is empty.
    const DataRecord* current = keepCurrent && m_cursor >= 0 ? m_view[size_t(m_cursor)] : nullptr;
    rebuildView();
    int row = m_view.empty() ? -1 : 0;
    if (current) {
        const auto it = std::find(m_view.begin(), m_view.end(), current);
        if (it != m_view.end())
            row = int(it - m_view.begin());
    }
    m_cursor = row;
    m_bof = row <= 0;
    m_eof = m_view.empty();
    emitReset();
    fire(afterScroll);
}

void DataSet::dataChanged() {
    if (!isActive())
        return;
    // A pending edit is posted or cancelled first. The stamps then invalidate the caches, and the
    // view is rebuilt keeping the current row.
    checkBrowseMode();
    ++m_changeStamp;
    ++m_recordsStamp;
    touchDerived();
    applyViewChange(true);
}

void DataSet::resetRecords() {
    // A pending edit is discarded, not posted. The row-id map is marked stale along with the
    // records.
    if (isEditing())
        discardBuffer();
    if (m_pager)
        m_pager->forgetAll();
    dropSpill();
    m_byRowIdValid = false;
    m_records.clear();
    m_view.clear();
    m_cursor = -1;
    m_bof = m_eof = true;
    ++m_changeStamp;
    ++m_recordsStamp;
    touchDerived();
    if (isActive())
        emitReset();
}

void DataSet::refresh() {
    requireActive();
    // Unlike resetRecords, a pending edit is posted or cancelled before the reload.
    checkBrowseMode();
    reloadKeepingPosition();
}

int DataSet::forgetRows(const QString& fieldName, const QVariant& value) {
    requireActive();
    checkBrowseMode();
    const Field* field = fieldByName(fieldName);
    if (!field->isDataField())
        throw DataSetError(QStringLiteral("%1: %2 er ikke et datafelt.").arg(objectName(), fieldName));
    // The value is normalized to the field type. An invalid key matches the rows whose value is
    // null.
    const QVariant key = normalizeValue(field->dataType(), value);
    const bool linkIndexed = linkIndexCurrent();
    std::vector<DataRecord*> gone;
    if (linkIndexed && field == m_linkIndexField && !isNullVariant(key)) {
        // The rows of a link value are at hand in the index.
        if (const auto it = m_linkIndex.constFind(key.toLongLong()); it != m_linkIndex.constEnd())
            gone = *it;
    } else {
        const int slot = field->m_slot;
        for (const auto& r : m_records) {
            const QVariant& v = valuesOf(*r).at(slot);
            if (key.isValid() ? !isNullVariant(v) && compareValues(field->dataType(), v, key, false) == 0
                              : isNullVariant(v))
                gone.push_back(r.get());
        }
    }
    if (gone.empty())
        return 0;
    // The position is taken before erasing so rebuildViewAt can restore it. The result is the
    // number of rows dropped.
    const Bookmark mark = bookmark();
    const int oldRow = m_cursor;
    if (linkIndexed)
        for (const DataRecord* r : gone)
            removeFromLinkIndex(r, valuesOf(*r).at(m_linkIndexField->m_slot));
    // The view points into the rows: it is rebuilt before anything reads it.
    eraseRecords(gone);
    ++m_changeStamp;
    ++m_recordsStamp;
    if (linkIndexed)
        m_linkIndexStamp = m_recordsStamp;
    rebuildViewAt(mark, oldRow);
    return int(gone.size());
}

void DataSet::eraseRecords(std::vector<DataRecord*> gone) {
    if (m_pager)
        m_pager->forget(gone);
    m_byRowIdValid = false;
    // The rows are found by their serial where the entry order follows it (a few rows out of many),
    // else by testing every row.
    std::vector<size_t> positions;
    positions.reserve(gone.size());
    const auto bySerial = [](const std::unique_ptr<DataRecord>& r, quint64 serial) { return r->serial < serial; };
    for (const DataRecord* g : gone) {
        // This assumes m_records is sorted by serial. Any row not found there, or found with a
        // different pointer, abandons the fast path.
        const auto at = std::lower_bound(m_records.begin(), m_records.end(), g->serial, bySerial);
        if (at == m_records.end() || at->get() != g) {
            positions.clear();
            break;
        }
        positions.push_back(size_t(at - m_records.begin()));
    }
    if (positions.size() != gone.size()) {
        // Sorting the pointers allows a binary search for each stored row in the full scan.
        std::sort(gone.begin(), gone.end());
        m_records.erase(std::remove_if(m_records.begin(), m_records.end(),
                                       [&](const std::unique_ptr<DataRecord>& r) {
                                           return std::binary_search(gone.begin(), gone.end(), r.get());
                                       }),
                        m_records.end());
        return;
    }
    std::sort(positions.begin(), positions.end());
    // removeRecordsAt needs ascending positions without duplicates.
    positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
    removeRecordsAt(positions);
}

void DataSet::removeRecordsAt(const std::vector<size_t>& positions) {
    if (positions.empty())
        return;
    // Sorted, unique positions are contiguous exactly when the span equals the count: 4, 5, 6
    // gives 6 - 4 + 1 = 3.
    if (positions.back() - positions.front() + 1 == positions.size()) {
        // One run of rows: the rows on its nearer side move (none for the first or last rows).
        m_records.erase(m_records.begin() + positions.front(), m_records.begin() + positions.back() + 1);
        return;
    }
    // doomed owns the removed rows, which are destroyed when it goes out of scope after
    // compaction. For rows a, b, c, d, e and positions 1, 3, c moves to slot 1 and e to slot 2,
    // leaving a, c, e.
    std::vector<std::unique_ptr<DataRecord>> doomed;
    doomed.reserve(positions.size());
    for (const size_t at : positions)
        doomed.emplace_back(m_records[at].release());
    // The rows between two dropped ones move up as one run each. Each pointer is copied once, and is
    // held twice until the slot it leaves is filled or let go: moving the owners instead writes every
    // slot twice, several times slower on a table of many rows.
    size_t to = positions.front();
    for (size_t i = 0; i < positions.size(); ++i) {
        const size_t end = i + 1 < positions.size() ? positions[i + 1] : m_records.size();
        for (size_t from = positions[i] + 1; from < end; ++from, ++to) {
            DataRecord* record = m_records[from].get();
            (void)m_records[to].release(); // null, or the copy of a pointer already moved up
            m_records[to].reset(record);
        }
    }
    // Slots past the new end hold null or duplicates of pointers that were moved up. Releasing
    // them stops resize from destroying a row twice.
    for (size_t i = to; i < m_records.size(); ++i)
        (void)m_records[i].release();
    m_records.resize(to);
}

void DataSet::rebuildViewAt(const Bookmark& mark, int oldRow) {
    rebuildView();
    // The bookmark is tried first; failing that, the old index is clamped. oldRow 10 with 4 rows
    // gives 3.
    int row = findRow(mark);
    // Rows read into a view that had none: the first becomes current.
    if (row < 0)
        row = m_view.empty() ? -1 : std::clamp(oldRow, 0, int(m_view.size()) - 1);
    m_cursor = row;
    m_bof = row <= 0;
    m_eof = m_view.empty();
    touchDerived();
    emitReset();
}

void DataSet::reloadKeepingPosition() {
    if (!isActive())
        return;
    // A pending edit is discarded, not posted, before the reload.
    if (isEditing())
        discardBuffer();
    const Bookmark mark = bookmark();
    const int oldRow = m_cursor;
    reloadData();
    rebuildViewAt(mark, oldRow);
}

// ---------------------------------------------------------------- orders

IndexDef DataSet::indexDef(const QString& name) const {
    // Names match case-insensitively. When none matches, the default IndexDef has an empty name,
    // which callers test.
    for (const IndexDef& d : m_indexDefs)
        if (d.name.compare(name, Qt::CaseInsensitive) == 0)
            return d;
    return {};
}

void DataSet::setIndexName(const QString& name) {
    // The index is validated only while active. The name and the field list exclude each other.
    if (isActive()) {
        checkBrowseMode();
        if (!name.isEmpty() && indexDef(name).name.isEmpty())
            throw DataSetError(QStringLiteral("%1: Indekset %2 findes ikke.").arg(objectName(), name),
                               DbErrorCode::NoSuchIndex);
    }
    m_indexName = name;
    m_indexFieldNames.clear();
    if (!isActive())
        return;
    updateOrder();
    applyViewChange(true);
}

void DataSet::setIndexFieldNames(const QString& fields) {
    if (isActive())
        checkBrowseMode();
    // The old settings are kept, so an updateOrder that throws restores them and the previous
    // order before rethrowing.
    const QString oldName = m_indexName, oldFields = m_indexFieldNames;
    m_indexFieldNames = fields;
    m_indexName.clear();
    if (!isActive())
        return;
    try {
        updateOrder();
    } catch (...) {
        m_indexName = oldName;
        m_indexFieldNames = oldFields;
        updateOrder();
        throw;
    }
    applyViewChange(true);
}

QList<Field*> DataSet::indexFields() const {
    QList<Field*> result;
    for (const RecordOrder::Part& p : m_order.parts())
        result.append(const_cast<Field*>(p.field));
    return result;
}

void DataSet::updateOrder() {
    QList<RecordOrder::Part> parts;
    // With suffixes allowed, text after a colon sets flags for that field alone: "dn" upper-cased
    // to "DN" adds descending and case-insensitive. Other letters are ignored.
    auto addParts = [&](const QStringList& names, int options, bool allowSuffixes) {
        for (QString name : names) {
            RecordOrder::Part part;
            part.descending = options & IndexOption::Descending;
            part.caseInsensitive = options & IndexOption::CaseInsensitive;
            const qsizetype colon = allowSuffixes ? name.indexOf(QLatin1Char(':')) : -1;
            if (colon >= 0) {
                const QString flags = name.mid(colon + 1).toUpper();
                name = name.left(colon);
                part.descending = part.descending || flags.contains(QLatin1Char('D'));
                part.caseInsensitive = part.caseInsensitive || flags.contains(QLatin1Char('N'));
            }
            part.field = fieldByName(name.trimmed());
            parts.append(part);
        }
    };
    if (!m_indexName.isEmpty()) {
        const IndexDef def = indexDef(m_indexName);
        if (def.name.isEmpty())
            throw DataSetError(QStringLiteral("%1: Indekset %2 findes ikke.").arg(objectName(), m_indexName),
                               DbErrorCode::NoSuchIndex);
        addParts(def.fieldList(), def.options, false);
    } else if (!m_indexFieldNames.isEmpty()) {
        IndexDef asked;
        asked.fields = m_indexFieldNames;
        const QStringList names = asked.fieldList();
        // A named index over the same fields lends its options.
        int options = 0;
        // A named index lends its options only when no field carries a suffix. Names are compared
        // case-insensitively, in the same sequence.
        if (!m_indexFieldNames.contains(QLatin1Char(':'))) {
            for (const IndexDef& d : m_indexDefs) {
                if (d.fieldList().join(QLatin1Char(';')).compare(names.join(QLatin1Char(';')), Qt::CaseInsensitive) ==
                    0) {
                    options = d.options;
                    break;
                }
            }
        }
        addParts(names, options, true);
    }
    // With neither a name nor fields the order is empty. Any range is cleared because its keys
    // were typed to the old order's parts.
    m_order = RecordOrder(parts);
    m_range.clear();
}

// ---------------------------------------------------------------- filters

void DataSet::setFilterText(const QString& text) {
    if (isActive()) {
        checkBrowseMode();
        // A parse failure throws before m_filterText changes. While inactive the text is only
        // stored.
        m_filterExpression = text.trimmed().isEmpty() ? nullptr : FilterExpression::parse(text, *this);
    }
    m_filterText = text;
    // The view is rebuilt only while filtering is on, and the first row becomes current.
    if (isActive() && m_filtered)
        applyViewChange(false);
}

void DataSet::setFiltered(bool filtered) {
    if (m_filtered == filtered)
        return;
    if (isActive())
        checkBrowseMode();
    m_filtered = filtered;
    if (isActive())
        applyViewChange(false);
}

void DataSet::setFilterCaseInsensitive(bool on) {
    if (m_filterCaseInsensitive == on)
        return;
    if (isActive())
        checkBrowseMode();
    m_filterCaseInsensitive = on;
    if (isActive() && m_filtered)
        applyViewChange(false);
}

void DataSet::refilter() {
    if (!isActive())
        return;
    checkBrowseMode();
    applyViewChange(false);
}

// ---------------------------------------------------------------- ranges

void DataSet::setRange(const QVariantList& start, const QVariantList& end, KeyRange::Mode mode) {
    requireActive();
    checkBrowseMode();
    if (m_order.isEmpty())
        throw DataSetError(QStringLiteral("%1: Et interval kræver et indeks.").arg(objectName()));
    const QList<RecordOrder::Part>& parts = m_order.parts();
    auto typed = [&](const QVariantList& key) {
        QVariantList out;
        // Keys are typed by position against the order's parts. Values beyond the parts are
        // dropped, so a three-value key on a two-field order keeps two.
        for (int i = 0; i < key.size() && i < parts.size(); ++i)
            out.append(normalizeValue(parts[i].field->dataType(), key[i]));
        return out;
    };
    m_range.set(typed(start), typed(end), mode);
    applyViewChange(false);
}

void DataSet::cancelRange() {
    if (!m_range.isSet())
        return;
    // A range is cleared even while inactive. A rebuild keeps the current row.
    m_range.clear();
    if (!isActive())
        return;
    checkBrowseMode();
    applyViewChange(true);
}

// ---------------------------------------------------------------- master-detail

void DataSet::setMasterSource(DataSet* master, const QString& masterFields, const QString& detailFields) {
    if (master == this)
        throw DataSetError(QStringLiteral("%1: En tabel kan ikke være sin egen hovedtabel.").arg(objectName()));
    if (isActive())
        checkBrowseMode();
    m_masterLink.reset();
    if (master) {
        auto split = [](const QString& s) {
            QStringList out;
            // Names are split on ';', trimmed, and blank parts skipped: " A; ;B" gives A and B.
            for (const QString& p : s.split(QLatin1Char(';'), Qt::SkipEmptyParts))
                if (!p.trimmed().isEmpty())
                    out.append(p.trimmed());
            return out;
        };
        m_masterLink = std::make_unique<MasterLink>(this, master, split(masterFields), split(detailFields));
    }
    if (!isActive())
        return;
    if (m_masterLink)
        m_masterLink->update();
    applyViewChange(false);
}

DataSet* DataSet::masterSource() const {
    return m_masterLink ? m_masterLink->master() : nullptr;
}

QStringList DataSet::masterFields() const {
    return m_masterLink ? m_masterLink->masterFields() : QStringList();
}

QStringList DataSet::detailFields() const {
    return m_masterLink ? m_masterLink->detailFields() : QStringList();
}

void DataSet::notifyDetails() {
    // The loop walks a copy, so it does not depend on m_details staying unchanged while details
    // relink.
    for (DataSet* detail : std::vector<DataSet*>(m_details))
        detail->relinkToMaster();
}

void DataSet::relinkToMaster() {
    if (!isActive() || !m_masterLink || !m_masterLink->changed())
        return;
    // A pending detail row belongs to the master row it was started under: post it first.
    if (isEditing())
        checkBrowseMode();
    m_masterLink->apply();
    applyViewChange(false);
}

// ---------------------------------------------------------------- search

bool DataSet::matchesLocate(const DataRecord& record, const QList<Field*>& fields, const QVariantList& values,
                            LocateOptions options) const {
    const bool ci = options.testFlag(LocateOption::CaseInsensitive);
    static const QVariant none;
    QVariant derived;
    const QVector<QVariant>& held = valuesOf(record);
    for (int i = 0; i < fields.size(); ++i) {
        const Field& f = *fields[i];
        // A data value is compared where it is held, not copied.
        const QVariant& v = !f.isDataField()                          ? (derived = valueOf(record, f))
                            : f.m_slot >= 0 && f.m_slot < held.size() ? held.at(f.m_slot)
                                                                      : none;
        const QVariant& key = values[i];
        // An invalid key matches only an invalid value.
        if (!key.isValid()) {
            if (v.isValid())
                return false;
            continue;
        }
        if (!v.isValid())
            return false;
        if (isTextType(f.dataType())) {
            const QString k = key.toString();
            QString s = v.toString();
            if (options.testFlag(LocateOption::PartialKey))
                s.truncate(k.size());
            if (compareText(s, k, ci) != 0)
                return false;
        } else if (compareValues(f.dataType(), v, key, false) != 0) {
            return false;
        }
    }
    return true;
}

bool DataSet::locate(const QString& fields, const QVariantList& values, LocateOptions options) {
    requireActive();
    checkBrowseMode();
    const QList<Field*> list = fieldList(fields);
    if (list.size() != values.size())
        throw DataSetError(QStringLiteral("%1: Søgningen kræver én værdi pr. felt.").arg(objectName()));
    QVariantList keys;
    for (int i = 0; i < list.size(); ++i)
        keys.append(isTextType(list[i]->dataType()) ? values[i] : normalizeValue(list[i]->dataType(), values[i]));
    // The store path serves only whole keys. Otherwise the view is scanned, and the first matching
    // row wins.
    if (!options.testFlag(LocateOption::PartialKey) && findsThroughStore(list, keys)) {
        int row = -1;
        firstStoreMatch(
            list, keys, options.testFlag(LocateOption::CaseInsensitive),
            [&](const DataRecord& r) { return matchesLocate(r, list, keys, options); }, row);
        if (row < 0)
            return false;
        moveCursorTo(row);
        return true;
    }
    for (int row = 0; row < int(m_view.size()); ++row) {
        if (matchesLocate(*viewRecord(row, RowPager::window()), list, keys, options)) {
            moveCursorTo(row);
            return true;
        }
    }
    return false;
}

bool DataSet::locate(const QString& field, const QVariant& value, LocateOptions options) {
    return locate(field, QVariantList{value}, options);
}

QVariant DataSet::lookup(const QString& keyFields, const QVariantList& values, const QString& resultFields) {
    if (!isActive())
        return {};
    // The rows and fields found for the last key and result fields serve while nothing changed.
    const bool cached = m_lookupCacheFields == keyFields && m_lookupCacheStamp == m_changeStamp;
    const QList<Field*> keys = cached ? m_lookupKeys : fieldList(keyFields);
    if (keys.size() != values.size())
        throw DataSetError(QStringLiteral("%1: Opslaget kræver én værdi pr. nøglefelt.").arg(objectName()));
    // Values that do not fit the key fields' types match no row.
    auto keyText = [&](const QVariantList& vals) {
        // Each value becomes "=" followed by its text, or "-" when invalid, followed by a
        // separator character. A value that fails normalization gives an empty string, which the
        // search below skips.
        QString text;
        for (int i = 0; i < keys.size(); ++i) {
            QVariant v;
            try {
                v = normalizeValue(keys[i]->dataType(), vals[i]);
            } catch (const DataSetError&) {
                return QString();
            }
            text += v.isValid() ? QLatin1Char('=') + v.toString() : QStringLiteral("-");
            text += QChar(0x1f);
        }
        return text;
    };
    // A dataset whose rows live in a store asks its index for each key (and remembers the answer);
    // others find the first row of every key in one pass.
    QVariantList typed;
    for (int i = 0; i < keys.size(); ++i) {
        try {
            typed.append(normalizeValue(keys[i]->dataType(), values[i]));
        } catch (const DataSetError&) {
            typed.clear();
            break;
        }
    }
    const bool throughStore = typed.size() == keys.size() && findsThroughStore(keys, typed);
    if (!cached) {
        m_lookupCache.clear();
        m_lookupKeys = keys;
        m_lookupCacheFields = keyFields;
        m_lookupCacheStamp = m_changeStamp;
        m_lookupComplete = false;
    }
    // Without the store, one pass over the view keeps the first row for each key text, skipping
    // the unposted buffer. m_lookupComplete then means a miss is final.
    if (!m_lookupComplete && !throughStore) {
        m_lookupCache.clear();
        for (int row = 0; row < int(m_view.size()); ++row) {
            const DataRecord* r = m_view[size_t(row)];
            if (r == m_buffer.get())
                continue;
            pageIn(*r, row, RowPager::window());
            QVariantList vals;
            for (const Field* k : keys)
                vals.append(valueOf(*r, *k));
            const QString text = keyText(vals);
            if (!m_lookupCache.contains(text))
                m_lookupCache.insert(text, r);
        }
        m_lookupComplete = true;
    }
    const QString wanted = keyText(values);
    const DataRecord* found = nullptr;
    if (!wanted.isEmpty()) {
        const auto known = m_lookupCache.constFind(wanted);
        if (known != m_lookupCache.constEnd()) {
            found = known.value();
        } else if (!m_lookupComplete) {
            // Through the store, each new key is looked up once and its answer cached, a null for
            // no row included. The cache is emptied when it reaches 16384 entries.
            int row = -1;
            found = firstStoreMatch(
                keys, typed, false,
                [&](const DataRecord& r) {
                    QVariantList vals;
                    for (const Field* k : keys)
                        vals.append(valueOf(r, *k));
                    return keyText(vals) == wanted;
                },
                row);
            // The answers are kept while nothing changes, up to a bound.
            if (m_lookupCache.size() >= 16384)
                m_lookupCache.clear();
            m_lookupCache.insert(wanted, found);
        }
    }
    if (!found)
        return {};
    // The result fields are parsed again only when their text or the data changes. One field gives
    // a single value; several give a list.
    if (m_lookupResultText != resultFields || m_lookupResultStamp != m_changeStamp) {
        m_lookupResults = fieldList(resultFields);
        m_lookupResultText = resultFields;
        m_lookupResultStamp = m_changeStamp;
    }
    const QList<Field*> results = m_lookupResults;
    if (results.size() == 1)
        return valueOf(*found, *results.front());
    QVariantList out;
    for (const Field* f : results)
        out.append(valueOf(*found, *f));
    return out;
}

// ---------------------------------------------------------------- finding rows through the store

bool DataSet::findsRowIdsBy(const QList<Field*>&) const {
    return false;
}

std::vector<qint64> DataSet::rowIdsMatching(const QList<Field*>&, const QVariantList&, bool) {
    return {};
}

bool DataSet::findsThroughStore(const QList<Field*>& fields, const QVariantList& values) const {
    // The store knows the rows, not which of them the view shows: with a filter or a range every row
    // is tested. A value that is empty without being null is left to the test too.
    if (!m_pager || m_filtered || m_range.isSet() || m_view.empty())
        return false;
    for (const QVariant& v : values)
        if (v.isValid() && v.isNull())
            return false;
    return findsRowIdsBy(fields);
}

const DataRecord* DataSet::firstStoreMatch(const QList<Field*>& fields, const QVariantList& values,
                                           bool caseInsensitive, const std::function<bool(const DataRecord&)>& matches,
                                           int& row) {
    row = -1;
    const DataRecord* best = nullptr;
    // Of the rows the store returns, the one earliest in the view wins. row stays -1 and the
    // result null when none qualifies.
    for (const qint64 id : rowIdsMatching(fields, values, caseInsensitive)) {
        const DataRecord* r = recordByRowId(id);
        // Rows the store has and the dataset does not (added by other statements) are not shown.
        if (!r || isGone(*r) || !accepts(*r) || !matches(*r))
            continue;
        const int at = viewRowOf(r);
        if (at >= 0 && (row < 0 || at < row)) {
            row = at;
            best = r;
        }
    }
    return best;
}

DataRecord* DataSet::recordByRowId(qint64 rowId) {
    // The map is built lazily from every record. rowIdsChanged keeps it in step only while it is
    // valid. An unknown id gives nullptr.
    if (!m_byRowIdValid) {
        m_byRowId.clear();
        m_byRowId.reserve(qsizetype(m_records.size()));
        for (const auto& r : m_records)
            m_byRowId.insert(r->rowId, r.get());
        m_byRowIdValid = true;
    }
    return m_byRowId.value(rowId);
}

void DataSet::rowIdsChanged(DataRecord* added, const DataRecord* removed) {
    if (!m_byRowIdValid)
        return;
    if (removed)
        m_byRowId.remove(removed->rowId);
    if (added)
        m_byRowId.insert(added->rowId, added);
}

int DataSet::viewRowOf(const DataRecord* record) const {
    // The view follows the order, equal keys in entry order, unless a row was put in by hand
    // (an insert without an order): searched as ordered, then checked.
    size_t low = 0, high = m_view.size();
    while (low < high) {
        const size_t middle = low + (high - low) / 2;
        const DataRecord* m = m_view[size_t(middle)];
        if (m == record)
            return int(middle);
        if (m == m_buffer.get())
            break;
        const int c = m_order.isEmpty() ? 0 : m_order.compare(*this, *viewRecord(int(middle), 1), *record);
        if (c < 0 || (c == 0 && m->serial < record->serial))
            low = middle + 1;
        else
            high = middle;
    }
    if (low < m_view.size() && m_view[low] == record)
        return int(low);
    // If the ordered search misses, the view is scanned from the start.
    const auto it = std::find(m_view.begin(), m_view.end(), record);
    return it == m_view.end() ? -1 : int(it - m_view.begin());
}

// ---------------------------------------------------------------- bookmarks

Bookmark DataSet::bookmark() const {
    // There is no bookmark without a current row or while inserting. A bookmark holds the row's
    // serial and row id.
    if (m_cursor < 0 || m_state == DataSetState::Insert)
        return {};
    const DataRecord* r = m_view[size_t(m_cursor)];
    return {r->serial, r->rowId};
}

int DataSet::findRow(const Bookmark& bookmark) const {
    if (!bookmark.isValid())
        return -1;
    for (size_t i = 0; i < m_view.size(); ++i)
        if (m_view[i]->serial == bookmark.serial)
            return int(i);
    // A row whose serial differs, for example after a reload, is still found by a non-zero row id.
    if (bookmark.rowId != 0)
        for (size_t i = 0; i < m_view.size(); ++i)
            if (m_view[i]->rowId == bookmark.rowId)
                return int(i);
    return -1;
}

bool DataSet::bookmarkValid(const Bookmark& bookmark) const {
    return findRow(bookmark) >= 0;
}

bool DataSet::gotoBookmark(const Bookmark& bookmark) {
    requireActive();
    // A pending edit is posted or cancelled first. A bookmark that finds no row gives false and
    // leaves the cursor.
    checkBrowseMode();
    const int row = findRow(bookmark);
    if (row < 0)
        return false;
    moveCursorTo(row);
    return true;
}

} // namespace vak
