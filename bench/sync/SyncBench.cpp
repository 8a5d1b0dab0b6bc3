// Times the synchronisation of the master data from a central database on the private server holding
// 20 000 localities (each in a locality group) and 1 000 species: the localities with their groups and
// the locality table rebuilt after them, then the species and the code tables. Beside it the plain
// engines doing the copy: MariaDB's client library reading the same server tables and SQLite's own
// interface writing their rows into the same local tables in one transaction. Target: within 2x the
// plain copy. The plain copy builds no locality memory table: the ratio without that rebuild is shown.
#include "bench/common/BenchCentral.h"
#include "bench/common/BenchResults.h"
#include "exchange/sync/MasterDataSync.h"
#include "platform/db/DanishCollation.h"

#include <QApplication>

#include <mysql.h>
#include <sqlite3.h>

#include <cstdio>
#include <stdexcept>

namespace {

// Each of the 20 000 localities also gets one LOKGRPLINK row, so the checks at the end expect 20
// 000 rows in both LOKALITETDATA and LOKGRPLINK locally.
constexpr int Localities = 20000;
// Locality i is linked to group i % Groups + 1, so each of the 100 groups holds 200 localities (20
// 000 / 100).
constexpr int Groups = 100;
constexpr int Species = 1000;
// The better of the two synchronisation runs may take at most this many times the plain copy;
// results.atMost reports a miss against it.
constexpr double Target = 2.0;

// Each insertRows call builds its rows from a lambda given the 0-based row index and names only
// the listed columns. The row counts here are the ones the checks in run() compare against.
void fillServer(bench::BenchCentral& central) {
    central.insertRows(QStringLiteral("LOKALITETER"),
                       QStringLiteral("loknr, loknavn, kommune, utm32nord, utm32ost, loktype1, fredet, beskrivelse, "
                                      "beskrevet_af, beskrevet_tid, eu, amtskode, VIS"),
                       Localities, [](int i) {
                           // Locality i gets number 100000 + i, a municipality cycling 101..198,
                           // coordinates rising with i, a description on every fourth row (NULL
                           // otherwise) and amtskode 1..14; e.g. i = 4 gives loknr 100004, kommune
                           // 105, a description and amtskode 5.
                           return QStringLiteral("%1, 'Lokalitet nummer %1 ved Åen', %2, %3, %4, 1, 0, %5, 'EJ', "
                                                 "'2020-05-01 10:00:00', 0, %6, 0")
                               .arg(100000 + i)
                               .arg(101 + i % 98)
                               .arg(6100000 + i)
                               .arg(500000 + i)
                               .arg(i % 4 == 0 ? QStringLiteral("'Strandeng med rørskov og en lille sø'")
                                               : QStringLiteral("NULL"))
                               .arg(i % 14 + 1);
                       });
    // Group ids run 1..100, the same range the links below point to, with grptype cycling 1..7.
    central.insertRows(QStringLiteral("LOKGRP"), QStringLiteral("id, navn, grptype"), Groups,
                       [](int i) { return QStringLiteral("%1, 'Gruppe %1', %2").arg(i + 1).arg(i % 7 + 1); });
    // Link i ties locality 100000 + i to group i % Groups + 1, so every locality has exactly one
    // group; e.g. i = 250 links 100250 to group 51.
    central.insertRows(QStringLiteral("LOKGRPLINK"), QStringLiteral("grpid, loknr, linktype"), Localities,
                       [](int i) { return QStringLiteral("%1, %2, 0").arg(i % Groups + 1).arg(100000 + i); });
    // Species numbers are i * 10 + 10 padded to five digits: i = 0 gives '00010' and i = 999 gives
    // '10000'. rarsy cycles 0..2 and redlist is always NULL.
    central.insertRows(QStringLiteral("ARTDATA"),
                       QStringLiteral("artnr, artnavn, latin, english, dk, rarsy, redlist, vis"), Species, [](int i) {
                           return QStringLiteral("'%1', 'Art nummer %2', 'Avis numerus %2', 'Bird %2', 'A', %3, "
                                                 "NULL, 0")
                               .arg(i * 10 + 10, 5, 10, QLatin1Char('0'))
                               .arg(i + 1)
                               .arg(i % 3);
                       });
    // The three code tables share a layout whose column names start with the lower-cased table
    // name, e.g. ADF gets adfid, adfkode and adfbeskrivelse, each with ids 0..9 and codes
    // 'K0'..'K9'.
    for (const char* table : {"ADF", "ALDER", "DRAGT"}) {
        const QString prefix = QString::fromLatin1(table).toLower();
        central.insertRows(QString::fromLatin1(table), QStringLiteral("%1id, %1kode, %1beskrivelse").arg(prefix), 10,
                           [](int i) { return QStringLiteral("%1, 'K%1', 'Kode %1'").arg(i); });
    }
    // METODE gets ids 1..5.
    central.insertRows(QStringLiteral("METODE"), QStringLiteral("metid, metodekode"), 5,
                       [](int i) { return QStringLiteral("%1, 'Metode %1'").arg(i + 1); });
}

// MariaDB's client library reading a server table and SQLite inserting its rows, every column bound,
// into a local table after emptying it; all in the open transaction.
void plainCopy(MYSQL* server, sqlite3* local, const char* select, const char* table, const QStringList& columns) {
    // A failed query throws with the server's message. mysql_store_result then pulls the whole
    // result into client memory before anything is written locally.
    if (mysql_query(server, select) != 0)
        throw std::runtime_error(mysql_error(server));
    MYSQL_RES* result = mysql_store_result(server);
    // The table is emptied first so the copy writes the same number of rows as a synchronisation
    // into an empty table; the DELETE's result is not checked.
    const QByteArray remove = QByteArray("DELETE FROM ") + table;
    sqlite3_exec(local, remove.constData(), nullptr, nullptr, nullptr);
    // One placeholder per local column, e.g. three columns give "?,?,?".
    QString marks;
    for (int c = 0; c < columns.size(); ++c)
        marks += (c ? QStringLiteral(",?") : QStringLiteral("?"));
    const QByteArray insert = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                  .arg(QLatin1String(table), columns.join(QLatin1Char(',')), marks)
                                  .toUtf8();
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(local, insert.constData(), -1, &statement, nullptr) != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(local));
    // Columns past the number of fetched fields, and SQL NULL fields, are bound as NULL. The
    // columns are matched to the fields by position, not by name.
    const unsigned fields = mysql_num_fields(result);
    while (MYSQL_ROW row = mysql_fetch_row(result)) {
        const unsigned long* lengths = mysql_fetch_lengths(result);
        for (int c = 0; c < columns.size(); ++c) {
            // Text is bound with the field's byte length from mysql_fetch_lengths. SQLITE_STATIC
            // is enough because the row's buffers stay valid until the next fetch, and the step
            // that reads them runs before it.
            if (unsigned(c) >= fields || !row[c])
                sqlite3_bind_null(statement, c + 1);
            else
                sqlite3_bind_text(statement, c + 1, row[c], int(lengths[c]), SQLITE_STATIC);
        }
        // Each row is one step. The reset lets the same prepared statement take the next row's
        // bindings.
        if (sqlite3_step(statement) != SQLITE_DONE)
            throw std::runtime_error(sqlite3_errmsg(local));
        sqlite3_reset(statement);
    }
    sqlite3_finalize(statement);
    mysql_free_result(result);
}

