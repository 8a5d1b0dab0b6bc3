#pragma once
// An ordering of records by a list of fields, each ascending or descending, text optionally
// without regard to case: the working form of an index.
#include <QList>
#include <QString>
#include <QVariantList>

#include <span>

namespace vak {

class DataSet;
class Field;
struct DataRecord;

class RecordOrder {
public:
    struct Part {
        const Field* field = nullptr;
        bool descending = false;
        bool caseInsensitive = false;
    };

    RecordOrder() = default;
    explicit RecordOrder(QList<Part> parts) : m_parts(std::move(parts)) {}

    bool isEmpty() const { return m_parts.isEmpty(); }
    int size() const { return int(m_parts.size()); }
    const QList<Part>& parts() const { return m_parts; }
    QList<const Field*> fields() const;

    // Compares two records by all parts; equal keys compare 0.
    int compare(const DataSet& dataSet, const DataRecord& a, const DataRecord& b) const;
    // Compares a record's first key.size() parts with a key of values in the fields' stored forms.
    int compareKey(const DataSet& dataSet, const DataRecord& record, const QVariantList& key) const;
    // Sorts records by this order; records with equal keys keep entry order.
    void sort(const DataSet& dataSet, std::span<DataRecord*> records) const;

private:
    QList<Part> m_parts;
};

} // namespace vak
