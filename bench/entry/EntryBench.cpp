// Times the entry window under the offscreen platform on a database of the size asked for (observations,
// ten per trip; 100 000 when none is given): opening it (creation, set-up, first paint), moving through
// 1 000 trips with the Down key (each move paints the trip's observations), and posting 1 000
// observations typed through the observation grid's model. Targets: open below 300 ms at 100 000
// observations and below 600 ms at 1 000 000, a trip change below 3 ms, peak memory below 200 MB and
// 300 MB. At 1 000 000 the run first opens the window on a tenth of the rows, so that the growth of the
// opening is measured in one process: at most 2x for 10x the rows. Each phase is a function of its own,
// so a profiler can take it alone (valgrind --tool=callgrind --toggle-collect='*openWindow*').
#include "bench/common/BenchResults.h"
#include "core/datamodule/DataModuleU.h"
#include "core/installation/InstallationDatabase.h"
#include "entry/entrywindow/IndtastFormMDU.h"
#include "platform/db/DataSetModel.h"
#include "platform/db/Database.h"
#include "platform/ui/DBGrid.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Trips are the observation count divided by this, and the last trip starts with this many
// observations, which the stored-count check adds to the posted ones.
constexpr int ObservationsPerTrip = 10;
constexpr int Species = 1200;
constexpr int Localities = 2000;
constexpr int Moves = 1000;
constexpr int Posts = 1000;
// Three openings make the median the middle one after sorting, so one slow opening cannot move it.
constexpr int Opens = 3;
constexpr double MoveTargetMs = 3.0;
constexpr double GrowthTarget = 2.0;

// Only sizes strictly above bench::SmallSize get the larger limits; the memory limit below follows
// the same rule.
double openTargetMs(int observations) {
    return observations > bench::SmallSize ? 600 : 300;
}
double memoryLimitMb(int observations) {
    return observations > bench::SmallSize ? 300 : 200;
}

// Species numbers are i times ten, zero-padded to five digits: 1 gives "00010", 1200 gives
// "12000". Trips and posts use the same function, so every number they write exists in ARTDATA.
QString speciesNumber(int i) {
    return QStringLiteral("%1").arg(i * 10, 5, 10, QLatin1Char('0'));
}

// Everything goes in one transaction. Observer 7 with code ABC and SYSTEM USERID 4242 match the
// OBSERID, OBSER_KODE and USERID values written by fillTrips.
void fillMasterData(vak::Database& db) {
    db.startTransaction();
    for (int i = 1; i <= Species; ++i)
        db.insertRow(QStringLiteral("ARTDATA"), {{QStringLiteral("ARTNR"), speciesNumber(i)},
                                                 {QStringLiteral("SHORTCUT"), QStringLiteral("A%1").arg(i)},
                                                 {QStringLiteral("ARTNAVN"), QStringLiteral("Art nummer %1").arg(i)},
                                                 {QStringLiteral("VIS"), true},
                                                 {QStringLiteral("KATEGORI"), 1}});
    for (int i = 1; i <= Localities; ++i)
        db.insertRow(
            QStringLiteral("LOKALITETDATA"),
            {{QStringLiteral("LOKNR"), i}, {QStringLiteral("LOKNAVN"), QStringLiteral("Lokalitet %1").arg(i)}});
    db.insertRow(QStringLiteral("OBSERDATA"), {{QStringLiteral("OBSERID"), 7},
                                               {QStringLiteral("OBSERKODE"), QStringLiteral("ABC")},
                                               {QStringLiteral("INITIALER"), QStringLiteral("ABC")},
                                               {QStringLiteral("AREA"), QStringLiteral("DK")},
                                               {QStringLiteral("FORNAVN"), QStringLiteral("Anne")},
                                               {QStringLiteral("EFTERNAVN"), QStringLiteral("Bech")},
                                               {QStringLiteral("POSTNR"), QStringLiteral("8000")}});
    // The pre-increment numbers the ADF codes from 1: "-" is 1, "R" is 2, "T" is 3.
    int number = 0;
    for (const char* code : {"-", "R", "T"})
        db.insertRow(QStringLiteral("ADF"),
                     {{QStringLiteral("KODE"), QString::fromLatin1(code)}, {QStringLiteral("KODENR"), ++number}});
    for (const char* table : {"ALDER", "DRAGT"})
        db.insertRow(QString::fromLatin1(table),
                     {{QStringLiteral("KODE"), QStringLiteral("-")}, {QStringLiteral("KODENR"), 1}});
    db.insertRow(QStringLiteral("METODE"),
                 {{QStringLiteral("METODEID"), 1}, {QStringLiteral("NAVN"), QStringLiteral("Standard")}});
    db.insertRow(QStringLiteral("SYSTEM"), {{QStringLiteral("USERID"), 4242}});
    db.commit();
}

