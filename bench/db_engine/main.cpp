// Benchmark of the local database engine: the fill through the layer (parameterised inserts in one
// transaction) against Python's executemany of the same rows (target: within 1.3x), and grouped queries
// through our layer (translation, prepared statement, typed result) against the same SQL run by the
// sqlite3 tool on the same file (target: within 1.5x).
#include "bench/common/BenchResults.h"
#include "bench/db_engine/BenchDatabase.h"
#include "bench/db_engine/PythonFill.h"
#include "bench/db_engine/SqliteTool.h"
#include "platform/db/SqlTranslator.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

namespace {

constexpr double Target = 1.5;
constexpr double FillTarget = 1.3;
constexpr int FillRounds = 3;
// Runs is both the number of layer runs whose median is taken per round and the number of
// statement copies in each tool script.
constexpr int Runs = 15;

struct Query {
    const char* title;
    const char* dialect; // as the program writes it; the tool runs our translation of it
};

const Query queries[] = {
    {"species per year", "SELECT EXTRACT(YEAR FROM T.DATO) AS AAR, F.ARTNR, COUNT(*) AS OBS, SUM(F.ANTAL) AS ANTAL "
                         "FROM \"FUGLEDATA_Data\" F, \"TURDATA_Data\" T, LOKALITETDATA L "
                         "WHERE (F.TURID = T.TURID) AND (T.LOKNR = L.LOKNR) AND (L.SHOWSTATUS <> 1) "
                         "GROUP BY AAR, F.ARTNR ORDER BY AAR, F.ARTNR"},
    {"observations per municipality", "SELECT L.KOMMUNE, COUNT(*) AS CNT, MIN(T.DATO) AS FOERST, MAX(T.DATO) AS SIDST "
                                      "FROM \"TURDATA_Data\" T, \"FUGLEDATA_Data\" F, LOKALITETDATA L "
                                      "WHERE (T.TURID = F.TURID) AND (L.LOKNR = T.LOKNR) AND (F.ANTAL > 5) "
                                      "GROUP BY L.KOMMUNE ORDER BY CNT DESC"},
};

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    std::unique_ptr<bench::BenchDatabase> data;
    QList<double> layerFills, pythonFills, fillRatios;
    for (int round = 0; round < FillRounds; ++round) {
        // Each round gets a new database in its own temporary folder, so both fills go into empty
        // tables; the last round's database stays for the queries.
        data = std::make_unique<bench::BenchDatabase>();
        data->createTablesOnce();
        // The same rows go to the layer and to Python; Python reads its layout from the data file
        // the layer has just filled.
        const QList<bench::BenchTable> rows = data->rows();
        const QTemporaryDir scratch;
        const double layerMs = data->insert(rows);
        const double pythonMs = bench::pythonExecuteManyMs(data->dataFile(), rows, scratch.path());
        layerFills << layerMs;
        pythonFills << pythonMs;
        // pythonExecuteManyMs returns -1 when Python could not run; such rounds add no ratio, and
        // with no ratios at all that line is left out.
        if (pythonMs > 0)
            fillRatios << layerMs / pythonMs;
    }
    const bench::BenchSize& size = data->size();
    // The fills above went through insert() rather than fill(), so the REPAIR pass that fill()
    // runs after its inserts is done here, once, on the kept database.
    for (const char* table : {"LOKALITETDATA", "TURDATA_Data", "FUGLEDATA_Data"})
        data->db().exec(
            QStringLiteral("REPAIR TABLE \"%1/%2.dat\"").arg(data->db().dataFolder(), QLatin1String(table)));
    std::printf("bench_db_engine: %d observations in %d trips, %d localities\n", size.observations, size.trips,
                size.localities);
    bench::Results results("bench_db_engine");
    results.note(QStringLiteral("fill through the layer (parameterised inserts, one transaction)"),
                 bench::median(layerFills), "ms");
    if (fillRatios.isEmpty()) {
        std::printf("  (no Python for the ratio)\n");
    } else {
        results.note(QStringLiteral("  the same rows by Python's executemany"), bench::median(pythonFills), "ms");
        results.atMost(QStringLiteral("  ratio layer / executemany, median of %1").arg(FillRounds),
                       bench::median(fillRatios), FillTarget, "x");
    }
    bench::BenchDatabase& db = *data;

    const QString tool = bench::sqliteTool();
    for (const Query& q : queries) {
        const QString sql = QString::fromUtf8(q.dialect);
        // This first run's row count goes into the title, and the run warms the caches before any
        // timing.
        const int rows = db.db().query(sql).rowCount(); // also warms the caches
        const QString title = QStringLiteral("%1 (%2 rows)").arg(QString::fromUtf8(q.title)).arg(rows);
        if (tool.isEmpty()) {
            results.note(title, bench::medianMs(Runs, [&] { db.db().query(sql); }), "ms", 2);
            std::printf("  (no sqlite3 tool for the ratio)\n");
            continue;
        }
        // The tool gets the SQLite text of the first statement the translator makes from the
        // dialect query; compareWithTool then swaps its Danish collation for NOCASE.
        const vak::SqlTranslator translator(db.db().dataFolder(), db.db().systemFolder());
        const bench::ToolComparison c = bench::compareWithTool(
            tool, db.dataFile(), translator.translate(sql).first().sql, [&] { db.db().query(sql); }, Runs);
        results.note(title, c.layerMs, "ms", 2);
        results.note(QStringLiteral("  the sqlite3 tool"), c.toolMs, "ms", 2);
        results.atMost(QStringLiteral("  ratio layer / sqlite3"), c.ratio, Target, "x");
    }
    return results.exitCode();
}
