// Crash reports: a helper program crashes in each way with the reports switched on and off.
#include "platform/util/CrashReport.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

// What one helper run leaves behind: how it ended, its exit code, both output streams, and the
// report files found in the folder.
struct HelperRun {
    QProcess::ExitStatus status = QProcess::NormalExit;
    int code = 0;
    QString out;
    QString err;
    QStringList reports;
};

// Starts the helper given by CRASH_HELPER with the switch, the folder and the way to end. When the
// folder does not exist, the working directory falls back to the temp folder, so the
// missing-folder test can still start the process. It waits up to 30 seconds and then lists every
// file matching *_crash_*.
HelperRun runHelper(const QString& folder, const char* switchText, const char* how) {
    QProcess process;
    process.setWorkingDirectory(QDir(folder).exists() ? folder : QDir::tempPath());
    process.start(QStringLiteral(CRASH_HELPER), {QString::fromLatin1(switchText), folder, QString::fromLatin1(how)});
    process.waitForFinished(30000);
    HelperRun run;
    run.status = process.exitStatus();
    run.code = process.exitCode();
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    run.reports = QDir(folder).entryList({QStringLiteral("*_crash_*")}, QDir::Files);
    return run;
}

// Returns an empty string when the file cannot be opened.
QString readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// How the helper is told to end, whether that ends it by a signal, and the text after "Cause: " in
// its report.
struct Case {
    const char* how;
    bool crashes;      // ends by a signal
    const char* cause; // in the report
};

// Only "event" does not end by a signal: the exception leaves an event handler, a report is
// written, and the program goes on.
const Case kCases[] = {
    {"segv", true, "signal: SIGSEGV (invalid memory access) at address 0x0"},
    {"abort", true, "signal: SIGABRT"},
    {"fpe", true, "signal: SIGFPE"},
    {"bus", true, "signal: SIGBUS"},
    {"ill", true, "signal: SIGILL"},
    {"throw", true, "unhandled exception: std::runtime_error: Testfejl i hjælperen"},
    {"event", false, "exception in event handler: std::logic_error: Fejl i en hændelse"},
};

// With reports on, every way of ending leaves exactly one file, named program_crash_ plus 14
// digits plus .txt. It starts with the fixed header lines and names its cause. After "Backtrace:"
// it names the helper's functions, and standard error says where the report was written.
TEST(CrashReport, SwitchedOnEachWayOfEndingWritesOneReport) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.how);
        vaktest::ScratchDir dir;
        const HelperRun run = runHelper(dir.path(), "on", c.how);
        EXPECT_EQ(run.status, c.crashes ? QProcess::CrashExit : QProcess::NormalExit);
        ASSERT_EQ(run.reports.size(), 1) << run.err.toStdString();
        // The name is anchored at both ends, so any other file or extra text fails the match.
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^crash_helper_crash_\\d{14}\\.txt$"))
                        .match(run.reports.first())
                        .hasMatch())
            << run.reports.first().toStdString();
        const QString report = readAll(dir.file(run.reports.first()));
        EXPECT_TRUE(report.startsWith(QStringLiteral("Vaktavlen crash report\nProgram: crash_helper\n"
                                                     "Version: 3.1.3.07\nTime: ")));
        EXPECT_TRUE(report.contains(QStringLiteral("Cause: ") + QString::fromUtf8(c.cause))) << report.toStdString();
        // The backtrace names functions of the program that crashed.
        const qsizetype trace = report.indexOf(QStringLiteral("\nBacktrace:\n"));
        ASSERT_GT(trace, 0);
        EXPECT_TRUE(report.mid(trace).contains(QStringLiteral("crash_helper("))) << report.toStdString();
        EXPECT_TRUE(run.err.contains(QStringLiteral("Crash report written to ")));
        // The event case must also exit with code 0 after the program's own display has shown the
        // exception.
        if (!c.crashes) {
            EXPECT_EQ(run.code, 0);
            EXPECT_TRUE(run.out.contains(QStringLiteral("handled: std::logic_error: Fejl i en hændelse")));
        }
    }
}

