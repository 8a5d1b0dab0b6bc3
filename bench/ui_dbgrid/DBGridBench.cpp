// Times the data grid over a 100 000-row table under the offscreen platform: showing it, jumping to
// the last row, paging down, and a column shown again (each with the repaint it causes).
// Targets: 150 ms to show, 50 ms for a jump or a column change, 10 ms a page. Exits 1 when missed.
#include "bench/common/BenchResults.h"
#include "platform/db/MemTable.h"
#include "platform/ui/DBGrid.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>

#include <cstdio>
#include <functional>

using namespace vak;

namespace {

constexpr int Rows = 100000;
// Set in main before the first call to time(), which reports through it.
bench::Results* g_results = nullptr;

// Controls are disabled during the 100 000 appends so nothing bound to the table reacts to each
// row. first() leaves the cursor on row 1 when the grid is attached.
std::unique_ptr<MemTable> observations() {
    auto t = std::make_unique<MemTable>();
    t->addFieldDef(QStringLiteral("OBSNR"), FieldType::Integer);
    t->addFieldDef(QStringLiteral("ARTNR"), FieldType::String, 5, true);
    t->addFieldDef(QStringLiteral("ANTAL"), FieldType::Integer);
    t->addFieldDef(QStringLiteral("DATO"), FieldType::Date);
    t->addFieldDef(QStringLiteral("HEMMELIG"), FieldType::Boolean);
    t->addFieldDef(QStringLiteral("NOTER"), FieldType::Memo);
    t->createTable();
    t->open();
    t->disableControls();
    for (int i = 0; i < Rows; ++i) {
        t->append();
        t->field(0)->setAsInteger(i + 1);
        // ARTNR cycles through 900 five-digit values, e.g. i = 901 gives '00010'.
        t->field(1)->setAsString(QStringLiteral("%1").arg(i % 900 * 10, 5, 10, QLatin1Char('0')));
        t->field(2)->setAsInteger(i % 37 + 1);
        t->field(3)->setAsDate(QDate(2020, 1, 1).addDays(i % 1500));
        t->field(4)->setAsBoolean(i % 3 == 0);
        // Every fifth row has a note; the others are empty.
        t->field(5)->setAsString(i % 5 == 0 ? QStringLiteral("Set ved søen") : QString());
        t->post();
    }
    t->enableControls();
    t->first();
    return t;
}

// processEvents runs after the work and inside the timing, so the repaints and events it caused
// are counted. The result is reported with no decimals.
void time(const char* what, qint64 targetMs, const std::function<void()>& work) {
    QElapsedTimer timer;
    timer.start();
    work();
    QApplication::processEvents();
    g_results->atMost(QString::fromUtf8(what), double(timer.elapsed()), double(targetMs), "ms", 0);
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    bench::Results results("bench_ui_dbgrid");
    g_results = &results;
    std::printf("bench_ui_dbgrid: a data grid over %d rows\n", Rows);
    auto table = observations();
    DBGrid grid;
    grid.resize(900, 600);
    // The timing covers attaching the data set, waiting for the window to be exposed and a full
    // repaint.
    time("show 100 000 rows", 150, [&] {
        grid.setDataSet(table.get());
        grid.show();
        (void)QTest::qWaitForWindowExposed(&grid);
        grid.repaint();
    });
    // The grid needs focus for the simulated key clicks to reach it.
    grid.setFocus();
    // Ctrl+End moves to the last of the 100 000 rows; the first-row jump below uses Ctrl+Home.
    time("jump to the last row", 50, [&] {
        QTest::keyClick(&grid, Qt::Key_End, Qt::ControlModifier);
        grid.repaint();
    });
    time("jump to the first row", 50, [&] {
        QTest::keyClick(&grid, Qt::Key_Home, Qt::ControlModifier);
        grid.repaint();
    });
    // 100 pages in 1000 ms is the 10 ms per page target.
    time("100 pages down", 1000, [&] {
        for (int i = 0; i < 100; ++i) {
            QTest::keyClick(&grid, Qt::Key_PageDown);
            grid.repaint();
        }
    });
    // The column is hidden and shown through the field, not the grid, so the grid's response to a
    // field change is what gets timed.
    time("a column hidden and shown again", 50, [&] {
        table->fieldByName(QStringLiteral("DATO"))->setVisible(false);
        table->fieldByName(QStringLiteral("DATO"))->setVisible(true);
        grid.repaint();
    });
    return results.exitCode();
}
