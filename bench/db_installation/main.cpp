// Times the program's data path on an installation made by the installation routine and filled with
// 20 000 localities and the observations asked for (100 000 when none is given, ten per trip): start-up,
// opening the observations table, a grouped query, and saving and loading a 60 000-row memory table;
// where the work is one SQL statement, the sqlite3 tool runs the same SQL on the same file and the ratio
// is printed. Targets: the first start-up after a new program version (repair pass, dictionary pass,
// stamps, the locality table built anew) below 0.8 s at 100 000 observations and below 3 s at
// 1 000 000; the species totals through the layer and into a TMemQuery result within 1.2x the tool;
// 60 000 observations into a result table within 1.3x.
#include "bench/common/BenchResults.h"
#include "bench/db_engine/BenchDatabase.h"
#include "bench/db_engine/SqliteTool.h"
#include "core/MemQuery.h"
#include "core/ProgramVersion.h"
#include "core/datamodule/DataModuleU.h"
#include "core/installation/InstallationDatabase.h"
#include "platform/db/MemTable.h"
#include "platform/db/SqlTranslator.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>
#include <memory>

namespace {

constexpr int Runs = 7;
double firstStartTargetMs(int observations) {
    return observations > bench::SmallSize ? 3000 : 800;
}
constexpr double GroupedTarget = 1.2;
constexpr double RowsTarget = 1.3;
const QString Version = QStringLiteral("3.1.3.7");

double medianMs(const std::function<void()>& work, const std::function<void()>& prepare = {}) {
    return bench::medianMs(Runs, work, prepare);
}

// The layer's figures, and where the work is one SQL statement, the same SQL in the sqlite3 tool
// beside it with the ratio.
class Report {
public:
    Report(bench::Results& results, QString dataFile, vak::SqlTranslator translator)
        : m_results(results), m_dataFile(std::move(dataFile)), m_translator(std::move(translator)),
          m_tool(bench::sqliteTool()) {}
    void line(const QString& what, double layerMs) { m_results.note(what, layerMs, "ms", 1); }
    // The layer's work beside the dialect SQL's translation in the tool, timed in turns; the ratio
    // against a target when one is given (> 0).
    void compared(const QString& what, const std::function<void()>& work, const QString& dialectSql,
                  double target = 0) {
        if (m_tool.isEmpty()) {
            m_results.note(what, medianMs(work), "ms", 1);
            std::printf("  (no sqlite3 tool for the ratio)\n");
            return;
        }
        const QString sql = m_translator.translate(dialectSql).first().sql;
        const bench::ToolComparison c = bench::compareWithTool(m_tool, m_dataFile, sql, work, Runs);
        m_results.note(what, c.layerMs, "ms", 1);
        m_results.note(QStringLiteral("  the sqlite3 tool"), c.toolMs, "ms", 1);
        if (target > 0)
            m_results.atMost(QStringLiteral("  ratio layer / sqlite3"), c.ratio, target, "x");
        else
            m_results.note(QStringLiteral("  ratio layer / sqlite3"), c.ratio, "x", 2);
    }

private:
    bench::Results& m_results;
    QString m_dataFile;
    vak::SqlTranslator m_translator;
    QString m_tool;
};

// A data module on the program folder, running as Version, after OpenLocalDatabase.
std::unique_ptr<TVakDataModule> startDataModule(const QString& folder) {
    auto dm = std::make_unique<TVakDataModule>(QDir(folder).filePath(QStringLiteral("Vaktavle3")));
    dm->ProgramVersion = PadVersionLastPart(Version);
    dm->ProgramVersionNumber = VersionToInt(Version);
    dm->OpenLocalDatabase();
    return dm;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int observationCount = bench::observationsArgument(argc, argv);
    QTemporaryDir scratch;
    const QString folder = scratch.path();
    const QDir dir(folder);

    QStringList made;
    const double installMs = bench::milliseconds([&] { made = vak::InstallationDatabase(folder, Version).create(); });
    bench::BenchSize size;
    size.observations = observationCount;
    size.trips = observationCount / 10;
    qint64 fillMs = 0;
    {
        bench::BenchDatabase data(dir.filePath(QStringLiteral("Data")), dir.filePath(QStringLiteral("System")), size);
        fillMs = data.fill();
    }
    std::printf("bench_db_installation: %d localities, %d trips, %d observations in a complete installation\n",
                size.localities, size.trips, size.observations);

    bench::Results results("bench_db_installation", observationCount);
    std::unique_ptr<TVakDataModule> dm;
    const double firstStartMs = bench::milliseconds([&] { dm = startDataModule(folder); });
    dm.reset();
    const double startMs = medianMs([&] { dm = startDataModule(folder); }, [&] { dm.reset(); });

    Report report(results, dir.filePath(QStringLiteral("Data/vaktavle.db")),
                  vak::SqlTranslator(dm->LocalDatabase.dataFolder(), dm->LocalDatabase.systemFolder()));
    report.line(QStringLiteral("installation routine (%1 tables)").arg(made.size()), installMs);
    report.line(QStringLiteral("fill (parameterised inserts, one transaction)"), double(fillMs));
    results.below(QStringLiteral("first start-up (repair, dictionary pass, stamps)"), firstStartMs,
                  firstStartTargetMs(observationCount), "ms");
    report.line(QStringLiteral("start-up, same program version"), startMs);

    dm->SelectActiveDatabase();
    vak::LocalTable* observations = dm->tblFugleData;
    report.compared(
        QStringLiteral("open the observations table (%1 rows)").arg(bench::grouped(observationCount)),
        [&] {
            observations->close();
            observations->open();
        },
        QStringLiteral("SELECT * FROM \"fugledata_Data\" ORDER BY OBSNR"));

    const QString grouped = QStringLiteral(
        "SELECT F.ARTNR, COUNT(*) AS OBS, SUM(F.ANTAL) AS ANTAL, MIN(T.DATO) AS FOERST, MAX(T.DATO) AS SIDST "
        "FROM \"fugledata_Data\" F, \"turdata_Data\" T, LOKALITETDATA L "
        "WHERE (F.TURID = T.TURID) AND (T.LOKNR = L.LOKNR) AND (L.SHOWSTATUS = 0) "
        "GROUP BY F.ARTNR ORDER BY OBS DESC, F.ARTNR");
    report.compared(
        QStringLiteral("grouped query: species totals"), [&] { dm->LocalDatabase.query(grouped); }, grouped,
        GroupedTarget);
    report.compared(
        QStringLiteral("the same into a TMemQuery result table"),
        [&] { std::unique_ptr<TMemQuery>(dm->RunMemQuery(grouped, false)); }, grouped, GroupedTarget);

    const QString rows = QStringLiteral("SELECT * FROM \"fugledata_Data\" WHERE OBSNR <= 60000");
    std::unique_ptr<TMemQuery> result;
    report.compared(
        QStringLiteral("60 000 observations into a TMemQuery result table"),
        [&] { result.reset(dm->RunMemQuery(rows, false)); }, rows, RowsTarget);
    const QString file = dir.filePath(QStringLiteral("Temp/result.mt"));
    report.line(QStringLiteral("save the 60 000-row memory table"),
                medianMs([&] { result->ResultTable()->saveToFile(file); }));
    vak::MemTable loaded;
    report.line(QStringLiteral("load the 60 000-row memory table"), medianMs([&] { loaded.loadFromFile(file); }));
    results.check(QStringLiteral("rows of the loaded memory table"), loaded.recordCount() == 60000);
    return results.exitCode();
}
