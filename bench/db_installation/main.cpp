// Times the program's data path on an installation made by the installation routine and filled with
// 20 000 localities, 10 000 trips and 100 000 observations: start-up, opening the observations table, a
// grouped query, and saving and loading a 60 000-row memory table; where the work is one SQL statement,
// the sqlite3 tool runs the same SQL on the same file and the ratio is printed.
#include "bench/db_engine/BenchDatabase.h"
#include "bench/db_engine/SqliteTool.h"
#include "core/DataModuleU.h"
#include "core/MemQuery.h"
#include "core/ProgramVersion.h"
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
const QString Version = QStringLiteral("3.1.3.7");

double milliseconds(const std::function<void()>& work) {
    QElapsedTimer timer;
    timer.start();
    work();
    return double(timer.nsecsElapsed()) / 1e6;
}

// The median of Runs runs; prepare runs untimed before each.
double medianMs(const std::function<void()>& work, const std::function<void()>& prepare = {}) {
    QList<double> times;
    for (int i = 0; i < Runs; ++i) {
        if (prepare)
            prepare();
        times << milliseconds(work);
    }
    return bench::median(times);
}

class Report {
public:
    Report(QString dataFile, vak::SqlTranslator translator)
        : m_dataFile(std::move(dataFile)), m_translator(std::move(translator)), m_tool(bench::sqliteTool()) {
        std::printf("%-52s %10s %10s %7s\n", "", "layer ms", "sqlite3 ms", "ratio");
    }
    void line(const char* what, double layerMs) { std::printf("%-52s %10.1f\n", what, layerMs); }
    // The dialect SQL's translation in the tool beside the layer's time.
    void compared(const char* what, double layerMs, const QString& dialectSql) {
        if (m_tool.isEmpty()) {
            std::printf("%-52s %10.1f %10s\n", what, layerMs, "no tool");
            return;
        }
        const QString sql = m_translator.translate(dialectSql).first().sql;
        const double toolMs = bench::sqliteToolMilliseconds(m_tool, m_dataFile, sql, Runs);
        std::printf("%-52s %10.1f %10.1f %7.2f\n", what, layerMs, toolMs,
                    toolMs > 0 ? layerMs / toolMs : 0.0);
    }

private:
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
    QTemporaryDir scratch;
    const QString folder = scratch.path();
    const QDir dir(folder);

    QStringList made;
    const double installMs =
        milliseconds([&] { made = vak::InstallationDatabase(folder, Version).create(); });
    bench::BenchSize size;
    qint64 fillMs = 0;
    {
        bench::BenchDatabase data(dir.filePath(QStringLiteral("Data")),
                                  dir.filePath(QStringLiteral("System")), size);
        fillMs = data.fill();
    }
    std::printf("db_installation: %d localities, %d trips, %d observations in a complete installation\n\n",
                size.localities, size.trips, size.observations);

    std::unique_ptr<TVakDataModule> dm;
    const double firstStartMs = milliseconds([&] { dm = startDataModule(folder); });
    dm.reset();
    const double startMs = medianMs([&] { dm = startDataModule(folder); }, [&] { dm.reset(); });

    Report report(dir.filePath(QStringLiteral("Data/vaktavle.db")),
                  vak::SqlTranslator(dm->LocalDatabase.dataFolder(), dm->LocalDatabase.systemFolder()));
    report.line(qPrintable(QStringLiteral("installation routine (%1 tables)").arg(made.size())), installMs);
    report.line("fill (parameterised inserts, one transaction)", double(fillMs));
    report.line("first start-up (repair, dictionary pass, stamps)", firstStartMs);
    report.line("start-up, same program version", startMs);

    dm->SelectActiveDatabase();
    vak::LocalTable* observations = dm->tblFugleData;
    const double openMs = medianMs([&] { observations->open(); }, [&] { observations->close(); });
    report.compared("open the observations table (100 000 rows)", openMs,
                    QStringLiteral("SELECT * FROM \"fugledata_Data\" ORDER BY OBSNR"));

    const QString grouped = QStringLiteral(
        "SELECT F.ARTNR, COUNT(*) AS OBS, SUM(F.ANTAL) AS ANTAL, MIN(T.DATO) AS FOERST, MAX(T.DATO) AS SIDST "
        "FROM \"fugledata_Data\" F, \"turdata_Data\" T, LOKALITETDATA L "
        "WHERE (F.TURID = T.TURID) AND (T.LOKNR = L.LOKNR) AND (L.SHOWSTATUS = 0) "
        "GROUP BY F.ARTNR ORDER BY OBS DESC, F.ARTNR");
    report.compared("grouped query: species totals", medianMs([&] { dm->LocalDatabase.query(grouped); }),
                    grouped);
    report.compared("  the same into a TMemQuery result table",
                    medianMs([&] { std::unique_ptr<TMemQuery>(dm->RunMemQuery(grouped, false)); }), grouped);

    const QString rows = QStringLiteral("SELECT * FROM \"fugledata_Data\" WHERE OBSNR <= 60000");
    std::unique_ptr<TMemQuery> result;
    report.compared("60 000 observations into a TMemQuery result table",
                    medianMs([&] { result.reset(dm->RunMemQuery(rows, false)); }), rows);
    const QString file = dir.filePath(QStringLiteral("Temp/result.mt"));
    report.line("save the 60 000-row memory table",
                medianMs([&] { result->ResultTable()->saveToFile(file); }));
    vak::MemTable loaded;
    report.line("load the 60 000-row memory table", medianMs([&] { loaded.loadFromFile(file); }));
    if (loaded.recordCount() != 60000) {
        std::printf("unexpected row count %d\n", loaded.recordCount());
        return 1;
    }
    return 0;
}
