#pragma once
// The yardstick for a fill through the layer: Python's sqlite3 module inserting the same rows with
// executemany in one transaction into empty tables of the same layout.
#include "bench/db_engine/BenchDatabase.h"

namespace bench {

// Milliseconds of the inserts and the commit; a negative value when Python could not run. The tables
// are made from the layout of `databaseFile` (its SQL as SQLite keeps it), with the Danish collation,
// which Python lacks, replaced by SQLite's own case-insensitive one; the rows go in as the layer binds
// them (dates as ISO text).
double pythonExecuteManyMs(const QString& databaseFile, const QList<BenchTable>& tables, const QString& scratchFolder);

} // namespace bench
