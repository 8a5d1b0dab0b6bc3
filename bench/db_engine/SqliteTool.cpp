#include "bench/db_engine/SqliteTool.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <algorithm>
#include <cstdio>

namespace bench {

double median(QList<double> values) {
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0.0 : values[values.size() / 2];
}

QString sqliteTool() {
    return QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
}

double sqliteToolMilliseconds(const QString& tool, const QString& file, const QString& sql, int runs) {
    const QString toolSql =
        QString(sql).replace(QStringLiteral("COLLATE DANISH"), QStringLiteral("COLLATE NOCASE"));
    auto timeScript = [&](int copies) {
        QString script = QStringLiteral(".output /dev/null\n");
        for (int i = 0; i < copies; ++i)
            script += toolSql + QStringLiteral(";\n");
        QElapsedTimer timer;
        QProcess process;
        timer.start();
        process.start(tool, {file});
        process.write(script.toUtf8());
        process.closeWriteChannel();
        process.waitForFinished(-1);
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        const QByteArray errors = process.readAllStandardError();
        if (!errors.isEmpty())
            std::fprintf(stderr, "sqlite3: %s\n", errors.constData());
        return ms;
    };
    QList<double> totals, empties;
    for (int i = 0; i < 3; ++i) {
        totals << timeScript(runs);
        empties << timeScript(0);
    }
    return (median(totals) - median(empties)) / runs;
}

} // namespace bench
