#pragma once
// The program's error: a message for the user, shown by the default error dialog.
#include <QString>
#include <exception>
#include <functional>
#include <stdexcept>

class EVakError : public std::runtime_error {
public:
    explicit EVakError(const QString& message) : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString& message() const { return m_message; }

private:
    QString m_message;
};

// The user-facing text of any exception. A database error's details go to the error log; never fails:
// when the log cannot be written, the first such text of the run also says so.
QString ExceptionMessage(const std::exception& e);

// Writes an event with its text to the running program's log, raising when it cannot; the data module
// installs it at its creation (which starts a run). Unset, ExceptionMessage writes no detail.
using TErrorLogFunction = std::function<void(const QString& event, const QString& text)>;
void SetErrorLogFunction(TErrorLogFunction log);

// The default error dialog for the exception being handled (call inside a catch block); a silent
// abort shows nothing.
void ShowDefaultErrorDialog(const QString& fallbackText = QString());
// The same for an exception caught earlier.
void ShowDefaultErrorDialog(std::exception_ptr error);
