// Times the old-format and VK3 import on a fresh installation: ReadSourceFile on a VK3 file of 100 000
// lines (target: at least 50 000 lines/s) and ConvertObservations on 20 000 staged rows in trips of five
// (target: at least 2 000 rows/s), each beside a plain batched insert of the same rows in one
// transaction. Exits 1 when a target is missed or a check fails.
#include "bench/common/BenchInstallation.h"
#include "bench/common/BenchResults.h"
#include "entry/import/Import22Reader.h"
#include "entry/import/Import22Staging.h"
#include "entry/import/ObservationConversion.h"
#include "platform/db/Database.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>

#include <cstdio>
#include <stdexcept>

namespace {

constexpr int Lines = 100000;
// 20 000 rows in trips of RowsPerTrip give 4 000 trips, the count checked at the end.
constexpr int ConvertedRows = 20000;
constexpr int RowsPerTrip = 5;
constexpr int Species = 600;
constexpr int Localities = 500;
constexpr double ReadTarget = 50000;   // lines per second
constexpr double ConvertTarget = 2000; // rows per second

// Line i: trip i / 5 (a day, a locality, a time span), the bird of the line's place in its trip.
QStringList lineFields(int i) {
    const int trip = i / RowsPerTrip;
    const QDate date = QDate(1990, 1, 1).addDays(trip / 7);
    return {date.toString(QStringLiteral("dd-MM-yyyy")),
            QString::number(trip % Localities + 1),
            QStringLiteral("AB"),
            bench::BenchInstallation::speciesNumber((trip * 7 + i % RowsPerTrip * 13) % Species + 1).mid(1),
            QString::number(i % 17 + 1),
            QStringLiteral("%1").arg(600 + trip % 7 * 100),
            QStringLiteral("%1").arg(1100 + trip % 7 * 100),
            QString(),
            i % 9 == 0 ? QStringLiteral("R") : QString(),
            QStringLiteral("-"),
            QString(),
            QString(),
            QString(),
            QString(),
            i % 11 == 0 ? QStringLiteral("\"ved søen; nord\"") : QString()};
}

QString writeFile(const QString& path, int lines) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw std::runtime_error("cannot write the VK3 file");
    // The file is framed by a header line and an ";VK3SLUT" end line, both ending in CRLF like the
    // data lines.
    QByteArray text = ";VK3 ydelsesmåling\r\n";
    for (int i = 0; i < lines; ++i)
        text += lineFields(i).join(QLatin1Char(';')).toUtf8() + "\r\n";
    text += ";VK3SLUT\r\n";
    // The whole text is built in memory and written at once; returning the path lets the caller
    // create and name the file in one expression.
    file.write(text);
    return path;
}

// The same rows as the read stages them, parsed beforehand and written through one prepared statement.
qint64 batchedStagingInsert(vak::Database& db, const QString& path) {
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    // Loading and splitting happen before the timer starts, so only the insert is timed.
    const QStringList lines = TImport22Reader::LoadLines(file.readAll());
    QList<QVector<QVariant>> rows;
    // Starting at 1 and stopping before the last line skips the header and end lines that
    // writeFile adds.
    for (int i = 1; i + 1 < lines.size(); ++i) {
        const QStringList f = TImport22Reader::SplitFields(lines.at(i), QLatin1Char(';'));
        // The species number is padded with zeros to five characters, e.g. "41" becomes "00041".
        // The times stay as text.
        rows.append({lines.at(i), QDate::fromString(f.at(0), QStringLiteral("dd-MM-yyyy")), f.at(1).toInt(), f.at(2),
                     f.at(3).rightJustified(5, QLatin1Char('0')), f.at(4).toInt(), f.at(5), f.at(6)});
    }
    QElapsedTimer timer;
    timer.start();
    // All inserts share one transaction, committed once after the last row.
    db.startTransaction();
    vak::Database::Inserter inserter(db, QStringLiteral("Import22"),
                                     {QStringLiteral("SOURCELINE"), QStringLiteral("DATO"), QStringLiteral("LOKNR"),
                                      QStringLiteral("OBSER"), QStringLiteral("ARTNR"), QStringLiteral("ANTAL"),
                                      QStringLiteral("TID1"), QStringLiteral("TID2")});
    for (const QVector<QVariant>& row : rows)
        inserter.insert(row);
    db.commit();
    return timer.elapsed();
}

qint64 batchedConversionInsert(vak::Database& db) {
    // Sorting on date, locality, observer and both times puts the five staged rows of each trip
    // next to each other. The query runs before the timer starts.
    const vak::ResultSet rows =
        db.query(QStringLiteral("SELECT * FROM IMPORT22 ORDER BY DATO, LOKNR, OBSER, TID1, TID2, RECID"));
    QElapsedTimer timer;
    timer.start();
    db.startTransaction();
    qint64 trip = 0;
    for (int r = 0; r < rows.rowCount(); ++r) {
        // Every fifth row starts a new trip. The value insertRow returns is kept in trip and used
        // as TURID for that row and the next four.
        if (r % RowsPerTrip == 0) {
            const QString from = rows.value(r, QStringLiteral("TID1")).toString();
            const QString to = rows.value(r, QStringLiteral("TID2")).toString();
            trip =
                db.insertRow(QStringLiteral("turdata_Data"),
                             {{QStringLiteral("OBSER_KODE"), QStringLiteral("ABC")},
                              {QStringLiteral("DATO"), rows.value(r, QStringLiteral("DATO"))},
                              {QStringLiteral("TIDFRA"), from.left(from.size() - 2) + QLatin1Char(':') + from.right(2)},
                              {QStringLiteral("TIDTIL"), to.left(to.size() - 2) + QLatin1Char(':') + to.right(2)},
                              {QStringLiteral("LOKNR"), rows.value(r, QStringLiteral("LOKNR"))},
                              {QStringLiteral("OBSERID"), 7},
                              {QStringLiteral("METODE"), 1},
                              {QStringLiteral("IFACE"), 998}});
        }
        db.insertRow(QStringLiteral("fugledata_Data"),
                     {{QStringLiteral("TURID"), trip},
                      {QStringLiteral("ARTNR"), rows.value(r, QStringLiteral("ARTNR"))},
                      {QStringLiteral("ANTAL"), rows.value(r, QStringLiteral("ANTAL"))},
                      {QStringLiteral("USERID"), 4242},
                      {QStringLiteral("MARKERING"), QStringLiteral("KONV")}});
        // Each staged row is marked as transferred inside the same transaction.
        db.exec(QStringLiteral("UPDATE IMPORT22 SET TRANS = TRUE WHERE RECID = :R"),
                {{QStringLiteral("R"), rows.value(r, QStringLiteral("RECID"))}});
    }
    db.commit();
    return timer.elapsed();
}