// Opens its own server and local connections. Only the work between BEGIN and COMMIT is timed;
// connecting and registering the collation are not.
double plainSync(bench::BenchCentral& central, const QString& localFile) {
    bench::BenchServers& s = central.servers();
    MYSQL* server = s.connectPlain(central.database()); // TLS whenever offered, as the program
    sqlite3* local = nullptr;
    // Opened read-write without the create flag, so the file must already exist; here it is the
    // installation's database the synchronisation just wrote.
    sqlite3_open_v2(localFile.toUtf8().constData(), &local, SQLITE_OPEN_READWRITE, nullptr);
    // The collation is registered before any write. SQLite cannot write to a table or index that
    // names a collation the connection does not know.
    vak::DanishCollation::registerWith(local);
    const double ms = bench::milliseconds([&] {
        // Each table is copied with the synchronisation's column lists. loknr is selected twice,
        // its second copy going to SHORTCUT, and ARTDATA's artnr likewise.
        sqlite3_exec(local, "BEGIN", nullptr, nullptr, nullptr);
        // The same tables and columns the synchronisation fetches and writes.
        plainCopy(server, local,
                  "SELECT loknr, loknavn, kommune, utm32nord, utm32ost, loktype1, loktype2, loktype3, loktype4, "
                  "fredet, beskrivelse, beskrevet_af, beskrevet_tid, eu, brugerdef, amtskode, VIS, loknr FROM "
                  "LOKALITETER",
                  "LOKALITETDATA",
                  {"LOKNR", "LOKNAVN", "KOMMUNE", "UTM32NORD", "UTM32OST", "LOKTYPE1", "LOKTYPE2", "LOKTYPE3",
                   "LOKTYPE4", "FREDET", "BESKRIVELSE", "BESKREVET_AF", "BESKREVET_DATO", "EUOMRAADE", "BRUGERDEF",
                   "AMTSKODE", "SHOWSTATUS", "SHORTCUT"});
        plainCopy(server, local, "SELECT ID, TYPENAVN FROM LOKTYPE", "LOKTYPE", {"ID", "TYPENAVN"});
        plainCopy(server, local, "SELECT id, navn, grptype, refkode, utm32nord, utm32ost FROM LOKGRP", "LOKGRP",
                  {"id", "navn", "grptype", "refkode", "utm32nord", "utm32ost"});
        plainCopy(server, local, "SELECT id, grpid, loknr, linktype FROM LOKGRPLINK", "LOKGRPLINK",
                  {"id", "grpid", "loknr", "linktype"});
        plainCopy(server, local, "SELECT id, navn FROM LOKGRPTYPE", "LOKGRPTYPE", {"id", "navn"});
        // Fields map to local columns by position, so the server's kommunenr lands in the local
        // column kommune.
        plainCopy(server, local, "SELECT afdnr, kommunenr FROM LOKAL_KOMMUNE", "LOKAL_KOMMUNE", {"afdnr", "kommune"});
        plainCopy(server, local,
                  "SELECT artnr, old_artnr, artnavn, latin, english, dk, rarsy, redlist, yellowlist, spec, pkt, vis, "
                  "artnr FROM ARTDATA",
                  "ARTDATA",
                  {"ARTNR", "OLD_ARTNR", "ARTNAVN", "LATIN", "ENGLISH", "DK", "RARSY", "REDLIST", "YELLOWLIST", "SPEC",
                   "PKT", "VIS", "SHORTCUT"});
        // By position again: adfkode goes to KODE, adfid to KODENR and adfbeskrivelse to
        // BESKRIVELSE; ALDER and DRAGT follow the same pattern.
        plainCopy(server, local, "SELECT adfkode, adfid, adfbeskrivelse FROM ADF", "ADF",
                  {"KODE", "KODENR", "BESKRIVELSE"});
        plainCopy(server, local, "SELECT alderkode, alderid, alderbeskrivelse FROM ALDER", "ALDER",
                  {"KODE", "KODENR", "BESKRIVELSE"});
        plainCopy(server, local, "SELECT dragtkode, dragtid, dragtbeskrivelse FROM DRAGT", "DRAGT",
                  {"KODE", "KODENR", "BESKRIVELSE"});
        plainCopy(server, local, "SELECT metid, metodekode FROM METODE", "METODE", {"METODEID", "NAVN"});
        sqlite3_exec(local, "COMMIT", nullptr, nullptr, nullptr);
    });
    // Both connections are closed only after timing, so closing is not counted.
    sqlite3_close(local);
    mysql_close(server);
    return ms;
}

