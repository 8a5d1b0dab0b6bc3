#include "platform/db/RecordOrder.h"

#include "platform/db/DataSet.h"
#include "platform/db/Field.h"
#include "platform/db/FieldValue.h"

#include <algorithm>

namespace vak {

QList<const Field*> RecordOrder::fields() const {
    QList<const Field*> result;
    for (const Part& p : m_parts)
        result.append(p.field);
    return result;
}

int RecordOrder::compare(const DataSet& dataSet, const DataRecord& a, const DataRecord& b) const {
    for (const Part& p : m_parts) {
        int c = compareValues(p.field->dataType(), dataSet.valueOf(a, *p.field), dataSet.valueOf(b, *p.field),
                              p.caseInsensitive);
        if (c != 0)
            return p.descending ? -c : c;
    }
    return 0;
}

int RecordOrder::compareKey(const DataSet& dataSet, const DataRecord& record, const QVariantList& key) const {
    const int n = std::min(int(key.size()), int(m_parts.size()));
    for (int i = 0; i < n; ++i) {
        const Part& p = m_parts[i];
        int c = compareValues(p.field->dataType(), dataSet.valueOf(record, *p.field), key[i], p.caseInsensitive);
        if (c != 0)
            return p.descending ? -c : c;
    }
    return 0;
}

void RecordOrder::sort(const DataSet& dataSet, std::vector<DataRecord*>& records) const {
    if (m_parts.isEmpty())
        return;
    std::stable_sort(records.begin(), records.end(), [&](const DataRecord* a, const DataRecord* b) {
        const int c = compare(dataSet, *a, *b);
        return c != 0 ? c < 0 : a->serial < b->serial;
    });
}

} // namespace vak
