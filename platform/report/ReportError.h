#pragma once
// A report layout that cannot be loaded, saved or filled; the text is for the user.
#include <QString>

#include <stdexcept>

namespace vak {

class ReportError : public std::runtime_error {
public:
    explicit ReportError(const QString& message) : std::runtime_error(message.toStdString()), m_message(message) {}
    QString message() const { return m_message; }

private:
    QString m_message;
};

} // namespace vak
