/*
 * Keeps rows of values in a temporary file in a compact tagged encoding. write encodes a row,
 * prefixes its byte length, appends it to a pending buffer and returns its place. Places are
 * offsets counted over the file plus the pending bytes, and the buffer goes to the file once it
 * reaches FlushAt. read visits places in ascending order and serves them from the pending bytes or
 * from blocks read from the file. SpilledRows connects this to the pager: a record's stored field
 * holds the place times two, and its low bit says whether the values still need converting from
 * the result's form.
 */
#include "platform/db/RowSpill.h"

#include "platform/db/DataRecord.h"
#include "platform/db/DbError.h"
#include "platform/db/StorageValue.h"

#include <QDataStream>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QIODevice>
#include <QTime>

#include <algorithm>
#include <cstring>

namespace vak {

namespace {

// Each value is written as one tag byte followed by its payload. decode fails on any tag outside
// this list.
enum Tag : quint8 {
    Null = 0,
    False,
    True,
    Integer,       // zigzag variable-length
    Real,          // 8 bytes
    Latin1Text,    // length, bytes
    Utf16Text,     // length in characters, 2 bytes each
    Bytes,         // length, bytes
    Date,          // zigzag Julian day
    Time,          // milliseconds of the day
    LocalDateTime, // zigzag Julian day, milliseconds of the day
    Streamed,      // length, QDataStream of the QVariant
    EmptyText,     // a text of no characters (null or empty as held)
    NullText,
};

constexpr qsizetype FlushAt = 1 << 20;   // bytes gathered before they are written
constexpr qsizetype ReadBlock = 1 << 16; // bytes read at a time for rows close together

// Writes 7 bits per byte, low bits first, with the high bit set on every byte but the last: 300
// becomes 0xAC 0x02.
void putNumber(QByteArray& out, quint64 n) {
    while (n >= 0x80) {
        out.append(char(n | 0x80));
        n >>= 7;
    }
    out.append(char(n));
}

// Zigzag maps 0, -1, 1, -2 to 0, 1, 2, 3 so small negatives stay short: -3 becomes 5.
void putSigned(QByteArray& out, qint64 n) {
    putNumber(out, (quint64(n) << 1) ^ quint64(n >> 63));
}

// Returns false when the bytes run out, or after ten bytes without a final byte, that is, once the
// shift would pass 63.
bool getNumber(const char*& p, const char* end, quint64& n) {
    n = 0;
    for (int shift = 0; p < end && shift < 64; shift += 7) {
        const quint8 b = quint8(*p++);
        n |= quint64(b & 0x7f) << shift;
        if (!(b & 0x80))
            return true;
    }
    return false;
}

bool getSigned(const char*& p, const char* end, qint64& n) {
    quint64 u = 0;
    if (!getNumber(p, end, u))
        return false;
    // Undoes the zigzag mapping: 5 gives 2 ^ -1, which is -3.
    n = qint64(u >> 1) ^ -qint64(u & 1);
    return true;
}

// True when every UTF-16 unit fits in one byte, so the text can be stored at one byte per
// character.
bool isLatin1(const QString& s) {
    for (const QChar c : s)
        if (c.unicode() > 0xff)
            return false;
    return true;
}

// The fallback for values that have no compact form. The whole QVariant, type included, goes
// through QDataStream behind a length prefix.
void putStreamed(QByteArray& out, const QVariant& v) {
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream << v;
    out.append(char(Streamed));
    putNumber(out, quint64(bytes.size()));
    out.append(bytes);
}

} // namespace

RowSpill::RowSpill() {
    m_file.setFileTemplate(QDir::temp().filePath(QStringLiteral("vaktavle-rows-XXXXXX")));
}

RowSpill::~RowSpill() = default;

void RowSpill::encode(const QVector<QVariant>& values, QByteArray& out) {
    // A row starts with its value count. decode resizes to this count before reading the values.
    putNumber(out, quint64(values.size()));
    for (const QVariant& v : values) {
        switch (v.typeId()) {
        case QMetaType::UnknownType:
            out.append(char(Null));
            break;
        case QMetaType::Bool:
            out.append(char(v.toBool() ? True : False));
            break;
        case QMetaType::LongLong:
            out.append(char(Integer));
            putSigned(out, v.toLongLong());
            break;
        case QMetaType::Double: {
            out.append(char(Real));
            const double d = v.toDouble();
            // The double's raw bytes are written in host order, and decode copies them back the
            // same way.
            out.append(reinterpret_cast<const char*>(&d), sizeof d);
            break;
        }
        case QMetaType::QString: {
            const QString s = v.toString();
            // Null and empty strings get separate tags, so the difference survives the round trip.
            if (s.isEmpty()) {
                out.append(char(s.isNull() ? NullText : EmptyText));
            } else if (isLatin1(s)) {
                out.append(char(Latin1Text));
                putNumber(out, quint64(s.size()));
                out.append(s.toLatin1());
            } else {
                out.append(char(Utf16Text));
                putNumber(out, quint64(s.size()));
                out.append(reinterpret_cast<const char*>(s.utf16()), s.size() * 2);
            }
            break;
        }
        case QMetaType::QByteArray: {
            const QByteArray b = v.toByteArray();
            // A null byte array is streamed, because the Bytes tag with length 0 would decode as
            // empty but not null.
            if (b.isNull()) {
                putStreamed(out, v);
                break;
            }
            out.append(char(Bytes));
            putNumber(out, quint64(b.size()));
            out.append(b);
            break;
        }
        case QMetaType::QDate: {
            const QDate d = v.toDate();
            // An invalid date has no Julian day to store, so it is streamed instead.
            if (!d.isValid()) {
                putStreamed(out, v);
                break;
            }
            out.append(char(Date));
            putSigned(out, d.toJulianDay());
            break;
        }
        case QMetaType::QTime: {
            const QTime t = v.toTime();
            if (!t.isValid()) {
                putStreamed(out, v);
                break;
            }
            out.append(char(Time));
            putNumber(out, quint64(t.msecsSinceStartOfDay()));
            break;
        }
        case QMetaType::QDateTime: {
            const QDateTime dt = v.toDateTime();
            // Only valid local-time values use the compact form, because decode rebuilds it with
            // QDateTime(date, time) in local time. Any other time spec is streamed so the spec is
            // kept.
            if (!dt.isValid() || dt.timeSpec() != Qt::LocalTime) {
                putStreamed(out, v);
                break;
            }
            out.append(char(LocalDateTime));
            putSigned(out, dt.date().toJulianDay());
            putNumber(out, quint64(dt.time().msecsSinceStartOfDay()));
            break;
        }
        default:
            putStreamed(out, v);
            break;
        }
    }
}

// Returns the number of bytes consumed, or 0 on truncated data or an unknown tag. RowSpill::read
// treats any result other than the row's stored length as damage.
qsizetype RowSpill::decode(const char* data, qsizetype size, QVector<QVariant>& values) {
    const char* p = data;
    const char* end = data + size;
    quint64 count = 0;
    if (!getNumber(p, end, count))
        return 0;
    values.resize(qsizetype(count));
    for (quint64 i = 0; i < count; ++i) {
        if (p >= end)
            return 0;
        const quint8 tag = quint8(*p++);
        QVariant& v = values[qsizetype(i)];
        quint64 n = 0;
        qint64 s = 0;
        switch (tag) {
        case Null:
            v = QVariant();
            break;
        case False:
        case True:
            v = QVariant(tag == True);
            break;
        case Integer:
            if (!getSigned(p, end, s))
                return 0;
            v = QVariant(s);
            break;
        case Real: {
            if (end - p < qsizetype(sizeof(double)))
                return 0;
            double d = 0;
            std::memcpy(&d, p, sizeof d);
            p += sizeof d;
            v = QVariant(d);
            break;
        }
        case Latin1Text:
            if (!getNumber(p, end, n) || quint64(end - p) < n)
                return 0;
            v = QVariant(QString::fromLatin1(p, qsizetype(n)));
            p += n;
            break;
        case Utf16Text:
            if (!getNumber(p, end, n) || quint64(end - p) < 2 * n)
                return 0;
            {
                QString text(qsizetype(n), Qt::Uninitialized);
                std::memcpy(text.data(), p, size_t(2 * n));
                v = QVariant(text);
            }
            p += 2 * n;
            break;
        case EmptyText:
            v = QVariant(QString(QLatin1String("")));
            break;
        case NullText:
            v = QVariant(QString());
            break;
        case Bytes:
            if (!getNumber(p, end, n) || quint64(end - p) < n)
                return 0;
            v = QVariant(QByteArray(p, qsizetype(n)));
            p += n;
            break;
        case Date:
            if (!getSigned(p, end, s))
                return 0;
            v = QVariant(QDate::fromJulianDay(s));
            break;
        case Time:
            if (!getNumber(p, end, n))
                return 0;
            v = QVariant(QTime::fromMSecsSinceStartOfDay(int(n)));
            break;
        case LocalDateTime:
            if (!getSigned(p, end, s) || !getNumber(p, end, n))
                return 0;
            v = QVariant(QDateTime(QDate::fromJulianDay(s), QTime::fromMSecsSinceStartOfDay(int(n))));
            break;
        case Streamed: {
            if (!getNumber(p, end, n) || quint64(end - p) < n)
                return 0;
            // fromRawData does not copy, so the stream reads the spill bytes in place while p
            // still points at them.
            QByteArray bytes = QByteArray::fromRawData(p, qsizetype(n));
            QDataStream stream(&bytes, QIODevice::ReadOnly);
            stream >> v;
            p += n;
            break;
        }
        default:
            return 0;
        }
    }
    return p - data;
}

qint64 RowSpill::write(const QVector<QVariant>& values) {
    m_encoded.clear();
    encode(values, m_encoded);
    // The place is taken before the length prefix is appended, so it points at the prefix. It is
    // valid even while the row is still only in m_pending.
    const qint64 place = m_written + m_pending.size();
    // Each row starts with its length, so a read knows how much to take.
    putNumber(m_pending, quint64(m_encoded.size()));
    m_pending.append(m_encoded);
    if (m_pending.size() >= FlushAt)
        flush();
    return place;
}

void RowSpill::flush() {
    if (m_pending.isEmpty())
        return;
    // The file is opened only at the first flush, so a spill whose rows all stay pending never
    // creates a file.
    if (!m_file.isOpen() && !m_file.open())
        throw DbError(DbErrorCode::Io, QStringLiteral("Der kan ikke oprettes en midlertidig fil til rækkerne."),
                      m_file.errorString());
    // The seek to m_written is needed each time because read moves the file position.
    if (!m_file.seek(m_written) || m_file.write(m_pending) != m_pending.size())
        throw DbError(DbErrorCode::Io, QStringLiteral("Der kan ikke skrives i den midlertidige fil til rækkerne."),
                      m_file.errorString());
    m_written += m_pending.size();
    m_pending.clear();
}

void RowSpill::read(const std::vector<qint64>& places, const std::function<void(size_t, QVector<QVariant>&)>& row) {
    std::vector<size_t> order(places.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    // Places are visited in ascending order, so the file is read forward and neighbouring rows
    // share one block. The callback still gets each place's index in the caller's list.
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return places[a] < places[b]; });
    QByteArray block;
    qint64 blockStart = 0;
    QVector<QVariant> values;
    // The bytes from `place` on, at least `least` of them: from the block read last when it holds
    // them, else read anew (from the pending bytes past the file's end).
    const auto bytesAt = [&](qint64 place, qint64 least) -> QByteArrayView {
        // A place at or past m_written lies in the pending bytes, which are always held whole.
        if (place >= m_written)
            return QByteArrayView(m_pending).sliced(place - m_written);
        // A new block is read when the wanted range is not inside the current one. The block is at
        // least ReadBlock bytes, or least if larger, cut off at the file's end.
        if (place < blockStart || place + least > blockStart + block.size()) {
            blockStart = place;
            const qint64 want = std::max<qint64>(ReadBlock, least);
            if (!m_file.seek(place))
                throw DbError(DbErrorCode::Io, QStringLiteral("Den midlertidige fil til rækkerne kan ikke læses."),
                              m_file.errorString());
            block = m_file.read(std::min(want, m_written - place));
        }
        return QByteArrayView(block).sliced(place - blockStart);
    };
    for (const size_t i : order) {
        // 16 bytes cover the length prefix, which is at most ten bytes. Near the end of the file
        // fewer may come, and getNumber then fails only if the prefix itself is cut.
        QByteArrayView bytes = bytesAt(places[i], 16);
        const char* p = bytes.data();
        quint64 length = 0;
        if (!getNumber(p, bytes.data() + bytes.size(), length))
            throw DbError(DbErrorCode::Corrupt, QStringLiteral("Den midlertidige fil til rækkerne er beskadiget."));
        const qint64 head = p - bytes.data();
        // The second fetch makes sure the whole row, prefix included, is in view. It reuses the
        // block when the row already fits.
        bytes = bytesAt(places[i], head + qint64(length));
        if (bytes.size() < head + qint64(length) ||
            decode(bytes.data() + head, qsizetype(length), values) != qsizetype(length))
            throw DbError(DbErrorCode::Corrupt, QStringLiteral("Den midlertidige fil til rækkerne er beskadiget."));
        // The same vector is reused for every row, so the callback may move its contents out, as
        // SpilledRows does.
        row(i, values);
    }
}

