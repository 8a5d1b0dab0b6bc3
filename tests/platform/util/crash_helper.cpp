// Ends in the way asked for, with the crash report switched on or off:
//   crash_helper <on|off> <folder> <segv|abort|fpe|bus|ill|throw|event|handled>
// "event" throws a programming error from an event handler, "handled" one of the program's own errors.
#include "platform/util/CrashReport.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <sys/resource.h>

namespace {

// On a User event, throws std::runtime_error when ownError is set and std::logic_error otherwise;
// every other event goes to QObject.
class Thrower : public QObject {
public:
    explicit Thrower(bool ownError) : m_ownError(ownError) {}
    bool event(QEvent* e) override {
        if (e->type() == QEvent::User) {
            if (m_ownError)
                throw std::runtime_error("Tabellen er låst");
            throw std::logic_error("Fejl i en hændelse");
        }
        return QObject::event(e);
    }

private:
    bool m_ownError;
};

// The application runs under the crash guard. The override prints the text passed to
// unhandledException, so the calling test can find it on standard output.
class HelperApp : public vak::CrashGuardedApplication<QCoreApplication> {
public:
    using CrashGuardedApplication::CrashGuardedApplication;

protected:
    void unhandledException(const QString& text) override {
        std::printf("handled: %s\n", qPrintable(text));
        // Flushed at once so the line is written out before the process goes on to end.
        std::fflush(stdout);
    }
};

} // namespace

int main(int argc, char** argv) {
    // Exit code 2 marks wrong usage and 3 an unknown way to end.
    if (argc != 4)
        return 2;
    // A zero core-file limit keeps the deliberate crashes from writing core dumps.
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);

    HelperApp app(argc, argv);
    // With "off" the report is never enabled, so the same ending can be compared with and without
    // it.
    if (std::strcmp(argv[1], "on") == 0)
        vak::CrashReport::enable(QString::fromLocal8Bit(argv[2]), QStringLiteral("crash_helper"),
                                 QStringLiteral("3.1.3.07"));
    const char* how = argv[3];
    if (std::strcmp(how, "segv") == 0) {
        // The address is held in a volatile, so the write through it is kept and faults at run
        // time.
        volatile std::uintptr_t zero = 0;
        *reinterpret_cast<volatile int*>(zero) = 1;
    } else if (std::strcmp(how, "abort") == 0) {
        std::abort();
    } else if (std::strcmp(how, "fpe") == 0) {
        std::raise(SIGFPE);
    } else if (std::strcmp(how, "bus") == 0) {
        std::raise(SIGBUS);
    } else if (std::strcmp(how, "ill") == 0) {
        std::raise(SIGILL);
    } else if (std::strcmp(how, "throw") == 0) {
        throw std::runtime_error("Testfejl i hjælperen");
    } else if (std::strcmp(how, "event") == 0 || std::strcmp(how, "handled") == 0) {
        Thrower thrower(std::strcmp(how, "handled") == 0);
        // The posted event is delivered once exec runs the loop. The zero-delay timer then ends
        // the loop with exit code 0 if the process is still running.
        QCoreApplication::postEvent(&thrower, new QEvent(QEvent::User));
        QTimer::singleShot(0, &app, [] { QCoreApplication::exit(0); });
        return app.exec();
    }
    return 3;
}