// Trips first..last (1-based), each with its observations, in one transaction.
void fillTrips(vak::Database& db, int first, int last) {
    // Each Inserter's column list fixes the order of the values passed to insert() below, so both
    // must change together.
    vak::Database::Inserter trips(db, QStringLiteral("turdata_Data"),
                                  {QStringLiteral("TURID"), QStringLiteral("OBSER_KODE"), QStringLiteral("DATO"),
                                   QStringLiteral("TIDFRA"), QStringLiteral("LOKNR"), QStringLiteral("OBSERID"),
                                   QStringLiteral("METODE"), QStringLiteral("IFACE"), QStringLiteral("TURWEB_ID")});
    vak::Database::Inserter observations(db, QStringLiteral("fugledata_Data"),
                                         {QStringLiteral("TURID"), QStringLiteral("ARTNR"), QStringLiteral("ANTAL"),
                                          QStringLiteral("USERID"), QStringLiteral("FUGLWEB_ID")});
    const QString code = QStringLiteral("ABC"), from = QStringLiteral("07:00");
    db.startTransaction();
    for (int trip = first; trip <= last; ++trip) {
        // Dates count days from 2000-01-01 and localities cycle through 1..2000. Only trips
        // divisible by three get a web id: trip 3 gets 3 and its observations get 30..39, while
        // trip 4 gets -1 throughout.
        trips.insert({qint64(trip), code, QDate(2000, 1, 1).addDays(trip), from, qint64(trip % Localities + 1),
                      qint64(7), qint64(1), qint64(1), qint64(trip % 3 == 0 ? trip : -1)});
        // Species index (trip*7 + o*13) % 1200 + 1 spreads species over a trip: trip 1 gives 8
        // ("00080") for o 0 and 21 ("00210") for o 1.
        for (int o = 0; o < ObservationsPerTrip; ++o)
            observations.insert({qint64(trip), speciesNumber((trip * 7 + o * 13) % Species + 1), qint64(o + 1),
                                 qint64(4242), qint64(trip % 3 == 0 ? trip * 10 + o : -1)});
    }
    db.commit();
}

// This runs the queued events, such as paints, inside the caller's timer, so a measurement
// includes the work a step triggers.
void settle() {
    QApplication::processEvents();
}

double mean(const std::vector<double>& times) {
    double sum = 0;
    for (double t : times)
        sum += t;
    // An empty list gives 0 instead of dividing by zero.
    return times.empty() ? 0.0 : sum / double(times.size());
}

// The vector is taken by value so sorting leaves the caller's order alone. With an even count the
// upper middle is taken: index 500 of 1000 moves.
double median(std::vector<double> times) {
    std::sort(times.begin(), times.end());
    return times.empty() ? 0.0 : times[times.size() / 2];
}

// Creation, the set-up (tables opened afresh) and the first paint.
[[gnu::noinline]] TIndtastFormMD* openWindow() {
    // The caller owns the window and must delete it. The forced repaint followed by settle makes
    // sure the first paint falls inside the opening's time.
    auto* window = new TIndtastFormMD;
    window->Show();
    window->SetupEntry();
    window->repaint();
    settle();
    return window;
}

// Down in the trip grid, each move timed with the paint it causes.
[[gnu::noinline]] std::vector<double> moveThroughTrips(TIndtastFormMD* window) {
    std::vector<double> moves;
    moves.reserve(Moves);
    for (int i = 0; i < Moves; ++i) {
        QElapsedTimer move;
        move.start();
        // Each key press is timed together with the settle after it, so the repaint of the trip's
        // observations is counted in the move.
        QTest::keyClick(window->GridTurData, Qt::Key_Down);
        settle();
        moves.push_back(double(move.nsecsElapsed()) / 1e6);
    }
    return moves;
}

