// Times the entry window on a database with 10 000 trips and 100 000 observations under the
// offscreen platform: opening it (creation, set-up, first paint), moving through 1 000 trips with the
// Down key (each move paints the trip's observations), and posting 1 000 observations typed
// through the observation grid's model. Targets: open 300 ms, a trip change 5 ms. Exits 1 when missed.
#include "core/DataModuleU.h"
#include "core/installation/InstallationDatabase.h"
#include "entry/IndtastFormMDU.h"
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

constexpr int Trips = 10000;
constexpr int ObservationsPerTrip = 10;
constexpr int Species = 1200;
constexpr int Localities = 2000;
constexpr int Moves = 1000;
constexpr int Posts = 1000;
constexpr qint64 OpenTargetMs = 300;
constexpr double MoveTargetMs = 5.0;

QString speciesNumber(int i) { return QStringLiteral("%1").arg(i * 10, 5, 10, QLatin1Char('0')); }

void fill(vak::Database& db) {
    db.startTransaction();
    for (int i = 1; i <= Species; ++i)
        db.insertRow(QStringLiteral("ARTDATA"), {{QStringLiteral("ARTNR"), speciesNumber(i)},
                                                 {QStringLiteral("SHORTCUT"), QStringLiteral("A%1").arg(i)},
                                                 {QStringLiteral("ARTNAVN"), QStringLiteral("Art nummer %1").arg(i)},
                                                 {QStringLiteral("VIS"), true},
                                                 {QStringLiteral("KATEGORI"), 1}});
    for (int i = 1; i <= Localities; ++i)
        db.insertRow(QStringLiteral("LOKALITETDATA"),
                     {{QStringLiteral("LOKNR"), i}, {QStringLiteral("LOKNAVN"), QStringLiteral("Lokalitet %1").arg(i)}});
    db.insertRow(QStringLiteral("OBSERDATA"), {{QStringLiteral("OBSERID"), 7},
                                               {QStringLiteral("OBSERKODE"), QStringLiteral("ABC")},
                                               {QStringLiteral("INITIALER"), QStringLiteral("ABC")},
                                               {QStringLiteral("AREA"), QStringLiteral("DK")},
                                               {QStringLiteral("FORNAVN"), QStringLiteral("Anne")},
                                               {QStringLiteral("EFTERNAVN"), QStringLiteral("Bech")},
                                               {QStringLiteral("POSTNR"), QStringLiteral("8000")}});
    int number = 0;
    for (const char* code : {"-", "R", "T"})
        db.insertRow(QStringLiteral("ADF"), {{QStringLiteral("KODE"), QString::fromLatin1(code)},
                                             {QStringLiteral("KODENR"), ++number}});
    for (const char* table : {"ALDER", "DRAGT"})
        db.insertRow(QString::fromLatin1(table), {{QStringLiteral("KODE"), QStringLiteral("-")},
                                                  {QStringLiteral("KODENR"), 1}});
    db.insertRow(QStringLiteral("METODE"), {{QStringLiteral("METODEID"), 1}, {QStringLiteral("NAVN"), QStringLiteral("Standard")}});
    db.insertRow(QStringLiteral("SYSTEM"), {{QStringLiteral("USERID"), 4242}});
    for (int trip = 1; trip <= Trips; ++trip) {
        db.insertRow(QStringLiteral("turdata_Data"), {{QStringLiteral("TURID"), trip},
                                                      {QStringLiteral("OBSER_KODE"), QStringLiteral("ABC")},
                                                      {QStringLiteral("DATO"), QDate(2000, 1, 1).addDays(trip)},
                                                      {QStringLiteral("TIDFRA"), QStringLiteral("07:00")},
                                                      {QStringLiteral("LOKNR"), trip % Localities + 1},
                                                      {QStringLiteral("OBSERID"), 7},
                                                      {QStringLiteral("METODE"), 1},
                                                      {QStringLiteral("IFACE"), 1},
                                                      {QStringLiteral("TURWEB_ID"), trip % 3 == 0 ? trip : -1}});
        for (int o = 0; o < ObservationsPerTrip; ++o)
            db.insertRow(QStringLiteral("fugledata_Data"),
                         {{QStringLiteral("TURID"), trip},
                          {QStringLiteral("ARTNR"), speciesNumber((trip * 7 + o * 13) % Species + 1)},
                          {QStringLiteral("ANTAL"), o + 1},
                          {QStringLiteral("USERID"), 4242},
                          {QStringLiteral("FUGLWEB_ID"), trip % 3 == 0 ? trip * 10 + o : -1}});
    }
    db.commit();
}