// With reports off the helper ends the same way as with them on, but leaves no file and prints no
// report.
TEST(CrashReport, SwitchedOffNothingIsWritten) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.how);
        vaktest::ScratchDir dir;
        const HelperRun run = runHelper(dir.path(), "off", c.how);
        EXPECT_EQ(run.status, c.crashes ? QProcess::CrashExit : QProcess::NormalExit);
        EXPECT_TRUE(run.reports.isEmpty());
        EXPECT_FALSE(run.err.contains(QStringLiteral("Vaktavlen crash report")));
    }
    // The event handler's exception still reaches the program's own display.
    vaktest::ScratchDir dir;
    EXPECT_TRUE(runHelper(dir.path(), "off", "event").out.contains(QStringLiteral("handled: ")));
}

// One of the program's own errors leaving an event handler is shown and the program goes on: it did not
// crash, so no report is written.
TEST(CrashReport, HandledErrorInAnEventWritesNoReport) {
    // "handled" throws the program's own error out of an event handler. It exits normally with
    // code 0 and writes no report, even with reports on.
    vaktest::ScratchDir dir;
    const HelperRun run = runHelper(dir.path(), "on", "handled");
    EXPECT_EQ(run.status, QProcess::NormalExit);
    EXPECT_EQ(run.code, 0);
    EXPECT_TRUE(run.reports.isEmpty()) << run.reports.join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(run.out.contains(QStringLiteral("handled: std::runtime_error: Tabellen er låst")))
        << run.out.toStdString();
}

TEST(CrashReport, FolderThatTakesNoFileSendsTheReportToStandardError) {
    vaktest::ScratchDir dir;
    // The folder does not exist, so no file can be written there, and the whole report goes to
    // standard error instead.
    const HelperRun run = runHelper(dir.file(QStringLiteral("missing")), "on", "segv");
    EXPECT_EQ(run.status, QProcess::CrashExit);
    EXPECT_TRUE(run.err.contains(QStringLiteral("Vaktavlen crash report")));
    EXPECT_TRUE(run.err.contains(QStringLiteral("SIGSEGV")));
}

// Empty and "0" leave reports off; "1" and "ja" switch them on.
TEST(CrashReport, DebugValueSwitch) {
    EXPECT_FALSE(vak::CrashReport::switchedOnBy(QString()));
    EXPECT_FALSE(vak::CrashReport::switchedOnBy(QStringLiteral("0")));
    EXPECT_TRUE(vak::CrashReport::switchedOnBy(QStringLiteral("1")));
    EXPECT_TRUE(vak::CrashReport::switchedOnBy(QStringLiteral("ja")));
}

TEST(CrashReport, CaughtExceptionReportOnlyWhenOnAndHandlersComeOff) {
    vaktest::ScratchDir dir;
    // Before enable, reportException writes nothing and returns an empty path.
    EXPECT_EQ(vak::CrashReport::reportException(QStringLiteral("x"), QStringLiteral("y")), QString());
    vak::CrashReport::enable(dir.path(), QStringLiteral("Vaktavle3"), QStringLiteral("3.1.3.07"));
    // Taken after enable, so it is the terminate handler that enable installed; after disable, a
    // different one must be in place.
    const auto previous = std::get_terminate();
    const QString path = vak::CrashReport::reportException(QStringLiteral("event handler"), QStringLiteral("boom"));
    EXPECT_TRUE(path.startsWith(dir.path() + QStringLiteral("/Vaktavle3_crash_")));
    // A second report in the same second gets a file of its own.
    const QString second = vak::CrashReport::reportException(QStringLiteral("event handler"), QStringLiteral("igen"));
    // Two reports within one second must still get distinct file names.
    EXPECT_NE(second, path);
    EXPECT_TRUE(readAll(second).contains(QStringLiteral("Cause: exception in event handler: igen")));
    vak::CrashReport::disable();
    EXPECT_FALSE(vak::CrashReport::isEnabled());
    EXPECT_NE(std::get_terminate(), previous);
    // Calling sigaction with a null new action only reads the current one. After disable, SIGSEGV
    // must be back at SIG_DFL.
    struct sigaction now {};
    sigaction(SIGSEGV, nullptr, &now);
    EXPECT_EQ(now.sa_handler, SIG_DFL);
}

} // namespace
