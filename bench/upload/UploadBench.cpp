// Times the upload selection over a local database of the observations asked for (100 000 when none is
// given, ten per trip), and at the smaller size the upload of the first 10 000 observations in 1 000
// trips through the observation engine to a loopback server (one round trip per look-up and statement;
// an insert's id comes with its result; ids written back locally), beside a batched multi-row insert of
// the same rows on the same server. Targets: the upload within 2.5x of the batched insert; at 1 000 000
// observations the selection below 500 MB of peak memory and as many rows per second as on a tenth of the
// rows in the same run. Exits 1 when a target is missed. Beside them, the client library alone runs the
// engine's statements one by one: the floor of its round trips, each of which waits for both processes
// to wake (on a quiet machine that wait, not TLS, is most of a round trip).
#include "bench/common/BenchResults.h"
#include "bench/common/BenchServers.h"
#include "core/UploadSelection.h"
#include "core/datamodule/DataModuleU.h"
#include "core/installation/InstallationDatabase.h"
#include "exchange/upload/TripUploadEngine.h"
#include "platform/db/LocalQuery.h"
#include "platform/remote/RemoteConnection.h"
#include "platform/settings/SecretStore.h"

#include <mysql.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

// The number of trips uploaded is fixed at 1 000, giving 10 000 observations, whatever size the
// selection runs at.
constexpr int Trips = 1000; // uploaded
constexpr int ObservationsPerTrip = 10;
constexpr double LargeMemoryLimitMb = 500;
// At the larger size the rows per second on all rows must be at least this multiple of the rate on
// a tenth.
constexpr double SelectionRateTarget = 1.0;
const QDate FirstDay(2020, 1, 1);
// Replaced from the command line in main before run() reads it.
int Observations = bench::SmallSize;
constexpr int OwnerId = 5001;
constexpr double Target = 2.5;
// At 1 000 rows per statement the 1 000 trips fit in one insert and the 10 000 observations take
// ten.
constexpr int RowsPerInsert = 1000;

// Adds one locality (101001), the owner observer 5001, a '-' code in ADF, ALDER and DRAGT, and ten
// species '01000'..'01090'. fillTrips' observations refer to these.
void fillMasterData(TVakDataModule& dm) {
    vak::Database& db = dm.LocalDatabase;
    db.startTransaction();
    db.exec(QStringLiteral("INSERT INTO LOKALITETDATA (LOKNR, LOKNAVN) VALUES (101001, 'Ørestad Sø')"));
    db.exec(QStringLiteral("INSERT INTO OBSERDATA (OBSERID, INITIALER, OBSERKODE, AREA, FORNAVN, EFTERNAVN, POSTNR) "
                           "VALUES (5001, 'EJ', 'EJER', '', 'Eva', 'Ejer', '2300')"));
    for (const char* table : {"ADF", "ALDER", "DRAGT"})
        db.exec(QStringLiteral("INSERT INTO %1 (KODE, KODENR) VALUES ('-', 0)").arg(QLatin1String(table)));
    for (int s = 0; s < ObservationsPerTrip; ++s)
        db.exec(QStringLiteral("INSERT INTO ARTDATA (ARTNR, SHORTCUT, ARTNAVN) VALUES (:A, :S, :N)"),
                {{QStringLiteral("A"), QStringLiteral("0%1").arg(1000 + s * 10)},
                 {QStringLiteral("S"), QStringLiteral("SP%1").arg(s)},
                 {QStringLiteral("N"), QStringLiteral("Art %1").arg(s)}});
    db.commit();
}

