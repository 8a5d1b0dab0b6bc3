#pragma once
// The sort list of the entry window: entry order first, then each named index of the trip table.
#include <QList>
#include <QString>

namespace vak {

class DataSet;

struct TripSortOrder {
    QString text;
    QString indexName; // empty: entry order

    static QList<TripSortOrder> forTrips(const DataSet& trips);
    // The position of the order with the index name (exact); 0 when none has it.
    static int find(const QList<TripSortOrder>& orders, const QString& indexName);
};

} // namespace vak
