// Benchmark of the local database engine: grouped queries through our layer (translation, prepared
// statement, typed result) against the same SQL run by the sqlite3 tool on the same file.
#include "bench/common/BenchResults.h"
#include "bench/db_engine/BenchDatabase.h"
#include "bench/db_engine/SqliteTool.h"
#include "platform/db/SqlTranslator.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>

namespace {

constexpr double Target = 1.5;
constexpr int Runs = 15;

struct Query {
    const char* title;
    const char* dialect;   // as the program writes it; the tool runs our translation of it
};

const Query queries[] = {
    {"species per year",
     "SELECT EXTRACT(YEAR FROM T.DATO) AS AAR, F.ARTNR, COUNT(*) AS OBS, SUM(F.ANTAL) AS ANTAL "
     "FROM \"FUGLEDATA_Data\" F, \"TURDATA_Data\" T, LOKALITETDATA L "
     "WHERE (F.TURID = T.TURID) AND (T.LOKNR = L.LOKNR) AND (L.SHOWSTATUS <> 1) "
     "GROUP BY AAR, F.ARTNR ORDER BY AAR, F.ARTNR"},
    {"observations per municipality",
     "SELECT L.KOMMUNE, COUNT(*) AS CNT, MIN(T.DATO) AS FOERST, MAX(T.DATO) AS SIDST "
     "FROM \"TURDATA_Data\" T, \"FUGLEDATA_Data\" F, LOKALITETDATA L "
     "WHERE (T.TURID = F.TURID) AND (L.LOKNR = T.LOKNR) AND (F.ANTAL > 5) "
     "GROUP BY L.KOMMUNE ORDER BY CNT DESC"},
};

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    bench::BenchDatabase data;
    const qint64 fillMs = data.fill();
    const bench::BenchSize& size = data.size();
    std::printf("bench_db_engine: %d observations in %d trips, %d localities\n", size.observations, size.trips,
                size.localities);
    bench::Results results("bench_db_engine");
    results.note(QStringLiteral("fill through the layer (parameterised INSERTs, one transaction)"), double(fillMs),
                 "ms");

    const QString tool = bench::sqliteTool();
    for (const Query& q : queries) {
        const QString sql = QString::fromUtf8(q.dialect);
        data.db().query(sql);   // warm the caches of both sides
        QList<double> layer;
        int rows = 0;
        for (int i = 0; i < Runs; ++i) {
            QElapsedTimer timer;
            timer.start();
            rows = data.db().query(sql).rowCount();
            layer << double(timer.nsecsElapsed()) / 1e6;
        }
        const double layerMs = bench::median(layer);
        const QString title = QStringLiteral("%1 (%2 rows)").arg(QString::fromUtf8(q.title)).arg(rows);
        results.note(title, layerMs, "ms", 2);
        if (tool.isEmpty()) {
            std::printf("  (no sqlite3 tool for the ratio)\n");
            continue;
        }
        const vak::SqlTranslator translator(data.db().dataFolder(), data.db().systemFolder());
        const QString sqliteSql = translator.translate(sql).first().sql;
        const double toolMs = bench::sqliteToolMilliseconds(tool, data.dataFile(), sqliteSql, Runs);
        results.note(QStringLiteral("  the sqlite3 tool"), toolMs, "ms", 2);
        results.atMost(QStringLiteral("  ratio layer / sqlite3"), toolMs > 0 ? layerMs / toolMs : 0, Target, "x");
    }
    return results.exitCode();
}
