// Times the locality table on a realistic size, 20 000 localities in three groups each (60 000
// rows): the build from the local database (query, build and save; target below 2 s) and the load
// of the saved file at start-up (target below 200 ms), each beside a plain read of the same rows
// straight from SQLite. Exits 1 when a target is missed.
#include "bench/common/BenchResults.h"
#include "core/datamodule/DataModuleU.h"
#include "core/installation/InstallationDatabase.h"
#include "platform/db/MemTableFile.h"
#include "platform/db/VectorState.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

// Each locality gets one link to a group of each of the three types, so the locality table should
// hold 3 * 20 000 = 60 000 rows.
constexpr int Localities = 20000;
constexpr int Municipalities = 98;
constexpr int Areas = 40;    // group type 2
constexpr int Wetlands = 20; // group type 7
constexpr qint64 RebuildTargetMs = 2000;
constexpr qint64 LoadTargetMs = 200;

// Runs work the given number of times, calling prepare untimed before each run, and returns the
// shortest time. With zero runs it returns -1.
qint64 best(int runs, const std::function<void()>& work, const std::function<void()>& prepare = {}) {
    qint64 result = -1;
    for (int i = 0; i < runs; ++i) {
        if (prepare)
            prepare();
        // Called before the timer starts, so clearing the state is never part of the measured
        // time.
        vak::clearUpperVectorState(); // the raw read gets the clean state the layer gives itself
        QElapsedTimer timer;
        timer.start();
        work();
        const qint64 ms = timer.elapsed();
        result = result < 0 ? ms : std::min(result, ms);
    }
    return result;
}

void fill(vak::Database& db) {
    const QStringList words = {QStringLiteral("Sø"),   QStringLiteral("Mose"),  QStringLiteral("Skov"),
                               QStringLiteral("Enge"), QStringLiteral("Fjord"), QStringLiteral("Ådal"),
                               QStringLiteral("Hede"), QStringLiteral("Strand")};
    db.startTransaction();
    // Group ids run on across all three calls. Municipalities get 1 to 98, areas 99 to 138 and
    // wetlands 139 to 158.
    int group = 0;
    auto addGroups = [&](int count, int type, const QString& name) {
        for (int i = 0; i < count; ++i)
            db.insertRow(QStringLiteral("LOKGRP"), {{QStringLiteral("id"), ++group},
                                                    {QStringLiteral("navn"), QStringLiteral("%1 %2").arg(name).arg(i)},
                                                    {QStringLiteral("grptype"), type},
                                                    {QStringLiteral("refkode"), QStringLiteral("R%1").arg(group)}});
    };
    addGroups(Municipalities, 5, QStringLiteral("Kommune"));
    addGroups(Areas, 2, QStringLiteral("Område"));
    addGroups(Wetlands, 7, QStringLiteral("Vådområde"));
    int link = 0;
    for (int n = 1; n <= Localities; ++n) {
        db.insertRow(
            QStringLiteral("LOKALITETDATA"),
            {{QStringLiteral("LOKNR"), n},
             {QStringLiteral("LOKNAVN"), QStringLiteral("%1 %2 %3").arg(words[n % 8], words[(n / 8) % 8]).arg(n)},
             {QStringLiteral("UTM32NORD"), 6000000 + n * 7 % 400000},
             {QStringLiteral("UTM32OST"), 440000 + n * 13 % 450000},
             {QStringLiteral("BESKRIVELSE"),
              n % 4 == 0 ? QVariant(QStringLiteral("Lavvandet sø med rørskov")) : QVariant()},
             {QStringLiteral("SHOWSTATUS"), 0}});
        // One group of each type per locality. For n = 1 these are 2, 100 and 140.
        for (int g :
             {1 + n % Municipalities, 1 + Municipalities + n % Areas, 1 + Municipalities + Areas + n % Wetlands})
            db.insertRow(QStringLiteral("LOKGRPLINK"),
                         {{QStringLiteral("id"), ++link}, {QStringLiteral("grpid"), g}, {QStringLiteral("loknr"), n}});
    }
    db.commit();
}

// The rows of the locality query read straight from SQLite, every column of every row.
qint64 rawRead(const QString& file) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* stmt = nullptr;
    // Joins each locality to its three group rows and skips SHOWSTATUS 1. Since fill writes 0
    // everywhere, all 60 000 rows come back.
    sqlite3_prepare_v2(db,
                       "SELECT L.*, LG.id AS GRPID, LG.refkode, LG.navn AS lgname, LG.navn AS lkommune, LG.grptype, "
                       "1 AS lunique FROM lokalitetdata L, lokgrplink LL, lokgrp LG "
                       "WHERE L.loknr = LL.loknr AND LL.grpid = LG.id AND showstatus <> 1",
                       -1, &stmt, nullptr);
    qint64 rows = 0, bytes = 0;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        ++rows;
        // Every column of every row is fetched, so the timing includes reading the values. Text
        // adds its byte length; other values add 1 when nonzero.
        for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
            if (sqlite3_column_type(stmt, c) == SQLITE_TEXT) {
                const unsigned char* text = sqlite3_column_text(stmt, c);
                bytes += text ? sqlite3_column_bytes(stmt, c) : 0;
            } else {
                bytes += sqlite3_column_int64(stmt, c) != 0;
            }
        }
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    // Returns 0 when no value was counted, so the row check fails on an empty read.
    return bytes > 0 ? rows : 0;
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    vak::InstallationDatabase installation(dir.path(), QStringLiteral("3.1.3.7"));
    installation.create();

    TVakDataModule dm(installation.programFile());
    // Opens the Data and System folders inside the temporary directory that the installation was
    // created in.
    dm.LocalDatabase.open(dir.filePath(QStringLiteral("Data")), dir.filePath(QStringLiteral("System")));
    fill(dm.LocalDatabase);
    const QString file = dm.LocalityMemTableFile();

    auto clearTable = [&] {
        dm.tblMemLok->close();
        dm.tblMemLok->clearFieldDefs();
        dm.tblMemLok->clearIndexDefs();
    };
    // Before each of three runs the table is cleared and its saved file removed, so each open of
    // the lookup query starts from no table and no file.
    const qint64 rebuildMs = best(
        3,
        [&] {
            dm.qryLokLookup->open();
            dm.qryLokLookup->close();
        },
        [&] {
            clearTable();
            QFile::remove(file);
        });
    // The count left after the last build; it must equal 60 000 and match the raw read.
    const int rows = dm.tblMemLok->recordCount();
    const qint64 loadMs = best(
        5, [&] { dm.LoadLocalityMemTable(); }, clearTable);
    // Times only reading the saved file, reported as part of the load.
    const qint64 readFileMs = best(5, [&] { vak::MemTableFile::load(file); });
    qint64 rawRows = 0;
    const qint64 rawMs = best(5, [&] { rawRows = rawRead(dir.filePath(QStringLiteral("Data/vaktavle.db"))); });

    std::printf("bench_locality: %d localities in three groups each: %d rows (raw read %lld rows)\n", Localities, rows,
                static_cast<long long>(rawRows));
    bench::Results results("bench_locality");
    results.below(QStringLiteral("build (query, build, save)"), double(rebuildMs), double(RebuildTargetMs), "ms");
    results.below(QStringLiteral("load of the saved file"), double(loadMs), double(LoadTargetMs), "ms");
    results.note(QStringLiteral("  of which reading the file"), double(readFileMs), "ms");
    results.note(QStringLiteral("raw SQLite read of the same rows"), double(rawMs), "ms");
    results.check(QStringLiteral("rows of the locality table"), rows == Localities * 3 && rawRows == rows);
    return results.exitCode();
}
