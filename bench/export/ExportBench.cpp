// Times the export of the observations asked for (100 000 when none is given, ten per trip) as the
// export window does it: the selection into its table, then the table written as a CSV file and as an
// .xlsx workbook. Beside them the plain engines doing the same writing: the sqlite3 tool writing the
// same joined rows as ";"-separated CSV, and libxlsxwriter writing the same rows read through SQLite's
// own interface. Targets: CSV at least 200 000 rows/s, .xlsx at least 50 000 rows/s; at 1 000 000
// observations peak memory below 500 MB after the selection, and the selection as many rows per second as
// on a tenth of the rows in the same run.
#include "bench/common/BenchInstallation.h"
#include "bench/common/BenchResults.h"
#include "bench/db_engine/SqliteTool.h"
#include "core/UploadSelection.h"
#include "entry/export/ExportDataTable.h"
#include "entry/export/ExportMemTable.h"
#include "platform/db/LocalQuery.h"
#include "platform/db/MemTable.h"

#include <QApplication>
#include <QFile>
#include <QProcess>

#include <sqlite3.h>
#include <xlsxwriter.h>

#include <cstdio>
#include <memory>

namespace {

constexpr int ObservationsPerTrip = 10;
constexpr int Species = 1200;
constexpr int Localities = 2000;
constexpr double CsvTarget = 200000;
constexpr double XlsxTarget = 50000;
constexpr double LargeMemoryLimitMb = 500;
constexpr double SelectionRateTarget = 1.0;

int Rows = bench::SmallSize;

const char* const JoinedRows = "SELECT T.*, F.* FROM turdata_Data T, fugledata_Data F WHERE F.TURID = T.TURID "
                               "ORDER BY T.DATO, T.TURID, F.ARTNR";

// The sqlite3 tool writing the joined rows as CSV with ";" between the values.
double toolCsvMs(const QString& tool, const QString& file, const QString& target) {
    if (tool.isEmpty())
        return 0;
    const QString script = QStringLiteral(".headers on\n.mode csv\n.separator ;\n.output %1\n%2;\n")
                               .arg(target, QString::fromLatin1(JoinedRows));
    return bench::milliseconds([&] {
        QProcess process;
        process.start(tool, {file});
        process.write(script.toUtf8());
        process.closeWriteChannel();
        process.waitForFinished(-1);
    });
}

// libxlsxwriter writing the joined rows read through SQLite: numbers as numbers, the rest as text.
double plainXlsxMs(const QString& file, const QString& target) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    const double ms = bench::milliseconds([&] {
        lxw_workbook* book = workbook_new(target.toLocal8Bit().constData());
        lxw_worksheet* sheet = workbook_add_worksheet(book, "Vaktavle3");
        sqlite3_stmt* rows = nullptr;
        sqlite3_prepare_v2(db, JoinedRows, -1, &rows, nullptr);
        const int columns = sqlite3_column_count(rows);
        for (int c = 0; c < columns; ++c)
            worksheet_write_string(sheet, 0, lxw_col_t(c), sqlite3_column_name(rows, c), nullptr);
        lxw_row_t row = 1;
        while (sqlite3_step(rows) == SQLITE_ROW) {
            for (int c = 0; c < columns; ++c) {
                switch (sqlite3_column_type(rows, c)) {
                case SQLITE_NULL:
                    break;
                case SQLITE_INTEGER:
                case SQLITE_FLOAT:
                    worksheet_write_number(sheet, row, lxw_col_t(c), sqlite3_column_double(rows, c), nullptr);
                    break;
                default:
                    worksheet_write_string(sheet, row, lxw_col_t(c),
                                           reinterpret_cast<const char*>(sqlite3_column_text(rows, c)), nullptr);
                }
            }
            ++row;
        }
        sqlite3_finalize(rows);
        workbook_close(book);
    });
    sqlite3_close(db);
    return ms;
}

double rowsPerSecond(double ms) {
    return ms > 0 ? Rows / (ms / 1000.0) : 0;
}

// The export window's selection of every observation into its table.
double select(TVakDataModule& dm, vak::MemTable& table) {
    std::unique_ptr<vak::LocalQuery> observations, breeding;
    return bench::milliseconds([&] {
        SelectUploadData(dm, 0, 999999, QDate(1900, 1, 1), QDate(2500, 1, 1), QStringLiteral("00000"),
                         QStringLiteral("ÅÅÅÅÅ"), nullptr, false, false, true, true, {}, observations, breeding);
        BuildExportDataTable(table, *observations, *breeding);
    });
}

