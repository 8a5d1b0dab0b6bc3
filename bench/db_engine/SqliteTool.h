#pragma once
// Timing the same SQL in the sqlite3 command-line tool, for ratios against our layer.
#include <QList>
#include <QString>

namespace bench {

double median(QList<double> values);

// The sqlite3 tool's path; empty when it is not installed.
QString sqliteTool();

// Milliseconds per run of `sql` (SQLite text, as our translator makes it) in the tool on `file`: a script
// with `runs` copies minus an empty script, the median of three. The tool lacks our Danish collation;
// it sorts with its own case-insensitive one instead, which does comparable work.
double sqliteToolMilliseconds(const QString& tool, const QString& file, const QString& sql, int runs);

} // namespace bench
