/*
 * Writes a crash report when the process gets one of five fatal signals or std::terminate runs,
 * and on request for a caught exception. enable copies the folder, program and version into fixed
 * buffers and installs the handlers; the signal path then builds each line in fixed Text buffers
 * on the stack and writes it with write. g_writing lets only the first report go ahead; the signal
 * and terminate paths never clear it, while reportException clears it when done. disable restores
 * the signal actions and terminate handler saved by enable.
 */
#include "platform/util/CrashReport.h"

#include <QFile>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <cxxabi.h>
#include <exception>
#include <execinfo.h>
#include <fcntl.h>
#include <string>
#include <typeinfo>
#include <unistd.h>

namespace vak {

namespace {

// Everything the signal path needs is prepared here at enable(), so that it neither allocates nor
// takes a lock while it writes.
struct Settings {
    // Filled by enable and read by the handlers; each buffer is NUL-terminated and cut to fit.
    char folder[4096] = {};
    char program[256] = {};
    char version[256] = {};
};

Settings g_settings;
std::atomic<bool> g_enabled{false};
// Claimed by whichever report starts first; while it is set, crash handlers skip writing and only
// end the process.
std::atomic_flag g_writing = ATOMIC_FLAG_INIT;

constexpr int kSignals[] = {SIGSEGV, SIGABRT, SIGFPE, SIGBUS, SIGILL};
constexpr int kSignalCount = int(sizeof(kSignals) / sizeof(kSignals[0]));
// The actions in place before enable, one per kSignals entry in the same order, for disable to put
// back.
struct sigaction g_previous[kSignalCount];
std::terminate_handler g_previousTerminate = nullptr;

// Room to run on when the crash was the stack running out.
alignas(16) char g_altStack[64 * 1024];

void copyText(char* target, size_t size, const QString& text) {
    const QByteArray bytes = QFile::encodeName(text);
    // size - 1 leaves room for the terminator, so size must be at least 1; a 300-byte name copied
    // into program[256] keeps 255 bytes.
    const size_t n = qMin(size - 1, size_t(bytes.size()));
    std::memcpy(target, bytes.constData(), n);
    target[n] = '\0';
}

// A line built in a fixed buffer.
class Text {
public:
    Text& add(const char* s) {
        // Stops one short of the end, so the buffer stays terminated; text beyond 1023 characters
        // is dropped, and a null s adds nothing.
        while (s && *s && m_length < sizeof(m_buffer) - 1)
            m_buffer[m_length++] = *s++;
        m_buffer[m_length] = '\0';
        return *this;
    }
    // Digits come out lowest first and are copied back reversed, padded with leading zeros up to
    // width: number(7, 2) gives 07 and number(255, 0, 16) gives ff.
    Text& number(unsigned long long value, int width = 0, int base = 10) {
        char digits[32];
        int n = 0;
        do {
            digits[n++] = "0123456789abcdef"[value % unsigned(base)];
            value /= unsigned(base);
        } while (value && n < 32);
        while (n < width && n < 32)
            digits[n++] = '0';
        // Each digit goes through add, so the buffer's length limit still holds.
        char one[2] = {0, 0};
        while (n > 0) {
            one[0] = digits[--n];
            add(one);
        }
        return *this;
    }
    const char* c_str() const { return m_buffer; }
    size_t length() const { return m_length; }

private:
    char m_buffer[1024] = {};
    size_t m_length = 0;
};

void put(int fd, const Text& text) {
    const char* p = text.c_str();
    size_t left = text.length();
    // write may take only part of the text, so the loop resumes at the rest; EINTR retries, and
    // any other error or a zero-byte write gives up silently.
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        p += n;
        left -= size_t(n);
    }
}

struct UtcTime {
    long long year;
    unsigned month, day, hour, minute, second;
};

// Calendar date from days since 1970-01-01 (proleptic Gregorian), with no library call.
UtcTime utcNow() {
    const long long t = static_cast<long long>(::time(nullptr));
    long long days = t / 86400;
    long long rest = t % 86400;
    // Corrects truncating division for times before the epoch, so rest stays in 0..86399 and days
    // rounds down.
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    days += 719468;
    const long long era = (days >= 0 ? days : days - 146096) / 146097;
    const unsigned doe = unsigned(days - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned day = doy - (153 * mp + 2) / 5 + 1;
    // The year computed here starts in March: mp 0 becomes month 3 and mp 10 becomes month 1, and
    // January and February then count toward the next year.
    const unsigned month = mp < 10 ? mp + 3 : mp - 9;
    const long long year = yoe + era * 400 + (month <= 2 ? 1 : 0);
    return {year, month, day, unsigned(rest / 3600), unsigned(rest % 3600 / 60), unsigned(rest % 60)};
}

// Opens a new report file, or standard error when the folder takes none.
int openReport(const UtcTime& now, Text& path) {
    // Tries the plain name, then names with _2 up to _99; O_EXCL makes an existing file count as
    // taken, and any error other than EEXIST stops the search.
    for (int attempt = 1; attempt < 100; ++attempt) {
        path = Text();
        path.add(g_settings.folder).add("/").add(g_settings.program).add("_crash_");
        // Every field is zero-padded, so month 3 becomes 03 and the names sort by time.
        path.number(static_cast<unsigned long long>(now.year), 4).number(now.month, 2).number(now.day, 2);
        path.number(now.hour, 2).number(now.minute, 2).number(now.second, 2);
        if (attempt > 1)
            path.add("_").number(unsigned(attempt));
        path.add(".txt");
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd >= 0)
            return fd;
        if (errno != EEXIST)
            break;
    }
    // An empty path tells callers that no file was written; reportException then returns an empty
    // string.
    path = Text();
    return STDERR_FILENO;
}

// Writes one report. Safe to call from a signal handler.
void writeReport(const char* cause, const char* detail, Text& path) {
    const UtcTime now = utcNow();
    const int fd = openReport(now, path);
    Text head;
    head.add("Vaktavlen crash report\nProgram: ").add(g_settings.program);
    head.add("\nVersion: ").add(g_settings.version);
    head.add("\nTime: ").number(static_cast<unsigned long long>(now.year), 4).add("-").number(now.month, 2);
    head.add("-").number(now.day, 2).add(" ").number(now.hour, 2).add(":").number(now.minute, 2);
    head.add(":").number(now.second, 2).add(" UTC\nProcess: ").number(static_cast<unsigned long long>(::getpid()));
    head.add("\nCause: ").add(cause);
    // The separator is added only when a detail follows; the detail itself goes in its own buffer,
    // so a long head cannot crowd it out.
    if (detail && *detail)
        head.add(": ");
    put(fd, head);
    Text more;
    more.add(detail).add("\n\nBacktrace:\n");
    put(fd, more);
    void* frames[64];
    // At most 64 frames; backtrace_symbols_fd writes them straight to fd, one per line.
    const int count = ::backtrace(frames, 64);
    ::backtrace_symbols_fd(frames, count, fd);
    // Standard error is left open; a report file is synced and closed before the note naming it
    // goes to standard error.
    if (fd != STDERR_FILENO) {
        ::fsync(fd);
        ::close(fd);
        Text note;
        note.add("Crash report written to ").add(path.c_str()).add("\n");
        put(STDERR_FILENO, note);
    }
}

const char* signalName(int sig) {
    switch (sig) {
    case SIGSEGV:
        return "SIGSEGV (invalid memory access)";
    case SIGABRT:
        return "SIGABRT (abort)";
    case SIGFPE:
        return "SIGFPE (arithmetic error)";
    case SIGBUS:
        return "SIGBUS (bus error)";
    case SIGILL:
        return "SIGILL (illegal instruction)";
    default:
        return "signal";
    }
}

void onSignal(int sig, siginfo_t* info, void*) {
    // The first crash writes; a second one (say, the abort after an unhandled exception) only ends.
    if (!g_writing.test_and_set()) {
        Text detail;
        detail.add(signalName(sig));
        // Only for memory faults is the faulting address added, in hex without leading zeros.
        if (info && (sig == SIGSEGV || sig == SIGBUS)) {
            detail.add(" at address 0x")
                .number(static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(info->si_addr)), 0, 16);
        }
        Text path;
        writeReport("signal", detail.c_str(), path);
    }
    // The handler was reset on entry: the signal now ends the program as it would have.
    ::raise(sig);
}

