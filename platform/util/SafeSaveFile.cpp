/*
 * Saves a file by writing a new file beside it, "<target>.<word>.new", syncing it and renaming it
 * over the target, so the target's name stands for either the old file or the complete new one.
 * The new file is held by an flock from creation until it is placed, which lets clean-up tell
 * files of killed writers, held by nobody, from ones being written. open creates and locks it,
 * writeData fills it, commitPending syncs it, placePending renames it and settles leftovers, and
 * cancelWriting removes it. Failures are kept as errno values with Danish texts; writeFile and
 * copyFile run the whole sequence and throw FileWriteError.
 */
#include "platform/util/SafeSaveFile.h"

#include "platform/util/FileLock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vak {

namespace {

QByteArray nativeName(const QString& path) {
    return QFile::encodeName(path);
}

QString shownName(const QString& path) {
    return QDir::toNativeSeparators(path);
}

const QString PendingSuffix = QStringLiteral(".new");
constexpr int UniqueWordLength = 6;

bool isWordCharacter(QChar c) {
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
           (c >= QLatin1Char('0') && c <= QLatin1Char('9'));
}

// The word that makes a writer's new file its own.
QString uniqueWord() {
    // sizeof counts the closing zero, hence the minus one; the word is drawn from the 62 letters
    // and digits.
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QString word;
    for (int i = 0; i < UniqueWordLength; ++i)
        word += QLatin1Char(letters[QRandomGenerator::global()->bounded(int(sizeof letters) - 1)]);
    return word;
}

QString cannotSave(const QString& path, int errorNumber) {
    return QStringLiteral("Filen %1 kan ikke gemmes: %2.").arg(shownName(path), FileErrorText(path, errorNumber));
}

// The rename is on the disk once its folder is: best effort, as some file systems cannot sync a folder.
void syncFolderOf(const QString& path) {
    const int fd = ::open(nativeName(QFileInfo(path).absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

// Renames `from` to `to` where no file `to` exists; the error number, 0 when done.
int renameNoReplace(const QByteArray& from, const QByteArray& to) {
    // RENAME_NOREPLACE fails with EEXIST when to exists; EINVAL, ENOSYS or EOPNOTSUPP mean the
    // kernel or file system does not offer it.
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    // Any other error, EEXIST included, goes back to the caller; the link() fallback also fails
    // with EEXIST when to exists, so neither way overwrites a file.
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
        return errno;
    // A file system without that rename: a second name is only made where none is.
    if (::link(from.constData(), to.constData()) != 0)
        return errno;
    ::unlink(from.constData());
    return 0;
}

// The file a name stands for: a symbolic link is replaced through its target, not by a plain file.
QString targetOf(const QString& fileName) {
    const QFileInfo info(fileName);
    // For a dangling link canonicalFilePath is empty, and the link's own name is used.
    if (info.isSymLink()) {
        const QString target = info.canonicalFilePath();
        if (!target.isEmpty())
            return target;
    }
    return fileName;
}

} // namespace

// Keeps the message and errno beside the std::runtime_error text, so catchers can read both.
FileWriteError::FileWriteError(const QString& message, int errorNumber)
    : std::runtime_error(message.toStdString()), m_message(message), m_errorNumber(errorNumber) {}

// Maps common errno values to short Danish texts; any other number gives a generic text with the
// number.
QString SystemErrorText(int errorNumber) {
    switch (errorNumber) {
    case ENOSPC:
    case EDQUOT:
        return QStringLiteral("Der er ikke mere plads på disken");
    case EROFS:
        return QStringLiteral("Disken er skrivebeskyttet");
    case EACCES:
    case EPERM:
        return QStringLiteral("Der er ikke adgang til at skrive filen");
    case ENOENT:
    case ENOTDIR:
        return QStringLiteral("Mappen findes ikke");
    case EISDIR:
        return QStringLiteral("Der findes en mappe med samme navn");
    case EIO:
        return QStringLiteral("Disken kan ikke læses eller skrives");
    case EFBIG:
        return QStringLiteral("Filen er for stor");
    case ENAMETOOLONG:
        return QStringLiteral("Filnavnet er for langt");
    case EMFILE:
    case ENFILE:
        return QStringLiteral("Der er for mange åbne filer");
    case EBUSY:
    case ETXTBSY:
        return QStringLiteral("Filen er i brug");
    default:
        return QStringLiteral("Systemfejl nr. %1").arg(errorNumber);
    }
}

QString FileErrorText(const QString& fileName, int errorNumber) {
    // ENOENT while the folder exists means the new file disappeared between writing and renaming,
    // so the text says that rather than that the folder is missing.
    if (errorNumber == ENOENT && QFileInfo(QFileInfo(fileName).absolutePath()).isDir())
        return QStringLiteral("Den nye fil blev fjernet, før den kom på plads");
    return SystemErrorText(errorNumber);
}

// The target is resolved once here, so writing through a symbolic link replaces the file it points
// to.
SafeSaveFile::SafeSaveFile(const QString& fileName, Access access) : m_target(targetOf(fileName)), m_access(access) {}

SafeSaveFile::~SafeSaveFile() {
    cancelWriting();
}

bool SafeSaveFile::fail(int errorNumber) {
    // Zero becomes EIO, so a failure always leaves a non-zero errorNumber, which writeData and
    // commitPending test.
    m_errorNumber = errorNumber ? errorNumber : EIO;
    setErrorString(FileErrorText(m_target, m_errorNumber));
    return false;
}

QString SafeSaveFile::errorMessage() const {
    return cannotSave(m_target, m_errorNumber);
}

QString SafeSaveFile::cannotSaveMessage(const QString& fileName, int errorNumber) {
    return cannotSave(fileName, errorNumber);
}

bool SafeSaveFile::makePending() {
    constexpr int Attempts = 100;
    for (int attempt = 0; attempt < Attempts; ++attempt) {
        // e.g. target "data.db" gives "data.db.k3Xq9Z.new"; a name that exists already draws
        // another word, up to 100 times before giving EEXIST.
        const QString pending = m_target + QLatin1Char('.') + uniqueWord() + PendingSuffix;
        const QByteArray name = nativeName(pending);
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                              m_access == Access::OwnerOnly ? 0600 : 0666);
        if (fd < 0 && errno == EEXIST)
            continue;
        if (fd < 0)
            return fail(errno);
        // A clean-up that found the file before the lock was on it has removed it: another name then.
        if (FileLock::lockOpenFile(fd, name, true) == FileLock::Result::Replaced) {
            ::close(fd);
            continue;
        }
        m_fd = fd;
        m_pending = pending;
        return true;
    }
    return fail(EEXIST);
}

bool SafeSaveFile::open(OpenMode mode) {
    // Only a write-only, non-appending open of a closed file is accepted; the pending file is made
    // only after these checks.
    if (isOpen() || m_fd >= 0 || (mode & ReadOnly) || !(mode & WriteOnly) || (mode & Append))
        return fail(EINVAL);
    m_errorNumber = 0;
    m_flushed = false;
    struct stat old {};
    // The old file is looked at before the pending file exists; only a regular file passes its
    // permission bits on.
    const bool replacing = ::stat(nativeName(m_target).constData(), &old) == 0;
    if (!makePending())
        return false;
    // The new file keeps the old one's permissions, or is the owner's alone.
    if (m_access == Access::OwnerOnly) {
        // Set explicitly because the creation mode passes through the umask.
        if (::fchmod(m_fd, S_IRUSR | S_IWUSR) != 0) {
            const int error = errno;
            cancelWriting();
            return fail(error);
        }
    } else if (replacing && S_ISREG(old.st_mode)) {
        ::fchmod(m_fd, old.st_mode & 07777);
    }
    // Unbuffered, so each write goes straight to writeData and a failure shows at once.
    return QIODevice::open(WriteOnly | Unbuffered);
}

bool SafeSaveFile::setPermissions(QFileDevice::Permissions permissions) {
    const struct {
        QFileDevice::Permission qt;
        mode_t mode;
    } bits[] = {
        {QFileDevice::ReadOwner, S_IRUSR}, {QFileDevice::WriteOwner, S_IWUSR}, {QFileDevice::ExeOwner, S_IXUSR},
        {QFileDevice::ReadGroup, S_IRGRP}, {QFileDevice::WriteGroup, S_IWGRP}, {QFileDevice::ExeGroup, S_IXGRP},
        {QFileDevice::ReadOther, S_IROTH}, {QFileDevice::WriteOther, S_IWOTH}, {QFileDevice::ExeOther, S_IXOTH}};
    mode_t mode = 0;
    for (const auto& bit : bits)
        if (permissions.testFlag(bit.qt))
            mode |= bit.mode;
    // After commitPending the pending file is no longer open for writing, so permissions can only
    // change before it.
    if (m_fd < 0 || m_flushed)
        return fail(EBADF);
    return ::fchmod(m_fd, mode) == 0 || fail(errno);
}

qint64 SafeSaveFile::readData(char*, qint64) {
    return -1;
}

qint64 SafeSaveFile::writeData(const char* data, qint64 size) {
    if (m_fd < 0 || m_flushed || m_errorNumber != 0)
        return -1;
    qint64 written = 0;
    while (written < size) {
        // Writes at most 1 GiB per call and loops over short writes; a call that writes nothing is
        // taken as a full disk.
        const ssize_t n = ::write(m_fd, data + written, size_t(std::min<qint64>(size - written, 1 << 30)));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            fail(n < 0 ? errno : ENOSPC);
            return -1;
        }
        written += n;
    }
    return written;
}

bool SafeSaveFile::commitPending() {
    if (m_fd < 0 || m_flushed)
        return m_errorNumber == 0 ? fail(EBADF) : false;
    QIODevice::close();
    // fsync before the rename, so the data is on disk before the target's name points at it; a
    // write error already recorded skips it.
    if (m_errorNumber == 0 && ::fsync(m_fd) != 0)
        fail(errno);
    if (m_errorNumber != 0) {
        const int error = m_errorNumber;
        cancelWriting();
        return fail(error);
    }
    // m_fd stays open and locked after the sync: placePending closes it only after the rename, so
    // clean-up cannot take the file meanwhile.
    m_flushed = true;
    return true;
}

// On failure the descriptor and pending file are kept, and the caller cancels or releases them. On
// success the folder is synced, the lock let go, and leftovers of the same target settled.
int SafeSaveFile::placePending(bool replace) {
    const QByteArray from = nativeName(m_pending);
    const QByteArray to = nativeName(m_target);
    int error = 0;
    if (!replace)
        error = renameNoReplace(from, to);
    else if (::rename(from.constData(), to.constData()) != 0)
        error = errno;
    if (error)
        return error;
    syncFolderOf(m_target);
    ::close(m_fd);
    m_fd = -1;
    m_pending.clear();
    // What writers that were killed left of the same file goes with this one's commit.
    discardAbandoned(m_target);
    return 0;
}

bool SafeSaveFile::commit() {
    if (!commitPending())
        return false;
    if (const int error = placePending()) {
        cancelWriting();
        return fail(error);
    }
    return true;
}

bool SafeSaveFile::commitNew() {
    if (!commitPending())
        return false;
    if (const int error = placePending(false)) {
        cancelWriting();
        return fail(error);
    }
    return true;
}

// Places a file already synced by commitPending; on failure release() closes it without removing
// it, leaving an unheld pending file that clean-up can find.
bool SafeSaveFile::finishPending() {
    if (m_fd < 0 || !m_flushed)
        return fail(EBADF);
    if (const int error = placePending()) {
        release();
        return fail(error);
    }
    return true;
}

void SafeSaveFile::release() {
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_pending.clear();
    m_flushed = false;
}

void SafeSaveFile::cancelWriting() {
    if (isOpen())
        QIODevice::close();
    // Removed while it is still held, so that no one else takes it for a leftover meanwhile.
    if (m_fd >= 0)
        ::unlink(nativeName(m_pending).constData());
    release();
}

QStringList SafeSaveFile::pendingFiles(const QString& fileName) {
    const QFileInfo target(fileName);
    const QDir folder = target.absoluteDir();
    const QString prefix = target.fileName() + QLatin1Char('.');
    QStringList found;
    for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks))
        if (name.startsWith(prefix) && targetOfPending(name) == target.fileName())
            found << folder.filePath(name);
    return found;
}