void SpilledRows::readValues(const std::vector<DataRecord*>& records, std::vector<DataRecord*>&) {
    std::vector<qint64> places;
    places.reserve(records.size());
    for (const DataRecord* r : records)
        places.push_back(r->stored / 2);
    m_spill.read(places, [&](size_t i, QVector<QVariant>& values) {
        DataRecord& r = *records[i];
        // An even place holds the values as the result gave them.
        if (r.stored % 2 == 0)
            for (qsizetype c = 0; c < values.size() && c < m_storedTypes.size(); ++c)
                if (m_storedTypes[c] != FieldType::Unknown)
                    values[c] = StorageValue::fromStorage(values[c], m_storedTypes[c]);
        r.values = std::move(values);
    });
}

void SpilledRows::keepValues(DataRecord& record) {
    // Only a record never spilled (stored below 0) is written. The odd value marks its values as
    // already held, so readValues does not convert them again; place 40 gives stored 81.
    if (record.stored < 0)
        record.stored = m_spill.write(record.values) * 2 + 1;
}

void RowSpill::clear() {
    // Resets the logical length and truncates the open file, so every place returned earlier no
    // longer refers to a row.
    m_pending.clear();
    m_written = 0;
    if (m_file.isOpen())
        m_file.resize(0);
}

} // namespace vak
