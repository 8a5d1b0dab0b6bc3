/*
 * Wraps SQLite's default file layer so that each opened file carries the database path it belongs
 * to. Writes, truncations, syncs, file controls and shared-memory mapping pass their result
 * through noted, which records the file's database (or the temporary folder) in a thread-local
 * slot when the primary code is SQLITE_FULL. TakeFullDiskFailure reads and clears that slot.
 * WriteFailureVfsName must run before a connection names this layer, because it registers the
 * layer and sets base.
 */
#include "platform/db/WriteFailureVfs.h"

#include <QFile>

#include <cstdlib>
#include <mutex>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace vak {

namespace {

// Thread-local, so a failure is seen only by a TakeFullDiskFailure call on the thread whose SQLite
// call hit it; a later failure overwrites an earlier one.
thread_local std::optional<FullDiskFailure> lastFailure;

// SQLite's own file layer, which does the work.
sqlite3_vfs* base = nullptr;

// A file of the layer: its own part first, SQLite's own file object after it.
struct File {
    // Must stay the first member: SQLite hands back this sqlite3_file pointer, and the helpers
    // cast it straight to File.
    sqlite3_file base;
    // Points just past this struct, into the same block, where the default layer's file object
    // lives (see vfsOpen and szOsFile).
    sqlite3_file* real;
    // Owned by this file: allocated in vfsOpen and deleted in fileClose.
    QString* database; // the database file it belongs to; null for a temporary file
};

sqlite3_file* real(sqlite3_file* file) {
    return reinterpret_cast<File*>(file)->real;
}

// The folder SQLite's Unix layer puts its temporary files in: the first of these that is a folder it
// may write in.
QString temporaryFolder() {
    // sqlite3_temp_directory and the environment variables may be null; those entries are skipped.
    const char* candidates[] = {
        sqlite3_temp_directory, std::getenv("SQLITE_TMPDIR"), std::getenv("TMPDIR"), "/var/tmp", "/usr/tmp", "/tmp"};
    for (const char* folder : candidates) {
        struct stat info {};
        // A folder counts only if it exists, is a directory, and may be written and searched.
        if (folder && ::stat(folder, &info) == 0 && S_ISDIR(info.st_mode) && ::access(folder, W_OK | X_OK) == 0)
            return QFile::decodeName(folder);
    }
    // With no usable candidate, the current directory is reported.
    return QStringLiteral(".");
}

// Passes rc through unchanged; it only records the failure, so SQLite's error handling stays as it
// was.
int noted(sqlite3_file* file, int rc) {
    // Masking with 0xff reduces an extended result code to its primary code, so an extended code
    // whose low byte is SQLITE_FULL counts as well.
    if ((rc & 0xff) != SQLITE_FULL)
        return rc;
    const QString* database = reinterpret_cast<File*>(file)->database;
    // A named file reports its database and an empty folder; a temporary file reports an empty
    // file and the folder SQLite writes temporaries to.
    lastFailure = database ? FullDiskFailure{*database, {}} : FullDiskFailure{{}, temporaryFolder()};
    return rc;
}

int fileClose(sqlite3_file* file) {
    auto* f = reinterpret_cast<File*>(file);
    // The real file is closed first; the database string is freed whatever the close returns.
    const int rc = f->real->pMethods->xClose(f->real);
    delete f->database;
    // Nulled so that a second close cannot delete the string twice.
    f->database = nullptr;
    return rc;
}
// Calls that cannot run out of space forward straight to the real file without going through
// noted.
int fileRead(sqlite3_file* file, void* buffer, int amount, sqlite3_int64 offset) {
    return real(file)->pMethods->xRead(real(file), buffer, amount, offset);
}
int fileWrite(sqlite3_file* file, const void* buffer, int amount, sqlite3_int64 offset) {
    return noted(file, real(file)->pMethods->xWrite(real(file), buffer, amount, offset));
}
int fileTruncate(sqlite3_file* file, sqlite3_int64 size) {
    return noted(file, real(file)->pMethods->xTruncate(real(file), size));
}
int fileSync(sqlite3_file* file, int flags) {
    return noted(file, real(file)->pMethods->xSync(real(file), flags));
}
int fileSize(sqlite3_file* file, sqlite3_int64* size) {
    return real(file)->pMethods->xFileSize(real(file), size);
}
int fileLock(sqlite3_file* file, int level) {
    return real(file)->pMethods->xLock(real(file), level);
}
int fileUnlock(sqlite3_file* file, int level) {
    return real(file)->pMethods->xUnlock(real(file), level);
}
int fileCheckReservedLock(sqlite3_file* file, int* result) {
    return real(file)->pMethods->xCheckReservedLock(real(file), result);
}
int fileControl(sqlite3_file* file, int op, void* arg) {
    // A size hint makes room for the file ahead of its writes.
    return noted(file, real(file)->pMethods->xFileControl(real(file), op, arg));
}
int fileSectorSize(sqlite3_file* file) {
    return real(file)->pMethods->xSectorSize(real(file));
}
int fileDeviceCharacteristics(sqlite3_file* file) {
    return real(file)->pMethods->xDeviceCharacteristics(real(file));
}
int fileShmMap(sqlite3_file* file, int region, int size, int extend, void volatile** memory) {
    const sqlite3_io_methods* m = real(file)->pMethods;
    // This table reports version 3 whatever the real layer supports, so each shared-memory and
    // fetch call checks the real table's version first and stands in with an error or a no-op.
    return m->iVersion >= 2 ? noted(file, m->xShmMap(real(file), region, size, extend, memory)) : SQLITE_IOERR_SHMMAP;
}
int fileShmLock(sqlite3_file* file, int offset, int n, int flags) {
    const sqlite3_io_methods* m = real(file)->pMethods;
    return m->iVersion >= 2 ? m->xShmLock(real(file), offset, n, flags) : SQLITE_IOERR_SHMLOCK;
}
void fileShmBarrier(sqlite3_file* file) {
    const sqlite3_io_methods* m = real(file)->pMethods;
    if (m->iVersion >= 2)
        m->xShmBarrier(real(file));
}
int fileShmUnmap(sqlite3_file* file, int deleteFlag) {
    const sqlite3_io_methods* m = real(file)->pMethods;
    return m->iVersion >= 2 ? m->xShmUnmap(real(file), deleteFlag) : SQLITE_OK;
}
int fileFetch(sqlite3_file* file, sqlite3_int64 offset, int amount, void** page) {
    // Without memory-mapped fetch, a null page makes SQLite read the page through xRead instead.
    const sqlite3_io_methods* m = real(file)->pMethods;
    if (m->iVersion >= 3)
        return m->xFetch(real(file), offset, amount, page);
    *page = nullptr;
    return SQLITE_OK;
}
int fileUnfetch(sqlite3_file* file, sqlite3_int64 offset, void* page) {
    const sqlite3_io_methods* m = real(file)->pMethods;
    return m->iVersion >= 3 ? m->xUnfetch(real(file), offset, page) : SQLITE_OK;
}

// Version 3 takes in the shared-memory (version 2) and fetch/unfetch (version 3) entries; the
// functions above fall back when the real layer is older.
const sqlite3_io_methods fileMethods = {
    .iVersion = 3,
    .xClose = fileClose,
    .xRead = fileRead,
    .xWrite = fileWrite,
    .xTruncate = fileTruncate,
    .xSync = fileSync,
    .xFileSize = fileSize,
    .xLock = fileLock,
    .xUnlock = fileUnlock,
    .xCheckReservedLock = fileCheckReservedLock,
    .xFileControl = fileControl,
    .xSectorSize = fileSectorSize,
    .xDeviceCharacteristics = fileDeviceCharacteristics,
    .xShmMap = fileShmMap,
    .xShmLock = fileShmLock,
    .xShmBarrier = fileShmBarrier,
    .xShmUnmap = fileShmUnmap,
    .xFetch = fileFetch,
    .xUnfetch = fileUnfetch,
};

// The database file a file of SQLite belongs to; null for a temporary file, which has no name.
QString* databaseOf(const char* name, int flags) {
    // SQLite opens temporary files with a null name.
    if (!name)
        return nullptr;
    // sqlite3_filename_database maps the name SQLite handed to xOpen for a journal or WAL file to
    // its main database's name.
    if (flags & (SQLITE_OPEN_MAIN_JOURNAL | SQLITE_OPEN_WAL))
        return new QString(QString::fromUtf8(sqlite3_filename_database(name)));
    QString file = QString::fromUtf8(name);
    // A commit across several files writes "<main database>-mj<letters>" beside the main file.
    if (flags & SQLITE_OPEN_SUPER_JOURNAL) {
        // For example, "/data/app.db-mjAB12CD" becomes "/data/app.db"; a name beginning with "-mj"
        // is left whole, because the suffix must start after position 0.
        const qsizetype suffix = file.lastIndexOf(QLatin1String("-mj"));
        if (suffix > 0)
            file.truncate(suffix);
    }
    // Any other named file, such as a main or attached database, is its own database.
    return new QString(file);
}

int vfsOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags) {
    auto* f = reinterpret_cast<File*>(file);
    // SQLite allocates szOsFile bytes for each file, which is sizeof(File) plus the default
    // layer's size, so the real file object begins right after this header.
    f->real = reinterpret_cast<sqlite3_file*>(f + 1);
    // Cleared before the real open, so a failed open leaves nothing for fileClose to free.
    f->database = nullptr;
    const int rc = base->xOpen(base, name, f->real, flags, outFlags);
    // When the real open left no methods, this file gets none either, so SQLite will not call
    // fileClose on it; no database string has been allocated yet.
    if (!f->real->pMethods) {
        f->base.pMethods = nullptr;
        return rc;
    }
    f->database = databaseOf(name, flags);
    // Installed even when rc reports an error but the real file has methods, so SQLite's close
    // still reaches the real file and frees the string.
    f->base.pMethods = &fileMethods;
    return rc;
}