std::string demangled(const char* name) {
    int status = 0;
    // __cxa_demangle returns a malloc'd string, hence free; when it fails, the mangled name is
    // kept.
    char* plain = abi::__cxa_demangle(name, nullptr, nullptr, &status);
    std::string result = (status == 0 && plain) ? plain : name;
    std::free(plain);
    return result;
}

std::string describeCurrent() {
    if (!std::current_exception())
        return "no exception";
    try {
        // Rethrows the pending exception so it can be caught by type; the check above makes sure
        // there is one to rethrow.
        throw;
    } catch (const std::exception& e) {
        return demangled(typeid(e).name()) + ": " + e.what();
    } catch (...) {
        // For exceptions not derived from std::exception, only the type name is known.
        const std::type_info* type = abi::__cxa_current_exception_type();
        return type ? demangled(type->name()) : std::string("unknown exception");
    }
}

[[noreturn]] void onTerminate() {
    if (!g_writing.test_and_set()) {
        // An empty text, meaning terminate ran with no exception pending, selects the other cause.
        const std::string text = std::current_exception() ? describeCurrent() : std::string();
        Text path;
        writeReport(text.empty() ? "terminate called without an exception" : "unhandled exception", text.c_str(), path);
    }
    // The earlier handler runs next, and abort follows in case it returns; that SIGABRT then only
    // re-raises, because g_writing is already set.
    if (g_previousTerminate)
        g_previousTerminate();
    std::abort();
}

} // namespace

