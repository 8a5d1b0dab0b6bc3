// Times the old-format and VK3 import on a fresh installation: ReadSourceFile on a VK3 file of 100 000
// lines (target: at least 50 000 lines/s) and ConvertObservations on 20 000 staged rows in trips of five
// (target: at least 2 000 rows/s), each beside a plain batched insert of the same rows in one
// transaction. Exits 1 when a target is missed.
#include "core/DataModuleU.h"
#include "core/installation/InstallationDatabase.h"
#include "entry/Import22Reader.h"
#include "entry/Import22Staging.h"
#include "entry/ObservationConversion.h"
#include "platform/db/Database.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

namespace {

constexpr int Lines = 100000;
constexpr int ConvertedRows = 20000;
constexpr int RowsPerTrip = 5;
constexpr int Species = 600;
constexpr int Localities = 500;
constexpr double ReadTarget = 50000;    // lines per second
constexpr double ConvertTarget = 2000;  // rows per second

QString speciesNumber(int i) { return QStringLiteral("%1").arg(i * 10, 5, 10, QLatin1Char('0')); }

void fillMasterData(vak::Database& db) {
    db.startTransaction();
    for (int i = 1; i <= Species; ++i)
        db.insertRow(QStringLiteral("ARTDATA"), {{QStringLiteral("ARTNR"), speciesNumber(i)},
                                                 {QStringLiteral("SHORTCUT"), QStringLiteral("A%1").arg(i)},
                                                 {QStringLiteral("ARTNAVN"), QStringLiteral("Art %1").arg(i)}});
    for (int i = 1; i <= Localities; ++i)
        db.insertRow(QStringLiteral("LOKALITETDATA"),
                     {{QStringLiteral("LOKNR"), 100000 + i}, {QStringLiteral("LOKNAVN"), QStringLiteral("Lokalitet %1").arg(i)}});
    db.insertRow(QStringLiteral("OBSERDATA"), {{QStringLiteral("OBSERID"), 7},
                                               {QStringLiteral("OBSERKODE"), QStringLiteral("ABC")},
                                               {QStringLiteral("INITIALER"), QStringLiteral("ABC")},
                                               {QStringLiteral("AREA"), QStringLiteral("DK")},
                                               {QStringLiteral("FORNAVN"), QStringLiteral("Anne")},
                                               {QStringLiteral("EFTERNAVN"), QStringLiteral("Bech")},
                                               {QStringLiteral("POSTNR"), QStringLiteral("8000")}});
    int number = 0;
    for (const char* code : {"-", "R", "T", "YF B"})
        db.insertRow(QStringLiteral("ADF"), {{QStringLiteral("KODE"), QString::fromLatin1(code)},
                                             {QStringLiteral("KODENR"), ++number}});
    for (const char* table : {"ALDER", "DRAGT"})
        db.insertRow(QString::fromLatin1(table), {{QStringLiteral("KODE"), QStringLiteral("-")},
                                                  {QStringLiteral("KODENR"), 1}});
    db.insertRow(QStringLiteral("SYSTEM"), {{QStringLiteral("USERID"), 4242}});
    db.commit();
}

// Line i: trip i / 5 (a day, a locality, a time span), the bird of the line's place in its trip.
QStringList lineFields(int i) {
    const int trip = i / RowsPerTrip;
    const QDate date = QDate(1990, 1, 1).addDays(trip / 7);
    return {date.toString(QStringLiteral("dd-MM-yyyy")), QString::number(100000 + trip % Localities + 1),
            QStringLiteral("AB"), speciesNumber((trip * 7 + i % RowsPerTrip * 13) % Species + 1).mid(1),
            QString::number(i % 17 + 1), QStringLiteral("%1").arg(600 + trip % 7 * 100),
            QStringLiteral("%1").arg(1100 + trip % 7 * 100), QString(), i % 9 == 0 ? QStringLiteral("R") : QString(),
            QStringLiteral("-"), QString(), QString(), QString(), QString(),
            i % 11 == 0 ? QStringLiteral("\"ved søen; nord\"") : QString()};
}

QString writeFile(const QString& path, int lines) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw std::runtime_error("cannot write the VK3 file");
    QByteArray text = ";VK3 ydelsesmåling\r\n";
    for (int i = 0; i < lines; ++i)
        text += lineFields(i).join(QLatin1Char(';')).toUtf8() + "\r\n";
    text += ";VK3SLUT\r\n";
    file.write(text);
    return path;
}

