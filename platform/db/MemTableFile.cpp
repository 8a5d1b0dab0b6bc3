/*
 * Encodes a memory table image as a binary file and decodes it back. The file has a 12-byte header
 * (mark, format version, flags), a body, and an 8-byte trailer made of an end mark and a checksum
 * of the body. The body holds the field definitions, the index definitions, the current index
 * name, a row count, and then each row's values in field order. Each value is written as a
 * presence byte followed by a form chosen by the field's category. load checks the mark, version,
 * trailer and checksum before decoding, and bounds every count by the bytes left. Any mismatch is
 * reported as a damaged file.
 */
#include "platform/db/MemTableFile.h"

#include "platform/db/BinaryStream.h"
#include "platform/db/Checksum.h"
#include "platform/db/DataSetError.h"
#include "platform/db/FieldValue.h"
#include "platform/util/SafeSaveFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace vak {

namespace {

const QByteArray Magic("VAKMTAB\x1a", 8);
const QByteArray EndMark("END!", 4);
// 8 bytes of mark plus a 2-byte version and 2 bytes of flags.
constexpr int HeaderSize = 12; // magic, version, flags
constexpr int TrailerSize = 8; // end mark, CRC

void writeValue(BinaryWriter& w, FieldCategory category, const QVariant& v) {
    const bool present = v.isValid();
    // Null is a single 0 byte. Any other value is a 1 byte followed by its data.
    w.u8(present ? 1 : 0);
    if (!present)
        return;
    switch (category) {
    case FieldCategory::Integer:
        w.i64(v.toLongLong());
        break;
    case FieldCategory::Float:
        w.f64(v.toDouble());
        break;
    case FieldCategory::Boolean:
        w.u8(v.toBool() ? 1 : 0);
        break;
    case FieldCategory::Date:
        // A date is stored as its Julian day, and a time as milliseconds since midnight. A
        // date-time stores both.
        w.i64(v.toDate().toJulianDay());
        break;
    case FieldCategory::Time:
        w.i32(v.toTime().msecsSinceStartOfDay());
        break;
    case FieldCategory::DateTime: {
        const QDateTime dt = v.toDateTime();
        w.i64(dt.date().toJulianDay());
        w.i32(dt.time().msecsSinceStartOfDay());
        break;
    }
    case FieldCategory::Bytes:
        w.bytes(v.toByteArray());
        break;
    default:
        // Text is written from the value itself, without a copy.
        if (v.typeId() == QMetaType::QString)
            w.utf8Text(*static_cast<const QString*>(v.constData()));
        else
            w.utf8Text(v.toString());
        break;
    }
}

QVariant readValue(BinaryReader& r, FieldCategory category) {
    if (r.u8() == 0)
        return {};
    switch (category) {
    case FieldCategory::Integer:
        return r.i64();
    case FieldCategory::Float:
        return r.f64();
    case FieldCategory::Boolean:
        return r.u8() != 0;
    case FieldCategory::Date:
        return QDate::fromJulianDay(r.i64());
    case FieldCategory::Time:
        return QTime::fromMSecsSinceStartOfDay(r.i32());
    case FieldCategory::DateTime: {
        const qint64 jd = r.i64();
        const qint32 ms = r.i32();
        return QDateTime(QDate::fromJulianDay(jd), QTime::fromMSecsSinceStartOfDay(ms));
    }
    case FieldCategory::Bytes:
        return r.bytes();
    default:
        return r.utf8Text();
    }
}

QString shown(const QString& path) {
    return QDir::toNativeSeparators(path);
}

[[noreturn]] void damaged(const QString& path) {
    throw DataSetError(QStringLiteral("Tabelfilen %1 er afkortet eller beskadiget.").arg(shown(path)),
                       DbErrorCode::Corrupt);
}

} // namespace

void MemTableFile::save(const QString& path, const MemTableImage& image) {
    try {
        SafeSaveFile::writeFile(path, encode(image));
    } catch (const FileWriteError& e) {
        throw DataSetError(e.message(), DbErrorCode::Io);
    }
}