void CrashReport::enable(const QString& folder, const QString& programName, const QString& versionText) {
    // The buffers are refreshed on every call, even when the handlers are already in place, so the
    // folder, name or version can change later.
    copyText(g_settings.folder, sizeof(g_settings.folder), folder);
    copyText(g_settings.program, sizeof(g_settings.program), programName);
    copyText(g_settings.version, sizeof(g_settings.version), versionText);
    // Handlers are installed only by the first call since the last disable.
    if (g_enabled.exchange(true))
        return;

    // The first backtrace loads what it needs; in a signal handler it must not have to.
    void* warmUp[2];
    ::backtrace(warmUp, 2);

    stack_t stack{};
    stack.ss_sp = g_altStack;
    stack.ss_size = sizeof(g_altStack);
    ::sigaltstack(&stack, nullptr);

    struct sigaction action {};
    action.sa_sigaction = onSignal;
    // SA_ONSTACK runs the handler on g_altStack, SA_RESETHAND puts the default action back on
    // entry so the handler's own raise ends the process, and SA_SIGINFO supplies the fault
    // address.
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    for (int i = 0; i < kSignalCount; ++i)
        ::sigaction(kSignals[i], &action, &g_previous[i]);
    g_previousTerminate = std::set_terminate(onTerminate);
}

void CrashReport::disable() {
    // Does nothing without an earlier enable; the alternate stack stays set.
    if (!g_enabled.exchange(false))
        return;
    for (int i = 0; i < kSignalCount; ++i)
        ::sigaction(kSignals[i], &g_previous[i], nullptr);
    std::set_terminate(g_previousTerminate);
    g_previousTerminate = nullptr;
}

bool CrashReport::isEnabled() {
    return g_enabled;
}

bool CrashReport::switchedOnBy(const QString& debugValue) {
    // Any non-empty value other than "0" switches reports on, so "false" or "no" do as well.
    return !debugValue.isEmpty() && debugValue != QStringLiteral("0");
}

QString CrashReport::describeCurrentException() {
    return QString::fromStdString(describeCurrent());
}

QString CrashReport::reportException(const QString& where, const QString& description) {
    // test_and_set both checks and claims the flag: a report already being written, or a crash
    // already reported, makes this return an empty string.
    if (!g_enabled || g_writing.test_and_set())
        return {};
    const QByteArray cause = QStringLiteral("exception in %1").arg(where).toUtf8();
    const QByteArray detail = description.toUtf8();
    Text path;
    writeReport(cause.constData(), detail.constData(), path);
    // Cleared again, so later exceptions and a later crash can still write.
    g_writing.clear();
    // The report file's path, or empty when the report went to standard error.
    return QFile::decodeName(path.c_str());
}

} // namespace vak
