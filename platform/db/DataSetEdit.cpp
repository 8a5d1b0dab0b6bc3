// DataSet: editing rows (edit, insert, append, post, cancel, delete) and the record buffer.
#include "platform/db/DataSet.h"

#include "platform/db/DataSetError.h"
#include "platform/db/FieldValue.h"
#include "platform/db/MasterLink.h"
#include "platform/db/RowPager.h"

#include <algorithm>

namespace vak {

namespace {

// Two values are equal when both are invalid, when they have the same type and compare equal, or
// when compareValues finds them equal for the field type. One valid and one invalid value always
// differ.
bool sameValue(FieldType type, const QVariant& a, const QVariant& b) {
    if (a.isValid() != b.isValid())
        return false;
    return !a.isValid() || (a.typeId() == b.typeId() && a == b) || compareValues(type, a, b, false) == 0;
}

} // namespace

// ---------------------------------------------------------------- editing

void DataSet::updateRecord() {
    requireActive();
    // The m_updatingRecord flag stops a handler of updateRecordRequested from re-entering through
    // post or checkBrowseMode.
    if (!isEditing() || m_updatingRecord)
        return;
    bool refused = false;
    m_updatingRecord = true;
    try {
        emit updateRecordRequested(&refused);
    } catch (...) {
        m_updatingRecord = false;
        throw;
    }
    m_updatingRecord = false;
    // A handler that sets the flag turns the flush into a SilentAbort, which stops the post or
    // move that asked for it.
    if (refused)
        throw SilentAbort();
}

void DataSet::checkBrowseMode() {
    requireActive();
    if (!isEditing())
        return;
    updateRecord();
    // The flush may end the edit itself, for example when a handler posted or cancelled, so the
    // state is tested again.
    if (!isEditing())
        return;
    if (m_modified)
        post();
    else
        cancel();
}

void DataSet::append() {
    startNewRecord(-1);
}

void DataSet::insert() {
    // Inserts before the current row, or at row 0 when there is none. append passes -1, which
    // startNewRecord turns into the end of the view.
    startNewRecord(m_cursor < 0 ? 0 : m_cursor);
}

void DataSet::startNewRecord(int position) {
    requireActive();
    requireModifiable();
    checkBrowseMode();
    fire(beforeInsert);
    fire(beforeScroll);
    const int previous = m_cursor;
    if (position < 0)
        position = int(m_view.size());
    m_buffer = newRecord();
    // A detail row starts with its link fields set from the master's current values. QList::value
    // gives an invalid value when there are fewer values than linked fields.
    if (m_masterLink && m_masterLink->isActive()) {
        const QList<Field*> linked = m_masterLink->linkedFields();
        const QVariantList values = m_masterLink->values();
        for (int i = 0; i < linked.size(); ++i)
            m_buffer->values[linked[i]->m_slot] = values.value(i);
    }
    // The view points at the buffer while m_buffer still owns it. Ownership moves to m_records
    // only on post.
    m_view.insert(m_view.begin() + position, m_buffer.get());
    m_cursor = position;
    m_bof = m_eof = false;
    m_state = DataSetState::Insert;
    try {
        fire(onNewRecord);
    } catch (...) {
        m_view.erase(m_view.begin() + position);
        m_buffer.reset();
        m_cursor = std::min(previous, int(m_view.size()) - 1);
        m_state = DataSetState::Browse;
        throw;
    }
    // This is cleared after onNewRecord, so whatever the handler marked does not count as a
    // modification.
    m_modified = false;
    touchDerived();
    if (m_disableCount == 0)
        emit stateChanged(m_state);
    emitRowInserted(position);
    emitCurrentChanged();
    fire(afterInsert);
    fire(afterScroll);
}

void DataSet::edit() {
    requireActive();
    if (isEditing())
        return;
    // Editing an empty dataset starts an insert instead.
    if (recordCount() == 0) {
        insert();
        return;
    }
    requireModifiable();
    fire(beforeEdit);
    // Edit works on a copy of the current row. The stored row is untouched until post copies the
    // buffer back, so cancel only drops the copy.
    m_buffer = std::make_unique<DataRecord>(*viewRecord(m_cursor));
    m_modified = false;
    setState(DataSetState::Edit);
    fire(afterEdit);
}

void DataSet::checkRequiredFields() const {
    for (const auto& f : m_fields) {
        // Only writable, non-auto-increment data fields marked required are checked. An invalid
        // value or an empty string fails.
        if (!f->isDataField() || !f->required() || f->readOnly() || f->dataType() == FieldType::AutoInc)
            continue;
        const QVariant v = m_buffer->values.value(f->m_slot);
        if (!v.isValid() || (v.typeId() == QMetaType::QString && v.toString().isEmpty()))
            throw DataSetError(QStringLiteral("Feltet %1 skal udfyldes.").arg(f->displayName()),
                               DbErrorCode::RequiredField);
    }
}

void DataSet::post() {
    requireActive();
    if (!isEditing())
        return;
    updateRecord();
    if (!isEditing())
        return;
    fire(beforePost);
    if (!isEditing())
        return; // the handler posted or cancelled itself
    checkRequiredFields();
    DataRecord* record = nullptr;
    // This is read before the row's values are overwritten, because the old link value is needed
    // to take the row out of its index bucket.
    const bool linkIndexed = linkIndexCurrent();
    QVariant linkBefore;
    if (m_state == DataSetState::Insert) {
        // After the insert is written, ownership of the buffer moves into m_records and the row-id
        // map learns the new row.
        writeInsert(*m_buffer);
        record = m_buffer.get();
        m_records.push_back(std::move(m_buffer));
        if (m_pager)
            m_pager->adopt(record, record);
        else
            spillIfLarge();
        rowIdsChanged(record, nullptr);
    } else {
        record = viewRecord(m_cursor);
        QList<Field*> changed;
        // Only data fields whose value differs from the stored one are written. With none changed
        // nothing is written, but the buffer is still copied back.
        for (const auto& f : m_fields)
            if (f->isDataField() &&
                !sameValue(f->dataType(), record->values.value(f->m_slot), m_buffer->values.value(f->m_slot)))
                changed.append(f.get());
        if (!changed.isEmpty())
            writeUpdate(*record, *m_buffer, changed);
        if (linkIndexed)
            linkBefore = record->values.value(m_linkIndexField->m_slot);
        record->values = m_buffer->values;
        record->stored = -1;
        record->rowId = m_buffer->rowId;
        m_buffer.reset();
    }
    record->derivedStamp = 0;
    m_modified = false;
    // Bumping the stamps makes the lookup caches stale. The link index is patched in place and its
    // stamp brought level, so it is not rebuilt from scratch.
    ++m_changeStamp;
    ++m_recordsStamp;
    if (linkIndexed) {
        removeFromLinkIndex(record, linkBefore);
        addToLinkIndex(record);
        m_linkIndexStamp = m_recordsStamp;
    }
    touchDerived();
    setState(DataSetState::Browse);
    placeAfterPost(record);
    fire(afterPost);
}

void DataSet::placeAfterPost(DataRecord* record) {
    int row = m_cursor;
    // A posted row that no longer passes the master link, range or filter leaves the view. The
    // cursor keeps its index, clamped: posting row 3 of 4 moves it to 2.
    if (!accepts(*record)) {
        m_view.erase(m_view.begin() + row);
        m_cursor = std::min(row, int(m_view.size()) - 1);
        m_bof = m_eof = m_view.empty();
        emitRowRemoved(row);
        emitCurrentChanged();
        return;
    }
    const auto before = [&](const DataRecord* a, const DataRecord* b) {
        const int c = m_order.compare(*this, *a, *b);
        // Equal keys fall back to the serial, so rows with equal keys keep their entry order.
        return c != 0 ? c < 0 : a->serial < b->serial;
    };
    // The row is moved only when an order is kept and it sorts before its left neighbour or after
    // its right one.
    const bool misplaced = !m_order.isEmpty() && maintainsOrder() &&
                           ((row > 0 && before(record, viewRecord(row - 1))) ||
                            (row + 1 < int(m_view.size()) && before(viewRecord(row + 1), record)));
    if (!misplaced) {
        emitRowChanged(row);
        notifyDetails();
        return;
    }
    m_view.erase(m_view.begin() + row);
    // The first row after which the record belongs; paged rows are read one at a time.
    size_t low = 0, high = m_view.size();
    // This finds the first row that the record sorts before. For view keys 1, 3, 5 and a record
    // key of 4, low ends at 2, between 3 and 5.
    while (low < high) {
        const size_t middle = low + (high - low) / 2;
        if (before(record, viewRecord(int(middle), 1)))
            high = middle;
        else
            low = middle + 1;
    }
    m_cursor = int(low);
    m_view.insert(m_view.begin() + qsizetype(low), record);
    emitReset();
}

// Ends the edit before any view hears of it: a view that moves the cursor on the news finds the
// dataset in browse state with nothing to post.
void DataSet::discardBuffer() {
    const bool inserted = m_state == DataSetState::Insert;
    const int row = m_cursor;
    // An unposted row exists only in the view; the buffer owns it, so taking it out of the view is
    // all that removal needs.
    if (inserted) {
        m_view.erase(m_view.begin() + row);
        m_cursor = std::min(row, int(m_view.size()) - 1);
        m_bof = m_eof = m_view.empty();
    }
    m_buffer.reset();
    m_modified = false;
    touchDerived();
    setState(DataSetState::Browse);
    if (inserted) {
        emitRowRemoved(row);
        emitCurrentChanged();
    } else {
        emitRowChanged(row);
    }
}

void DataSet::cancel() {
    requireActive();
    if (!isEditing())
        return;
    fire(beforeCancel);
    // The beforeCancel handler may have ended the edit itself.
    if (!isEditing())
        return;
    discardBuffer();
    notifyDetails();
    fire(afterCancel);
}

void DataSet::deleteRecord() {
    requireActive();
    // Deleting while inserting only drops the unposted row.
    if (m_state == DataSetState::Insert) {
        cancel();
        return;
    }
    if (recordCount() == 0)
        throw DataSetError(QStringLiteral("%1: Handlingen kan ikke udføres, når tabellen er tom.").arg(objectName()));
    requireModifiable();
    fire(beforeDelete);
    fire(beforeScroll);
    DataRecord* record = viewRecord(m_cursor);
    writeDelete(*record);
    m_buffer.reset();
    m_modified = false;
    const int row = m_cursor;
    m_view.erase(m_view.begin() + row);
    const bool linkIndexed = linkIndexCurrent();
    if (linkIndexed)
        removeFromLinkIndex(record, record->values.value(m_linkIndexField->m_slot));
    // The record is destroyed only if recordIndex places it in m_records. The pager and the row-id
    // map forget its pointer first.
    if (const size_t owned = recordIndex(*record); owned < m_records.size()) {
        if (m_pager)
            m_pager->forget(record);
        rowIdsChanged(nullptr, record);
        removeRecordsAt({owned});
    }
    // The cursor keeps its index, clamped to the new end. An empty view gives -1, with both bof
    // and eof set.
    m_cursor = std::min(row, int(m_view.size()) - 1);
    m_bof = m_view.empty();
    m_eof = m_view.empty();
    ++m_changeStamp;
    ++m_recordsStamp;
    if (linkIndexed)
        m_linkIndexStamp = m_recordsStamp;
    touchDerived();
    setState(DataSetState::Browse);
    emitRowRemoved(row);
    emitCurrentChanged();
    fire(afterDelete);
    fire(afterScroll);
}

} // namespace vak
