// The C library's own headers for these functions are left out: their declarations carry exception
// specifications that would not match the definitions here.
#include "tests/support/FileOpHook.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <sys/stat.h>
#include <sys/types.h>

namespace vaktest::fileops {

namespace {

// Nothing is refused until arm() sets this; while it is false, every hook passes straight through.
bool armed = false;
bool failing = false; // a failure happened: writes keep failing
// Operations counted since arm(). target is the 1-based count at which refuse() acts, so arm(3,
// ...) hits the third counted operation.
int seen = 0;
int target = 0;
Action action = Action::Kill;
// The errno value given to refused calls.
int failure = 0;
// Path filter: empty means every path matches. arm() does not clear it.
char fragment[256] = "";
bool skipFlushes = false;
// One word per counted operation, such as "w5" for a write on descriptor 5, "s5" for a sync, "r"
// for a rename and "u" for an unlink.
std::vector<std::string> seenOperations;
char renameFragment[256] = "";
// One-shot callback set by beforeRenameOf(); renameFragment chooses which source path triggers it.
std::function<void()> beforeRename;

// Declared by hand because no system header declaring it is included. The hooks do not replace it,
// so it reaches the C library directly.
extern "C" ssize_t readlink(const char* path, char* buffer, size_t size) noexcept;

// RTLD_NEXT finds the next definition after this one in lookup order, so each hook can call the
// function it shadows.
template <typename F> F real(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

// Once a filter is set, a null path never matches.
bool named(const char* path) {
    return fragment[0] == '\0' || (path && std::strstr(path, fragment));
}

// Only regular files and folders are counted, so writes to pipes, sockets and terminals, such as
// test output, pass through. With a filter set, the path is read back through /proc/self/fd.
bool isFileOrFolder(int fd) {
    struct stat st {};
    if (fstat(fd, &st) != 0 || !(S_ISREG(st.st_mode) || S_ISDIR(st.st_mode)))
        return false;
    if (fragment[0] == '\0')
        return true;
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char path[4096];
    // readlink adds no terminator, so one byte is held back for it.
    const ssize_t size = readlink(link, path, sizeof path - 1);
    if (size < 0)
        return false;
    path[size] = '\0';
    return named(path);
}

// Whether the operation is refused (errno set); ends the process when it is the one to kill at.
bool refuse(bool isWrite, const std::string& word) {
    if (!armed)
        return false;
    // After the failure, writes fail with the same errno without being counted or traced. Syncs,
    // renames and unlinks are still counted and go through.
    if (failing && isWrite) {
        errno = failure;
        return true;
    }
    seenOperations.push_back(word);
    if (++seen != target)
        return false;
    // _Exit ends the process at once, without destructors, atexit handlers or stdio flushing.
    if (action == Action::Kill)
        std::_Exit(KilledExitCode);
    failing = true;
    errno = failure;
    return true;
}

} // namespace

// Resets the count and the trace, but not the path filter, skipDiskFlushes or a pending rename
// callback.
void arm(int at, Action what, int errorNumber) {
    seen = 0;
    seenOperations.clear();
    target = at;
    action = what;
    failure = errorNumber;
    failing = false;
    armed = true;
}

void onlyFilesNamed(const char* name) {
    std::snprintf(fragment, sizeof fragment, "%s", name ? name : "");
}

// Leaves the count and the trace in place so they can be read after the run.
void disarm() {
    armed = false;
    failing = false;
}

int count() {
    return seen;
}

void skipDiskFlushes(bool skip) {
    skipFlushes = skip;
}

std::vector<std::string> trace() {
    return seenOperations;
}

void beforeRenameOf(const char* name, std::function<void()> call) {
    std::snprintf(renameFragment, sizeof renameFragment, "%s", name ? name : "");
    beforeRename = std::move(call);
}

namespace {

// Runs the call waiting for a rename of this file.
void renaming(const char* from) {
    // The callback is moved out and cleared before it runs, so a rename made inside it does not
    // trigger it again. It runs whether or not the hooks are armed, and an empty fragment matches
    // any path.
    if (beforeRename && from && std::strstr(from, renameFragment)) {
        const std::function<void()> call = std::move(beforeRename);
        beforeRename = nullptr;
        call();
    }
}

} // namespace

} // namespace vaktest::fileops

using vaktest::fileops::armed;
using vaktest::fileops::isFileOrFolder;
using vaktest::fileops::named;
using vaktest::fileops::real;
using vaktest::fileops::refuse;
using vaktest::fileops::renaming;
using vaktest::fileops::skipFlushes;

extern "C" {

ssize_t write(int fd, const void* buffer, size_t size) {
    // Looked up once, on the first call, and kept in a function-local static.
    static const auto next = real<ssize_t (*)(int, const void*, size_t)>("write");
    if (armed && isFileOrFolder(fd) && refuse(true, "w" + std::to_string(fd)))
        return -1;
    return next(fd, buffer, size);
}

ssize_t pwrite(int fd, const void* buffer, size_t size, off_t offset) {
    static const auto next = real<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite");
    if (armed && isFileOrFolder(fd) && refuse(true, "w" + std::to_string(fd)))
        return -1;
    return next(fd, buffer, size, offset);
}

ssize_t pwrite64(int fd, const void* buffer, size_t size, off_t offset) {
    static const auto next = real<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite64");
    if (armed && isFileOrFolder(fd) && refuse(true, "w" + std::to_string(fd)))
        return -1;
    return next(fd, buffer, size, offset);
}

int fsync(int fd) {
    static const auto next = real<int (*)(int)>("fsync");
    if (armed && isFileOrFolder(fd) && refuse(false, "s" + std::to_string(fd)))
        return -1;
    // With flushes skipped, a sync still succeeds, and is still counted when armed, without
    // reaching the disk.
    return skipFlushes ? 0 : next(fd);
}

int fdatasync(int fd) {
    static const auto next = real<int (*)(int)>("fdatasync");
    if (armed && isFileOrFolder(fd) && refuse(false, "s" + std::to_string(fd)))
        return -1;
    return skipFlushes ? 0 : next(fd);
}

int rename(const char* from, const char* to) {
    static const auto next = real<int (*)(const char*, const char*)>("rename");
    renaming(from);
    // Only the source path is matched against the filter.
    if (armed && named(from) && refuse(false, "r"))
        return -1;
    return next(from, to);
}

int renameat(int fromFolder, const char* from, int toFolder, const char* to) {
    static const auto next = real<int (*)(int, const char*, int, const char*)>("renameat");
    renaming(from);
    // For the at-variants the path may be relative to the folder descriptor; the filter is matched
    // against the path as given.
    if (armed && named(from) && refuse(false, "r"))
        return -1;
    return next(fromFolder, from, toFolder, to);
}

int renameat2(int fromFolder, const char* from, int toFolder, const char* to, unsigned flags) {
    static const auto next = real<int (*)(int, const char*, int, const char*, unsigned)>("renameat2");
    renaming(from);
    if (armed && named(from) && refuse(false, "r"))
        return -1;
    return next(fromFolder, from, toFolder, to, flags);
}

int unlink(const char* path) {
    static const auto next = real<int (*)(const char*)>("unlink");
    if (armed && named(path) && refuse(false, "u"))
        return -1;
    return next(path);
}

int unlinkat(int folder, const char* path, int flags) {
    static const auto next = real<int (*)(int, const char*, int)>("unlinkat");
    if (armed && named(path) && refuse(false, "u"))
        return -1;
    return next(folder, path, flags);
}

} // extern "C"
