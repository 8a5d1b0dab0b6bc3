#pragma once
// A range over the leading fields of an order: rows whose key lies between a start and an end key.
#include <QVariantList>

namespace vak {

class DataSet;
class RecordOrder;
struct DataRecord;

class KeyRange {
public:
    // Composite: the leading fields compared together as one key (as an index orders them).
    // PerField: each field on its own between its start and end value.
    enum Mode { Composite, PerField };

    bool isSet() const { return m_set; }
    Mode mode() const { return m_mode; }
    const QVariantList& start() const { return m_start; }
    const QVariantList& end() const { return m_end; }
    void set(const QVariantList& start, const QVariantList& end, Mode mode);
    void clear();

    bool contains(const DataSet& dataSet, const DataRecord& record, const RecordOrder& order) const;

private:
    bool m_set = false;
    Mode m_mode = Composite;
    QVariantList m_start;
    QVariantList m_end;
};

} // namespace vak
