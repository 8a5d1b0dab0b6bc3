#pragma once
// Logical table layout as the catalogue keeps it: columns with their dataset types, and indexes.
#include "platform/db/FieldType.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace vak {

enum class CharCase : int { Unchanged = 0, Upper = 1, Lower = 2 };

struct ColumnDef {
    QString name{};
    FieldType type = FieldType::Unknown;
    int size = 0; // characters for strings, 0 otherwise
    bool required = false;
    QString defaultText{}; // as declared, without quotes; empty = no default
    // Column rules the engine enforces (empty / Unchanged = none):
    CharCase charCase = CharCase::Unchanged;
    QString minText{};
    QString maxText{};
};

// IndexDef::options bits
namespace IndexOption {
inline constexpr int Primary = 1;
inline constexpr int Unique = 2;
inline constexpr int Descending = 4;
inline constexpr int CaseInsensitive = 8;
} // namespace IndexOption

struct IndexDef {
    QString name{};   // empty for the primary index
    QString fields{}; // "A;B" as declared (also "A,B" or quoted names)
    int options = 0;

    // The field names of `fields`, unquoted, in order (";" or "," separated).
    QStringList fieldList() const;
    bool isPrimary() const { return options & IndexOption::Primary; }
};

struct TableDef {
    QString name{};
    QList<ColumnDef> columns{};
    QList<IndexDef> indexes{};
    quint32 userMajorVersion = 0;

    // Position of a column, compared without regard to case; -1 when missing.
    int columnIndex(const QString& column) const;
    const ColumnDef* column(const QString& column) const;
    // True when `field` is "RecordID" and no column has that name: the hidden row id, which keys a
    // table without a key of its own and may be named in its primary index and in orders.
    bool namesRowId(const QString& field) const;
    // Position of an index by name (case-insensitive; "" finds the primary index); -1 when missing.
    int indexIndex(const QString& index) const;
    QStringList columnNames() const;
};

} // namespace vak
