/*
 * Reads the version record from a program file's ELF section and turns its NUL-separated texts
 * into a lookup keyed by "<language>\<name>". readFromFile hands the section bytes to parse, and
 * value joins the two parts of a key the way the record stores them.
 */
#include "platform/util/VersionRecord.h"

#include "platform/util/ElfSection.h"
#include "platform/util/VersionRecordFormat.h"

#include <QList>

namespace vak {

namespace {
// Upper bound passed to readElfSection for the size of the record section.
constexpr qint64 kMaxRecordSize = 64 * 1024;
}

std::optional<VersionRecord> VersionRecord::readFromFile(const QString& fileName) {
    const std::optional<QByteArray> raw =
        readElfSection(fileName, QByteArrayLiteral(VAK_VERSION_RECORD_SECTION), kMaxRecordSize);
    if (!raw)
        return std::nullopt;
    return parse(*raw);
}

std::optional<VersionRecord> VersionRecord::parse(const QByteArray& raw) {
    // Texts are NUL-terminated; anything after the last NUL (padding, damage) is dropped.
    QList<QByteArray> texts = raw.split('\0');
    texts.removeLast();
    if (texts.isEmpty() || texts.first() != VAK_VERSION_RECORD_MAGIC)
        return std::nullopt;
    VersionRecord record;
    // Keys sit at odd positions with their values after them. A key with no value after it is
    // dropped, an empty key is skipped, and insert replaces, so a repeated key keeps its last
    // value.
    for (qsizetype i = 1; i + 1 < texts.size(); i += 2) {
        if (!texts[i].isEmpty())
            record.m_values.insert(QString::fromUtf8(texts[i]), QString::fromUtf8(texts[i + 1]));
    }
    return record;
}

QString VersionRecord::value(const QString& name, const QString& language) const {
    // E.g. language "040604E4" and name "FileVersion" look up "040604E4\FileVersion"; a missing
    // key gives an empty QString.
    return m_values.value(language + QLatin1Char('\\') + name);
}

} // namespace vak
