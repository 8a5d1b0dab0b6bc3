/*
 * Measures, formats and records benchmark figures. Results prints each figure against its target,
 * keeps a sticky flag for whether all targets were met, and appends a tab-separated line to the
 * summary file when one is named. The free functions time work in wall-clock nanoseconds or
 * process CPU time, read peak memory, and group digits for display.
 */
#include "bench/common/BenchResults.h"

#include "platform/db/VectorState.h"

#include <QElapsedTimer>
#include <QFile>
#include <QList>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <sys/resource.h>

namespace bench {

namespace {

// Unit "x" is glued to the number ("0.50x"), an empty unit leaves the number alone, and any other
// unit follows after a space ("123 ms").
QString figureText(double value, const char* unit, int decimals) {
    const QString u = QString::fromUtf8(unit);
    if (u == QLatin1String("x"))
        return grouped(value, decimals) + u;
    return u.isEmpty() ? grouped(value, decimals) : grouped(value, decimals) + QLatin1Char(' ') + u;
}

// A target as written: whole numbers grouped, others with the digits they have.
QString targetText(double value, const char* unit) {
    // 300 with "ms" gives "300 ms" and 0.5 gives "0.5"; 1e6 is grouped as "1 000 000".
    const QString number = value == double(qint64(value)) ? grouped(value) : QString::number(value, 'g', 6);
    const QString u = QString::fromUtf8(unit);
    return u.isEmpty() || u == QLatin1String("x") ? number + u : number + QLatin1Char(' ') + u;
}

} // namespace

// Spaces go into the integer part from the right, skipping a minus sign. 12345 gives "12 345",
// 1234567 gives "1 234 567", -12345.50 gives "-12 345.50", and 1234 stays "1234".
QString grouped(double value, int decimals) {
    QString text = QString::number(value, 'f', decimals);
    const qsizetype point = text.indexOf(QLatin1Char('.'));
    qsizetype end = point < 0 ? text.size() : point;
    const qsizetype first = text.startsWith(QLatin1Char('-')) ? 1 : 0;
    if (end - first > 4) // 1234 stays together, 12 345 is grouped
        for (qsizetype i = end - 3; i > first; i -= 3)
            text.insert(i, QLatin1Char(' '));
    return text;
}

Results::Results(const char* benchmark) : m_benchmark(QString::fromUtf8(benchmark)) {}

// With a size, the name becomes for example "bench_db_dataset 100 000 obs", so the two sizes show
// up as separate rows in the summary.
Results::Results(const char* benchmark, int observations)
    : m_benchmark(QString::fromUtf8(benchmark) + QLatin1Char(' ') + sizeText(observations)) {}

// The first argument that parses as a positive integer wins: "abc 500000" gives 500000. Zero,
// negatives and text are skipped, and with none the result is SmallSize.
int observationsArgument(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        bool ok = false;
        const int size = QString::fromLocal8Bit(argv[i]).toInt(&ok);
        if (ok && size > 0)
            return size;
    }
    return SmallSize;
}

QString sizeText(int observations) {
    return grouped(observations) + QStringLiteral(" obs");
}

// Once any figure misses, m_allMet stays false for the rest of the run. The line is flushed at
// once so progress shows even when output is piped.
bool Results::record(const QString& what, const QString& figure, const QString& target, bool ok) {
    m_allMet = m_allMet && ok;
    std::printf("  %-62s %14s   target %-14s %s\n", qPrintable(what), qPrintable(figure), qPrintable(target),
                ok ? "ok" : "MISSED");
    std::fflush(stdout);
    // A summary file that cannot be opened is skipped without an error; the figure is still
    // printed and counted.
    const QString summary = qEnvironmentVariable("VAK_BENCH_SUMMARY");
    if (!summary.isEmpty()) {
        QFile file(summary);
        if (file.open(QIODevice::Append | QIODevice::Text)) {
            const QString line =
                QStringList{m_benchmark, what, figure, target, ok ? QStringLiteral("ok") : QStringLiteral("missed")}
                    .join(QLatin1Char('\t'));
            file.write(line.toUtf8() + '\n');
        }
    }
    return ok;
}