int run() {
    bench::BenchInstallation installation;
    installation.addMasterData(Species, Localities);
    installation.setOwner(bench::BenchInstallation::OwnerId, QStringLiteral("pw"));
    installation.openTables();
    TVakDataModule& dm = installation.dm();
    TImport22Staging staging(dm);
    TImport22Reader reader(dm, staging);

    // Reading.
    const QString big = writeFile(installation.folder() + QStringLiteral("/stor.txt"), Lines);
    // The file path is passed as both arguments of ReadSourceFile.
    const double readMs = bench::milliseconds([&] { reader.ReadSourceFile(big, big); });
    // The staged count is taken before the table is emptied, so the plain insert afterwards starts
    // from an empty staging table.
    const int staged = staging.RowCount();
    staging.EmptyImportTable();
    const qint64 readBatchMs = batchedStagingInsert(dm.LocalDatabase, big);

    // Conversion.
    const QString small = writeFile(installation.folder() + QStringLiteral("/lille.txt"), ConvertedRows);
    // The smaller file is staged untimed; only the conversion below is timed.
    reader.ReadSourceFile(small, small);
    TObservationConversion conversion(dm, staging);
    conversion.FileKind = TImportFileKind::Vk3;
    conversion.FileName = small;
    // Maps the observer code "AB" written in every line to "ABC".
    conversion.Mapping = {{QStringLiteral("AB"), QStringLiteral("ABC")}};
    // Starts as Discarded, so the "conversion finished" check fails unless ConvertObservations
    // returns Finished.
    TConversionEnd end = TConversionEnd::Discarded;
    const double convertMs = bench::milliseconds([&] { end = conversion.ConvertObservations(); });
    auto count = [&dm](const char* sql) {
        return dm.LocalDatabase.query(QString::fromLatin1(sql)).rows.value(0).value(0).toInt();
    };
    // Counted before the tables are emptied for the plain insert.
    const int observations = count("SELECT COUNT(*) FROM fugledata_Data");
    const int trips = count("SELECT COUNT(*) FROM turdata_Data");
    dm.LocalDatabase.exec(QStringLiteral("DELETE FROM fugledata_Data"));
    dm.LocalDatabase.exec(QStringLiteral("DELETE FROM turdata_Data"));
    // Clearing TRANS puts every staged row back to not transferred before the plain conversion
    // insert runs.
    dm.LocalDatabase.exec(QStringLiteral("UPDATE IMPORT22 SET TRANS = FALSE"));
    const qint64 convertBatchMs = batchedConversionInsert(dm.LocalDatabase);

    bench::Results results("bench_import22");
    results.atLeast(QStringLiteral("VK3 file of %1 lines read into the staging table").arg(bench::grouped(Lines)),
                    Lines * 1000.0 / std::max(readMs, 1.0), ReadTarget, "lines/s");
    results.note(QStringLiteral("  read"), readMs, "ms");
    results.note(QStringLiteral("  plain batched insert of the same rows"), double(readBatchMs), "ms");
    results.note(QStringLiteral("  ratio read / plain insert"), readMs / double(std::max<qint64>(readBatchMs, 1)), "x",
                 1);
    results.atLeast(
        QStringLiteral("%1 staged rows converted into trips and observations").arg(bench::grouped(ConvertedRows)),
        ConvertedRows * 1000.0 / std::max(convertMs, 1.0), ConvertTarget, "rows/s");
    results.note(QStringLiteral("  conversion"), convertMs, "ms");
    results.note(QStringLiteral("  plain batched insert of the same trips and observations"), double(convertBatchMs),
                 "ms");
    results.note(QStringLiteral("  ratio conversion / plain insert"),
                 convertMs / double(std::max<qint64>(convertBatchMs, 1)), "x", 1);
    results.check(QStringLiteral("every line staged"), staged == Lines);
    results.check(QStringLiteral("conversion finished"), end == TConversionEnd::Finished);
    results.check(QStringLiteral("every staged row an observation"), observations == ConvertedRows);
    // 20 000 rows in trips of five must give exactly 4 000 trips.
    results.check(QStringLiteral("trips of five rows"), trips == ConvertedRows / RowsPerTrip);
    results.check(QStringLiteral("no message shown"), installation.messagesShown() == 0);
    return results.exitCode();
}

} // namespace

int main(int argc, char** argv) {
    std::printf("bench_import22: a VK3 file of %d lines read into the staging table, %d staged rows converted\n", Lines,
                ConvertedRows);
    return bench::runBenchmark(argc, argv, "bench_import22", run);
}
