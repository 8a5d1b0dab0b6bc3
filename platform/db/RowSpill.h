#pragma once
// Rows kept in a temporary file instead of memory, for results too large to hold: each row's values
// are written once in a compact form and read back by their place in the file. The file goes with
// the object.
#include "platform/db/FieldType.h"
#include "platform/db/RowPager.h"

#include <QByteArray>
#include <QTemporaryFile>
#include <QVariant>
#include <QVector>

#include <functional>
#include <vector>

namespace vak {

class RowSpill {
public:
    RowSpill();
    ~RowSpill();
    RowSpill(const RowSpill&) = delete;
    RowSpill& operator=(const RowSpill&) = delete;

    // Appends the values; returns their place.
    qint64 write(const QVector<QVariant>& values);
    // The rows at the places: row(position in places, values) for each.
    void read(const std::vector<qint64>& places, const std::function<void(size_t, QVector<QVariant>&)>& row);
    // Forgets every row (the file is made empty).
    void clear();

    // The compact form: per value a tag and its bytes (integers and lengths as variable-length
    // numbers, Latin-1 text as bytes, other text as UTF-16), rare kinds through QDataStream.
    static void encode(const QVector<QVariant>& values, QByteArray& out);
    // Decodes one row at `data`; returns the bytes it took (0 when the bytes are not a whole row).
    static qsizetype decode(const char* data, qsizetype size, QVector<QVariant>& values);

private:
    void flush();

    QTemporaryFile m_file;
    qint64 m_written = 0; // bytes in the file
    QByteArray m_pending; // bytes after m_written, not yet in the file
    QByteArray m_encoded; // reused for each row
};

// The rows of a dataset kept in a spill file: a row's values are written when they leave memory (again
// after a change) and read back by their place. Rows written as they were read from a store may keep
// some values in their stored form, turned into their type when read back.
class SpilledRows : public RowSource {
public:
    // Writes values as a result gave them; the place goes in DataRecord::stored.
    qint64 writeRead(const QVector<QVariant>& values) { return m_spill.write(values) * 2; }
    // The types the values written by writeRead take when read back, by slot (Unknown: as written).
    void setStoredTypes(const QVector<FieldType>& types) { m_storedTypes = types; }

    void readValues(const std::vector<DataRecord*>& records, std::vector<DataRecord*>& gone) override;
    void keepValues(DataRecord& record) override;

private:
    RowSpill m_spill;
    QVector<FieldType> m_storedTypes;
};

} // namespace vak
