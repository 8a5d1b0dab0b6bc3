// Times the download of the owner's observations (as many as asked for, 100 000 when none is given, ten
// per trip) from a central database on the private server, merged into the local database: once into
// an empty database (adding) and once more over the same trips in overwrite mode (each trip and its
// observations replaced). The merge alone is the time from the first merged row to the end. Beside it
// the plain engines doing the copy and then the overwriting (at 1 000 000 also on the tenth): MariaDB's
// client library reading the joined rows and SQLite's own interface writing the trips and observations
// in one transaction.
// Targets: at least 10 000 observations/s end to end, at least 30 000 rows/s for the merge alone, peak
// memory below 200 MB (at 1 000 000 observations below 500 MB, and as many rows per second as on a
// tenth of the rows in the same run).
#include "bench/common/BenchCentral.h"
#include "bench/common/BenchResults.h"
#include "exchange/download/ObservationDownload.h"
#include "platform/db/DanishCollation.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>

#include <mysql.h>
#include <sqlite3.h>

#include <cstdio>
#include <stdexcept>
#include <vector>

namespace {

constexpr int ObservationsPerTrip = 10;
constexpr int Species = 200;
constexpr int Localities = 300;
constexpr int CountyGroup = 1;
constexpr double EndToEndTarget = 10000;
constexpr double MergeTarget = 30000;
constexpr double LargeMemoryLimitMb = 500;
constexpr double RateTarget = 1.0;

int Observations = bench::SmallSize;
double memoryLimitMb() {
    return Observations > bench::SmallSize ? LargeMemoryLimitMb : 200;
}

QString speciesNumber(int i) {
    return bench::BenchInstallation::speciesNumber(i);
}

void fillServerMasterData(bench::BenchCentral& central) {
    central.insertRows(QStringLiteral("ARTDATA"), QStringLiteral("artnr, artnavn, rarsy"), Species, [](int i) {
        return QStringLiteral("'%1', 'Art nummer %2', 0").arg(speciesNumber(i + 1)).arg(i + 1);
    });
    central.insertRows(QStringLiteral("LOKALITETER"), QStringLiteral("loknr, loknavn, VIS"), Localities,
                       [](int i) { return QStringLiteral("%1, 'Lokalitet %1', 0").arg(i + 1); });
    central.sql().exec(QStringLiteral("INSERT INTO LOKGRP (id, navn, grptype) VALUES (%1, 'Amt', 7)").arg(CountyGroup));
    central.insertRows(QStringLiteral("LOKGRPLINK"), QStringLiteral("grpid, loknr"), Localities,
                       [](int i) { return QStringLiteral("%1, %2").arg(CountyGroup).arg(i + 1); });
}

// Trips first..last (0-based) with their observations.
void fillServerTrips(bench::BenchCentral& central, int first, int last) {
    central.insertRows(QStringLiteral("TURDATA"),
                       QStringLiteral("turid, dato, loknr, tidfra, tidtil, obserid, metode, vindretning, skydaekke, "
                                      "turnoter, interface"),
                       last - first + 1, [first](int i) {
                           const int t = first + i;
                           return QStringLiteral("%1, '%2', %3, '06:00', '09:30', %4, 1, 'NV', 3, %5, 1")
                               .arg(t + 1)
                               .arg(QDate(2015, 1, 1).addDays(t).toString(Qt::ISODate))
                               .arg(t % Localities + 1)
                               .arg(bench::BenchCentral::OwnerId)
                               .arg(t % 4 == 0 ? QStringLiteral("'Let vind fra vest'") : QStringLiteral("NULL"));
                       });
    central.insertRows(QStringLiteral("FUGLEDATA"),
                       QStringLiteral("turid, artnr, antal, tid, tid2, sex, alder, dragt, adf, hemmelig, fuglnoter, "
                                      "userid"),
                       (last - first + 1) * ObservationsPerTrip, [first](int i) {
                           const int o = first * ObservationsPerTrip + i;
                           const int trip = o / ObservationsPerTrip, n = o % ObservationsPerTrip;
                           return QStringLiteral("%1, '%2', %3, '07:%4', NULL, '-', %5, 0, %6, 0, %7, %8")
                               .arg(trip + 1)
                               .arg(speciesNumber((trip * 7 + n * 13) % Species + 1))
                               .arg(n + 1)
                               .arg(n * 5, 2, 10, QLatin1Char('0'))
                               .arg(n % 3 == 0 ? 21 : 0)
                               .arg(n % 2 == 0 ? 11 : 0)
                               .arg(n % 5 == 0 ? QStringLiteral("'Set fra dæmningen'") : QStringLiteral("NULL"))
                               .arg(bench::BenchCentral::OwnerId);
                       });
}

// The owner as an observer of the local database, as the synchronisation leaves it.
void addLocalOwner(TVakDataModule& dm) {
    dm.LocalDatabase.exec(QStringLiteral("INSERT INTO OBSERDATA (OBSERID, OBSERKODE, INITIALER, AREA, FORNAVN, "
                                         "EFTERNAVN, POSTNR) VALUES (%1, 'EJ01', 'EJ', 'DK', 'Eva', 'Ejer', '2300')")
                              .arg(bench::BenchCentral::OwnerId));
}

struct Run {
    double endToEndMs = 0;
    double mergeMs = 0;
    double cpuMs = 0; // the program's own processor time, all its threads
};

Run download(TVakDataModule& dm, bool overWrite) {
    TDownloadCriteria criteria;
    criteria.OwnObservations = true;
    criteria.OverWrite = overWrite;
    QElapsedTimer total, merge;
    bool merging = false;
    const double cpuAtStart = bench::processorMs();
    total.start();
    DownloadObservations(dm, 0, 999999, QDate(1900, 1, 1), QDate(2500, 1, 1), QStringLiteral("00000"),
                         QStringLiteral("ååååå"), criteria, [&](const QString&, int) {
                             if (!merging) {
                                 merging = true;
                                 merge.start();
                             }
                         });
    Run run;
    run.endToEndMs = double(total.nsecsElapsed()) / 1e6;
    run.mergeMs = merging ? double(merge.nsecsElapsed()) / 1e6 : 0;
    run.cpuMs = bench::processorMs() - cpuAtStart;
    return run;
}

void prepare(sqlite3* db, sqlite3_stmt** statement, const char* sql) {
    if (sqlite3_prepare_v2(db, sql, -1, statement, nullptr) != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(db));
}

// MariaDB's client library reading the trips joined with their observations in the download's order, and
// SQLite inserting each new trip and its observations into a copy of the empty local database; overwriting,
// each trip it holds already is found by its key and deleted first with its observations and breeding
// records.
double plainDownload(bench::BenchCentral& central, const QString& localFile, bool overWrite = false) {
    bench::BenchServers& s = central.servers();
    MYSQL* server = s.connectPlain(central.database()); // TLS whenever offered, as the program
    sqlite3* local = nullptr;
    sqlite3_open_v2(localFile.toUtf8().constData(), &local, SQLITE_OPEN_READWRITE, nullptr);
    vak::DanishCollation::registerWith(local);
    const double ms = bench::milliseconds([&] {
        const char* select =
            "SELECT T.turid, T.dato, T.tidfra, T.tidtil, T.loknr, T.obserid, T.metode, T.vindretning, T.skydaekke, "
            "T.turnoter, T.interface, F.obsid, F.artnr, F.antal, F.tid, F.sex, F.hemmelig, F.fuglnoter, F.userid "
            "FROM TURDATA T, FUGLEDATA F, LOKALITETER L WHERE T.turid = F.turid AND T.loknr = L.loknr AND "
            "T.obserid = 5001 ORDER BY T.dato, F.turid, F.artnr";
        if (mysql_query(server, select) != 0)
            throw std::runtime_error(mysql_error(server));
        MYSQL_RES* result = mysql_use_result(server);
        sqlite3_exec(local, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt *trip = nullptr, *observation = nullptr, *find = nullptr;
        std::vector<sqlite3_stmt*> deletes;
        prepare(local, &trip,
                "INSERT INTO turdata_Data (TURWEB_ID, DATO, TIDFRA, TIDTIL, LOKNR, OBSERID, METODE, "
                "VINDRETNING, SKYDAEKKE, NOTER, IFACE, OBSER_KODE) VALUES "
                "(?,?,?,?,?,?,?,?,?,?,?,'EJ01')");
        prepare(local, &observation,
                "INSERT INTO fugledata_Data (TURID, FUGLWEB_ID, ARTNR, ANTAL, TID, SEX, HEMMELIG, "
                "NOTER, USERID) VALUES (?,?,?,?,?,?,?,?,?)");
        prepare(local, &find,
                "SELECT TURID FROM turdata_Data WHERE DATO = ? AND ifnull(TIDFRA, x'') = ? AND "
                "ifnull(TIDTIL, x'') = ? AND LOKNR = ? AND OBSERID = ?");
        for (const char* sql :
             {"DELETE FROM fugledata_Data WHERE TURID = ?", "DELETE FROM yngledata_Data WHERE turid = ?",
              "DELETE FROM turdata_Data WHERE TURID = ?"}) {
            deletes.push_back(nullptr);
            prepare(local, &deletes.back(), sql);
        }
        QByteArray previous;
        sqlite3_int64 tripId = 0;
        while (MYSQL_ROW row = mysql_fetch_row(result)) {
            const unsigned long* lengths = mysql_fetch_lengths(result);
            const auto bind = [&](sqlite3_stmt* st, int parameter, int column) {
                if (row[column])
                    sqlite3_bind_text(st, parameter, row[column], int(lengths[column]), SQLITE_STATIC);
                else
                    sqlite3_bind_null(st, parameter);
            };
            if (previous != row[0]) {
                if (overWrite) {
                    for (int c = 1; c < 6; ++c)
                        bind(find, c, c);
                    if (sqlite3_step(find) == SQLITE_ROW) {
                        const sqlite3_int64 old = sqlite3_column_int64(find, 0);
                        for (sqlite3_stmt* st : deletes) {
                            sqlite3_bind_int64(st, 1, old);
                            if (sqlite3_step(st) != SQLITE_DONE)
                                throw std::runtime_error(sqlite3_errmsg(local));
                            sqlite3_reset(st);
                        }
                    }
                    sqlite3_reset(find);
                }
                for (int c = 0; c < 11; ++c)
                    bind(trip, c + 1, c);
                if (sqlite3_step(trip) != SQLITE_DONE)
                    throw std::runtime_error(sqlite3_errmsg(local));
                sqlite3_reset(trip);
                tripId = sqlite3_last_insert_rowid(local);
                previous = row[0];
            }
            sqlite3_bind_int64(observation, 1, tripId);
            for (int c = 11; c < 19; ++c)
                bind(observation, c - 9, c);
            if (sqlite3_step(observation) != SQLITE_DONE)
                throw std::runtime_error(sqlite3_errmsg(local));
            sqlite3_reset(observation);
        }
        sqlite3_finalize(trip);
        sqlite3_finalize(observation);
        sqlite3_finalize(find);
        for (sqlite3_stmt* st : deletes)
            sqlite3_finalize(st);
        sqlite3_exec(local, "COMMIT", nullptr, nullptr, nullptr);
        mysql_free_result(result);
    });
    sqlite3_close(local);
    mysql_close(server);
    return ms;
}

// The file rebuilt without the pages the emptied tables left, so that the larger download starts
// from a file like the one the smaller started from.
void compact(const QString& localFile) {
    sqlite3* local = nullptr;
    sqlite3_open_v2(localFile.toUtf8().constData(), &local, SQLITE_OPEN_READWRITE, nullptr);
    vak::DanishCollation::registerWith(local);
    char* error = nullptr;
    if (sqlite3_exec(local, "VACUUM", nullptr, nullptr, &error) != SQLITE_OK) {
        const std::string text = error ? error : "VACUUM failed";
        sqlite3_free(error);
        sqlite3_close(local);
        throw std::runtime_error(text);
    }
    sqlite3_close(local);
}

double perSecond(int rows, double ms) {
    return ms > 0 ? rows / (ms / 1000.0) : 0;
}

int run() {
    const int trips = Observations / ObservationsPerTrip;
    std::printf("bench_download: %d observations in %d trips from the central database, merged locally\n", Observations,
                trips);
    bench::BenchCentral central;
    fillServerMasterData(central);
    // At ten times the smaller size the download is first made of a tenth of the rows.
    const bool growth = Observations >= 10 * bench::SmallSize;
    fillServerTrips(central, 0, (growth ? trips / 10 : trips) - 1);
    bench::BenchInstallation& installation = central.local();
    installation.addMasterData(Species, Localities);
    TVakDataModule& dm = central.dm();
    addLocalOwner(dm);
    const QString file = installation.folder() + QStringLiteral("/Data/vaktavle.db");
    const QString copy = installation.folder() + QStringLiteral("/Temp/plain.db");
    const QString tenthCopy = installation.folder() + QStringLiteral("/Temp/plain-tenth.db");
    QFile::copy(file, copy);
    QFile::copy(file, tenthCopy);
    installation.openTables();
    const auto count = [&](const char* table) {
        return dm.LocalDatabase.query(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(table)))
            .rows.value(0)
            .value(0)
            .toInt();
    };

    Run small, smallOverwritten;
    double tenthPlainMs = 0, tenthPlainOverwriteMs = 0;
    if (growth) {
        small = download(dm, false);
        smallOverwritten = download(dm, true);
        tenthPlainMs = plainDownload(central, tenthCopy);
        tenthPlainOverwriteMs = plainDownload(central, tenthCopy, true);
        fillServerTrips(central, trips / 10, trips - 1);
        dm.LocalDatabase.exec(QStringLiteral("DELETE FROM fugledata_Data"));
        dm.LocalDatabase.exec(QStringLiteral("DELETE FROM turdata_Data"));
        compact(file);
    }
    const Run added = download(dm, false);
    const int addedTrips = count("turdata_Data"), addedObservations = count("fugledata_Data");
    const Run overwritten = download(dm, true);
    const int localTrips = count("turdata_Data"), observations = count("fugledata_Data");
    dm.mySQLDatabase1.close();
    const double plainMs = plainDownload(central, copy);
    const double plainOverwriteMs = plainDownload(central, copy, true);

    bench::Results results("bench_download", Observations);
    // The plain engines' own rate at 10x the rows against a tenth, doing the same.
    const auto plainGrowth = [&](double tenthMs, double ms) { return ms > 0 ? tenthMs * 10 / ms : 0; };
    const auto againstATenth = [&](const Run& tenth, const Run& all, double plain) {
        const double tenthRate = perSecond(Observations / 10, tenth.endToEndMs);
        results.note(QStringLiteral("  observations per second on a tenth of the rows (%1)")
                         .arg(bench::sizeText(Observations / 10)),
                     tenthRate, "obs/s");
        const double growthRate = perSecond(Observations, all.endToEndMs) / tenthRate;
        results.atLeast(QStringLiteral("  rate at 10x the rows against a tenth"), growthRate, RateTarget, "x", 2);
        // Above 1 the download slows down less than the engines do themselves.
        results.note(QStringLiteral("    over the plain engines' own (below)"), plain > 0 ? growthRate / plain : 0, "x",
                     2);
        results.note(QStringLiteral("  merge alone, rate at 10x the rows against a tenth"),
                     tenth.mergeMs > 0 && all.mergeMs > 0 ? tenth.mergeMs * 10 / all.mergeMs : 0, "x", 2);
        // Whether the program's own work per row grows, apart from waiting for the server.
        results.processorPerRowAgainstATenth(tenth.cpuMs, all.cpuMs);
    };
    results.note(QStringLiteral("download and merge, adding"), added.endToEndMs, "ms");
    results.atLeast(QStringLiteral("  observations per second, end to end"), perSecond(Observations, added.endToEndMs),
                    EndToEndTarget, "obs/s");
    results.atLeast(QStringLiteral("  merge alone, rows per second"), perSecond(Observations, added.mergeMs),
                    MergeTarget, "rows/s");
    if (growth)
        againstATenth(small, added, plainGrowth(tenthPlainMs, plainMs));
    results.note(QStringLiteral("download and merge, overwriting"), overwritten.endToEndMs, "ms");
    results.atLeast(QStringLiteral("  observations per second, end to end"),
                    perSecond(Observations, overwritten.endToEndMs), EndToEndTarget, "obs/s");
    results.atLeast(QStringLiteral("  merge alone, rows per second"), perSecond(Observations, overwritten.mergeMs),
                    MergeTarget, "rows/s");
    if (growth)
        againstATenth(smallOverwritten, overwritten, plainGrowth(tenthPlainOverwriteMs, plainOverwriteMs));
    results.note(QStringLiteral("plain SELECT and inserts of the same rows"), plainMs, "ms");
    results.note(QStringLiteral("  ratio download (adding) / plain"), plainMs > 0 ? added.endToEndMs / plainMs : 0, "x",
                 2);
    if (growth)
        // The engines' own slowing down at ten times the rows, beside the download's above.
        results.note(QStringLiteral("  plain rate at 10x the rows against a tenth"), plainGrowth(tenthPlainMs, plainMs),
                     "x", 2);
    results.note(QStringLiteral("plain overwriting: each trip found, deleted and inserted anew"), plainOverwriteMs,
                 "ms");
    results.note(QStringLiteral("  ratio download (overwriting) / plain"),
                 plainOverwriteMs > 0 ? overwritten.endToEndMs / plainOverwriteMs : 0, "x", 2);
    if (growth)
        results.note(QStringLiteral("  plain rate at 10x the rows against a tenth"),
                     plainGrowth(tenthPlainOverwriteMs, plainOverwriteMs), "x", 2);
    results.check(QStringLiteral("trips and observations after adding"),
                  addedTrips == trips && addedObservations == Observations);
    results.check(QStringLiteral("trips and observations after overwriting"),
                  localTrips == trips && observations == Observations);
    results.check(QStringLiteral("no message shown"), installation.messagesShown() == 0);
    results.peakMemory(memoryLimitMb());
    return results.exitCode();
}

} // namespace

int main(int argc, char** argv) {
    Observations = bench::observationsArgument(argc, argv);
    return bench::runBenchmark(argc, argv, "bench_download", run);
}