// The remaining layer operations do no file writing and forward unchanged to the default layer.
int vfsDelete(sqlite3_vfs*, const char* name, int syncFolder) {
    return base->xDelete(base, name, syncFolder);
}
int vfsAccess(sqlite3_vfs*, const char* name, int flags, int* result) {
    return base->xAccess(base, name, flags, result);
}
int vfsFullPathname(sqlite3_vfs*, const char* name, int size, char* out) {
    return base->xFullPathname(base, name, size, out);
}
void* vfsDlOpen(sqlite3_vfs*, const char* name) {
    return base->xDlOpen(base, name);
}
void vfsDlError(sqlite3_vfs*, int size, char* message) {
    base->xDlError(base, size, message);
}
void (*vfsDlSym(sqlite3_vfs*, void* library, const char* symbol))(void) {
    return base->xDlSym(base, library, symbol);
}
void vfsDlClose(sqlite3_vfs*, void* library) {
    base->xDlClose(base, library);
}
int vfsRandomness(sqlite3_vfs*, int size, char* out) {
    return base->xRandomness(base, size, out);
}
int vfsSleep(sqlite3_vfs*, int microseconds) {
    return base->xSleep(base, microseconds);
}
int vfsCurrentTime(sqlite3_vfs*, double* now) {
    return base->xCurrentTime(base, now);
}
int vfsGetLastError(sqlite3_vfs*, int size, char* message) {
    return base->xGetLastError(base, size, message);
}
int vfsCurrentTimeInt64(sqlite3_vfs*, sqlite3_int64* now) {
    return base->xCurrentTimeInt64(base, now);
}