// Trips first..last (0-based) on consecutive days from FirstDay, ten observations each.
void fillTrips(TVakDataModule& dm, int first, int last) {
    // Both inserters are set up once and reused for every row in the range.
    vak::Database& db = dm.LocalDatabase;
    vak::Database::Inserter trip(db, QStringLiteral("turdata_Data"),
                                 {QStringLiteral("OBSER_KODE"), QStringLiteral("DATO"), QStringLiteral("TIDFRA"),
                                  QStringLiteral("TIDTIL"), QStringLiteral("LOKNR"), QStringLiteral("OBSERID"),
                                  QStringLiteral("METODE")});
    vak::Database::Inserter observation(db, QStringLiteral("fugledata_Data"),
                                        {QStringLiteral("TURID"), QStringLiteral("ARTNR"), QStringLiteral("ANTAL"),
                                         QStringLiteral("TID"), QStringLiteral("NOTER"), QStringLiteral("USERID")});
    // Every trip and every observation gets the same values apart from date, species and count.
    const QString code = QStringLiteral("EJER"), from = QStringLiteral("06:00"), to = QStringLiteral("09:00"),
                  time = QStringLiteral("07:30"), note = QStringLiteral("Set fra dæmningen");
    db.startTransaction();
    for (int t = first; t <= last; ++t) {
        // The trip's new id becomes the TURID of its ten observations.
        const qint64 id = trip.insert({code, FirstDay.addDays(t), from, to, qint64(101001), qint64(5001), qint64(1)});
        for (int s = 0; s < ObservationsPerTrip; ++s)
            observation.insert({id, QStringLiteral("0%1").arg(1000 + s * 10), qint64(s + 1), time, note, qint64(5001)});
    }
    db.commit();
}

// The upload window's selection of the observations on the days from FirstDay on, not yet uploaded.
double select(TVakDataModule& dm, int days, std::unique_ptr<vak::LocalQuery>& observations) {
    std::unique_ptr<vak::LocalQuery> breeding;
    return bench::milliseconds([&] {
        SelectUploadData(dm, 0, 999999, FirstDay, FirstDay.addDays(days - 1), QStringLiteral("00000"),
                         QStringLiteral("ÅÅÅÅÅ"), nullptr, true, true, true, false, {}, observations, breeding);
    });
}

// The same rows in multi-row inserts: all trips, then the observations with the trips' new ids.
qint64 batchedInsert(vak::RemoteConnection& c) {
    QElapsedTimer timer;
    timer.start();
    c.startTransaction();
    const QDate start(2020, 1, 1);
    QList<qint64> tripIds;
    for (int first = 0; first < Trips; first += RowsPerInsert) {
        QString sql = QStringLiteral("INSERT INTO TURDATA (dato, loknr, tidfra, tidtil, obserid, medobser, metode, "
                                     "turnoter, fullist, interface) VALUES ");
        vak::RemoteParams params;
        for (int t = first; t < std::min(Trips, first + RowsPerInsert); ++t) {
            sql += QStringLiteral("%1(:d%2, 101001, '06:00', '09:00', 5001, NULL, 1, NULL, 0, 1)")
                       .arg(t == first ? QString() : QStringLiteral(","))
                       .arg(t);
            params.set(QStringLiteral("d%1").arg(t), start.addDays(t));
        }
        c.exec(sql, params);
        // For a multi-row insert LAST_INSERT_ID gives the first row's id. The rest are taken as
        // consecutive, e.g. firstId 41 gives trip 999 the id 41 + 999 = 1040.
        const qint64 firstId = c.query(QStringLiteral("SELECT LAST_INSERT_ID()")).value(0, 0).toLongLong();
        for (int t = first; t < std::min(Trips, first + RowsPerInsert); ++t)
            tripIds << firstId + (t - first);
    }
    const int total = Trips * ObservationsPerTrip;
    // Observation o belongs to trip o / 10 with species s = o % 10, as in fillTrips; e.g. o = 1234
    // goes to trip 123 with artnr '01040' and antal 5.
    for (int first = 0; first < total; first += RowsPerInsert) {
        QString sql = QStringLiteral("INSERT INTO FUGLEDATA (turid,artnr,antal,tid,tid2,sex,alder,dragt,ynglemin,"
                                     "ynglemax,adf,hemmelig,fuglnoter,userid) VALUES ");
        vak::RemoteParams params;
        for (int o = first; o < std::min(total, first + RowsPerInsert); ++o) {
            const int s = o % ObservationsPerTrip;
            sql += QStringLiteral("%1(:t%2, :a%2, :n%2, '07:30', '00:00', '-', 0, 0, NULL, NULL, 0, 0, :f%2, 5001)")
                       .arg(o == first ? QString() : QStringLiteral(","))
                       .arg(o);
            params.set(QStringLiteral("t%1").arg(o), tripIds.at(o / ObservationsPerTrip));
            params.set(QStringLiteral("a%1").arg(o), QStringLiteral("0%1").arg(1000 + s * 10));
            params.set(QStringLiteral("n%1").arg(o), s + 1);
            params.set(QStringLiteral("f%1").arg(o), QStringLiteral("Set fra dæmningen"));
        }
        c.exec(sql, params);
    }
    c.commit();
    return timer.elapsed();
}