QString SafeSaveFile::targetOfPending(const QString& pendingFile) {
    // "data.db.k3Xq9Z.new" and "data.db.new" both give "data.db": in the second, rest "data.db"
    // leaves dot at 0, so the whole rest is the target. ".new" alone gives an empty text.
    if (!pendingFile.endsWith(PendingSuffix) || pendingFile.size() == PendingSuffix.size())
        return {};
    const QString rest = pendingFile.chopped(PendingSuffix.size());
    // "<name>.<word>" of a writer of now, or "<name>" of an older version.
    const qsizetype dot = rest.size() - UniqueWordLength - 1;
    if (dot > 0 && rest.at(dot) == QLatin1Char('.') &&
        std::all_of(rest.cbegin() + dot + 1, rest.cend(), [](QChar c) { return isWordCharacter(c); }))
        return rest.left(dot);
    return rest;
}

// Only files that nobody holds are settled: a live writer's lock makes tryLock fail, and a file
// removed meanwhile gives Replaced; both are skipped. keep chooses per file whether it is renamed
// over fileName or removed, and without keep every one is removed.
void SafeSaveFile::settleAbandoned(const QString& fileName, const std::function<bool(const QString&)>& keep) {
    for (const QString& pending : pendingFiles(fileName)) {
        FileLock held(pending);
        if (held.tryLock(FileLock::Open::ExistingOnly) != FileLock::Result::Held)
            continue;
        if (!keep || !keep(pending))
            ::unlink(nativeName(pending).constData());
        else if (::rename(nativeName(pending).constData(), nativeName(fileName).constData()) == 0)
            syncFolderOf(fileName);
    }
}

