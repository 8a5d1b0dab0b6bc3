/*
 * Turns exceptions into the text the user sees and shows that text in the error dialog.
 * ExceptionMessage returns the program's own message for an EVakError, passes a database error's
 * detail to the log function set through SetErrorLogFunction, and uses what() for any other
 * exception. ShowDefaultErrorDialog rethrows the exception being handled to choose its text; the
 * exception_ptr overload rethrows a stored exception so that the first overload sees it as
 * current.
 */
#include "core/VakError.h"

#include "platform/db/DataSetError.h"
#include "platform/db/DbError.h"
#include "platform/ui/Prompts.h"

#include <exception>

namespace {

// A function-local static, so the log function exists before any caller sets or reads it.
TErrorLogFunction& errorLog() {
    static TErrorLogFunction log;
    return log;
}

// Whether this run has told the user that the log cannot be written: told once per run.
bool logFailureTold = false;

} // namespace

void SetErrorLogFunction(TErrorLogFunction log) {
    errorLog() = std::move(log);
    // A newly installed log function gets its own single notice of failure.
    logFailureTold = false;
}

QString ExceptionMessage(const std::exception& e) {
    if (const auto* vak = dynamic_cast<const EVakError*>(&e))
        return vak->message();
    if (const auto* db = dynamic_cast<const vak::DbError*>(&e)) {
        // With no detail or no log function there is nothing to write, so only the message is
        // returned.
        if (db->detail().isEmpty() || !errorLog())
            return db->message();
        try {
            errorLog()(QStringLiteral("Databasefejl"), db->message() + QStringLiteral(" :: ") + db->detail());
        } catch (const std::exception& logError) {
            // The error to show is the database's; the log's own failure is mentioned once.
            if (!logFailureTold) {
                logFailureTold = true;
                return db->message() + QStringLiteral("\r\rProgrammets log kan ikke skrives: ") +
                       QString::fromUtf8(logError.what());
            }
        }
        // Reached after a successful write and after every log failure past the first one of the
        // run.
        return db->message();
    }
    return QString::fromUtf8(e.what());
}

void ShowDefaultErrorDialog(const QString& fallbackText) {
    QString text = fallbackText;
    // A bare throw with no exception being handled would call std::terminate, so the fallback text
    // is shown instead.
    if (std::current_exception()) {
        try {
            throw;
        } catch (const vak::SilentAbort&) {
            return;
        } catch (const std::exception& e) {
            text = ExceptionMessage(e);
        } catch (...) {
        }
    }
    vak::MessageDlg(text, vak::DialogType::Error, vak::mbOK);
}

void ShowDefaultErrorDialog(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (...) {
        ShowDefaultErrorDialog();
    }
}
