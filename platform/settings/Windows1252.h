#pragma once
// Text decoding for settings files written by older installations in the Windows Western code page.
#include <QByteArrayView>
#include <QString>

namespace vak {

// The bytes read as Windows-1252 (Latin-1 with the printable characters at 0x80-0x9F).
QString decodeWindows1252(QByteArrayView bytes);

// UTF-8 when the bytes are valid UTF-8, otherwise Windows-1252.
QString decodeSettingsText(QByteArrayView bytes);

} // namespace vak
