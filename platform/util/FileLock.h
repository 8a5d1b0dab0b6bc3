#pragma once
// An exclusive lock on a file (flock) that the system lets go of when its holder ends, killed or not,
// so that no lock outlives its process. A lock is only held on the file its name stands for: one taken
// on a file that was removed or replaced in the meantime is let go and, where the caller asks for it,
// taken again on the file the name stands for now.
#include <QByteArray>
#include <QString>

namespace vak {

class FileLock {
public:
    enum class Open { CreateMissing, ExistingOnly };
    enum class Result {
        Held,        // locked, and the name stands for the locked file
        Busy,        // another holder keeps it
        Replaced,    // the name stands for another file now, or for none
        Unsupported, // the file system cannot lock it
    };

    explicit FileLock(const QString& fileName);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    // Takes the lock, waiting at most waitMs while another holder keeps it. Busy when it keeps it
    // longer; Replaced when the file is missing (ExistingOnly); Unsupported, with error(), when the
    // file cannot be opened or locked.
    Result tryLock(Open open, int waitMs = 0);
    // Lets go; with removeFile the file goes first, while the lock still keeps others out (for a file
    // that is nothing but the lock).
    void unlock(bool removeFile = false);
    bool isLocked() const { return m_fd >= 0; }
    const QString& fileName() const { return m_fileName; }
    // The file this lock made (it was missing).
    bool created() const { return m_created; }
    // The system error when the file could not be opened or locked.
    int error() const { return m_error; }

    // Locks an open file that was opened by `path`, waiting for another holder when `wait` is set.
    // Not Held: the file is not locked.
    static Result lockOpenFile(int fd, const QByteArray& path, bool wait);

private:
    QString m_fileName;
    int m_fd = -1;
    bool m_created = false;
    int m_error = 0;
};

} // namespace vak
