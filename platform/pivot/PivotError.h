#pragma once
// An error of the pivot components, with a text for the user.
#include <QString>

#include <stdexcept>

namespace vak {

class PivotError : public std::runtime_error {
public:
    explicit PivotError(const QString& message) : std::runtime_error(message.toStdString()), m_message(message) {}
    QString message() const { return m_message; }

private:
    QString m_message;
};

} // namespace vak
