/*
 * Finds one named section in an ELF file by reading the file header, then section 0, then the
 * whole section header table, then the section-name table, and finally the matching section's
 * bytes. Layout holds the field offsets that differ between 32- and 64-bit files. FieldReader
 * decodes integers in the file's byte order from a buffer. readRange returns a byte range only
 * when it lies wholly within the file and is read in full. Every step that finds something out of
 * range gives nothing rather than reading further.
 */
#include "platform/util/ElfSection.h"

#include <QFile>

#include <cstring>

namespace vak {

namespace {

constexpr unsigned char kElfMagic[4] = {0x7f, 'E', 'L', 'F'};
constexpr int kClass32 = 1;
constexpr int kClass64 = 2;
constexpr int kLittleEndian = 1;
constexpr int kBigEndian = 2;
constexpr quint32 kNoBits = 8; // section type that occupies no file space
constexpr quint32 kExtendedIndex = 0xffff;
// Caps the section header table and the name table at 16 MiB, so a damaged count or size cannot
// make the reader allocate without bound.
constexpr qint64 kMaxHeaderTable = 16 * 1024 * 1024;

// Field offsets that differ between the two ELF classes.
struct Layout {
    int shoff, shoffSize, shentsize, shnum, shstrndx;        // file header
    int name, type, offset, size, link, wordSize, entrySize; // section header
};

constexpr Layout kLayout32{0x20, 4, 0x2e, 0x30, 0x32, 0, 4, 16, 20, 24, 4, 40};
constexpr Layout kLayout64{0x28, 8, 0x3a, 0x3c, 0x3e, 0, 4, 24, 32, 40, 8, 64};

// Unsigned integers of either byte order from a buffer, bounds-checked.
class FieldReader {
public:
    FieldReader(const QByteArray& data, bool bigEndian) : m_data(data), m_bigEndian(bigEndian) {}

    // Assembles width bytes, most significant first: big-endian takes the bytes in order,
    // little-endian from the end; e.g. little-endian bytes 34 12 at width 2 give 0x1234. Nothing
    // when any byte lies outside the buffer.
    std::optional<quint64> read(qint64 at, int width) const {
        if (at < 0 || at + width > m_data.size())
            return std::nullopt;
        quint64 value = 0;
        for (int i = 0; i < width; ++i) {
            const int index = m_bigEndian ? i : width - 1 - i;
            value = (value << 8) | static_cast<unsigned char>(m_data[at + index]);
        }
        return value;
    }

private:
    const QByteArray& m_data;
    bool m_bigEndian;
};

std::optional<QByteArray> readRange(QFile& file, quint64 offset, quint64 size) {
    // offset + size is never computed, so it cannot overflow: size is compared with the room left
    // after offset instead.
    if (offset > quint64(file.size()) || size > quint64(file.size()) - offset)
        return std::nullopt;
    if (!file.seek(qint64(offset)))
        return std::nullopt;
    // A short read also gives nothing, so a caller that gets data always gets exactly size bytes.
    QByteArray data = file.read(qint64(size));
    if (quint64(data.size()) != size)
        return std::nullopt;
    return data;
}

struct SectionHeader {
    quint64 name = 0, type = 0, offset = 0, size = 0, link = 0;
};

// Reads entry number index of a table whose entries are entrySize bytes apart; entrySize may
// exceed the layout's own entry size, and the extra bytes are skipped.
std::optional<SectionHeader> sectionAt(const FieldReader& in, const Layout& l, quint64 entrySize, quint64 index) {
    const qint64 base = qint64(index * entrySize);
    const auto name = in.read(base + l.name, 4);
    const auto type = in.read(base + l.type, 4);
    const auto offset = in.read(base + l.offset, l.wordSize);
    const auto size = in.read(base + l.size, l.wordSize);
    const auto link = in.read(base + l.link, 4);
    if (!name || !type || !offset || !size || !link)
        return std::nullopt;
    return SectionHeader{*name, *type, *offset, *size, *link};
}

} // namespace

std::optional<QByteArray> readElfSection(const QString& fileName, const QByteArray& sectionName, qint64 maxSize) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;