// The name connections pass to sqlite3_open_v2 to use this layer.
constexpr const char* Name = "vak-write-failures";

} // namespace

const char* WriteFailureVfsName() {
    static std::once_flag registered;
    // call_once makes registration happen once across threads; later calls only return the name.
    std::call_once(registered, [] {
        // Initialising first makes sure the default layer is registered before sqlite3_vfs_find
        // looks it up.
        sqlite3_initialize();
        // Static, because SQLite keeps a pointer to the registered layer for as long as the
        // process runs.
        static sqlite3_vfs vfs{};
        base = sqlite3_vfs_find(nullptr);
        // Version 2 covers xCurrentTimeInt64; the system-call hooks of version 3 are left out.
        vfs.iVersion = 2;
        vfs.szOsFile = int(sizeof(File)) + base->szOsFile;
        vfs.mxPathname = base->mxPathname;
        vfs.zName = Name;
        vfs.xOpen = vfsOpen;
        vfs.xDelete = vfsDelete;
        vfs.xAccess = vfsAccess;
        vfs.xFullPathname = vfsFullPathname;
        vfs.xDlOpen = vfsDlOpen;
        vfs.xDlError = vfsDlError;
        vfs.xDlSym = vfsDlSym;
        vfs.xDlClose = vfsDlClose;
        vfs.xRandomness = vfsRandomness;
        vfs.xSleep = vfsSleep;
        vfs.xCurrentTime = vfsCurrentTime;
        vfs.xGetLastError = vfsGetLastError;
        vfs.xCurrentTimeInt64 = vfsCurrentTimeInt64;
        // Registered without making it the default, so only connections that name it use it.
        sqlite3_vfs_register(&vfs, 0);
    });
    return Name;
}

std::optional<FullDiskFailure> TakeFullDiskFailure() {
    // Returns the recorded failure and leaves the slot empty, so each failure is reported once.
    return std::exchange(lastFailure, std::nullopt);
}

} // namespace vak
