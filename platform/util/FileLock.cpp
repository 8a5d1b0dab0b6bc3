/*
 * Takes an exclusive flock on a named file and keeps it only while the name still stands for the
 * locked file, compared by device and inode. tryLock opens the file, or creates it when asked,
 * locks it without blocking, and loops: it opens again when the file was replaced, and polls every
 * PollMs until a deadline while another holder keeps it. unlock can remove the file while the lock
 * is still on it.
 */
#include "platform/util/FileLock.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QThread>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vak {

namespace {

// How often a wait for another holder looks again.
constexpr int PollMs = 10;

// False also when path no longer exists, so a removed file counts as replaced.
bool namesFile(const QByteArray& path, int fd) {
    struct stat opened {};
    struct stat named {};
    return ::fstat(fd, &opened) == 0 && ::stat(path.constData(), &named) == 0 && opened.st_dev == named.st_dev &&
           opened.st_ino == named.st_ino;
}

} // namespace

FileLock::FileLock(const QString& fileName) : m_fileName(fileName) {}

FileLock::~FileLock() {
    unlock();
}

FileLock::Result FileLock::lockOpenFile(int fd, const QByteArray& path, bool wait) {
    int rc = 0;
    // Retries a lock interrupted by a signal; any failure but EWOULDBLOCK is taken to mean the
    // file system cannot lock.
    do
        rc = ::flock(fd, wait ? LOCK_EX : LOCK_EX | LOCK_NB);
    while (rc != 0 && errno == EINTR);
    if (rc != 0)
        return errno == EWOULDBLOCK ? Result::Busy : Result::Unsupported;
    // The name may have been removed or pointed at another file between open and flock; such a
    // lock is let go at once.
    if (namesFile(path, fd))
        return Result::Held;
    ::flock(fd, LOCK_UN);
    return Result::Replaced;
}

FileLock::Result FileLock::tryLock(Open open, int waitMs) {
    unlock();
    m_error = 0;
    const QByteArray path = QFile::encodeName(m_fileName);
    const QDeadlineTimer deadline(waitMs);
    for (;;) {
        m_created = false;
        int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0 && errno == ENOENT && open == Open::CreateMissing) {
            fd = ::open(path.constData(), O_RDONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd < 0 && errno == EEXIST)
                continue; // made by another process in between
            m_created = fd >= 0;
        }
        if (fd < 0) {
            if (errno == ENOENT && open == Open::ExistingOnly)
                return Result::Replaced;
            m_error = errno;
            return Result::Unsupported;
        }
        const Result result = lockOpenFile(fd, path, false);
        // errno is kept before close() below can change it.
        const int error = errno;
        if (result == Result::Held) {
            m_fd = fd;
            return result;
        }
        ::close(fd);
        if (result == Result::Unsupported)
            m_error = error;
        // Replaced with CreateMissing goes round again to open the file the name stands for now.
        // Busy waits until the deadline; with waitMs 0 the deadline has already passed, so Busy
        // comes back at once.
        if (result == Result::Unsupported || (result == Result::Replaced && open == Open::ExistingOnly))
            return result;
        if (result == Result::Busy) {
            if (deadline.hasExpired())
                return result;
            QThread::msleep(PollMs);
        }
    }
}

void FileLock::unlock(bool removeFile) {
    if (m_fd < 0)
        return;
    const QByteArray path = QFile::encodeName(m_fileName);
    // Removed while the lock keeps others out, and only when the name still stands for this file.
    if (removeFile && namesFile(path, m_fd))
        ::unlink(path.constData());
    ::close(m_fd);
    m_fd = -1;
}

} // namespace vak
