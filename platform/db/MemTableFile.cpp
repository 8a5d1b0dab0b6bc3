#include "platform/db/MemTableFile.h"

#include "platform/db/DataSetError.h"
#include "platform/db/FieldValue.h"

#include <QBuffer>
#include <QDataStream>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace vak {

namespace {

const QByteArray Magic("VAKMTAB\x1a", 8);
const QByteArray EndMark("END!", 4);
constexpr int HeaderSize = 12;   // magic, version, flags
constexpr int TrailerSize = 8;   // end mark, CRC

quint32 bodyChecksum(const char* data, qsizetype size) {
    return qChecksum(QByteArrayView(data, size), Qt::ChecksumIso3309);
}

void prepare(QDataStream& s) {
    s.setVersion(QDataStream::Qt_6_0);
    s.setByteOrder(QDataStream::BigEndian);
    s.setFloatingPointPrecision(QDataStream::DoublePrecision);
}

void writeValue(QDataStream& s, FieldType type, const QVariant& stored) {
    const QVariant& v = stored;
    s << quint8(v.isValid() ? 1 : 0);
    if (!v.isValid())
        return;
    switch (fieldCategory(type)) {
    case FieldCategory::Integer: s << qint64(v.toLongLong()); break;
    case FieldCategory::Float: s << v.toDouble(); break;
    case FieldCategory::Boolean: s << quint8(v.toBool() ? 1 : 0); break;
    case FieldCategory::Date: s << qint64(v.toDate().toJulianDay()); break;
    case FieldCategory::Time: s << qint32(v.toTime().msecsSinceStartOfDay()); break;
    case FieldCategory::DateTime: {
        const QDateTime dt = v.toDateTime();
        s << qint64(dt.date().toJulianDay()) << qint32(dt.time().msecsSinceStartOfDay());
        break;
    }
    case FieldCategory::Bytes: s << v.toByteArray(); break;
    default: s << v.toString().toUtf8(); break;
    }
}

QVariant readValue(QDataStream& s, FieldType type) {
    quint8 present = 0;
    s >> present;
    if (present == 0)
        return {};
    switch (fieldCategory(type)) {
    case FieldCategory::Integer: { qint64 n = 0; s >> n; return n; }
    case FieldCategory::Float: { double d = 0; s >> d; return d; }
    case FieldCategory::Boolean: { quint8 b = 0; s >> b; return b != 0; }
    case FieldCategory::Date: { qint64 jd = 0; s >> jd; return QDate::fromJulianDay(jd); }
    case FieldCategory::Time: { qint32 ms = 0; s >> ms; return QTime::fromMSecsSinceStartOfDay(ms); }
    case FieldCategory::DateTime: {
        qint64 jd = 0;
        qint32 ms = 0;
        s >> jd >> ms;
        return QDateTime(QDate::fromJulianDay(jd), QTime::fromMSecsSinceStartOfDay(ms));
    }
    case FieldCategory::Bytes: { QByteArray b; s >> b; return b; }
    default: { QByteArray t; s >> t; return QString::fromUtf8(t); }
    }
}

[[noreturn]] void damaged(const QString& path) {
    throw DataSetError(QStringLiteral("The memory-table file '%1' is truncated or damaged").arg(path),
                       DbErrorCode::Corrupt);
}

} // namespace

