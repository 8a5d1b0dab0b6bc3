#pragma once
// An error of writing or reading a zip archive.
#include <QString>

#include <stdexcept>

namespace vak {

class ZipError : public std::runtime_error {
public:
    explicit ZipError(const QString& message, bool cancelled = false);

    QString message() const { return QString::fromUtf8(what()); }
    // The writing was stopped by the progress callback.
    bool cancelled() const { return m_cancelled; }

private:
    bool m_cancelled;
};

} // namespace vak
