/*
 * Implements the big-endian reader and writer. Every reader method gets its bytes through take(),
 * which checks the remaining range; on a short read it marks the reader failed and parks it at the
 * end, so each later read also fails and returns zero or an empty value. The writer appends
 * through place(), which grows the target array and returns a pointer to the new bytes, and the
 * numeric writers store big-endian into that space. Byte strings, UTF-8 text and stream-form
 * strings all carry a 32-bit length prefix, where 0xFFFFFFFF marks a null value and 0 marks an
 * empty one.
 */
#include "platform/db/BinaryStream.h"

#include <QtEndian>

#include <bit>
#include <cstring>

namespace vak {

namespace {

// Length prefix for a null byte array or string; an empty but non-null value is written with
// length 0 instead.
constexpr quint32 NullLength = 0xFFFFFFFF;

} // namespace

// ---------------------------------------------------------------- reading

const char* BinaryReader::take(qsizetype n) {
    // Once the reader has failed, every later take fails too. Comparing n with the distance left
    // avoids forming a pointer beyond the end: with 3 bytes left, n = 4 fails.
    if (!m_ok || n > m_end - m_pos) {
        m_ok = false;
        // Parking at the end makes atEnd() true and remaining() zero after a failure.
        m_pos = m_end;
        return nullptr;
    }
    const char* at = m_pos;
    m_pos += n;
    return at;
}

quint8 BinaryReader::u8() {
    const char* p = take(1);
    return p ? quint8(*p) : 0;
}

quint16 BinaryReader::u16() {
    const char* p = take(2);
    return p ? qFromBigEndian<quint16>(p) : 0;
}

quint32 BinaryReader::u32() {
    const char* p = take(4);
    return p ? qFromBigEndian<quint32>(p) : 0;
}

quint64 BinaryReader::u64() {
    const char* p = take(8);
    return p ? qFromBigEndian<quint64>(p) : 0;
}

double BinaryReader::f64() {
    // The 64-bit integer carries the double's bit pattern unchanged, mirroring BinaryWriter::f64.
    return std::bit_cast<double>(u64());
}

QByteArray BinaryReader::bytes() {
    const quint32 length = u32();
    if (length == NullLength)
        return {};
    // A prefix larger than the data left fails in take() before any QByteArray is allocated.
    const char* p = take(qsizetype(length));
    return p ? QByteArray(p, qsizetype(length)) : QByteArray();
}

QString BinaryReader::utf8Text() {
    const quint32 length = u32();
    if (length == NullLength)
        return {};
    const char* p = take(qsizetype(length));
    return p ? QString::fromUtf8(p, qsizetype(length)) : QString();
}

QString BinaryReader::string() {
    const quint32 length = u32();
    if (length == NullLength)
        return {};
    // The stream form holds two bytes per UTF-16 unit, so an odd count fails the reader without
    // consuming the payload.
    if (length % 2 != 0) {
        m_ok = false;
        return {};
    }
    const char* p = take(qsizetype(length));
    if (!p)
        return {};
    // Each unit is swapped from big-endian straight into the string's own buffer; 6 payload bytes
    // give a 3-unit string.
    QString text(qsizetype(length / 2), Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(text.data());
    for (qsizetype i = 0; i < text.size(); ++i)
        out[i] = qFromBigEndian<quint16>(p + 2 * i);
    return text;
}

// ---------------------------------------------------------------- writing

void BinaryWriter::u16(quint16 v) {
    qToBigEndian(v, place(2));
}

void BinaryWriter::u32(quint32 v) {
    qToBigEndian(v, place(4));
}

void BinaryWriter::u64(quint64 v) {
    qToBigEndian(v, place(8));
}

void BinaryWriter::f64(double v) {
    u64(std::bit_cast<quint64>(v));
}

void BinaryWriter::bytes(const char* data, qsizetype size) {
    // The prefix is the size cast to 32 bits; a zero size writes only the prefix.
    u32(quint32(size));
    if (size > 0)
        std::memcpy(place(size), data, size_t(size));
}

void BinaryWriter::bytes(const QByteArray& v) {
    if (v.isNull())
        u32(NullLength);
    else
        bytes(v.constData(), v.size());
}

void BinaryWriter::utf8Text(const QString& v) {
    if (v.isNull()) {
        u32(NullLength);
        return;
    }
    // Encoded in place; text with surrogates goes through Qt's encoder.
    const qsizetype start = m_out.size();
    const qsizetype units = v.size();
    // Reserves the worst case of three UTF-8 bytes per UTF-16 unit plus the 4-byte prefix, and
    // trims the array at the end. For example, "æble" reserves 4 + 12 bytes and uses 4 + 5.
    char* const head = place(4 + 3 * units);
    char* out = head + 4;
    const char16_t* in = reinterpret_cast<const char16_t*>(v.utf16());
    for (qsizetype i = 0; i < units; ++i) {
        const char16_t c = in[i];
        if (c < 0x80) {
            *out++ = char(c);
        } else if (c < 0x800) {
            *out++ = char(0xC0 | (c >> 6));
            *out++ = char(0x80 | (c & 0x3F));
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            // A surrogate belongs to a code point above U+FFFF, which this loop does not encode.
            // Everything written since start is dropped, and the whole text is re-encoded by Qt
            // and written as a plain byte string.
            m_out.resize(start);
            const QByteArray utf8 = v.toUtf8();
            bytes(utf8.constData(), utf8.size());
            return;
        } else {
            *out++ = char(0xE0 | (c >> 12));
            *out++ = char(0x80 | ((c >> 6) & 0x3F));
            *out++ = char(0x80 | (c & 0x3F));
        }
    }
    // The real byte count is patched into the reserved prefix, and the unused reserve is cut off.
    const qsizetype length = out - head - 4;
    qToBigEndian(quint32(length), head);
    m_out.resize(start + 4 + length);
}

void BinaryWriter::string(const QString& v) {
    if (v.isNull()) {
        u32(NullLength);
        return;
    }
    // The prefix counts bytes, two per UTF-16 unit, which is what BinaryReader::string expects.
    u32(quint32(v.size() * 2));
    for (const QChar c : v)
        u16(c.unicode());
}

} // namespace vak