void MemTableFile::save(const QString& path, const MemTableImage& image) {
    QByteArray body;
    {
        QBuffer buffer(&body);
        buffer.open(QIODevice::WriteOnly);
        QDataStream s(&buffer);
        prepare(s);
        s << quint32(image.fields.size());
        for (const MemTableFieldDef& f : image.fields)
            s << f.column.name << qint32(f.column.type) << qint32(f.column.size) << quint8(f.column.required)
              << f.column.defaultText << f.displayLabel << quint8(f.visible) << qint32(f.displayWidth);
        s << quint32(image.indexes.size());
        for (const IndexDef& i : image.indexes)
            s << i.name << i.fields << qint32(i.options);
        s << image.indexName;
        s << quint64(image.rows.size());
        for (const QVector<QVariant>& row : image.rows)
            for (int c = 0; c < image.fields.size(); ++c)
                writeValue(s, image.fields[c].column.type, row.value(c));
    }
    QByteArray header = Magic;
    {
        QDataStream s(&header, QIODevice::Append);
        prepare(s);
        s << FormatVersion << quint16(0);
    }
    QByteArray trailer = EndMark;
    {
        QDataStream s(&trailer, QIODevice::Append);
        prepare(s);
        s << bodyChecksum(body.constData(), body.size());
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw DataSetError(QStringLiteral("Cannot write '%1': %2").arg(path, file.errorString()));
    file.write(header);
    file.write(body);
    file.write(trailer);
    if (!file.commit())
        throw DataSetError(QStringLiteral("Cannot write '%1': %2").arg(path, file.errorString()));
}

MemTableImage MemTableFile::load(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw DataSetError(QStringLiteral("Cannot open '%1': %2").arg(path, file.errorString()));
    const QByteArray data = file.readAll();
    if (!data.startsWith(Magic))
        throw DataSetError(QStringLiteral("'%1' is not a memory-table file").arg(path), DbErrorCode::NotOurFile);
    if (data.size() < HeaderSize)
        damaged(path);
    quint16 version = 0, flags = 0;
    {
        QDataStream s(data.mid(Magic.size(), 4));
        prepare(s);
        s >> version >> flags;
    }
    if (version > FormatVersion)
        throw DataSetError(QStringLiteral("'%1' was written by a newer program (memory-table format %2)")
                               .arg(path)
                               .arg(version));
    if (data.size() < HeaderSize + TrailerSize || data.mid(data.size() - TrailerSize, 4) != EndMark)
        damaged(path);
    const qsizetype bodySize = data.size() - HeaderSize - TrailerSize;
    quint32 checksum = 0;
    {
        QDataStream s(data.mid(data.size() - 4));
        prepare(s);
        s >> checksum;
    }
    if (checksum != bodyChecksum(data.constData() + HeaderSize, bodySize))
        damaged(path);

    MemTableImage image;
    QByteArray body = data.mid(HeaderSize, bodySize);
    QDataStream s(body);
    prepare(s);
    quint32 fieldCount = 0;
    s >> fieldCount;
    if (s.status() != QDataStream::Ok || fieldCount > quint32(bodySize))
        damaged(path);
    for (quint32 i = 0; i < fieldCount; ++i) {
        MemTableFieldDef f;
        qint32 type = 0, size = 0, width = 0;
        quint8 required = 0, visible = 1;
        s >> f.column.name >> type >> size >> required >> f.column.defaultText >> f.displayLabel >> visible >> width;
        f.column.type = FieldType(type);
        f.column.size = size;
        f.column.required = required != 0;
        f.visible = visible != 0;
        f.displayWidth = width;
        image.fields.append(f);
    }
    quint32 indexCount = 0;
    s >> indexCount;
    if (s.status() != QDataStream::Ok || indexCount > quint32(bodySize))
        damaged(path);
    for (quint32 i = 0; i < indexCount; ++i) {
        IndexDef d;
        qint32 options = 0;
        s >> d.name >> d.fields >> options;
        d.options = options;
        image.indexes.append(d);
    }
    quint64 rowCount = 0;
    s >> image.indexName >> rowCount;
    if (s.status() != QDataStream::Ok || (fieldCount > 0 && rowCount * fieldCount > quint64(bodySize)))
        damaged(path);
    image.rows.reserve(qsizetype(rowCount));
    for (quint64 r = 0; r < rowCount; ++r) {
        QVector<QVariant> row(fieldCount);
        for (quint32 c = 0; c < fieldCount; ++c)
            row[c] = readValue(s, image.fields[int(c)].column.type);
        if (s.status() != QDataStream::Ok)
            damaged(path);
        image.rows.append(std::move(row));
    }
    if (!s.atEnd())
        damaged(path);
    return image;
}

} // namespace vak
