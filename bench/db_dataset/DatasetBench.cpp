// Times the dataset layer on realistic sizes: opening an observations table of the size asked for
// (100 000 rows when none is given; target below 300 ms), ordering and searching it, and saving and
// loading a 60 000-row memory table. Exits 1 when a target is missed.
#include "bench/common/BenchResults.h"
#include "platform/db/Database.h"
#include "platform/db/LocalTable.h"
#include "platform/db/MemTable.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>

using namespace vak;

namespace {

// The memory-table size; the "60 000-row" labels below are written to match it.
constexpr int LocalityRows = 60000;
// The only timing target in this benchmark; every other time is printed only.
constexpr qint64 OpenTargetMs = 300;

// The best of several runs, in milliseconds; prepare runs before each, untimed.
qint64 best(int runs, const std::function<void()>& work, const std::function<void()>& prepare = {}) {
    // -1 marks "no run yet", so the first run's time is taken as it is. With runs 0 the result
    // stays -1. elapsed() counts whole milliseconds, coarser than bench::bestMs.
    qint64 result = -1;
    for (int i = 0; i < runs; ++i) {
        if (prepare)
            prepare();
        QElapsedTimer timer;
        timer.start();
        work();
        const qint64 ms = timer.elapsed();
        result = result < 0 ? ms : std::min(result, ms);
    }
    return result;
}

// OBSNR is AUTOINC, so the engine numbers rows as they are inserted, and TUR indexes TURID for the
// ordering timed later.
void fillObservations(Database& db, int rows) {
    db.exec(QStringLiteral(
        "CREATE TABLE \"FUGLEDATA_Bench\" (\"OBSNR\" AUTOINC NOT NULL, \"TURID\" INTEGER NOT NULL, "
        "\"ARTNR\" CHARACTER(6) NOT NULL CHARCASE UPPER, \"SHORTCUT\" CHARACTER(6) CHARCASE UPPER, "
        "\"ANTAL\" INTEGER NOT NULL, \"SEX\" VARCHAR(1) DEFAULT '-', \"ALDER\" VARCHAR(5) NOT NULL DEFAULT '-', "
        "\"DRAGT\" VARCHAR(3) NOT NULL DEFAULT '-', \"ADF\" VARCHAR(10) NOT NULL DEFAULT '-', \"TID\" CHARACTER(5), "
        "\"TID2\" CHARACTER(5), \"YNGLEMIN\" INTEGER, \"YNGLEMAX\" INTEGER, \"HEMMELIG\" BOOLEAN NOT NULL DEFAULT "
        "'FALSE', "
        "\"MARKERING\" CHARACTER(6) DEFAULT '0', \"NOTER\" MEMO, \"KVALITET\" SMALLINT NOT NULL DEFAULT '0', "
        "\"USERID\" INTEGER NOT NULL, \"fulllist\" INTEGER NOT NULL DEFAULT '0', \"FUGLWEB_ID\" INTEGER DEFAULT '-1', "
        "PRIMARY KEY (\"OBSNR\"))"));
    db.exec(QStringLiteral("CREATE INDEX \"TUR\" ON \"FUGLEDATA_Bench\" (\"TURID\")"));
    Database::Inserter insert(db, QStringLiteral("FUGLEDATA_Bench"),
                              {QStringLiteral("TURID"), QStringLiteral("ARTNR"), QStringLiteral("SHORTCUT"),
                               QStringLiteral("ANTAL"), QStringLiteral("TID"), QStringLiteral("NOTER"),
                               QStringLiteral("USERID")});
    db.startTransaction();
    // Row i belongs to trip i/12+1, twelve rows per trip. ARTNR is (i%900)*10 padded to five
    // digits and SHORTCUT is "SP" plus i%900: i = 905 gives "00050" and "SP5". ANTAL runs 1 to 37,
    // and every fifth row has a note. All rows go in one transaction.
    for (int i = 0; i < rows; ++i)
        insert.insert({qint64(i / 12 + 1), QStringLiteral("%1").arg(i % 900 * 10, 5, 10, QLatin1Char('0')),
                       QStringLiteral("SP%1").arg(i % 900), qint64(i % 37 + 1), QStringLiteral("08:30"),
                       i % 5 == 0 ? QVariant(QStringLiteral("Set ved søen, flyvende mod øst")) : QVariant(),
                       qint64(1234)});
    db.commit();
}

// Builds a fourteen-field locality table in memory. String fields get width 60 and the other types
// width 0. The case-insensitive NSEARCH index covers LOKNAVN, GRPID and lunique.
void fillLocalities(MemTable& t) {
    const QList<QPair<QString, FieldType>> fields = {
        {QStringLiteral("LOKNR"), FieldType::Integer},     {QStringLiteral("LOKNAVN"), FieldType::String},
        {QStringLiteral("UTM32NORD"), FieldType::Integer}, {QStringLiteral("UTM32OST"), FieldType::Integer},
        {QStringLiteral("AMT"), FieldType::SmallInt},      {QStringLiteral("SHOWSTATUS"), FieldType::Integer},
        {QStringLiteral("OPRETTET"), FieldType::Date},     {QStringLiteral("BESKRIVELSE"), FieldType::Memo},
        {QStringLiteral("GRPID"), FieldType::Integer},     {QStringLiteral("refkode"), FieldType::String},
        {QStringLiteral("lgname"), FieldType::String},     {QStringLiteral("lkommune"), FieldType::String},
        {QStringLiteral("grptype"), FieldType::Integer},   {QStringLiteral("lunique"), FieldType::Integer}};
    for (const auto& [name, type] : fields)
        t.addFieldDef(name, type, type == FieldType::String ? 60 : 0);
    t.addIndexDef(QStringLiteral("NSEARCH"), QStringLiteral("LOKNAVN;GRPID;lunique;"), IndexOption::CaseInsensitive);
    t.createTable();
    t.open();
    // Indexes and controls are switched off for the bulk append and back on after it. NSEARCH is
    // selected only once all rows are in.
    t.disableIndexes();
    t.disableControls();
    const QStringList words = {QStringLiteral("Å"),    QStringLiteral("Sø"),    QStringLiteral("Mose"),
                               QStringLiteral("Skov"), QStringLiteral("Fjord"), QStringLiteral("Enge"),
                               QStringLiteral("Hede"), QStringLiteral("Ø")};
    for (int i = 0; i < LocalityRows; ++i) {
        t.append();
        t.field(0)->setAsInteger(i + 1);
        // The name is two words picked by i%8 and (i/8)%8, followed by i: i = 9 gives "Sø Sø 9"
        // and i = 10 gives "Mose Sø 10".
        t.field(1)->setAsString(QStringLiteral("%1 %2 %3").arg(words[i % 8], words[(i / 8) % 8]).arg(i));
        t.field(2)->setAsInteger(6000000 + i);
        t.field(3)->setAsInteger(500000 + i);
        // AMT cycles through 15, 20, … 80 in steps of 5 as i%14 runs 0 to 13.
        t.field(4)->setAsInteger(15 + i % 14 * 5);
        t.field(5)->setAsInteger(0);
        t.field(6)->setAsDate(QDate(2000, 1, 1).addDays(i % 8000));
        // Only every third locality gets the memo text, so the saved file mixes empty and filled
        // memos.
        if (i % 3 == 0)
            t.field(7)->setAsString(QStringLiteral("Lokalitet ved kysten, rig på vadefugle. Adgang fra øst."));
        t.field(8)->setAsInteger(i % 500);
        t.field(9)->setAsString(QStringLiteral("R%1").arg(i % 500));
        t.field(10)->setAsString(QStringLiteral("Kommune %1").arg(i % 98));
        t.field(11)->setAsString(QStringLiteral("Kommune %1").arg(i % 98));
        t.field(12)->setAsInteger(5);
        t.field(13)->setAsInteger(1);
        t.post();
    }
    t.enableControls();
    t.enableIndexes();
    t.setIndexName(QStringLiteral("NSEARCH"));
}

// A figure with a target (targetMs > 0) or printed only.
bool report(bench::Results& results, const char* what, qint64 ms, qint64 targetMs) {
    if (targetMs > 0)
        return results.below(QString::fromUtf8(what), double(ms), double(targetMs), "ms");
    results.note(QString::fromUtf8(what), double(ms), "ms");
    return true;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int observationRows = bench::observationsArgument(argc, argv);
    QTemporaryDir scratch;
    // Both folders must exist before Database::open, which is given them as the data and system
    // folders.
    const QString data = scratch.filePath(QStringLiteral("Data"));
    const QString system = scratch.filePath(QStringLiteral("System"));
    QDir().mkpath(data);
    QDir().mkpath(system);
    bench::Results results("bench_db_dataset", observationRows);

    Database db;
    db.open(data, system);
    QElapsedTimer setup;
    setup.start();
    fillObservations(db, observationRows);
    std::printf("(filled %d observations in %lld ms)\n", observationRows, (long long)setup.elapsed());

    LocalTable obs(&db);
    obs.setTableName(QStringLiteral("FUGLEDATA_Bench"));
    const QByteArray openText =
        QStringLiteral("open %1-row observations table").arg(bench::grouped(observationRows)).toUtf8();
    // Closing before each run makes every timed run open the table from a closed state; the first
    // close acts on a table not yet opened. The last run leaves the table open for the steps
    // below.
    report(results, openText.constData(),
           best(
               5, [&] { obs.open(); }, [&] { obs.close(); }),
           OpenTargetMs);
    std::vector<qint64> ids;
    // Times only the engine's read of the row ids, which is part of the open. The ids are cleared
    // untimed before each run so none builds on a previous result.
    report(results, "  of which the engine's read of the row ids",
           best(
               3, [&] { ids = db.readRowIds(QStringLiteral("FUGLEDATA_Bench"), QStringLiteral("OBSNR")); },
               [&] { ids.clear(); }),
           0);
    // Checked after the open runs, while the table is still open from the last one.
    results.check(QStringLiteral("rows of the opened table"), obs.recordCount() == observationRows);
    // ANTAL is at least 1 on every row, so a positive sum shows that rows were actually read. A
    // failed check records a line for each of the three runs.
    report(results, "  every row's values read once (first to last)",
           best(3,
                [&] {
                    const Field* antal = obs.fieldByName(QStringLiteral("ANTAL"));
                    qint64 sum = 0;
                    for (obs.first(); !obs.eof(); obs.next())
                        sum += antal->asInteger();
                    results.check(QStringLiteral("values read"), sum > 0);
                }),
           0);
    // heldRowCount is read after a full first-to-last pass, so it shows how many rows the table
    // keeps in memory after touching all of them.
    results.note(QStringLiteral("  rows held in memory after it"), obs.heldRowCount(), "");
    // Clearing the index first makes each run switch from the natural order to TUR, not set an
    // order that is already in place.
    report(results, "  order by index TUR",
           best(3,
                [&] {
                    obs.setIndexName(QString());
                    obs.setIndexName(QStringLiteral("TUR"));
                }),
           0);
    report(results, "  order by ARTNR;SHORTCUT (text)",
           best(3,
                [&] {
                    obs.setIndexName(QString());
                    // Orders by two text fields given by name, with no declared index behind them.
                    obs.setIndexFieldNames(QStringLiteral("ARTNR;SHORTCUT"));
                }),
           0);
    // Back to the natural order, so the locate below is timed without an index.
    obs.setIndexName(QString());
    report(results, "  locate the last row by text",
           best(3,
                [&] {
                    obs.first();
                    // Row i has SHORTCUT "SP" plus i%900, and the search runs case-insensitively.
                    // For 100 000 rows the last row, i = 99 999, has SP99, and so does the last of
                    // 1 000 000. OBSNR is matched against observationRows.
                    obs.locate(QStringLiteral("SHORTCUT;OBSNR"), {QStringLiteral("sp99"), observationRows},
                               LocateOption::CaseInsensitive);
                }),
           0);

    MemTable localities;
    QElapsedTimer build;
    build.start();
    fillLocalities(localities);
    // The build time is printed only; the figures that count are save and load.
    std::printf("(built %d localities in %lld ms)\n", LocalityRows, (long long)build.elapsed());
    const QString file = scratch.filePath(QStringLiteral("_QLOK.MT"));
    // Each of the three runs writes the same file again, and the last run's file is the one
    // measured below.
    report(results, "save 60 000-row memory table", best(3, [&] { localities.saveToFile(file); }), 0);
    // The size is divided in integer arithmetic before the conversion, so it is whole kilobytes: 1
    // 536 000 bytes gives 1500.
    results.note(QStringLiteral("  file size"), double(QFileInfo(file).size() / 1024), "KB");
    MemTable loaded;
    // All three loads go into the same `loaded` table; the check after them compares its row count
    // with LocalityRows.
    report(results, "load 60 000-row memory table", best(3, [&] { loaded.loadFromFile(file); }), 0);
    results.check(QStringLiteral("rows of the loaded memory table"), loaded.recordCount() == LocalityRows);
    // Peak memory is printed here without a bound, so it cannot fail the run.
    results.note(QStringLiteral("peak memory (max RSS)"), bench::peakMemoryMb(), "MB");
    // Exits 1 when the open target was missed or any check failed, and 0 otherwise.
    return results.exitCode();
}