int run() {
    const int trips = Rows / ObservationsPerTrip;
    std::printf("bench_export: %d observations in %d trips to CSV and .xlsx\n", Rows, trips);
    bench::BenchInstallation installation;
    installation.addMasterData(Species, Localities);
    // At ten times the smaller size the selection is first made on a tenth of the rows.
    const bool growth = Rows >= 10 * bench::SmallSize;
    installation.addTrips(growth ? trips / 10 : trips, ObservationsPerTrip, Species, Localities);
    installation.setOwner(bench::BenchInstallation::OwnerId, QStringLiteral("pw"));
    installation.openTables();
    TVakDataModule& dm = installation.dm();
    const QString temp = installation.folder() + QStringLiteral("/Temp/");

    vak::MemTable table;
    double smallSelectMs = 0, smallSelectCpuMs = 0;
    if (growth) {
        const double cpuAtStart = bench::processorMs();
        smallSelectMs = select(dm, table);
        smallSelectCpuMs = bench::processorMs() - cpuAtStart;
        table.close();
        table.clearFieldDefs();
        installation.addTrips(trips, ObservationsPerTrip, Species, Localities, trips / 10 + 1);
    }
    const double selectCpuAtStart = bench::processorMs();
    const double selectMs = select(dm, table);
    const double selectCpuMs = bench::processorMs() - selectCpuAtStart;
    // The peak so far is the selection's; the plain libxlsxwriter below holds its whole workbook.
    const double selectionPeakMb = bench::peakMemoryMb();
    const int runs = growth ? 1 : 3;
    const double csvMs =
        bench::medianMs(runs, [&] { ExportMemTable(table, temp + QStringLiteral("export.csv"), true, ekCsv); });
    const double xlsxMs = bench::medianMs(
        runs, [&] { ExportMemTable(table, temp + QStringLiteral("export.xlsx"), true, ekSpreadsheet); });
    const double exportPeakMb = bench::peakMemoryMb();

    const QString file = installation.folder() + QStringLiteral("/Data/vaktavle.db");
    const QString tool = bench::sqliteTool();
    QList<double> toolRuns, plainRuns;
    for (int i = 0; i < runs; ++i) {
        toolRuns << toolCsvMs(tool, file, temp + QStringLiteral("plain.csv"));
        plainRuns << plainXlsxMs(file, temp + QStringLiteral("plain.xlsx"));
    }
    const double toolMs = bench::median(toolRuns), plainMs = bench::median(plainRuns);

    bench::Results results("bench_export", Rows);
    results.note(QStringLiteral("selection into the export table (%1 rows, %2 columns)")
                     .arg(table.recordCount())
                     .arg(table.fieldCount()),
                 selectMs, "ms");
    results.note(QStringLiteral("  rows per second"), rowsPerSecond(selectMs), "rows/s");
    if (growth) {
        const double smallRate = (Rows / 10) / (smallSelectMs / 1000.0);
        results.note(QStringLiteral("  rows per second on a tenth of the rows (%1)").arg(bench::sizeText(Rows / 10)),
                     smallRate, "rows/s");
        results.atLeast(QStringLiteral("  rate at 10x the rows against a tenth"), rowsPerSecond(selectMs) / smallRate,
                        SelectionRateTarget, "x", 2);
        results.processorPerRowAgainstATenth(smallSelectCpuMs, selectCpuMs);
    }
    results.note(QStringLiteral("CSV file written"), csvMs, "ms");
    results.atLeast(QStringLiteral("  CSV rows per second"), rowsPerSecond(csvMs), CsvTarget, "rows/s");
    if (toolMs > 0) {
        results.note(QStringLiteral("  the sqlite3 tool writing the joined rows as CSV"), toolMs, "ms");
        results.note(QStringLiteral("  ratio export / sqlite3 tool"), csvMs / toolMs, "x", 2);
    }
    results.note(QStringLiteral(".xlsx workbook written"), xlsxMs, "ms");
    results.atLeast(QStringLiteral("  .xlsx rows per second"), rowsPerSecond(xlsxMs), XlsxTarget, "rows/s");
    results.note(QStringLiteral("  libxlsxwriter writing the joined rows read through SQLite"), plainMs, "ms");
    results.note(QStringLiteral("  ratio export / plain libxlsxwriter"), plainMs > 0 ? xlsxMs / plainMs : 0, "x", 2);
    results.check(QStringLiteral("rows in the export table"), table.recordCount() == Rows);
    results.check(QStringLiteral("CSV file lines"), [&] {
        QFile csv(temp + QStringLiteral("export.csv"));
        if (!csv.open(QIODevice::ReadOnly))
            return false;
        return csv.readAll().count("\r\n") == Rows + 1;
    }());
    results.check(QStringLiteral("no message shown"), installation.messagesShown() == 0);
    const QString selectionPeak = QStringLiteral("peak memory after the selection (max RSS)");
    if (Rows > bench::SmallSize)
        results.below(selectionPeak, selectionPeakMb, LargeMemoryLimitMb, "MB");
    else
        results.note(selectionPeak, selectionPeakMb, "MB");
    results.note(QStringLiteral("  after the CSV file and the workbook written"), exportPeakMb, "MB");
    results.note(QStringLiteral("  with the plain engines (libxlsxwriter holds its workbook)"), bench::peakMemoryMb(),
                 "MB");
    return results.exitCode();
}

} // namespace

int main(int argc, char** argv) {
    Rows = bench::observationsArgument(argc, argv);
    return bench::runBenchmark(argc, argv, "bench_export", run);
}
