#pragma once
// Big-endian binary reading and writing in the layout QDataStream (Qt 6, double precision) uses, for
// files with many small values: no device, no per-value virtual calls.
#include <QByteArray>
#include <QString>

namespace vak {

// Reads values from a byte range that stays alive while the reader is used. A read past the end
// marks the reader failed and gives zero values from then on.
class BinaryReader {
public:
    BinaryReader(const char* data, qsizetype size) : m_pos(data), m_end(data + size) {}

    bool ok() const { return m_ok; }
    bool atEnd() const { return m_pos == m_end; }
    qsizetype remaining() const { return m_end - m_pos; }

    quint8 u8();
    quint16 u16();
    quint32 u32();
    qint32 i32() { return qint32(u32()); }
    quint64 u64();
    qint64 i64() { return qint64(u64()); }
    double f64();
    // A length-prefixed byte string (0xFFFFFFFF: null).
    QByteArray bytes();
    // A length-prefixed byte string decoded as UTF-8 without an intermediate copy.
    QString utf8Text();
    // A QString in its stream form: byte length, then UTF-16 big-endian (0xFFFFFFFF: null).
    QString string();

private:
    const char* take(qsizetype n);

    const char* m_pos;
    const char* m_end;
    bool m_ok = true;
};

// Appends values to a byte array.
class BinaryWriter {
public:
    explicit BinaryWriter(QByteArray& out) : m_out(out) {}

    void u8(quint8 v) { *place(1) = char(v); }
    void u16(quint16 v);
    void u32(quint32 v);
    void i32(qint32 v) { u32(quint32(v)); }
    void u64(quint64 v);
    void i64(qint64 v) { u64(quint64(v)); }
    void f64(double v);
    void bytes(const QByteArray& v);
    void bytes(const char* data, qsizetype size);
    void utf8Text(const QString& v);
    void string(const QString& v);

private:
    // Room for n more bytes at the end (the array grows geometrically).
    char* place(qsizetype n) {
        const qsizetype at = m_out.size();
        m_out.resize(at + n);
        return m_out.data() + at;
    }

    QByteArray& m_out;
};

} // namespace vak
