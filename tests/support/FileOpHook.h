#pragma once
// Stands between a test program and the C library's file operations (write, pwrite, fsync,
// fdatasync, rename, unlink), for the program itself, Qt and SQLite alike. In a test program that
// links the object library vak_file_op_hook, it does nothing until armed; armed, it counts the
// operations on files and folders and, at the chosen one, ends the process as a kill would, before
// the operation happens, or makes that operation and every later write fail with an error number (a
// full disk stays full).
#include <functional>
#include <string>
#include <vector>

namespace vaktest::fileops {

enum class Action { Kill, Fail };

// The exit code of a process the hook ended.
inline constexpr int KilledExitCode = 77;

// Counts from 1 (the operations on files and folders); at operation `at` the action happens. Fail: writes
// fail from then on with errorNumber, other operations only at `at`.
void arm(int at, Action action, int errorNumber = 0);
// Only operations on files whose path holds `fragment` count ("system.db" covers its journal too);
// empty: every file.
void onlyFilesNamed(const char* fragment);
void disarm();
// fsync and fdatasync do nothing (they are still counted): a killed process leaves what it wrote in
// the system's cache, so flushing it to the disk changes nothing a test can see, and costs time.
void skipDiskFlushes(bool skip);
// The operations counted since arm(), one word each: "w<fd>" a write, "s<fd>" a flush, "r" a
// rename, "u" an unlink.
std::vector<std::string> trace();
// The operations counted since arm().
int count();
// Runs `call` once, before the next rename of a file whose path holds `fragment` (armed or not); the
// rename happens after it. For a test that acts while a write waits to be put in place.
void beforeRenameOf(const char* fragment, std::function<void()> call);

} // namespace vaktest::fileops
