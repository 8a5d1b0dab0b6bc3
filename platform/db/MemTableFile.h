#pragma once
// The memory-table file: one versioned binary format of our own holding field definitions, index
// definitions and rows. Layout: magic "VAKMTAB" + 0x1A, format version (u16), flags (u16), the body
// (big-endian, in QDataStream's Qt 6 layout), the end mark "END!" and the ISO 3309 CRC-16 of the body
// (as u32). A file that is not ours, of a newer version, truncated or damaged gives a DataSetError
// and nothing is loaded.
#include "platform/db/TableDef.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <QVector>

namespace vak {

struct MemTableFieldDef {
    ColumnDef column;
    QString displayLabel; // empty: the name
    bool visible = true;
    int displayWidth = 0; // 0: the type's default
};

// Everything a memory-table file holds.
struct MemTableImage {
    QList<MemTableFieldDef> fields;
    QList<IndexDef> indexes;
    QString indexName;             // the index the rows are ordered by (empty: entry order)
    QList<QVector<QVariant>> rows; // values in the stored forms of the fields' types
};

class MemTableFile {
public:
    static constexpr quint16 FormatVersion = 1;

    // Replaces the file whole (SafeSaveFile); on an error the old file stays.
    static void save(const QString& path, const MemTableImage& image);
    // The file's bytes.
    static QByteArray encode(const MemTableImage& image);
    static MemTableImage load(const QString& path);
};

} // namespace vak
