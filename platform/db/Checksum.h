#pragma once
// CRC-16 of ISO 3309 (the X.25 frame check: reflected polynomial 0x1021, start and final XOR 0xFFFF),
// the check value of qChecksum(..., Qt::ChecksumIso3309), computed eight bytes at a time.
#include <QtGlobal>

namespace vak {

quint16 crc16Iso3309(const char* data, qsizetype size);

} // namespace vak
