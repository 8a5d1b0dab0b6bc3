#pragma once
// A file-name mask in the classic desktop form, matched without regard to case.
#include <QRegularExpression>
#include <QString>

namespace vak {

// "*" stands for any run of characters, "?" for one character; a mask ending in ".*" also
// matches names without an extension, so "*.*" matches every name.
class FileMask {
public:
    explicit FileMask(const QString& mask);
    bool matches(const QString& fileName) const;

private:
    QRegularExpression m_pattern;
};

} // namespace vak
