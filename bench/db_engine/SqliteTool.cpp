/*
 * Measures SQL in the sqlite3 command-line tool and sets it beside the layer's time for the same
 * work. Each tool run feeds a script of repeated statements to a fresh process. A run with no
 * statements is subtracted, which leaves process start and file opening out. Medians damp noise on
 * both sides.
 */
#include "bench/db_engine/SqliteTool.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <algorithm>
#include <cstdio>

namespace bench {

// Takes the list by value, so sorting leaves the caller's list alone; an even count gives the
// upper middle, so [1, 2, 3, 4] gives 3, and an empty list gives 0.
double median(QList<double> values) {
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0.0 : values[values.size() / 2];
}

QString sqliteTool() {
    return QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
}

namespace {

double toolRun(const QString& tool, const QString& file, const QString& toolSql, int copies) {
    // Results go to /dev/null so the figure is the tool's work, not its printing; the timer also
    // covers starting the process.
    QString script = QStringLiteral(".output /dev/null\n");
    for (int i = 0; i < copies; ++i)
        script += toolSql + QStringLiteral(";\n");
    QElapsedTimer timer;
    QProcess process;
    timer.start();
    process.start(tool, {file});
    process.write(script.toUtf8());
    process.closeWriteChannel();
    // Waits with no time limit; errors are printed, but the elapsed time is returned anyway.
    process.waitForFinished(-1);
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    const QByteArray errors = process.readAllStandardError();
    if (!errors.isEmpty())
        std::fprintf(stderr, "sqlite3: %s\n", errors.constData());
    return ms;
}

QString forTool(const QString& sql) {
    return QString(sql).replace(QStringLiteral("COLLATE DANISH"), QStringLiteral("COLLATE NOCASE"));
}

} // namespace

ToolComparison compareWithTool(const QString& tool, const QString& file, const QString& sql,
                               const std::function<void()>& layerRun, int runs, int rounds) {
    const QString toolSql = forTool(sql);
    QList<double> layer, tools, ratios;
    for (int round = 0; round < rounds; ++round) {
        QList<double> times;
        for (int i = 0; i < runs; ++i) {
            QElapsedTimer timer;
            timer.start();
            layerRun();
            times << double(timer.nsecsElapsed()) / 1e6;
        }
        const double layerMs = median(times);
        // Per-run tool time: with runs = 15, a 170 ms script minus a 20 ms empty one gives (170 -
        // 20) / 15 = 10 ms.
        const double toolMs = (toolRun(tool, file, toolSql, runs) - toolRun(tool, file, toolSql, 0)) / runs;
        layer << layerMs;
        tools << toolMs;
        // Noise can make the difference zero or negative, and such rounds add no ratio. The
        // reported ratio is the median of the per-round ratios, not the ratio of the medians.
        if (toolMs > 0)
            ratios << layerMs / toolMs;
    }
    return {median(layer), median(tools), median(ratios)};
}

double sqliteToolMilliseconds(const QString& tool, const QString& file, const QString& sql, int runs) {
    const QString toolSql = forTool(sql);
    QList<double> totals, empties;
    for (int i = 0; i < 3; ++i) {
        totals << toolRun(tool, file, toolSql, runs);
        empties << toolRun(tool, file, toolSql, 0);
    }
    return (median(totals) - median(empties)) / runs;
}

} // namespace bench
