#pragma once
// Crash reports. Once switched on, a fatal signal (SIGSEGV, SIGABRT, SIGFPE, SIGBUS, SIGILL), an
// exception that nobody catches, or one that escapes an event handler writes
// "<program>_crash_<yyyymmddhhnnss>.txt" (UTC) into the given folder: the time, the program's version,
// the cause and a backtrace. A report that cannot be written there goes to standard error. After a
// fatal signal the program still ends the way it would have. Switched off, nothing is installed.
#include <QCoreApplication>
#include <QString>

#include <stdexcept>

namespace vak {

class CrashReport {
public:
    // Installs the handlers; called again, it only changes the folder, program name and version.
    static void enable(const QString& folder, const QString& programName, const QString& versionText);
    // Puts back the handlers that were there before enable().
    static void disable();
    static bool isEnabled();

    // Whether a SYSTEM/DEBUG value switches the reports on: set and not "0".
    static bool switchedOnBy(const QString& debugValue);

    // Inside a catch block: the exception being handled as "<type>: <message>".
    static QString describeCurrentException();
    // Writes a report for an exception that was caught; returns the file's path, or an empty text
    // when the reports are off or it went to standard error.
    static QString reportException(const QString& where, const QString& description);
};

// An application whose event handlers may throw: the exception goes to the crash report (when it is
// switched on) and then to unhandledException(), and the program goes on with the next event.
template <class Base> class CrashGuardedApplication : public Base {
public:
    using Base::Base;

    bool notify(QObject* receiver, QEvent* event) override {
        try {
            return Base::notify(receiver, event);
        } catch (const std::runtime_error&) {
            // The program's own errors (database, server, files, checks) are shown to the user; the
            // program goes on as it would after any message, so no crash report is written.
            unhandledException(CrashReport::describeCurrentException());
            return false;
        } catch (...) {
            const QString text = CrashReport::describeCurrentException();
            CrashReport::reportException(QStringLiteral("event handler"), text);
            unhandledException(text);
            return false;
        }
    }

protected:
    // Shows the error to the user; here only a warning on standard error.
    virtual void unhandledException(const QString& text) { qWarning("%s", qPrintable(text)); }
};

} // namespace vak
