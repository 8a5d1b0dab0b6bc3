#pragma once
// Comparing a table's layout with the program's own descriptions of the current layout: the data
// dictionary and the statements that create a named database's tables.
#include "platform/db/TableDef.h"

#include <QString>
#include <QStringList>

namespace upgradetest {

// The dictionary's table of that name (compared without regard to case) as a layout; a primary index
// over the row id is left out (a table without a key of its own).
vak::TableDef DictionaryLayout(const QString& table);

// The layout a named database's table of that kind ("YNGLEPAR", "YNGLEDATA", ...) is created with.
vak::TableDef NamedDatabaseLayout(const QString& kind);

// How `actual` differs from `expected`: every expected column (type, size, required, default) and
// index (fields, options) must be there; with `exact` nothing else may be. Empty when it matches.
QStringList LayoutDifferences(const vak::TableDef& actual, const vak::TableDef& expected, bool exact = true);

// Only the columns of `expected`.
vak::TableDef ColumnsOnly(vak::TableDef layout);

} // namespace upgradetest
