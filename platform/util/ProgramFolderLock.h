#pragma once
// The program folder's lock: a running Vaktavle3 holds the file "Vaktavle3.lock" in its folder (FileLock)
// from its start to its end. The swap helper waits for it to be let go before it replaces the program,
// and marks the program it starts, which then waits a while for the folder instead of refusing at once.
#include <QString>

namespace vak {

// The lock file of the program folder.
QString ProgramFolderLockFile(const QString& folder);

// Set in the environment of the program that the swap helper starts.
inline constexpr const char* StartedBySwapVariable = "VAK_STARTED_BY_SWAP";

// Whether this process was started by the swap helper; the mark is taken out of the environment, so
// that the programs this one starts do not carry it.
bool TakeStartedBySwapMark();

} // namespace vak
