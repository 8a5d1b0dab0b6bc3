#pragma once
// Reads one named section of an ELF file from disk.
#include <QByteArray>
#include <QString>

#include <optional>

namespace vak {

// The contents of the section called sectionName, or nothing when the file cannot be read,
// is not an ELF file, has no such section or the section is larger than maxSize.
// Both ELF classes and byte orders are read; a damaged header gives nothing.
std::optional<QByteArray> readElfSection(const QString& fileName, const QByteArray& sectionName, qint64 maxSize);

} // namespace vak