// One prepared statement of the plain client library, bound to caller-owned buffers.
class PlainStatement {
public:
    // A null handle from mysql_stmt_init, or a failed prepare, throws with the connection's error.
    PlainStatement(MYSQL* mysql, const char* sql) : m_stmt(mysql_stmt_init(mysql)) {
        if (!m_stmt || mysql_stmt_prepare(m_stmt, sql, static_cast<unsigned long>(std::strlen(sql))) != 0)
            throw std::runtime_error(std::string("prepare: ") + mysql_error(mysql));
    }
    // The handle is closed when the object leaves scope. Copying is deleted so that only one
    // object ever closes a given handle.
    ~PlainStatement() { mysql_stmt_close(m_stmt); }
    PlainStatement(const PlainStatement&) = delete;
    PlainStatement& operator=(const PlainStatement&) = delete;
    // The same buffers are bound on every call, so callers change values in place between
    // executions. A statement with a result set (the look-up) has its rows stored and freed so the
    // connection is ready for the next statement.
    void execute(MYSQL_BIND* binds) {
        if (mysql_stmt_bind_param(m_stmt, binds) != 0 || mysql_stmt_execute(m_stmt) != 0)
            throw std::runtime_error(std::string("execute: ") + mysql_stmt_error(m_stmt));
        if (mysql_stmt_field_count(m_stmt) > 0 &&
            (mysql_stmt_store_result(m_stmt) != 0 || mysql_stmt_free_result(m_stmt) != 0))
            throw std::runtime_error(std::string("result: ") + mysql_stmt_error(m_stmt));
    }
    // The auto-increment id of the last insert on this statement, taken from its result without
    // another round trip.
    quint64 insertId() const { return mysql_stmt_insert_id(m_stmt); }

private:
    MYSQL_STMT* m_stmt;
};

// Starts from a zeroed MYSQL_BIND. For strings, buffer_length is read from the caller's length
// variable when the bind is made; fixed-size types pass no length.
MYSQL_BIND bindOf(enum_field_types type, void* buffer, unsigned long* length = nullptr) {
    MYSQL_BIND b{};
    b.buffer_type = type;
    b.buffer = buffer;
    b.length = length;
    b.buffer_length = length ? *length : 0;
    return b;
}

