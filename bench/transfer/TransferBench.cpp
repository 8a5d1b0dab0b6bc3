// Times the transfer of 1 000 one-line entry rows (100 new trips of 10 observations) into trips and
// observations, on a local database with 10 000 trips and 100 000 observations already, beside plain
// SQLite doing the same work on a copy of the same file (find each trip by its key, insert trips and
// observations, delete the entry rows, one transaction). Target: below 1 s.
#include "bench/common/BenchInstallation.h"
#include "bench/common/BenchResults.h"
#include "platform/db/DanishCollation.h"
#include "platform/db/Database.h"

#include <QApplication>
#include <QDate>
#include <QFile>

#include <sqlite3.h>

#include <cstdio>

namespace {

// There are 10 000 trips already, ten observations each, so 100 000 observations exist before the
// transfer.
constexpr int Trips = 10000;
constexpr int ObservationsPerTrip = 10;
constexpr int Species = 1200;
constexpr int Localities = 2000;
// 100 entry trips of 10 rows each give the 1 000 entry rows that are transferred.
constexpr int EntryTrips = 100;
constexpr int EntryRowsPerTrip = 10;
constexpr double TargetMs = 1000;

// Everything is inserted in one transaction. Entry trip t is dated 1980-01-01 + t days, runs
// 06:00–08:00 at locality t % Localities + 1 with observer 7, so its ten rows share the five
// columns that key a trip. Within a trip, rows differ only in species, count o + 1 and time
// 06:00..06:09.
void addEntryRows(vak::Database& db) {
    db.startTransaction();
    for (int t = 0; t < EntryTrips; ++t)
        for (int o = 0; o < EntryRowsPerTrip; ++o)
            db.exec(QStringLiteral("INSERT INTO dataentry_Data (DATO, TIDFRA, TIDTIL, LOKNR, OBSERID, OBSER_KODE, "
                                   "ARTNR, ANTAL, TID) VALUES (:D, '06:00', '08:00', :L, 7, 'ABC', :A, :N, :T)"),
                    {{QStringLiteral("D"), QDate(1980, 1, 1).addDays(t)},
                     {QStringLiteral("L"), t % Localities + 1},
                     {QStringLiteral("A"), bench::BenchInstallation::speciesNumber(o * 17 % Species + 1)},
                     {QStringLiteral("N"), o + 1},
                     {QStringLiteral("T"), QStringLiteral("06:%1").arg(o, 2, 10, QLatin1Char('0'))}});
    db.commit();
}

// SQLITE_OK, SQLITE_ROW and SQLITE_DONE all count as success, so one helper serves the exec,
// prepare and step results. Any other code throws with SQLite's message for the connection.
void check(sqlite3* db, int rc) {
    if (rc != SQLITE_OK && rc != SQLITE_ROW && rc != SQLITE_DONE)
        throw std::runtime_error(sqlite3_errmsg(db));
}

// The same work in plain SQLite on a copy of the database file: the entry rows read in order, each new
// group's trip looked up by its key and inserted, the observations inserted, the entry rows deleted.
double plainTransfer(const QString& file) {
    // The copy was taken before the transfer ran, so it still holds all the entry rows.
    sqlite3* db = nullptr;
    sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    vak::DanishCollation::registerWith(db);
    // The timing covers preparing the statements, the loop, the DELETE and the COMMIT, but not
    // opening the file.
    return bench::milliseconds([&] {
        check(db, sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr));
        sqlite3_stmt *rows = nullptr, *find = nullptr, *trip = nullptr, *observation = nullptr;
        // ORDER BY ID keeps each entry trip's rows together, which the comparison with the
        // previous key below relies on.
        check(db, sqlite3_prepare_v2(db,
                                     "SELECT DATO, TIDFRA, TIDTIL, LOKNR, OBSERID, OBSER_KODE, ARTNR, ANTAL, TID "
                                     "FROM dataentry_Data ORDER BY ID",
                                     -1, &rows, nullptr));
        check(db, sqlite3_prepare_v2(db,
                                     "SELECT TURID FROM turdata_Data WHERE DATO = ?1 AND TIDFRA = ?2 AND "
                                     "TIDTIL = ?3 AND LOKNR = ?4 AND OBSERID = ?5",
                                     -1, &find, nullptr));
        check(db, sqlite3_prepare_v2(db,
                                     "INSERT INTO turdata_Data (DATO, TIDFRA, TIDTIL, LOKNR, OBSERID, OBSER_KODE, "
                                     "METODE) VALUES (?1, ?2, ?3, ?4, ?5, ?6, 1)",
                                     -1, &trip, nullptr));
        check(db, sqlite3_prepare_v2(db,
                                     "INSERT INTO fugledata_Data (TURID, ARTNR, ANTAL, TID, USERID) VALUES "
                                     "(?1, ?2, ?3, ?4, 4242)",
                                     -1, &observation, nullptr));
        // previous holds the last row's trip key and tripId the trip found or made for it; -1
        // means none yet.
        QByteArray previous;
        sqlite3_int64 tripId = -1;
        while (sqlite3_step(rows) == SQLITE_ROW) {
            QByteArray key;
            // The key joins the first five columns (DATO, TIDFRA, TIDTIL, LOKNR, OBSERID) with
            // '|', e.g. "<date>|06:00|08:00|1|7|".
            for (int c = 0; c < 5; ++c)
                key += QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(rows, c))) + '|';
            // Only a change of key runs the look-up, so each ten-row entry trip costs one look-up
            // and at most one trip insert.
            if (key != previous) {
                for (int c = 0; c < 5; ++c)
                    sqlite3_bind_value(find, c + 1, sqlite3_column_value(rows, c));
                // A trip that already has this key is reused; otherwise -1 leads to an insert.
                tripId = sqlite3_step(find) == SQLITE_ROW ? sqlite3_column_int64(find, 0) : -1;
                sqlite3_reset(find);
                if (tripId < 0) {
                    // The trip insert binds the first six entry columns, which adds OBSER_KODE to
                    // the key, and fixes METODE at 1.
                    for (int c = 0; c < 6; ++c)
                        sqlite3_bind_value(trip, c + 1, sqlite3_column_value(rows, c));
                    check(db, sqlite3_step(trip));
                    sqlite3_reset(trip);
                    // The new row id is used for this row and for later rows with the same key.
                    tripId = sqlite3_last_insert_rowid(db);
                }
                previous = key;
            }
            sqlite3_bind_int64(observation, 1, tripId);
            // Entry columns 6..8 (ARTNR, ANTAL, TID) go to parameters 2..4, since c - 4 maps 6 to
            // 2, 7 to 3 and 8 to 4.
            for (int c = 6; c < 9; ++c)
                sqlite3_bind_value(observation, c - 4, sqlite3_column_value(rows, c));
            check(db, sqlite3_step(observation));
            sqlite3_reset(observation);
        }
        // Every statement is finalized before the DELETE and the COMMIT, so none is still open
        // when the transaction ends.
        for (sqlite3_stmt* s : {rows, find, trip, observation})
            sqlite3_finalize(s);
        // The entry rows are deleted inside the same transaction, as the check after the transfer
        // expects none left.
        check(db, sqlite3_exec(db, "DELETE FROM dataentry_Data", nullptr, nullptr, nullptr));
        check(db, sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr));
    });
    sqlite3_close(db);
}

} // namespace

