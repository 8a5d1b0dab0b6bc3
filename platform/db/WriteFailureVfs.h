#pragma once
// SQLite's own file layer with a note of the file whose write found the disk full: SQLite's error says
// only that the database or the disk is full, not which file of the connection it was writing. A
// connection opened with WriteFailureVfsName() uses it for all its files (attached ones, journals and
// temporary files included).
#include <QString>

#include <optional>

namespace vak {

// The file layer's name for sqlite3_open_v2 (made known to SQLite on the first call).
const char* WriteFailureVfsName();

struct FullDiskFailure {
    QString file;   // the database file written (also for its journals); empty for a temporary file
    QString folder; // the folder of SQLite's temporary files, for a temporary file
};

// The last write on this thread that found the disk full, since the last call; forgets it.
std::optional<FullDiskFailure> TakeFullDiskFailure();

} // namespace vak