// The engine's statements with the client library alone, on a connection made as RemoteConnection
// makes it (TLS whenever offered): per trip its look-up and insert (the id comes with the insert's
// result), then one insert per observation. The floor of the engine's round trips.
qint64 plainSameStatements(const bench::BenchServers& servers, const QString& database, qint64& statements) {
    // A null cipher means the connection is not encrypted, which is printed so the comparison with
    // the engine can be read correctly.
    MYSQL* mysql = servers.connectPlain(database);
    if (!mysql_get_ssl_cipher(mysql))
        std::printf("  (the plain client's connection is not encrypted)\n");
    QElapsedTimer timer;
    timer.start();
    // Counts client executions: two per trip and one per observation, so 1 000 × (2 + 10) = 12
    // 000.
    statements = 0;
    {
        // The statements live in this block, so all three are closed before the timer is read and
        // before mysql_close. The look-up uses <=>, which also matches NULLs, and takes the same
        // six binds as the trip insert.
        PlainStatement lookup(mysql, "SELECT turid, dato, loknr, tidfra, tidtil, obserid, metode FROM TURDATA WHERE "
                                     "(dato <=> ?) AND (loknr <=> ?) AND (tidfra <=> ?) AND (tidtil <=> ?) AND "
                                     "(obserid <=> ?) AND (metode <=> ?)");
        PlainStatement trip(mysql, "INSERT INTO TURDATA (dato, loknr, tidfra, tidtil, obserid, medobser, metode, "
                                   "turnoter, fullist, interface) VALUES (?, ?, ?, ?, ?, NULL, ?, NULL, 0, 1)");
        PlainStatement observation(mysql, "INSERT INTO FUGLEDATA (turid,artnr,antal,tid,tid2,sex,alder,dragt,ynglemin,"
                                          "ynglemax,adf,hemmelig,fuglnoter,userid) VALUES "
                                          "(?, ?, ?, '07:30', '00:00', '-', 0, 0, NULL, NULL, 0, 0, ?, 5001)");
        if (mysql_query(mysql, "START TRANSACTION") != 0)
            throw std::runtime_error(mysql_error(mysql));
        // One date structure is reused; only year, month and day change for each trip.
        MYSQL_TIME date{};
        date.time_type = MYSQL_TIMESTAMP_DATE;
        long long lokNr = 101001, obserId = 5001, metode = 1, tripId = 0, antal = 0;
        // artNr has room for the five digits and the terminator. noter holds the note text as
        // UTF-8 bytes, and its length comes from strlen.
        char from[] = "06:00", to[] = "09:00", artNr[8] = {}, noter[] = "Set fra d\xc3\xa6mningen";
        // artLength stays 5 because every species number written here ('01000'..'01090') has five
        // characters.
        unsigned long fromLength = 5, toLength = 5, artLength = 5, noterLength = unsigned(std::strlen(noter));
        MYSQL_BIND tripBinds[] = {bindOf(MYSQL_TYPE_DATE, &date),
                                  bindOf(MYSQL_TYPE_LONGLONG, &lokNr),
                                  bindOf(MYSQL_TYPE_STRING, from, &fromLength),
                                  bindOf(MYSQL_TYPE_STRING, to, &toLength),
                                  bindOf(MYSQL_TYPE_LONGLONG, &obserId),
                                  bindOf(MYSQL_TYPE_LONGLONG, &metode)};
        MYSQL_BIND observationBinds[] = {
            bindOf(MYSQL_TYPE_LONGLONG, &tripId), bindOf(MYSQL_TYPE_STRING, artNr, &artLength),
            bindOf(MYSQL_TYPE_LONGLONG, &antal), bindOf(MYSQL_TYPE_STRING, noter, &noterLength)};
        const QDate start(2020, 1, 1);
        for (int t = 0; t < Trips; ++t) {
            const QDate d = start.addDays(t);
            date.year = unsigned(d.year());
            date.month = unsigned(d.month());
            date.day = unsigned(d.day());
            // The look-up's rows are discarded and the trip is always inserted, since this
            // database starts empty.
            lookup.execute(tripBinds);
            trip.execute(tripBinds);
            // The id comes from the insert's own result, with no extra query.
            tripId = qint64(trip.insertId());
            statements += 2;
            for (int s = 0; s < ObservationsPerTrip; ++s) {
                // snprintf writes into the bound buffer in place, so the next execute sends the
                // new species.
                std::snprintf(artNr, sizeof artNr, "0%d", 1000 + s * 10);
                antal = s + 1;
                observation.execute(observationBinds);
                ++statements;
            }
        }
        if (mysql_commit(mysql) != 0)
            throw std::runtime_error(mysql_error(mysql));
    }
    const qint64 ms = timer.elapsed();
    mysql_close(mysql);
    return ms;
}