// The three comparisons differ only in operator and target prefix: below 300 ms needs figure <
// 300, and 300 exactly is MISSED.
bool Results::below(const QString& what, double figure, double target, const char* unit, int decimals) {
    return record(what, figureText(figure, unit, decimals), QStringLiteral("< ") + targetText(target, unit),
                  figure < target);
}

bool Results::atMost(const QString& what, double figure, double target, const char* unit, int decimals) {
    return record(what, figureText(figure, unit, decimals), QStringLiteral("<= ") + targetText(target, unit),
                  figure <= target);
}

bool Results::atLeast(const QString& what, double figure, double target, const char* unit, int decimals) {
    return record(what, figureText(figure, unit, decimals), QStringLiteral(">= ") + targetText(target, unit),
                  figure >= target);
}

void Results::note(const QString& what, double figure, const char* unit, int decimals) {
    std::printf("  %-62s %14s\n", qPrintable(what), qPrintable(figureText(figure, unit, decimals)));
    std::fflush(stdout);
}

// Per row, the tenth costs tenthCpuMs/(n/10) and the full run cpuMs/n, so the ratio is
// tenthCpuMs*10/cpuMs. 50 ms against 1000 ms prints "0.50x". A zero full time prints 0 instead of
// dividing.
void Results::processorPerRowAgainstATenth(double tenthCpuMs, double cpuMs) {
    note(QStringLiteral("  processor time per row, a tenth against 10x the rows"),
         cpuMs > 0 ? tenthCpuMs * 10 / cpuMs : 0, "x", 2);
}

// A passing check prints nothing; only a failure is recorded, as "wrong" against "right", and it
// clears allMet.
bool Results::check(const QString& what, bool ok) {
    if (ok)
        return true;
    return record(what, QStringLiteral("wrong"), QStringLiteral("right"), false);
}

// The bound is strict: a peak equal to limitMb counts as missed.
bool Results::peakMemory(double limitMb) {
    return below(QStringLiteral("peak memory (max RSS)"), peakMemoryMb(), limitMb, "MB");
}

double peakMemoryMb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // ru_maxrss is the process's high-water mark, so the value never goes down during a run.
    return double(usage.ru_maxrss) / 1024.0; // kilobytes on Linux
}

double processorMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

double milliseconds(const std::function<void()>& work) {
    // Plain sides run raw SQLite in this Qt process: give them the clean vector state the layer gives
    // itself before each statement, so neither side pays the AVX-SSE transition penalty.
    vak::clearUpperVectorState();
    QElapsedTimer timer;
    timer.start();
    work();
    return double(timer.nsecsElapsed()) / 1e6;
}

namespace {

// prepare runs before each timed call, outside the measurement. The times come back sorted
// ascending for median and best.
QList<double> runTimes(int runs, const std::function<void()>& work, const std::function<void()>& prepare) {
    QList<double> times;
    for (int i = 0; i < runs; ++i) {
        if (prepare)
            prepare();
        times << milliseconds(work);
    }
    std::sort(times.begin(), times.end());
    return times;
}

} // namespace

double medianMs(int runs, const std::function<void()>& work, const std::function<void()>& prepare) {
    const QList<double> times = runTimes(runs, work, prepare);
    // Runs 5 take index 2, the middle value; with an even count such as 4, index 2 is the upper of
    // the two middle values. Zero runs give 0.
    return times.isEmpty() ? 0.0 : times[times.size() / 2];
}

double bestMs(int runs, const std::function<void()>& work, const std::function<void()>& prepare) {
    const QList<double> times = runTimes(runs, work, prepare);
    // The smallest time after sorting, or 0 when runs is 0.
    return times.isEmpty() ? 0.0 : times.first();
}

} // namespace bench
