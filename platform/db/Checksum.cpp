/*
 * Computes the ISO 3309 CRC-16 by slicing-by-eight. Eight 256-entry tables built at compile time
 * let each 8-byte block update the register with eight lookups. A byte-at-a-time loop handles the
 * remaining 0 to 7 bytes.
 */
#include "platform/db/Checksum.h"

#include <array>

namespace vak {

namespace {

constexpr quint16 ReflectedPolynomial = 0x8408;

// tables[k][b]: the register change of byte b followed by k zero bytes.
using Tables = std::array<std::array<quint16, 256>, 8>;

constexpr Tables makeTables() {
    Tables t{};
    for (int b = 0; b < 256; ++b) {
        quint16 c = quint16(b);
        for (int bit = 0; bit < 8; ++bit)
            c = (c & 1) ? quint16((c >> 1) ^ ReflectedPolynomial) : quint16(c >> 1);
        t[0][size_t(b)] = c;
    }
    for (size_t k = 1; k < 8; ++k)
        for (size_t b = 0; b < 256; ++b)
            t[k][b] = quint16((t[k - 1][b] >> 8) ^ t[0][t[k - 1][b] & 0xFF]);
    return t;
}

constexpr Tables tables = makeTables();

} // namespace

quint16 crc16Iso3309(const char* data, qsizetype size) {
    const auto* p = reinterpret_cast<const unsigned char*>(data);
    quint16 crc = 0xFFFF;
    for (; size >= 8; size -= 8, p += 8) {
        // The first two bytes are XORed into the 16-bit register before their lookups, and are
        // then carried through the 7 and 6 bytes after them.
        const quint16 low = quint16(crc ^ (p[0] | (p[1] << 8)));
        crc = quint16(tables[7][low & 0xFF] ^ tables[6][low >> 8] ^ tables[5][p[2]] ^ tables[4][p[3]] ^
                      tables[3][p[4]] ^ tables[2][p[5]] ^ tables[1][p[6]] ^ tables[0][p[7]]);
    }
    for (; size > 0; --size, ++p)
        crc = quint16((crc >> 8) ^ tables[0][(crc ^ *p) & 0xFF]);
    // The inversion is the final XOR with 0xFFFF.
    return quint16(~crc);
}

} // namespace vak
