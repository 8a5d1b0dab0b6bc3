#pragma once
// One row of a dataset as held in memory.
#include <QVariant>
#include <QVector>

namespace vak {

struct DataRecord {
    QVector<QVariant> values;  // data fields, by the field's data slot
    QVector<QVariant> derived; // calculated and lookup fields, by the field's derived slot
    quint64 derivedStamp = 0;  // change stamp the derived values were computed at (0: never)
    qint64 rowId = 0;          // the row's key in its table, when the dataset writes through
    quint64 serial = 0;        // identity within the dataset: entry order and bookmarks
    qint64 stored = -1;        // where a spill file keeps the values; -1: not kept there (or changed since)
};

} // namespace vak
