#pragma once
// A benchmark's figures against their targets. Each figure is printed as it is measured and, when
// `make bench` names a summary file in VAK_BENCH_SUMMARY, appended to it as one tab-separated line
// (benchmark, what, figure, target, ok/missed) for the summary table at the end of the run.
#include <QString>

#include <functional>

namespace bench {

class Results {
public:
    explicit Results(const char* benchmark);
    // A benchmark run at a size: its figures are listed under its name and the size.
    Results(const char* benchmark, int observations);

    // A figure that must stay below the target (strictly) or at most at it.
    bool below(const QString& what, double figure, double target, const char* unit, int decimals = 0);
    bool atMost(const QString& what, double figure, double target, const char* unit, int decimals = 2);
    // A figure that must reach the target.
    bool atLeast(const QString& what, double figure, double target, const char* unit, int decimals = 0);
    // A figure without a target, printed only.
    void note(const QString& what, double figure, const char* unit, int decimals = 0);
    // The processor time per row on a tenth of the rows against that at ten times them (below 1: the
    // program's own work per row grows with the database), printed only.
    void processorPerRowAgainstATenth(double tenthCpuMs, double cpuMs);
    // A check that is not a figure (rows stored, a count that must match); listed when it fails.
    bool check(const QString& what, bool ok);
    // The process's peak resident memory against a bound in MB.
    bool peakMemory(double limitMb);

    bool allMet() const { return m_allMet; }
    // 0 when every target was met, 1 otherwise; the benchmark's exit status.
    int exitCode() const { return m_allMet ? 0 : 1; }

private:
    bool record(const QString& what, const QString& figure, const QString& target, bool ok);

    QString m_benchmark;
    bool m_allMet = true;
};

// The sizes `make bench` runs the benchmarks that scale with the database at (observations), and
// the size a run asks for: the program's first argument, else the smaller one.
constexpr int SmallSize = 100000;
constexpr int LargeSize = 1000000;
int observationsArgument(int argc, char** argv);
// "100 000 obs" for the summary table.
QString sizeText(int observations);

// Peak resident set size of this process so far, in MB.
double peakMemoryMb();

// The processor time this process (all its threads) has used so far, in milliseconds: beside the
// wall-clock time, it shows whether the program's own work grows, apart from waiting for a server or a
// busy machine.
double processorMs();

// Milliseconds one run of the work takes.
double milliseconds(const std::function<void()>& work);
// The median and the best of `runs` runs in milliseconds; prepare runs untimed before each run.
double medianMs(int runs, const std::function<void()>& work, const std::function<void()>& prepare = {});
double bestMs(int runs, const std::function<void()>& work, const std::function<void()>& prepare = {});

// "12 345" for figures in the thousands.
QString grouped(double value, int decimals = 0);

} // namespace bench