// The dataset's part of a move: the trip cursor alone, the observations following it.
[[gnu::noinline]] std::vector<double> moveDataSetBack(vak::DataSet* trips) {
    std::vector<double> moves;
    // Nothing is settled here, so no painting is timed. Starting where the key presses stopped,
    // 1000 prior() calls walk back to the first trip.
    for (int i = 0; i < Moves; ++i) {
        QElapsedTimer move;
        move.start();
        trips->prior();
        moves.push_back(double(move.nsecsElapsed()) / 1e6);
    }
    return moves;
}

// The datasets' part of the opening: the three tables read afresh, the observations following.
[[gnu::noinline]] double reopenTables(TVakDataModule& dm) {
    QElapsedTimer timer;
    timer.start();
    // The trip table is closed last and opened first, and the observations follow its cursor once
    // it is open.
    for (vak::DataSet* table : {static_cast<vak::DataSet*>(dm.tblFugleData),
                                static_cast<vak::DataSet*>(dm.tblYngleData), static_cast<vak::DataSet*>(dm.tblTurData)})
        table->close();
    for (vak::DataSet* table : {static_cast<vak::DataSet*>(dm.tblTurData), static_cast<vak::DataSet*>(dm.tblFugleData),
                                static_cast<vak::DataSet*>(dm.tblYngleData)})
        table->open();
    return double(timer.nsecsElapsed()) / 1e6;
}

// Observations typed into the grid's cells (species number, count, time), all on the last trip.
[[gnu::noinline]] double postObservations(TIndtastFormMD* window) {
    vak::DBGrid* grid = window->GridFugleData;
    vak::DataSet* observations = VakDataModule->tblFugleData;
    vak::DataSetModel* model = grid->dataSetModel();
    const int artnr = grid->columnOf(QStringLiteral("ARTNR"));
    const int antal = grid->columnOf(QStringLiteral("ANTAL"));
    const int time = grid->columnOf(QStringLiteral("TID"));
    QElapsedTimer timer;
    timer.start();
    // Each post appends a row, fills three cells through the grid's model at the dataset's current
    // row, then posts. Time i becomes QTime(i/60, i%60): i 125 gives "02:05", and the last post, i
    // 999, gives "16:39".
    for (int i = 0; i < Posts; ++i) {
        observations->append();
        const int row = observations->currentRow();
        model->setData(model->index(row, artnr), speciesNumber(i % Species + 1));
        model->setData(model->index(row, antal), QString::number(i + 1));
        model->setData(model->index(row, time), QTime(i / 60, i % 60).toString(QStringLiteral("hh:mm")));
        observations->post();
    }
    // One settle after all posts puts the deferred repaints into the total.
    settle();
    return double(timer.nsecsElapsed()) / 1e6;
}

// Opens and closes the window `Opens` times; the median opening, and the first in *first.
double medianOpenMs(double* first = nullptr) {
    std::vector<double> opens;
    for (int i = 0; i < Opens; ++i) {
        QElapsedTimer timer;
        timer.start();
        // Only creation through the first paint is timed. The end of browse mode, the deletion and
        // their events fall outside the timer.
        TIndtastFormMD* window = openWindow();
        opens.push_back(double(timer.nsecsElapsed()) / 1e6);
        VakDataModule->tblFugleData->checkBrowseMode();
        delete window;
        settle();
    }
    if (first)
        *first = opens.front();
    return median(opens);
}

} // namespace

