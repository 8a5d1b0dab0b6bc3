#pragma once
// Where a logical table lives: the Data file, the System file or the connection's memory tables.
#include <QString>

namespace vak {

enum class DbLocation { Unresolved, Data, System, Memory };

struct TableRef {
    DbLocation location = DbLocation::Unresolved; // Unresolved: Data first, then System
    QString name;                                 // logical table name

    // SQLite schema name of a resolved location ("main", "sys", "temp").
    static QString schemaOf(DbLocation location);
    QString schema() const { return schemaOf(location); }
    // The name callers hand back (memory tables as "MEMORY\<name>").
    QString displayName() const;
    bool operator==(const TableRef& o) const {
        return location == o.location && name.compare(o.name, Qt::CaseInsensitive) == 0;
    }
};

} // namespace vak
