/*
 * Turns settings-file bytes into text. The whole buffer is first decoded as strict UTF-8, and if
 * any sequence is invalid the same bytes are reread one byte per character as Windows-1252.
 */
#include "platform/settings/Windows1252.h"

#include <QStringDecoder>

namespace vak {

namespace {

// 0x80-0x9F; the five unassigned bytes map to the C1 control with the same number.
constexpr char16_t kHighControls[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                        0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                        0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                        0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

} // namespace

// Each byte becomes exactly one UTF-16 unit, so the string is sized once and filled through a
// pointer. Bytes 0x80-0x9F go through the table; every other byte keeps its own code, e.g. 0xE6
// becomes U+00E6.
QString decodeWindows1252(QByteArrayView bytes) {
    QString text;
    text.resize(bytes.size());
    QChar* out = text.data();
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        *out++ = (b >= 0x80 && b < 0xA0) ? QChar(kHighControls[b - 0x80]) : QChar(char16_t(b));
    }
    return text;
}

QString decodeSettingsText(QByteArrayView bytes) {
    // Stateless: no decoder state is kept between calls, so the error check covers this buffer
    // alone.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    return decoder.hasError() ? decodeWindows1252(bytes) : text;
}

} // namespace vak
