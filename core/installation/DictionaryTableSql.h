#pragma once
// CREATE statements for a dictionary table with every column in its full type (small integers, times,
// auto-increments, memos and large integers included), as a complete installation delivers it.
#include <QStringList>

class TDictionaryTable;

namespace vak {

// The table statement, then one statement per named index. `tableName` is how the statements name the
// table (a quoted path picks the file); the table carries `userMajorVersion`.
QStringList DictionaryTableStatements(const TDictionaryTable& table, const QString& tableName,
                                      quint32 userMajorVersion);

} // namespace vak