QByteArray MemTableFile::encode(const MemTableImage& image) {
    QByteArray data = Magic;
    // A rough size: eight bytes per value plus the header and trailer. For example, 100 rows of 5
    // fields reserve 4020 bytes.
    data.reserve(HeaderSize + image.rows.size() * image.fields.size() * 8 + TrailerSize);
    BinaryWriter w(data);
    w.u16(FormatVersion);
    // The flags word is written as zero.
    w.u16(0);
    w.u32(quint32(image.fields.size()));
    QList<FieldCategory> categories;
    for (const MemTableFieldDef& f : image.fields) {
        w.string(f.column.name);
        w.i32(qint32(f.column.type));
        w.i32(f.column.size);
        w.u8(f.column.required ? 1 : 0);
        w.string(f.column.defaultText);
        w.string(f.displayLabel);
        w.u8(f.visible ? 1 : 0);
        w.i32(f.displayWidth);
        categories.append(fieldCategory(f.column.type));
    }
    w.u32(quint32(image.indexes.size()));
    for (const IndexDef& i : image.indexes) {
        w.string(i.name);
        w.string(i.fields);
        w.i32(i.options);
    }
    w.string(image.indexName);
    w.u64(quint64(image.rows.size()));
    static const QVariant none;
    for (const QVector<QVariant>& row : image.rows)
        for (qsizetype c = 0; c < categories.size(); ++c)
            writeValue(w, categories[c], c < row.size() ? row[c] : none);
    // The checksum covers everything after the header up to the end mark. The header is excluded
    // because it is checked separately when loading.
    const quint16 checksum = crc16Iso3309(data.constData() + HeaderSize, data.size() - HeaderSize);
    data.append(EndMark);
    // The 16-bit checksum is widened to four bytes, which completes the 8-byte trailer after the
    // 4-byte end mark.
    w.u32(checksum);
    return data;
}

MemTableImage MemTableFile::load(const QString& path) {
    QFile file(path);
    // Tells apart a missing file and one that exists but cannot be opened.
    if (!file.open(QIODevice::ReadOnly))
        throw DataSetError(QFileInfo::exists(path) ? QStringLiteral("Tabelfilen %1 kan ikke læses.").arg(shown(path))
                                                   : QStringLiteral("Tabelfilen %1 findes ikke.").arg(shown(path)),
                           DbErrorCode::Io);
    const QByteArray data = file.readAll();
    // The mark is checked before the size, so a short file that begins differently is reported as
    // not this program's file.
    if (!data.startsWith(Magic))
        throw DataSetError(QStringLiteral("Filen %1 er ikke en tabelfil fra dette program.").arg(shown(path)),
                           DbErrorCode::NotOurFile);
    if (data.size() < HeaderSize)
        damaged(path);
    BinaryReader header(data.constData() + Magic.size(), 4);
    const quint16 version = header.u16();
    // Older format versions are accepted. Only a version above the one this code writes is
    // refused.
    if (version > FormatVersion)
        throw DataSetError(QStringLiteral("Tabelfilen %1 er skrevet af en nyere version af programmet (format %2).")
                               .arg(shown(path))
                               .arg(version));
    // The end mark must sit exactly eight bytes before the end, which catches a file cut short.
    if (data.size() < HeaderSize + TrailerSize || QByteArrayView(data).sliced(data.size() - TrailerSize, 4) != EndMark)
        damaged(path);
    const qsizetype bodySize = data.size() - HeaderSize - TrailerSize;
    // The last four bytes hold the checksum, read as a whole 32-bit value and compared with the
    // 16-bit checksum of the body.
    const quint32 checksum = BinaryReader(data.constData() + data.size() - 4, 4).u32();
    if (checksum != crc16Iso3309(data.constData() + HeaderSize, bodySize))
        damaged(path);

    MemTableImage image;
    BinaryReader r(data.constData() + HeaderSize, bodySize);
    const quint32 fieldCount = r.u32();
    // A count larger than the body itself cannot be genuine, so it is refused before the loop uses
    // it.
    if (!r.ok() || fieldCount > quint32(bodySize))
        damaged(path);
    QList<FieldCategory> categories;
    for (quint32 i = 0; i < fieldCount; ++i) {
        MemTableFieldDef f;
        f.column.name = r.string();
        f.column.type = FieldType(r.i32());
        f.column.size = r.i32();
        f.column.required = r.u8() != 0;
        f.column.defaultText = r.string();
        f.displayLabel = r.string();
        f.visible = r.u8() != 0;
        f.displayWidth = r.i32();
        categories.append(fieldCategory(f.column.type));
        image.fields.append(f);
    }
    const quint32 indexCount = r.u32();
    if (!r.ok() || indexCount > quint32(bodySize))
        damaged(path);
    for (quint32 i = 0; i < indexCount; ++i) {
        IndexDef d;
        d.name = r.string();
        d.fields = r.string();
        d.options = r.i32();
        image.indexes.append(d);
    }
    image.indexName = r.string();
    const quint64 rowCount = r.u64();
    // Every value takes at least its presence byte.
    if (!r.ok() || rowCount > quint64(r.remaining()) / std::max<quint64>(fieldCount, 1))
        damaged(path);
    image.rows.reserve(qsizetype(rowCount));
    for (quint64 n = 0; n < rowCount; ++n) {
        QVector<QVariant> row;
        row.reserve(fieldCount);
        for (const FieldCategory category : categories)
            row.append(readValue(r, category));
        if (!r.ok())
            damaged(path);
        image.rows.append(std::move(row));
    }
    // Bytes left over after the last row also mean the file is damaged.
    if (!r.atEnd())
        damaged(path);
    return image;
}

} // namespace vak
