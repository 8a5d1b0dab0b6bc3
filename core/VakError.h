#pragma once
// The program's error: a message for the user, shown by the default error dialog.
#include <QString>
#include <stdexcept>

class EVakError : public std::runtime_error {
public:
    explicit EVakError(const QString& message) : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString& message() const { return m_message; }

private:
    QString m_message;
};

// The user-facing text of any exception. A database error's details go to the log; never fails: when
// the log cannot be written, the first such text of the run also says so.
QString ExceptionMessage(const std::exception& e);