// The same rows as the read stages them, parsed beforehand and written through one prepared statement.
qint64 batchedStagingInsert(vak::Database& db, const QString& path) {
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    const QStringList lines = TImport22Reader::LoadLines(file.readAll());
    QList<QVector<QVariant>> rows;
    for (int i = 1; i + 1 < lines.size(); ++i) {
        const QStringList f = TImport22Reader::SplitFields(lines.at(i), QLatin1Char(';'));
        rows.append({lines.at(i), QDate::fromString(f.at(0), QStringLiteral("dd-MM-yyyy")), f.at(1).toInt(), f.at(2),
                     f.at(3).rightJustified(5, QLatin1Char('0')), f.at(4).toInt(), f.at(5), f.at(6)});
    }
    QElapsedTimer timer;
    timer.start();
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
    const vak::ResultSet rows =
        db.query(QStringLiteral("SELECT * FROM IMPORT22 ORDER BY DATO, LOKNR, OBSER, TID1, TID2, RECID"));
    QElapsedTimer timer;
    timer.start();
    db.startTransaction();
    qint64 trip = 0;
    for (int r = 0; r < rows.rowCount(); ++r) {
        if (r % RowsPerTrip == 0) {
            const QString from = rows.value(r, QStringLiteral("TID1")).toString();
            const QString to = rows.value(r, QStringLiteral("TID2")).toString();
            trip = db.insertRow(QStringLiteral("turdata_Data"),
                                {{QStringLiteral("OBSER_KODE"), QStringLiteral("ABC")},
                                 {QStringLiteral("DATO"), rows.value(r, QStringLiteral("DATO"))},
                                 {QStringLiteral("TIDFRA"), from.left(from.size() - 2) + QLatin1Char(':') + from.right(2)},
                                 {QStringLiteral("TIDTIL"), to.left(to.size() - 2) + QLatin1Char(':') + to.right(2)},
                                 {QStringLiteral("LOKNR"), rows.value(r, QStringLiteral("LOKNR"))},
                                 {QStringLiteral("OBSERID"), 7},
                                 {QStringLiteral("METODE"), 1},
                                 {QStringLiteral("IFACE"), 998}});
        }
        db.insertRow(QStringLiteral("fugledata_Data"), {{QStringLiteral("TURID"), trip},
                                                        {QStringLiteral("ARTNR"), rows.value(r, QStringLiteral("ARTNR"))},
                                                        {QStringLiteral("ANTAL"), rows.value(r, QStringLiteral("ANTAL"))},
                                                        {QStringLiteral("USERID"), 4242},
                                                        {QStringLiteral("MARKERING"), QStringLiteral("KONV")}});
        db.exec(QStringLiteral("UPDATE IMPORT22 SET TRANS = TRUE WHERE RECID = :R"),
                {{QStringLiteral("R"), rows.value(r, QStringLiteral("RECID"))}});
    }
    db.commit();
    return timer.elapsed();
}

int run() {
    QTemporaryDir dir;
    vak::InstallationDatabase installation(dir.path(), QStringLiteral("3.1.3.7"));
    installation.create();
    TVakDataModule dm(installation.programFile());
    VakDataModule = &dm;
    dm.LocalDatabase.open(dir.filePath(QStringLiteral("Data")), dir.filePath(QStringLiteral("System")));
    dm.SelectActiveDatabase(QStringLiteral("Data"));
    fillMasterData(dm.LocalDatabase);
    dm.tblSystem->open();
    TImport22Staging staging(dm);
    TImport22Reader reader(dm, staging);

    // Reading.
    const QString big = writeFile(dir.filePath(QStringLiteral("stor.txt")), Lines);
    QElapsedTimer timer;
    timer.start();
    const TImportReadResult read = reader.ReadSourceFile(big, big);
    const qint64 readMs = timer.elapsed();
    staging.EmptyImportTable();
    const qint64 readBatchMs = batchedStagingInsert(dm.LocalDatabase, big);
    const double linesPerSecond = Lines * 1000.0 / double(std::max<qint64>(readMs, 1));

    // Conversion.
    const QString small = writeFile(dir.filePath(QStringLiteral("lille.txt")), ConvertedRows);
    reader.ReadSourceFile(small, small);
    TObservationConversion conversion(dm, staging);
    conversion.FileKind = TImportFileKind::Vk3;
    conversion.FileName = small;
    conversion.Mapping = {{QStringLiteral("AB"), QStringLiteral("ABC")}};
    timer.restart();
    const TConversionEnd end = conversion.ConvertObservations();
    const qint64 convertMs = timer.elapsed();
    const int observations =
        dm.LocalDatabase.query(QStringLiteral("SELECT COUNT(*) FROM fugledata_Data")).rows.value(0).value(0).toInt();
    const int trips =
        dm.LocalDatabase.query(QStringLiteral("SELECT COUNT(*) FROM turdata_Data")).rows.value(0).value(0).toInt();
    const double rowsPerSecond = ConvertedRows * 1000.0 / double(std::max<qint64>(convertMs, 1));
    dm.LocalDatabase.exec(QStringLiteral("DELETE FROM fugledata_Data"));
    dm.LocalDatabase.exec(QStringLiteral("DELETE FROM turdata_Data"));
    dm.LocalDatabase.exec(QStringLiteral("UPDATE IMPORT22 SET TRANS = FALSE"));
    const qint64 convertBatchMs = batchedConversionInsert(dm.LocalDatabase);

    std::printf("VK3 import: %d lines read, %d staged rows converted into %d trips and %d observations\n", Lines,
                ConvertedRows, trips, observations);
    std::printf("  read into staging:   %6lld ms, %8.0f lines/s (target >= %.0f)%s; batched insert %lld ms (%.2fx)\n",
                static_cast<long long>(readMs), linesPerSecond, ReadTarget,
                linesPerSecond >= ReadTarget ? "" : "  MISSED", static_cast<long long>(readBatchMs),
                double(readMs) / double(std::max<qint64>(readBatchMs, 1)));
    std::printf("  conversion:          %6lld ms, %8.0f rows/s  (target >= %.0f)%s; batched insert %lld ms (%.2fx)\n",
                static_cast<long long>(convertMs), rowsPerSecond, ConvertTarget,
                rowsPerSecond >= ConvertTarget ? "" : "  MISSED", static_cast<long long>(convertBatchMs),
                double(convertMs) / double(std::max<qint64>(convertBatchMs, 1)));
    VakDataModule = nullptr;
    const bool ok = linesPerSecond >= ReadTarget && rowsPerSecond >= ConvertTarget && read.Rows == Lines &&
                    end == TConversionEnd::Finished && observations == ConvertedRows;
    if (!ok)
        std::printf("TARGET MISSED\n");
    return ok ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    try {
        return run();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_import22: %s\n", e.what());
        return 2;
    }
}
