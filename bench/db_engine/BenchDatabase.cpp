/*
 * Builds a benchmark database through vak::Database and fills it with generated rows for three
 * related tables. A BenchDatabase either makes Data and System folders in its own temporary folder
 * or opens given ones. createTablesOnce lays out the tables and indexes, rows() generates each
 * table's value lists from a fixed seed, and insert() binds and runs them in one transaction,
 * timing only the execution. fill() runs these steps in that order and then repairs each table.
 */
#include "bench/db_engine/BenchDatabase.h"

#include "platform/db/Catalogue.h"

#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QRandomGenerator>

namespace bench {

using vak::Params;

// m_dir is declared before m_db, so the temporary folder exists when the body makes its subfolders
// and opens the database on them; the folder is removed with the object.
BenchDatabase::BenchDatabase(BenchSize size) : m_size(size) {
    QDir().mkpath(m_dir.path() + QStringLiteral("/Data"));
    QDir().mkpath(m_dir.path() + QStringLiteral("/System"));
    m_db.open(m_dir.path() + QStringLiteral("/Data"), m_dir.path() + QStringLiteral("/System"));
}

// Opens the given folders as they are, without creating them; m_dir is still constructed but holds
// nothing of the database.
BenchDatabase::BenchDatabase(const QString& dataFolder, const QString& systemFolder, BenchSize size) : m_size(size) {
    m_db.open(dataFolder, systemFolder);
}

QString BenchDatabase::dataFile() const {
    return QDir(m_db.dataFolder()).filePath(vak::Database::DataFileName);
}

void BenchDatabase::createTables() {
    m_db.exec(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS \"LOKALITETDATA\" (\"LOKNR\" INTEGER NOT NULL,\"LOKNAVN\" VARCHAR(50) NOT NULL,"
        "\"UTM32NORD\" INTEGER,\"UTM32OST\" INTEGER,\"KOMMUNE\" VARCHAR(50),\"AMTSKODE\" SMALLINT,"
        "\"HITS\" LARGEINT DEFAULT '9999999',\"SHORTCUT\" VARCHAR(8),\"SHOWSTATUS\" INTEGER DEFAULT '0', "
        "PRIMARY KEY (LOKNR) COMPRESS NONE LOCALE CODE 0  USER MAJOR VERSION 1 );"));
    // Unlike the other statements here, these three index statements have no IF NOT EXISTS;
    // createTablesOnce keeps createTables away from a database that already has its tables.
    for (const char* index :
         {"CREATE INDEX \"NAVN\" ON LOKALITETDATA (LOKNAVN)", "CREATE INDEX \"AMT\" ON LOKALITETDATA (AMTSKODE)",
          "CREATE INDEX \"NSEARCH\" ON LOKALITETDATA (SHOWSTATUS, LOKNAVN)"})
        m_db.exec(QString::fromLatin1(index));
    m_db.exec(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS \"TURDATA_Data\" (\"OBSER_KODE\" CHARACTER(8) NOT NULL, \"TURID\" AUTOINC NOT "
        "NULL, "
        "\"DATO\" DATE NOT NULL, \"TIDFRA\" CHARACTER(5), \"TIDTIL\" CHARACTER(5), \"LOKNR\" INTEGER NOT NULL, "
        "\"OBSERID\" INTEGER NOT NULL, \"METODE\" SMALLINT NOT NULL DEFAULT '1', \"NOTER\" MEMO, "
        "\"IFACE\" INTEGER DEFAULT '1', \"TURWEB_ID\" INTEGER DEFAULT '-1', \"fulllist\" INTEGER DEFAULT '0', "
        "PRIMARY KEY (\"TURID\") COMPRESS NONE LOCALE CODE 1030 USER MAJOR VERSION 1)"));
    m_db.exec(QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS \"UNIK-INDEX\" ON \"TURDATA_Data\" "
                             "(\"DATO\",\"TIDFRA\",\"TIDTIL\",\"LOKNR\",\"OBSERID\")"));
    m_db.exec(QStringLiteral("CREATE NOCASE INDEX IF NOT EXISTS \"LOKNR\" ON \"TURDATA_Data\" (\"LOKNR\")"));
    m_db.exec(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS \"FUGLEDATA_Data\" (\"OBSNR\" AUTOINC NOT NULL, \"TURID\" INTEGER NOT NULL, "
        "\"ARTNR\" CHARACTER(6) NOT NULL CHARCASE UPPER, \"ANTAL\" INTEGER NOT NULL, \"SEX\" VARCHAR(1) DEFAULT '-', "
        "\"ALDER\" VARCHAR(5) NOT NULL DEFAULT '-', \"DRAGT\" VARCHAR(3) NOT NULL DEFAULT '-', "
        "\"ADF\" VARCHAR(10) NOT NULL DEFAULT '-', \"TID\" CHARACTER(5), \"HEMMELIG\" BOOLEAN NOT NULL DEFAULT "
        "'FALSE', "
        "\"NOTER\" MEMO, \"USERID\" INTEGER NOT NULL, \"FUGLWEB_ID\" INTEGER DEFAULT '-1', PRIMARY KEY (\"OBSNR\") "
        "COMPRESS NONE LOCALE CODE 1030 USER MAJOR VERSION 1)"));
    m_db.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS \"TUR\" ON \"FUGLEDATA_Data\" (\"TURID\")"));
    m_db.exec(QStringLiteral("CREATE UNIQUE NOCASE INDEX IF NOT EXISTS \"UNIK-INDEX\" ON \"FUGLEDATA_Data\" "
                             "(\"TURID\",\"ARTNR\",\"TID\",\"SEX\",\"ALDER\",\"DRAGT\",\"ADF\")"));
}

