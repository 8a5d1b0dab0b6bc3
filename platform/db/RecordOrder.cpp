/*
 * Compares and sorts records by the fields of the order's parts. compare and compareKey walk the
 * parts in turn; the first non-zero result decides, negated for a descending part. sort takes each
 * record's value for every part out once into a SortKey and sorts an index array with those keys.
 * Records whose keys are equal are ordered by serial, and a single pass skips the sort when the
 * records are already in order.
 */
#include "platform/db/RecordOrder.h"

#include "platform/db/DataSet.h"
#include "platform/db/Field.h"
#include "platform/db/FieldValue.h"

#include <QDateTime>

#include <algorithm>
#include <limits>
#include <vector>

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
    // Only the shorter of key and order is compared, so a key of one value against a two-part
    // order compares the first field alone and matches every record that shares it; key values
    // beyond the parts are ignored.
    const int n = std::min(int(key.size()), int(m_parts.size()));
    for (int i = 0; i < n; ++i) {
        const Part& p = m_parts[i];
        int c = compareValues(p.field->dataType(), dataSet.valueOf(record, *p.field), key[i], p.caseInsensitive);
        if (c != 0)
            return p.descending ? -c : c;
    }
    return 0;
}

namespace {

// A record's value for one part of the order, taken out once so that sorting compares plain keys.
struct SortKey {
    // For a given field type, keyOf yields either Null or one fixed kind, so two non-null keys of
    // the same part always have the same kind.
    enum Kind : quint8 { Null, Number, Real, Text, Other } kind = Null;
    qint64 number = 0;
    double real = 0;
    QString text;
    QVariant other;
};

// An invalid variant, or a date that is no date, stays Null. Integer and boolean fields both
// become Number, so false and true sort as 0 and 1.
SortKey keyOf(FieldType type, const QVariant& v) {
    SortKey k;
    if (!v.isValid())
        return k;
    switch (fieldCategory(type)) {
    case FieldCategory::Integer:
    case FieldCategory::Boolean:
        k.kind = SortKey::Number;
        k.number = v.toLongLong();
        break;
    case FieldCategory::Date: {
        const QDate date = v.toDate();
        if (!date.isValid())
            return k; // no date: sorts as null
        k.kind = SortKey::Number;
        k.number = date.toJulianDay();
        break;
    }
    case FieldCategory::Time:
        k.kind = SortKey::Number;
        k.number = v.toTime().msecsSinceStartOfDay();
        break;
    case FieldCategory::DateTime: {
        const QDateTime dt = v.toDateTime();
        // A date-time that is no date, or lies so far out that its milliseconds do not fit, sorts as null.
        constexpr qint64 MsecsPerDay = 86400000LL;
        // The largest day count whose milliseconds, plus up to a day's worth more, still fit in
        // qint64: LastDay * 86400000 is at most max - 86400000, and adding msecsSinceStartOfDay
        // (below 86400000) cannot overflow. The negative bound is symmetric.
        constexpr qint64 LastDay = std::numeric_limits<qint64>::max() / MsecsPerDay - 1;
        const qint64 day = dt.date().toJulianDay();
        if (!dt.isValid() || day > LastDay || day < -LastDay)
            return k;
        k.kind = SortKey::Number;
        k.number = day * MsecsPerDay + dt.time().msecsSinceStartOfDay();
        break;
    }
    case FieldCategory::Float:
        k.kind = SortKey::Real;
        k.real = v.toDouble();
        break;
    case FieldCategory::Text:
        k.kind = SortKey::Text;
        k.text = v.toString();
        break;
    // Other categories keep the raw variant and are compared later through compareValues.
    default:
        k.kind = SortKey::Other;
        k.other = v;
        break;
    }
    return k;
}

template <typename T> int threeWay(const T& a, const T& b) {
    return a < b ? -1 : (b < a ? 1 : 0);
}

int compareKeys(const SortKey& a, const SortKey& b, const RecordOrder::Part& part) {
    // Null sorts before any value, because false < true in threeWay. Two nulls compare equal. A
    // descending part reverses this, putting nulls last.
    if (a.kind == SortKey::Null || b.kind == SortKey::Null)
        return threeWay(a.kind != SortKey::Null, b.kind != SortKey::Null);
    switch (a.kind) {
    case SortKey::Number:
        return threeWay(a.number, b.number);
    case SortKey::Real:
        return threeWay(a.real, b.real);
    case SortKey::Text:
        return compareText(a.text, b.text, part.caseInsensitive);
    default:
        return compareValues(part.field->dataType(), a.other, b.other, part.caseInsensitive);
    }
}

} // namespace

void RecordOrder::sort(const DataSet& dataSet, std::span<DataRecord*> records) const {
    if (m_parts.isEmpty() || records.size() < 2)
        return;
    const size_t width = size_t(m_parts.size());
    // The keys are stored flat, one row per record: part p of record r is at r * width + p. With 3
    // parts, part 1 of record 2 is at 7.
    std::vector<SortKey> keys(records.size() * width);
    for (size_t r = 0; r < records.size(); ++r)
        for (size_t p = 0; p < width; ++p)
            keys[r * width + p] = keyOf(m_parts[p].field->dataType(), dataSet.valueOf(*records[r], *m_parts[p].field));
    // This is a strict less-than for std::sort. When every part compares equal, the record serials
    // decide, so equal keys keep serial order without needing a stable sort.
    const auto before = [&](size_t a, size_t b) {
        for (size_t p = 0; p < width; ++p) {
            const int c = compareKeys(keys[a * width + p], keys[b * width + p], m_parts[p]);
            if (c != 0)
                return m_parts[p].descending ? c > 0 : c < 0;
        }
        return records[a]->serial < records[b]->serial;
    };
    // Rows often come in order already (a saved table, a query ordered the same way): one pass tells.
    bool ordered = true;
    // The loop stops at the first adjacent pair that is not strictly before, so an unordered input
    // costs at most one partial pass before sorting.
    for (size_t r = 1; r < records.size() && ordered; ++r)
        ordered = before(r - 1, r);
    if (ordered)
        return;
    // Indices are sorted rather than the records themselves, so the keys stay aligned with their
    // positions. The resulting permutation is then copied back into the span.
    std::vector<size_t> order(records.size());
    for (size_t r = 0; r < records.size(); ++r)
        order[r] = r;
    std::sort(order.begin(), order.end(), before);
    std::vector<DataRecord*> sorted;
    sorted.reserve(records.size());
    for (size_t i : order)
        sorted.push_back(records[i]);
    std::copy(sorted.begin(), sorted.end(), records.begin());
}

} // namespace vak
