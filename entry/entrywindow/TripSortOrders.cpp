/*
 * Builds the entry window's sort choices from the trip table's index definitions and finds a
 * choice by index name. When no choice has that name, find falls back to position 0, entry order.
 */
#include "entry/entrywindow/TripSortOrders.h"

#include "platform/db/DataSet.h"

namespace vak {

QList<TripSortOrder> TripSortOrder::forTrips(const DataSet& trips) {
    QList<TripSortOrder> orders{{QStringLiteral("Indtastet rækkefølge"), QString()}};
    for (const IndexDef& index : trips.indexDefs()) {
        if (index.name.isEmpty() || index.isPrimary())
            continue;
        // The index named UNIK-INDEX is shown by its field list instead; its index name stays the
        // key.
        orders.append(
            {index.name == QStringLiteral("UNIK-INDEX") ? QStringLiteral("Dato,Tid,Loknr") : index.name, index.name});
    }
    return orders;
}

int TripSortOrder::find(const QList<TripSortOrder>& orders, const QString& indexName) {
    for (int i = 0; i < orders.size(); ++i)
        if (orders[i].indexName == indexName)
            return i;
    return 0;
}

} // namespace vak