// Fills the server, synchronises into a fresh installation, times the locality-table rebuild on
// its own, and synchronises again over rows already present. It then counts the local rows and
// times the plain copy into the same local file.
int run() {
    std::printf("bench_sync: %d localities in %d groups and %d species from the central database\n", Localities, Groups,
                Species);
    bench::BenchCentral central;
    fillServer(central);
    bench::BenchInstallation& installation = central.local();
    // The local tables are opened before the first synchronisation writes to them.
    installation.openTables();
    TVakDataModule& dm = central.dm();

    double localitiesMs = 0, speciesMs = 0, rebuildMs = 0;
    // syncMs wraps both parts, so it is their sum plus the small cost of the inner timers.
    const double syncMs = bench::milliseconds([&] {
        localitiesMs = bench::milliseconds([&] { UpdateLocalities(dm, {}); });
        speciesMs = bench::milliseconds([&] { UpdateSpeciesAndCodes(dm, false, false, {}); });
    });
    // The rebuild is timed alone after the first run so its share can be taken off the ratio
    // below. In the synchronisation itself it runs as part of the locality step.
    rebuildMs = bench::milliseconds([&] { RebuildLocalityMemTable(dm); });
    // Once more, on tables that hold the rows already (the usual case).
    const double againMs = bench::milliseconds([&] {
        UpdateLocalities(dm, {});
        UpdateSpeciesAndCodes(dm, false, false, {});
    });
    // Reads the single COUNT(*) cell of the local table after both runs.
    const auto count = [&](const char* table) {
        return dm.LocalDatabase.query(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(table)))
            .rows.value(0)
            .value(0)
            .toInt();
    };
    const int localities = count("LOKALITETDATA"), species = count("ARTDATA"), links = count("LOKGRPLINK");
    // The program's server connection is closed before the plain copy makes its own connection.
    dm.mySQLDatabase1.close();
    // This is the file the synchronisation wrote. The plain copy empties each table before filling
    // it, so it rewrites the same rows.
    const QString file = installation.folder() + QStringLiteral("/Data/vaktavle.db");
    const double plainMs = plainSync(central, file);
    // The better run is compared. E.g. syncMs 900, againMs 700 and plainMs 400 give 700 / 400 =
    // 1.75, within Target 2.0; with rebuildMs 100 the line below shows (700 - 100) / 400 = 1.5.
    const double best = std::min(syncMs, againMs);

    bench::Results results("bench_sync");
    results.note(QStringLiteral("synchronisation, first"), syncMs, "ms");
    results.note(QStringLiteral("  of which localities, groups and the locality table"), localitiesMs, "ms");
    results.note(QStringLiteral("  of which species and code tables"), speciesMs, "ms");
    results.note(QStringLiteral("  the locality table rebuilt alone"), rebuildMs, "ms");
    results.note(QStringLiteral("synchronisation, again over the same rows"), againMs, "ms");
    results.note(QStringLiteral("plain SELECT into the local tables, one transaction"), plainMs, "ms");
    // A plain time of 0 ms would divide by zero, so the ratio is then reported as 0.
    results.atMost(QStringLiteral("ratio synchronisation / plain copy (the better run)"),
                   plainMs > 0 ? best / plainMs : 0, Target, "x");
    results.note(QStringLiteral("  the same without the locality table rebuild"),
                 plainMs > 0 ? (best - rebuildMs) / plainMs : 0, "x", 2);
    // The counts are read after the second synchronisation and before the plain copy, so they
    // reflect the program's own writes.
    results.check(QStringLiteral("localities stored"), localities == Localities);
    results.check(QStringLiteral("group links stored"), links == Localities);
    results.check(QStringLiteral("species stored"), species == Species);
    // No message may be raised by the installation during either run.
    results.check(QStringLiteral("no message shown"), installation.messagesShown() == 0);
    return results.exitCode();
}

} // namespace

int main(int argc, char** argv) {
    return bench::runBenchmark(argc, argv, "bench_sync", run);
}