void settle() { QApplication::processEvents(); }

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    vak::InstallationDatabase installation(dir.path(), QStringLiteral("3.1.3.7"));
    installation.create();

    TVakDataModule dm(installation.programFile());
    VakDataModule = &dm;
    dm.LocalDatabase.open(dir.filePath(QStringLiteral("Data")), dir.filePath(QStringLiteral("System")));
    std::printf("filling %d trips and %d observations...\n", Trips, Trips * ObservationsPerTrip);
    fill(dm.LocalDatabase);
    for (vak::LocalTable* t : {dm.tblSystem, dm.tblArtData, dm.tblMetode, dm.tblAdf, dm.tblAlder, dm.tblDragt,
                               dm.tblObser, dm.tblLokalitet})
        t->open();
    dm.SelectActiveDatabase();

    // Opening: creation, the set-up (tables opened afresh) and the first paint.
    QElapsedTimer timer;
    timer.start();
    auto* window = new TIndtastFormMD;
    window->Show();
    window->SetupEntry();
    window->repaint();
    settle();
    const qint64 openMs = timer.elapsed();
    (void)QTest::qWaitForWindowExposed(window);

    // Moving through the trips with the Down key in the trip grid: the observations follow and the
    // window paints what changed.
    vak::DataSet* trips = dm.tblTurData;
    trips->first();
    window->GridTurData->setFocus();
    settle();
    auto mean = [](std::vector<double>& times) {
        std::sort(times.begin(), times.end());
        double sum = 0;
        for (double t : times)
            sum += t;
        return sum / double(times.size());
    };
    std::vector<double> moves;
    moves.reserve(Moves);
    for (int i = 0; i < Moves; ++i) {
        QElapsedTimer move;
        move.start();
        QTest::keyClick(window->GridTurData, Qt::Key_Down);
        settle();
        moves.push_back(double(move.nsecsElapsed()) / 1e6);
    }
    const double meanMove = mean(moves);
    const double medianMove = moves[Moves / 2];
    const double worstMove = moves.back();
    const int reached = trips->recNo();

    // The dataset's part of a move: the trip cursor alone, the observations following it.
    std::vector<double> dataSetMoves;
    for (int i = 0; i < Moves; ++i) {
        QElapsedTimer move;
        move.start();
        trips->prior();
        dataSetMoves.push_back(double(move.nsecsElapsed()) / 1e6);
    }
    const double meanDataSetMove = mean(dataSetMoves);
    settle();

    // The datasets' part of the opening: the three tables read afresh, the observations following.
    timer.restart();
    for (vak::DataSet* table : {static_cast<vak::DataSet*>(dm.tblFugleData), static_cast<vak::DataSet*>(dm.tblYngleData),
                                static_cast<vak::DataSet*>(dm.tblTurData)})
        table->close();
    for (vak::DataSet* table : {static_cast<vak::DataSet*>(dm.tblTurData), static_cast<vak::DataSet*>(dm.tblFugleData),
                                static_cast<vak::DataSet*>(dm.tblYngleData)})
        table->open();
    const qint64 tablesOpenMs = timer.elapsed();
    settle();

    // Posting observations typed into the grid's cells (species number, count, time), all on one trip.
    trips->last();
    settle();
    vak::DBGrid* grid = window->GridFugleData;
    vak::DataSet* observations = dm.tblFugleData;
    vak::DataSetModel* model = grid->dataSetModel();
    const int artnr = grid->columnOf(QStringLiteral("ARTNR"));
    const int antal = grid->columnOf(QStringLiteral("ANTAL"));
    const int time = grid->columnOf(QStringLiteral("TID"));
    int posted = 0;
    timer.restart();
    for (int i = 0; i < Posts; ++i) {
        observations->append();
        const int row = observations->currentRow();
        model->setData(model->index(row, artnr), speciesNumber(i % Species + 1));
        model->setData(model->index(row, antal), QString::number(i + 1));
        model->setData(model->index(row, time), QTime(i / 60, i % 60).toString(QStringLiteral("hh:mm")));
        observations->post();
        ++posted;
    }
    settle();
    const qint64 postMs = timer.elapsed();
    const int stored = dm.LocalDatabase
                           .query(QStringLiteral("SELECT COUNT(*) FROM fugledata_Data WHERE TURID = %1").arg(Trips))
                           .rows.value(0)
                           .value(0)
                           .toInt();

    std::printf("entry window on %d trips and %d observations\n", Trips, Trips * ObservationsPerTrip);
    std::printf("  open (create, set up, paint):   %5lld ms (target < %lld ms)%s\n", static_cast<long long>(openMs),
                static_cast<long long>(OpenTargetMs), openMs < OpenTargetMs ? "" : "  MISSED");
    std::printf("  of which the datasets' open of trips, observations, breeding records: %lld ms\n",
                static_cast<long long>(tablesOpenMs));
    std::printf("  trip change, mean of %d:      %8.2f ms (target < %.0f ms)%s; median %.2f ms, worst %.2f ms\n",
                Moves, meanMove, MoveTargetMs, meanMove < MoveTargetMs ? "" : "  MISSED", medianMove, worstMove);
    std::printf("  of which the datasets' own move (trip cursor, observations following): %.2f ms\n", meanDataSetMove);
    std::printf("  %d observations posted:       %5lld ms (%.2f ms each), %d rows stored on the trip\n", posted,
                static_cast<long long>(postMs), double(postMs) / Posts, stored);

    observations->checkBrowseMode();
    delete window;
    VakDataModule = nullptr;
    const bool ok = openMs < OpenTargetMs && meanMove < MoveTargetMs && reached == Moves + 1 &&
                    stored == Posts + ObservationsPerTrip;
    if (!ok)
        std::printf("TARGET MISSED\n");
    return ok ? 0 : 1;
}