int main(int argc, char** argv) {
    // An explicitly set platform is kept. The variable must be set before QApplication is built,
    // because the platform is chosen at construction.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int observationCount = bench::observationsArgument(argc, argv);
    const int trips = observationCount / ObservationsPerTrip;
    // The temporary folder, and with it the database, is removed when dir goes out of scope at the
    // end of main.
    QTemporaryDir dir;
    vak::InstallationDatabase installation(dir.path(), QStringLiteral("3.1.3.7"));
    installation.create();

    TVakDataModule dm(installation.programFile());
    // The global points at this stack object and is cleared before main returns and dm is
    // destroyed.
    VakDataModule = &dm;
    dm.LocalDatabase.open(dir.filePath(QStringLiteral("Data")), dir.filePath(QStringLiteral("System")));
    std::printf("bench_entry: the entry window on %d trips and %d observations\n", trips, trips * ObservationsPerTrip);
    fillMasterData(dm.LocalDatabase);
    // Ten times the smaller size: the window is first opened on a tenth of the rows.
    const bool growth = observationCount >= 10 * bench::SmallSize;
    // At 1 000 000 observations this is 100 000 trips, so trips 1..10 000 go in first and 10
    // 001..100 000 after the small openings.
    const int smallTrips = growth ? trips / 10 : trips;
    fillTrips(dm.LocalDatabase, 1, smallTrips);
    for (vak::LocalTable* t :
         {dm.tblSystem, dm.tblArtData, dm.tblMetode, dm.tblAdf, dm.tblAlder, dm.tblDragt, dm.tblObser, dm.tblLokalitet})
        t->open();
    dm.SelectActiveDatabase();
    double smallOpenMs = 0;
    if (growth) {
        smallOpenMs = medianOpenMs();
        fillTrips(dm.LocalDatabase, smallTrips + 1, trips);
    }

    bench::Results results("bench_entry", observationCount);
    QElapsedTimer timer;
    timer.start();
    TIndtastFormMD* window = openWindow();
    // This is a single opening on the full database, taken before waiting for exposure, and it is
    // the value checked against the target. The later median comes from repeated openings.
    const double openMs = double(timer.nsecsElapsed()) / 1e6;
    (void)QTest::qWaitForWindowExposed(window);

    vak::DataSet* tripTable = dm.tblTurData;
    // Starting at record 1 is what makes record Moves + 1 the expected position after 1000 Down
    // keys. That holds only when there are at least 1001 trips.
    tripTable->first();
    window->GridTurData->setFocus();
    settle();
    const std::vector<double> moves = moveThroughTrips(window);
    const int reached = tripTable->recNo();
    const std::vector<double> dataSetMoves = moveDataSetBack(tripTable);
    settle();
    const double tablesOpenMs = reopenTables(dm);
    settle();
    // The posts land on the last trip. The count query then looks for TURID equal to trips, the
    // highest number fillTrips gave, which already held ten observations.
    tripTable->last();
    settle();
    const double postMs = postObservations(window);
    const int stored =
        dm.LocalDatabase.query(QStringLiteral("SELECT COUNT(*) FROM fugledata_Data WHERE TURID = %1").arg(trips))
            .rows.value(0)
            .value(0)
            .toInt();
    VakDataModule->tblFugleData->checkBrowseMode();
    // The measured window is gone before medianOpenMs, so each of its openings creates a fresh
    // window.
    delete window;
    settle();
    const double reopenMs = medianOpenMs();

    results.below(QStringLiteral("open (create, set up, first paint)"), openMs, openTargetMs(observationCount), "ms");
    results.note(QStringLiteral("  median of %1 more openings").arg(Opens), reopenMs, "ms");
    results.note(QStringLiteral("  of which the datasets' open of the three tables"), tablesOpenMs, "ms");
    if (growth) {
        results.note(
            QStringLiteral("  median opening on a tenth of the rows (%1)").arg(bench::sizeText(observationCount / 10)),
            smallOpenMs, "ms");
        // Both values are medians of three openings: for example 240 ms against 150 ms gives 1.6x,
        // within the 2x limit.
        results.atMost(QStringLiteral("  growth of the opening for 10x the rows"), reopenMs / smallOpenMs, GrowthTarget,
                       "x");
    }
    results.below(QStringLiteral("trip change, mean of %1").arg(Moves), mean(moves), MoveTargetMs, "ms", 2);
    results.note(QStringLiteral("  median"), median(moves), "ms", 2);
    // max_element is safe to dereference because moves always holds Moves entries.
    results.note(QStringLiteral("  worst"), *std::max_element(moves.begin(), moves.end()), "ms", 2);
    results.note(QStringLiteral("  of which the datasets' own move"), mean(dataSetMoves), "ms", 2);
    // The total includes the final settle, so 1500 ms over 1000 posts reports 1.5 ms each.
    results.note(QStringLiteral("observation posted through the grid, mean of %1").arg(Posts), postMs / Posts, "ms", 2);
    results.check(QStringLiteral("trip reached by the moves"), reached == Moves + 1);
    results.check(QStringLiteral("observations stored on the trip"), stored == Posts + ObservationsPerTrip);
    results.peakMemory(memoryLimitMb(observationCount));

    VakDataModule = nullptr;
    return results.exitCode();
}
