/*
 * Maps a table's location to the SQLite schema that holds it, and builds the name callers see,
 * with "MEMORY\" before memory tables.
 */
#include "platform/db/TableRef.h"

namespace vak {

QString TableRef::schemaOf(DbLocation location) {
    switch (location) {
    case DbLocation::Data:
        return QStringLiteral("main");
    case DbLocation::System:
        return QStringLiteral("sys");
    case DbLocation::Memory:
        return QStringLiteral("temp");
    case DbLocation::Unresolved:
        break;
    }
    // Unresolved has no schema of its own, so it falls through to an empty string.
    return {};
}

QString TableRef::displayName() const {
    return location == DbLocation::Memory ? QStringLiteral("MEMORY\\") + name : name;
}

} // namespace vak