int main(int argc, char** argv) {
    // The offscreen platform is used unless the environment already chooses one.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::printf("bench_transfer: %d one-line entry rows into %d new trips, beside %d trips and %d observations\n",
                EntryTrips * EntryRowsPerTrip, EntryTrips, Trips, Trips * ObservationsPerTrip);
    bench::BenchInstallation installation;
    installation.addMasterData(Species, Localities);
    installation.addTrips(Trips, ObservationsPerTrip, Species, Localities);
    installation.setOwner(bench::BenchInstallation::OwnerId, QStringLiteral("pw"));
    TVakDataModule& dm = installation.dm();
    // The entry rows are added before the file is copied, so the program and the plain run start
    // from identical data.
    addEntryRows(dm.LocalDatabase);
    const QString file = installation.folder() + QStringLiteral("/Data/vaktavle.db");
    const QString copy = installation.folder() + QStringLiteral("/Temp/plain.db");
    // The plain run works on its own copy, so it neither sees nor changes what the transfer
    // writes.
    QFile::copy(file, copy);
    // The tables are opened only after the copy.
    installation.openTables();

    bench::Results results("bench_transfer");
    // The transfer runs first; the plain run's file is separate, so the order does not affect the
    // counts below.
    const double transferMs = bench::milliseconds([&] { dm.TransferDataEntry(); });
    const double plainMs = plainTransfer(copy);
    const auto count = [&](const char* sql) {
        return dm.LocalDatabase.query(QString::fromLatin1(sql)).rows.value(0).value(0).toInt();
    };
    results.below(QStringLiteral("transfer of %1 entry rows").arg(EntryTrips * EntryRowsPerTrip), transferMs, TargetMs,
                  "ms");
    results.note(QStringLiteral("  plain SQLite doing the same work"), plainMs, "ms", 1);
    results.note(QStringLiteral("  ratio transfer / plain SQLite"), plainMs > 0 ? transferMs / plainMs : 0, "x", 1);
    // Expected counts: 10 000 + 100 = 10 100 trips, and 10 100 × 10 = 101 000 observations.
    results.check(QStringLiteral("trips made"), count("SELECT COUNT(*) FROM turdata_Data") == Trips + EntryTrips);
    results.check(QStringLiteral("observations made"),
                  count("SELECT COUNT(*) FROM fugledata_Data") == (Trips + EntryTrips) * ObservationsPerTrip);
    results.check(QStringLiteral("entry rows left"), count("SELECT COUNT(*) FROM dataentry_Data") == 0);
    results.check(QStringLiteral("no message shown"), installation.messagesShown() == 0);
    return results.exitCode();
}
