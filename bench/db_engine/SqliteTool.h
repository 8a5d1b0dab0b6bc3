#pragma once
// Timing the same SQL in the sqlite3 command-line tool, for ratios against our layer.
#include <QList>
#include <QString>

#include <functional>

namespace bench {

double median(QList<double> values);

// The sqlite3 tool's path; empty when it is not installed.
QString sqliteTool();

// Milliseconds per run of `sql` (SQLite text, as our translator makes it) in the tool on `file`: a script
// with `runs` copies minus an empty script, the median of three. The tool lacks our Danish collation;
// it sorts with its own case-insensitive one instead, which does comparable work.
double sqliteToolMilliseconds(const QString& tool, const QString& file, const QString& sql, int runs);

// The layer's time for one run of some work and the tool's for the same SQL, measured in turns: each
// of `rounds` rounds times the layer (median of `runs` runs) and then the tool, so that a busy machine
// weighs on both alike. The median of the rounds' times and ratios.
struct ToolComparison {
    double layerMs = 0;
    double toolMs = 0;
    double ratio = 0;
};
ToolComparison compareWithTool(const QString& tool, const QString& file, const QString& sql,
                               const std::function<void()>& layerRun, int runs, int rounds = 3);

} // namespace bench