    // 64 bytes cover a 64-bit file header; 52 is the size of a 32-bit one, the least a file can
    // have to be read here.
    const QByteArray header = file.read(64);
    if (header.size() < 52 || std::memcmp(header.constData(), kElfMagic, 4) != 0)
        return std::nullopt;
    const int elfClass = header[4];
    const int byteOrder = header[5];
    if ((elfClass != kClass32 && elfClass != kClass64) || (byteOrder != kLittleEndian && byteOrder != kBigEndian))
        return std::nullopt;
    const Layout& l = elfClass == kClass64 ? kLayout64 : kLayout32;
    const FieldReader headerIn(header, byteOrder == kBigEndian);

    const auto shoff = headerIn.read(l.shoff, l.shoffSize);
    const auto entrySize = headerIn.read(l.shentsize, 2);
    auto count = headerIn.read(l.shnum, 2);
    auto nameIndex = headerIn.read(l.shstrndx, 2);
    // A zero table offset means the file has no section headers. An entry size smaller than the
    // layout's would make the field reads run into the next entry.
    if (!shoff || !entrySize || !count || !nameIndex || *shoff == 0 || *entrySize < quint64(l.entrySize))
        return std::nullopt;

    // Section 0 holds the real count and name-table index when they do not fit the file header.
    std::optional<QByteArray> first = readRange(file, *shoff, *entrySize);
    if (!first)
        return std::nullopt;
    const FieldReader firstIn(*first, byteOrder == kBigEndian);
    const auto zero = sectionAt(firstIn, l, *entrySize, 0);
    if (!zero)
        return std::nullopt;
    // A count of zero in the file header means the real count is in section 0's size field; a name
    // index of 0xffff means the real index is in section 0's link field.
    if (*count == 0)
        count = zero->size;
    if (*nameIndex == kExtendedIndex)
        nameIndex = zero->link;
    // Rejects an empty table, a name index past its end, and a table above the cap; dividing the
    // cap by entrySize, rather than multiplying count by it, keeps the check from overflowing.
    if (*count == 0 || *nameIndex >= *count || *count > quint64(kMaxHeaderTable) / *entrySize)
        return std::nullopt;

    const std::optional<QByteArray> table = readRange(file, *shoff, *count * *entrySize);
    if (!table)
        return std::nullopt;
    const FieldReader in(*table, byteOrder == kBigEndian);

    const auto names = sectionAt(in, l, *entrySize, *nameIndex);
    // A NOBITS name table has no bytes in the file, so its offset cannot be read from.
    if (!names || names->type == kNoBits || names->size > quint64(kMaxHeaderTable))
        return std::nullopt;
    const std::optional<QByteArray> nameTable = readRange(file, names->offset, names->size);
    if (!nameTable)
        return std::nullopt;

    // Starts at 1, as section 0 is the reserved null entry.
    for (quint64 i = 1; i < *count; ++i) {
        const auto section = sectionAt(in, l, *entrySize, i);
        if (!section || section->name >= quint64(nameTable->size()))
            continue;
        const char* name = nameTable->constData() + section->name;
        const qsizetype room = nameTable->size() - qsizetype(section->name);
        // A name with no terminating zero before the end of the name table is skipped, so the
        // comparison never reads past the buffer; otherwise it compares the name up to its zero.
        if (qstrnlen(name, uint(room)) == uint(room) || sectionName != name)
            continue;
        // The first section with the name decides: one that is too large or occupies no file space
        // gives nothing, without looking at later sections.
        if (section->type == kNoBits || section->size > quint64(maxSize))
            return std::nullopt;
        return readRange(file, section->offset, section->size);
    }
    return std::nullopt;
}

} // namespace vak
