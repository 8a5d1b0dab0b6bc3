// Times the export of 100 000 observations (10 000 trips) as the export window does it: the selection
// into its table, then the table written as a CSV file and as an .xlsx workbook. Beside them the plain
// engines doing the same writing: the sqlite3 tool writing the same joined rows as ";"-separated CSV,
// and libxlsxwriter writing the same rows read through SQLite's own interface. Targets: CSV at least
// 200 000 rows/s, .xlsx at least 50 000 rows/s.
#include "bench/common/BenchInstallation.h"
#include "bench/common/BenchResults.h"
#include "bench/db_engine/SqliteTool.h"
#include "entry/export/ExportDataTable.h"
#include "entry/export/ExportMemTable.h"
#include "core/UploadSelection.h"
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

constexpr int Trips = 10000;
constexpr int ObservationsPerTrip = 10;
constexpr int Rows = Trips * ObservationsPerTrip;
constexpr int Species = 1200;
constexpr int Localities = 2000;
constexpr double CsvTarget = 200000;
constexpr double XlsxTarget = 50000;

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

double rowsPerSecond(double ms) { return ms > 0 ? Rows / (ms / 1000.0) : 0; }

int run() {
    std::printf("bench_export: %d observations in %d trips to CSV and .xlsx\n", Rows, Trips);
    bench::BenchInstallation installation;
    installation.addMasterData(Species, Localities);
    installation.addTrips(Trips, ObservationsPerTrip, Species, Localities);
    installation.setOwner(bench::BenchInstallation::OwnerId, QStringLiteral("pw"));
    installation.openTables();
    TVakDataModule& dm = installation.dm();
    const QString temp = installation.folder() + QStringLiteral("/Temp/");

    std::unique_ptr<vak::LocalQuery> observations, breeding;
    vak::MemTable table;
    const double selectMs = bench::milliseconds([&] {
        SelectUploadData(dm, 0, 999999, QDate(1900, 1, 1), QDate(2100, 1, 1), QStringLiteral("00000"),
                         QStringLiteral("ÅÅÅÅÅ"), nullptr, false, false, true, true, {}, observations, breeding);
        BuildExportDataTable(table, *observations, *breeding);
    });
    observations.reset();
    breeding.reset();

    const double csvMs = bench::medianMs(3, [&] { ExportMemTable(table, temp + QStringLiteral("export.csv"), true, ekCsv); });
    const double xlsxMs =
        bench::medianMs(3, [&] { ExportMemTable(table, temp + QStringLiteral("export.xlsx"), true, ekSpreadsheet); });

    const QString file = installation.folder() + QStringLiteral("/Data/vaktavle.db");
    const QString tool = bench::sqliteTool();
    QList<double> toolRuns, plainRuns;
    for (int i = 0; i < 3; ++i) {
        toolRuns << toolCsvMs(tool, file, temp + QStringLiteral("plain.csv"));
        plainRuns << plainXlsxMs(file, temp + QStringLiteral("plain.xlsx"));
    }
    const double toolMs = bench::median(toolRuns), plainMs = bench::median(plainRuns);

    bench::Results results("bench_export");
    results.note(QStringLiteral("selection into the export table (%1 rows, %2 columns)").arg(table.recordCount()).arg(table.fieldCount()),
                 selectMs, "ms");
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
    results.note(QStringLiteral("peak memory (max RSS)"), bench::peakMemoryMb(), "MB");
    return results.exitCode();
}

} // namespace

int main(int argc, char** argv) {
    return bench::runBenchmark(argc, argv, "bench_export", run);
}
