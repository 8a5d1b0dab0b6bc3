/*
 * Times SQLite's own bulk insert of the benchmark rows by running a small Python script in a child
 * process. The rows go to a JSON file with their named parameters turned into '?'. The script
 * copies the table and index layout from the layer's data file into a fresh database. It prints
 * the milliseconds of its executemany calls and commit, and that output is read back as the
 * result.
 */
#include "bench/db_engine/PythonFill.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>

#include <cstdio>

namespace bench {

namespace {

// Tables come before indexes in the copied layout so each index finds its table;
// isolation_level=None leaves the transaction to the explicit BEGIN and COMMIT, and only that span
// is timed.
const char* const Script = R"(
import json, sqlite3, sys, time
source, target, data = sys.argv[1:4]
with open(data, encoding='utf-8') as f:
    tables = json.load(f)
order = "CASE type WHEN 'table' THEN 0 WHEN 'index' THEN 1 ELSE 2 END"
layout = sqlite3.connect(source).execute(
    "SELECT sql FROM sqlite_master WHERE sql IS NOT NULL AND name NOT LIKE 'sqlite_%' ORDER BY " + order).fetchall()
db = sqlite3.connect(target, isolation_level=None)
db.execute('PRAGMA journal_mode=DELETE')
for (sql,) in layout:
    db.execute(sql.replace('COLLATE DANISH', 'COLLATE NOCASE'))
start = time.perf_counter()
db.execute('BEGIN')
for table in tables:
    db.executemany(table['sql'], table['rows'])
db.execute('COMMIT')
print((time.perf_counter() - start) * 1000)
)";

// Dates become yyyy-MM-dd text and Int or LongLong values become JSON numbers; anything else goes
// as its string form.
QJsonValue jsonValue(const QVariant& value) {
    if (value.typeId() == QMetaType::QDate)
        return value.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    if (value.typeId() == QMetaType::Int || value.typeId() == QMetaType::LongLong)
        return value.toLongLong();
    return value.toString();
}

} // namespace

double pythonExecuteManyMs(const QString& databaseFile, const QList<BenchTable>& tables, const QString& scratchFolder) {
    static const QRegularExpression parameter(QStringLiteral(":[A-Za-z_][A-Za-z0-9_]*"));
    QJsonArray json;
    for (const BenchTable& table : tables) {
        QJsonArray rows;
        for (const QVariantList& row : table.rows) {
            QJsonArray values;
            for (const QVariant& value : row)
                values.append(jsonValue(value));
            rows.append(values);
        }
        // Replacing each :NAME with ? makes the values positional, which works because each INSERT
        // names its parameters in the same order as the row values.
        json.append(QJsonObject{{QStringLiteral("sql"), QString(table.insert).replace(parameter, QStringLiteral("?"))},
                                {QStringLiteral("rows"), rows}});
    }
    const QDir scratch(scratchFolder);
    const QString data = scratch.filePath(QStringLiteral("rows.json"));
    const QString target = scratch.filePath(QStringLiteral("python.db"));
    QFile file(data);
    if (!file.open(QIODevice::WriteOnly))
        return -1;
    file.write(QJsonDocument(json).toJson(QJsonDocument::Compact));
    file.close();
    // Removing an old target lets the script start from an empty database.
    QFile::remove(target);

    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"), QString::fromUtf8(Script), databaseFile, target, data});
    // Waits up to 600000 ms, ten minutes; on a timeout or a non-zero exit the child's stderr is
    // printed and -1 returned.
    if (!python.waitForFinished(600000) || python.exitCode() != 0) {
        std::fprintf(stderr, "python3: %s\n", python.readAllStandardError().constData());
        return -1;
    }
    bool ok = false;
    // Output that does not parse as a number also gives -1.
    const double ms = python.readAllStandardOutput().trimmed().toDouble(&ok);
    QFile::remove(data);
    QFile::remove(target);
    return ok ? ms : -1;
}

} // namespace bench