// Sets up a server database and a local installation for owner 5001, then either measures how the
// selection grows or uploads and compares. In the growth case it returns early and skips the
// upload comparisons.
int run() {
    QTemporaryDir scratch;
    bench::BenchServers servers;
    const QString database = servers.createDatabase();
    const QString program = scratch.filePath(QStringLiteral("program"));
    // Creates the installation database in the scratch program folder, and the settings file that
    // points it at the server database.
    vak::InstallationDatabase(program, QStringLiteral("3.1.3.7")).create();
    servers.writeSettings(program + QStringLiteral("/Vaktavle3.ini"), database);

    vak::RemoteConnection admin;
    servers.connect(admin, database);
    // The owner and the program version are written on the server before the data module is made.
    admin.exec(QStringLiteral("INSERT INTO OBSERDATA (id, obserkode, password) VALUES (5001, 'EJER', 'pw')"));
    admin.exec(QStringLiteral("INSERT INTO SYS_PRG_VER VALUES ('3.1.3.07', '012345', '')"));

    auto dm = std::make_unique<TVakDataModule>(program + QStringLiteral("/Vaktavle3"));
    dm->ProgramVersion = QStringLiteral("3.1.3.07");
    dm->SetOwnerSecrets(std::make_shared<vak::SecretStore>(vak::SecretStore::Backend::KeyFile,
                                                           scratch.filePath(QStringLiteral("keys"))));
    dm->LocalDatabase.open(program + QStringLiteral("/Data"), program + QStringLiteral("/System"));
    dm->SelectActiveDatabase(QStringLiteral("Data"));
    // tblSystem holds the owner's id and password locally.
    dm->tblSystem->open();
    dm->tblSystem->append();
    dm->tblSystem->fieldByName(QStringLiteral("USERID"))->setValue(OwnerId);
    dm->tblSystem->fieldByName(QStringLiteral("PASSWRD"))->setValue(QStringLiteral("pw"));
    dm->tblSystem->post();
    fillMasterData(*dm);
    const int trips = Observations / ObservationsPerTrip;
    // At ten times the smaller size the selection is first made on a tenth of the rows.
    const bool growth = Observations >= 10 * bench::SmallSize;
    // In growth mode only a tenth of the trips are filled first; e.g. 1 000 000 observations give
    // 100 000 trips, of which trips 0..9 999 are filled here.
    fillTrips(*dm, 0, (growth ? trips / 10 : trips) - 1);
    std::unique_ptr<vak::LocalQuery> observations;
    bench::Results results("bench_upload", Observations);
    if (growth) {
        double cpuMs = bench::processorMs();
        // The same day range is used for both selections, though only a tenth of those days have
        // trips at first.
        const double smallMs = select(*dm, trips, observations);
        const double smallCpuMs = bench::processorMs() - cpuMs;
        fillTrips(*dm, trips / 10, trips - 1);
        cpuMs = bench::processorMs();
        const double largeMs = select(*dm, trips, observations);
        const double largeCpuMs = bench::processorMs() - cpuMs;
        // E.g. 1 000 000 observations with smallMs 2 000 give 100 000 / 2 = 50 000 rows/s. A
        // largeMs of 25 000 then gives 40 000 rows/s, a ratio of 0.8, which misses
        // SelectionRateTarget.
        const double smallRate = (Observations / 10) / (smallMs / 1000.0);
        const double largeRate = Observations / (largeMs / 1000.0);
        results.note(QStringLiteral("upload selection of every observation"), largeMs, "ms");
        results.note(QStringLiteral("  rows per second"), largeRate, "rows/s");
        results.note(
            QStringLiteral("  rows per second on a tenth of the rows (%1)").arg(bench::sizeText(Observations / 10)),
            smallRate, "rows/s");
        results.atLeast(QStringLiteral("  rate at 10x the rows against a tenth"), largeRate / smallRate,
                        SelectionRateTarget, "x", 2);
        results.processorPerRowAgainstATenth(smallCpuMs, largeCpuMs);
        results.check(QStringLiteral("observations selected"), observations->recordCount() == Observations);
        results.peakMemory(LargeMemoryLimitMb);
        return results.exitCode();
    }
    // At the smaller size every trip is filled at once and selected once, only for the report.
    const double allMs = select(*dm, trips, observations);
    results.note(QStringLiteral("upload selection of every observation"), allMs, "ms");
    results.note(QStringLiteral("  rows per second"), Observations / (allMs / 1000.0), "rows/s");
    results.check(QStringLiteral("observations selected"), observations->recordCount() == Observations);
    results.note(QStringLiteral("  peak memory (max RSS)"), bench::peakMemoryMb(), "MB");

    // Statements the server ran, each one round trip.
    const auto executed = [&] {
        return admin.query(QStringLiteral("SHOW GLOBAL STATUS LIKE 'Com_stmt_execute'")).value(0, 1).toLongLong();
    };
    const qint64 executedBefore = executed();
    // Selecting only Trips days limits the engine's input to the first 1 000 trips, 10 000
    // observations.
    const qint64 selectMs = qint64(select(*dm, Trips, observations));
    QElapsedTimer timer;
    timer.start();
    TripUploadEngine engine(*dm, TripUploadEngine::Kind::Observations);
    engine.run(*observations);
    const qint64 uploadMs = timer.elapsed();
    // The engine's connection, opened again as the engine opens it (it closes it when done).
    dm->mySQLDatabase1.open();
    const QString engineCipher = dm->mySQLDatabase1.connection().tlsCipher();
    dm->mySQLDatabase1.close();
    const int uploaded = engine.uploadedCount();
    // The statements counted between the two readings of the counter, with one subtracted.
    const qint64 statements = executed() - executedBefore - 1;

    // The batched and plain runs each get a fresh database. Their tables are created empty by
    // CREATE TABLE LIKE, so the engine's rows take no part.
    const QString batchDatabase = database + QStringLiteral("_batch");
    servers.createEmptyDatabase(batchDatabase);
    admin.exec(QStringLiteral("CREATE TABLE %1.TURDATA LIKE TURDATA").arg(batchDatabase));
    admin.exec(QStringLiteral("CREATE TABLE %1.FUGLEDATA LIKE FUGLEDATA").arg(batchDatabase));
    vak::RemoteConnection batch;
    servers.connect(batch, batchDatabase);
    const qint64 batchMs = batchedInsert(batch);
    const int batched = batch.query(QStringLiteral("SELECT COUNT(*) FROM FUGLEDATA")).value(0, 0).toInt();

    const QString plainDatabase = database + QStringLiteral("_plain");
    servers.createEmptyDatabase(plainDatabase);
    admin.exec(QStringLiteral("CREATE TABLE %1.TURDATA LIKE TURDATA").arg(plainDatabase));
    admin.exec(QStringLiteral("CREATE TABLE %1.FUGLEDATA LIKE FUGLEDATA").arg(plainDatabase));
    qint64 plainStatements = 0;
    const qint64 plainMs = plainSameStatements(servers, plainDatabase, plainStatements);

    // The report line uses the upload size, not the selection size.
    std::printf("bench_upload: %d observations in %d trips to a loopback server\n", Trips * ObservationsPerTrip, Trips);
    // Every statement is a round trip: over TLS each pays for its records as well. The engine and the
    // batched insert connect with the same settings.
    const auto describe = [](const QString& cipher) {
        return cipher.isEmpty() ? QStringLiteral("without TLS") : QStringLiteral("over TLS (%1)").arg(cipher);
    };
    std::printf("  engine's connection %s, batched insert's %s\n", qPrintable(describe(engineCipher)),
                qPrintable(describe(batch.tlsCipher())));
    results.note(QStringLiteral("upload engine"), double(uploadMs), "ms");
    results.note(QStringLiteral("  statements the server ran"), double(statements), "");
    results.note(QStringLiteral("  selection of its %1 observations before it").arg(Trips * ObservationsPerTrip),
                 double(selectMs), "ms");
    results.note(QStringLiteral("batched multi-row insert of the same rows"), double(batchMs), "ms");
    results.note(QStringLiteral("plain client, the engine's statements one by one"), double(plainMs), "ms");
    results.note(QStringLiteral("  statements it ran"), double(plainStatements), "");
    results.note(QStringLiteral("  ratio upload / plain client"),
                 double(uploadMs) / double(std::max<qint64>(plainMs, 1)), "x", 2);
    results.note(QStringLiteral("  ratio plain client / batched insert"),
                 double(plainMs) / double(std::max<qint64>(batchMs, 1)), "x", 2);
    // The target: the engine's upload may take at most 2.5 times the batched insert.
    results.atMost(QStringLiteral("ratio upload / batched insert"),
                   double(uploadMs) / double(std::max<qint64>(batchMs, 1)), Target, "x");
    results.check(QStringLiteral("observations uploaded"), uploaded == Trips * ObservationsPerTrip);
    results.check(QStringLiteral("observations of the batched insert"), batched == Trips * ObservationsPerTrip);
    return results.exitCode();
}

} // namespace

int main(int argc, char** argv) {
    // Read before run(), which sizes the local database from Observations.
    Observations = bench::observationsArgument(argc, argv);
    // The offscreen platform is set unconditionally here.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Any std::exception thrown from run(), including those of the plain statements, ends the
    // program with code 2 after its message is printed.
    try {
        return run();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_upload: %s\n", e.what());
        return 2;
    }
}
