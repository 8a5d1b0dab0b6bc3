#pragma once
// The version record embedded in a program file, as read back from disk.
#include <QHash>
#include <QString>

#include <optional>

namespace vak {

// Values of one program's version record, by language block and value name.
class VersionRecord {
public:
    // The record of the program file, or nothing when the file carries none
    // (not readable, not ELF, no record section, or a record of another layout).
    static std::optional<VersionRecord> readFromFile(const QString& fileName);

    // Parses the raw section contents; nothing when the magic text is missing.
    static std::optional<VersionRecord> parse(const QByteArray& raw);

    // The value called name in the given language block; empty when the block lacks it.
    QString value(const QString& name, const QString& language) const;

private:
    QHash<QString, QString> m_values; // "<language>\<name>" -> value
};

} // namespace vak
