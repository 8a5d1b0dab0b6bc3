#include "platform/util/SafeSaveFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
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

QString cannotSave(const QString& path, int errorNumber) {
    return QStringLiteral("Filen %1 kan ikke gemmes: %2.").arg(shownName(path), SystemErrorText(errorNumber));
}

// The rename is on the disk once its folder is: best effort, as some file systems cannot sync a folder.
void syncFolderOf(const QString& path) {
    const int fd = ::open(nativeName(QFileInfo(path).absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

// The file a name stands for: a symbolic link is replaced through its target, not by a plain file.
QString targetOf(const QString& fileName) {
    const QFileInfo info(fileName);
    if (info.isSymLink()) {
        const QString target = info.canonicalFilePath();
        if (!target.isEmpty())
            return target;
    }
    return fileName;
}

} // namespace

FileWriteError::FileWriteError(const QString& message, int errorNumber)
    : std::runtime_error(message.toStdString()), m_message(message), m_errorNumber(errorNumber) {}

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

SafeSaveFile::SafeSaveFile(const QString& fileName) : m_target(targetOf(fileName)) {}

SafeSaveFile::~SafeSaveFile() {
    cancelWriting();
}

QString SafeSaveFile::pendingName(const QString& fileName) {
    return fileName + QStringLiteral(".new");
}

bool SafeSaveFile::fail(int errorNumber) {
    m_errorNumber = errorNumber ? errorNumber : EIO;
    setErrorString(SystemErrorText(m_errorNumber));
    return false;
}

QString SafeSaveFile::errorMessage() const {
    return cannotSave(m_target, m_errorNumber);
}

bool SafeSaveFile::open(OpenMode mode) {
    if (isOpen() || (mode & ReadOnly) || !(mode & WriteOnly) || (mode & Append))
        return fail(EINVAL);
    m_errorNumber = 0;
    const QByteArray pending = nativeName(pendingName(m_target));
    struct stat old {};
    const bool replacing = ::stat(nativeName(m_target).constData(), &old) == 0;
    m_fd = ::open(pending.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (m_fd < 0)
        return fail(errno);
    m_pending = true;
    // The new file keeps the old one's permissions.
    if (replacing && S_ISREG(old.st_mode))
        ::fchmod(m_fd, old.st_mode & 07777);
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
    if (m_fd < 0)
        return fail(EBADF);
    return ::fchmod(m_fd, mode) == 0 || fail(errno);
}

qint64 SafeSaveFile::readData(char*, qint64) {
    return -1;
}

qint64 SafeSaveFile::writeData(const char* data, qint64 size) {
    if (m_fd < 0 || m_errorNumber != 0)
        return -1;
    qint64 written = 0;
    while (written < size) {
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

bool SafeSaveFile::flushAndClose() {
    if (m_fd < 0)
        return m_errorNumber == 0 ? fail(EBADF) : false;
    const int fd = m_fd;
    m_fd = -1;
    QIODevice::close();
    if (m_errorNumber != 0) {
        ::close(fd);
        return false;
    }
    if (::fsync(fd) != 0) {
        const int error = errno;
        ::close(fd);
        return fail(error);
    }
    if (::close(fd) != 0)
        return fail(errno);
    return true;
}

bool SafeSaveFile::commitPending() {
    if (!flushAndClose()) {
        cancelWriting();
        return false;
    }
    // The new file is the caller's now, to finish or discard.
    m_pending = false;
    return true;
}

bool SafeSaveFile::commit() {
    if (!commitPending())
        return false;
    try {
        finishPending(m_target);
    } catch (const FileWriteError& e) {
        discardPending(m_target);
        return fail(e.errorNumber());
    }
    return true;
}

void SafeSaveFile::cancelWriting() {
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (isOpen())
        QIODevice::close();
    if (m_pending)
        discardPending(m_target);
    m_pending = false;
}

void SafeSaveFile::finishPending(const QString& fileName) {
    if (::rename(nativeName(pendingName(fileName)).constData(), nativeName(fileName).constData()) != 0) {
        const int error = errno;
        throw FileWriteError(cannotSave(fileName, error), error);
    }
    syncFolderOf(fileName);
}

void SafeSaveFile::discardPending(const QString& fileName) {
    ::unlink(nativeName(pendingName(fileName)).constData());
}

void SafeSaveFile::discardAllPending(const QString& folder) {
    const QDir dir(folder);
    const QString suffix = pendingName(QString());
    for (const QString& name : dir.entryList({QLatin1Char('*') + suffix},
                                             QDir::Files | QDir::Hidden | QDir::NoSymLinks | QDir::CaseSensitive))
        discardPending(dir.filePath(name.chopped(suffix.size())));
}

void SafeSaveFile::writeFile(const QString& fileName, const QByteArray& data) {
    SafeSaveFile file(fileName);
    if (!file.open(WriteOnly) || file.write(data) != data.size() || !file.commit())
        throw FileWriteError(file.errorMessage(), file.errorNumber());
}

void SafeSaveFile::copyFile(const QString& source, const QString& fileName, bool sourcePermissions) {
    constexpr qint64 ChunkBytes = 1 << 20;
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        throw FileWriteError(QStringLiteral("Filen %1 kan ikke læses: %2.").arg(shownName(source), in.errorString()),
                             0);
    SafeSaveFile out(fileName);
    bool written = out.open(WriteOnly);
    while (written && !in.atEnd()) {
        const QByteArray chunk = in.read(ChunkBytes);
        if (chunk.isEmpty()) {
            out.cancelWriting();
            throw FileWriteError(
                QStringLiteral("Filen %1 kan ikke læses: %2.").arg(shownName(source), in.errorString()), 0);
        }
        written = out.write(chunk) == chunk.size();
    }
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
