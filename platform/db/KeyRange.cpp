/*
 * Holds an optional start and end key and tests a record against them under a RecordOrder; an
 * unset range admits every record.
 */
#include "platform/db/KeyRange.h"

#include "platform/db/DataSet.h"
#include "platform/db/FieldValue.h"
#include "platform/db/RecordOrder.h"

namespace vak {

void KeyRange::set(const QVariantList& start, const QVariantList& end, Mode mode) {
    m_set = true;
    m_start = start;
    m_end = end;
    m_mode = mode;
}

void KeyRange::clear() {
    m_set = false;
    m_start.clear();
    m_end.clear();
}

bool KeyRange::contains(const DataSet& dataSet, const DataRecord& record, const RecordOrder& order) const {
    if (!m_set)
        return true;
    // Example: start {1,5}, end {3,2}. Composite admits the row (2,9), since its key lies between
    // the two keys as a whole; PerField rejects it because 9 exceeds the second field's end 2.
    if (m_mode == Composite) {
        return order.compareKey(dataSet, record, m_start.mid(0, order.size())) >= 0 &&
               order.compareKey(dataSet, record, m_end.mid(0, order.size())) <= 0;
    }
    const QList<RecordOrder::Part>& parts = order.parts();
    for (int i = 0; i < parts.size(); ++i) {
        // A one-part order, so each field is compared alone against its own bound.
        const RecordOrder single({parts[i]});
        // A field past the bound's length has no limit on that side.
        if (i < m_start.size() && single.compareKey(dataSet, record, {m_start[i]}) < 0)
            return false;
        if (i < m_end.size() && single.compareKey(dataSet, record, {m_end[i]}) > 0)
            return false;
    }
    return true;
}

} // namespace vak
