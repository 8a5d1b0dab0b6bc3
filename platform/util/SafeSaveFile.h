#pragma once
// A file replaced whole or not at all. The new content goes into "<name>.new" beside the file; every
// write is checked as it happens (nothing is buffered out of sight), and commit() flushes the new file
// to the disk, renames it over the old one in one step and flushes the folder. A write that fails (a
// full disk) fails the commit: the old file stays as it was and the new one goes. A new file left by a
// process that was killed is overwritten by the next write.
//
// A replacement that must wait for something else (a database commit) is done in two steps:
// commitPending() leaves the flushed new file beside the old one, finishPending() puts it in place,
// discardPending() drops it.
#include <QFileDevice>
#include <QIODevice>
#include <QString>

#include <stdexcept>

namespace vak {

// A file that could not be written, with the Danish message for the user.
class FileWriteError : public std::runtime_error {
public:
    FileWriteError(const QString& message, int errorNumber);
    QString message() const { return m_message; }
    int errorNumber() const { return m_errorNumber; }

private:
    QString m_message;
    int m_errorNumber;
};

// The Danish text of a system error number ("Der er ikke mere plads på disken" for ENOSPC).
QString SystemErrorText(int errorNumber);

class SafeSaveFile : public QIODevice {
public:
    explicit SafeSaveFile(const QString& fileName);
    ~SafeSaveFile() override;
    SafeSaveFile(const SafeSaveFile&) = delete;
    SafeSaveFile& operator=(const SafeSaveFile&) = delete;

    // The file that is replaced (a link's target when the name is a symbolic link).
    QString fileName() const { return m_target; }
    // Opens the new file for writing (WriteOnly); false with errorString() when it cannot be made.
    bool open(OpenMode mode) override;
    bool isSequential() const override { return true; }
    // Permissions of the new file (by default the old file's); after open().
    bool setPermissions(QFileDevice::Permissions permissions);
    // The new content takes the old one's place; false with errorString() when anything failed,
    // and the old file is then untouched.
    bool commit();
    // The new content flushed to the disk beside the old file, left to finishPending() or
    // discardPending(); false as commit(), and the new file is gone then.
    bool commitPending();
    // Drops what was written; the old file stays.
    void cancelWriting();
    // The last error's number (0 when none).
    int errorNumber() const { return m_errorNumber; }
    // "Filen <name> kan ikke gemmes: <cause>" for the last error.
    QString errorMessage() const;

    // Where the new content waits: "<name>.new".
    static QString pendingName(const QString& fileName);
    // Puts a pending new file in place of the file. Throws FileWriteError.
    static void finishPending(const QString& fileName);
    // Drops a pending new file (nothing happens when there is none).
    static void discardPending(const QString& fileName);
    // Drops every new file in a folder (not in its subfolders). Only for folders where each
    // replacement ends with commit(): a new file there is one that a killed process never renamed.
    static void discardAllPending(const QString& folder);
    // Replaces the file by `data`. Throws FileWriteError; the old file then stays.
    static void writeFile(const QString& fileName, const QByteArray& data);
    // Replaces the file by a copy of `source`, read in pieces; with sourcePermissions the copy gets
    // the source's permissions. Throws FileWriteError; the old file then stays.
    static void copyFile(const QString& source, const QString& fileName, bool sourcePermissions = false);

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 size) override;

private:
    bool fail(int errorNumber);
    bool flushAndClose();

    QString m_target;
    int m_fd = -1;
    int m_errorNumber = 0;
    bool m_pending = false; // the new file exists and is ours to drop
};

} // namespace vak