void SafeSaveFile::discardAbandoned(const QString& fileName) {
    settleAbandoned(fileName, {});
}

// Removes every unheld "*.new" file in the folder, whatever target it belongs to.
void SafeSaveFile::discardAllPending(const QString& folder) {
    const QDir dir(folder);
    for (const QString& name : dir.entryList({QLatin1Char('*') + PendingSuffix},
                                             QDir::Files | QDir::Hidden | QDir::NoSymLinks | QDir::CaseSensitive)) {
        const QString pending = dir.filePath(name);
        FileLock held(pending);
        if (held.tryLock(FileLock::Open::ExistingOnly) == FileLock::Result::Held)
            ::unlink(nativeName(pending).constData());
    }
}

void SafeSaveFile::writeFile(const QString& fileName, const QByteArray& data) {
    SafeSaveFile file(fileName);
    // Any failure throws; the destructor of file then removes the pending file.
    if (!file.open(WriteOnly) || file.write(data) != data.size() || !file.commit())
        throw FileWriteError(file.errorMessage(), file.errorNumber());
}

void SafeSaveFile::copyFile(const QString& source, const QString& fileName, bool sourcePermissions) {
    // Copies in 1 MiB chunks, so a large source is never read whole.
    constexpr qint64 ChunkBytes = 1 << 20;
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        throw FileWriteError(QStringLiteral("Filen %1 kan ikke læses: %2.").arg(shownName(source), in.errorString()),
                             0);
    SafeSaveFile out(fileName);
    bool written = out.open(WriteOnly);
    while (written && !in.atEnd()) {
        const QByteArray chunk = in.read(ChunkBytes);
        // An empty read before the end of the source means it could not be read.
        if (chunk.isEmpty()) {
            out.cancelWriting();
            throw FileWriteError(
                QStringLiteral("Filen %1 kan ikke læses: %2.").arg(shownName(source), in.errorString()), 0);
        }
        written = out.write(chunk) == chunk.size();
    }
    // Without sourcePermissions the copy keeps the permissions open() gave it from the file it
    // replaces.
    if (written && sourcePermissions)
        written = out.setPermissions(in.permissions());
    if (!written) {
        const FileWriteError error(out.errorMessage(), out.errorNumber());
        out.cancelWriting();
        throw error;
    }
    if (!out.commit())
        throw FileWriteError(out.errorMessage(), out.errorNumber());
}

} // namespace vak