void BenchDatabase::createTablesOnce() {
    // FUGLEDATA_Data is the last table createTables makes, so its presence stands for the whole
    // layout.
    if (!m_db.catalogue().exists(QStringLiteral("FUGLEDATA_Data")))
        createTables();
}

QList<BenchTable> BenchDatabase::rows() const {
    // The fixed seed makes every call yield the same rows; the values also depend on the order of
    // the bounded() calls below, so reordering fields or loops changes the data.
    QRandomGenerator random(20240501);
    BenchTable localities{
        QStringLiteral("INSERT INTO LOKALITETDATA (LOKNR, LOKNAVN, UTM32NORD, UTM32OST, KOMMUNE, "
                       "AMTSKODE, SHOWSTATUS) VALUES (:LOKNR, :NAVN, :NORD, :OST, :KOMMUNE, :AMT, :STATUS)"),
        {QStringLiteral("LOKNR"), QStringLiteral("NAVN"), QStringLiteral("NORD"), QStringLiteral("OST"),
         QStringLiteral("KOMMUNE"), QStringLiteral("AMT"), QStringLiteral("STATUS")},
        {}};
    // Locality i = 50 gets AMTSKODE 15 + (50 % 14) * 5 = 55 and SHOWSTATUS 1, as every 50th does;
    // UTM values fall in 6000000..6399999 and 450000..849999.
    for (int i = 1; i <= m_size.localities; ++i)
        localities.rows.append({i, QStringLiteral("Lokalitet %1 ved Ærø").arg(i), 6000000 + random.bounded(400000),
                                450000 + random.bounded(400000), QStringLiteral("Kommune %1").arg(i % 98),
                                15 + (i % 14) * 5, i % 50 == 0 ? 1 : 0});
    BenchTable trips{QStringLiteral("INSERT INTO TURDATA_Data (OBSER_KODE, DATO, TIDFRA, TIDTIL, LOKNR, OBSERID) "
                                    "VALUES (:KODE, :DATO, :FRA, :TIL, :LOKNR, :OBSERID)"),
                     {QStringLiteral("KODE"), QStringLiteral("DATO"), QStringLiteral("FRA"), QStringLiteral("TIL"),
                      QStringLiteral("LOKNR"), QStringLiteral("OBSERID")},
                     {}};
    const QDate first(2015, 1, 1);
    // TURID is not bound, so the AUTOINC column numbers the trips. OBSERID = i is unique, so the
    // unique index on (DATO, TIDFRA, TIDTIL, LOKNR, OBSERID) never collides. For i = 3: OBS3,
    // 09:00, 10:30, a day 0..3649 days after the first, LOKNR 1..localities.
    for (int i = 1; i <= m_size.trips; ++i)
        trips.rows.append({QStringLiteral("OBS%1").arg(i % 200), first.addDays(random.bounded(3650)),
                           QStringLiteral("%1:00").arg(6 + i % 10, 2, 10, QLatin1Char('0')),
                           QStringLiteral("%1:30").arg(7 + i % 10, 2, 10, QLatin1Char('0')),
                           1 + random.bounded(m_size.localities), i});
    BenchTable observations{
        QStringLiteral("INSERT INTO FUGLEDATA_Data (TURID, ARTNR, ANTAL, TID, USERID) "
                       "VALUES (:TURID, :ARTNR, :ANTAL, :TID, 1)"),
        {QStringLiteral("TURID"), QStringLiteral("ARTNR"), QStringLiteral("ANTAL"), QStringLiteral("TID")},
        {}};
    // With the default sizes perTrip is 100000 / 10000 = 10, so observations 0..9 go to TURID 1
    // and 10..19 to TURID 2. TID = i % perTrip is distinct within a trip, which keeps the unique
    // index apart.
    const int perTrip = m_size.observations / m_size.trips;
    for (int i = 0; i < m_size.observations; ++i)
        observations.rows.append(
            {1 + i / perTrip, QStringLiteral("%1").arg(10 + (i * 7919) % m_size.species * 10, 5, 10, QLatin1Char('0')),
             1 + random.bounded(40), QStringLiteral("%1").arg(i % perTrip)});
    return {localities, trips, observations};
}

// Parameters bind by position: parameters[c] names row[c]. Every Params is built before the timer
// starts, so only the execs and the commit are timed, in fractional milliseconds.
double BenchDatabase::insert(const QList<BenchTable>& tables) {
    // The parameter sets are made before, as the rows of an executemany are.
    QList<QList<Params>> params;
    for (const BenchTable& table : tables) {
        params.append(QList<Params>());
        for (const QVariantList& row : table.rows) {
            Params values;
            for (int c = 0; c < row.size(); ++c)
                values.set(table.parameters[c], row[c]);
            params.last().append(values);
        }
    }
    QElapsedTimer timer;
    timer.start();
    m_db.startTransaction();
    for (int t = 0; t < tables.size(); ++t)
        for (const Params& values : params[t])
            m_db.exec(tables[t].insert, values);
    m_db.commit();
    return double(timer.nsecsElapsed()) / 1e6;
}

qint64 BenchDatabase::fill() {
    createTablesOnce();
    // Only the inserts are timed, truncated to whole milliseconds; the REPAIR passes on "<data
    // folder>/<table>.dat" are not counted.
    const qint64 ms = qint64(insert(rows()));
    // As the start-up repair pass does after a new program version: also refreshes the planner's statistics.
    for (const char* table : {"LOKALITETDATA", "TURDATA_Data", "FUGLEDATA_Data"})
        m_db.exec(QStringLiteral("REPAIR TABLE \"%1/%2.dat\"").arg(m_db.dataFolder(), QLatin1String(table)));
    return ms;
}

} // namespace bench
