#pragma once
// A file replaced whole or not at all. The new content goes into a new file of the writer's own beside
// the file ("<name>.<six letters>.new", a name no other writer uses), which the writer holds locked
// (FileLock) from its creation until it is renamed or dropped. Every write is checked as it happens
// (nothing is buffered out of sight), and commit() flushes the new file to the disk, renames it over the
// old one in one step and flushes the folder. A write that fails (a full disk) fails the commit: the old
// file stays as it was and the new one goes. Two writers of one file each replace it whole, one after
// the other. A new file whose writer ended without finishing it (killed) goes with the next commit of
// the same file or with discardAllPending; the new file of a writer that still runs is never touched.
//
// A replacement that must wait for something else (a database commit) is done in two steps:
// commitPending() flushes the new file and leaves it beside the old one, still held, finishPending() puts
// it in place, cancelWriting() (or the end of the object) drops it.
#include <QFileDevice>
#include <QIODevice>
#include <QString>
#include <QStringList>

#include <functional>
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
// The same for a file that could not be written: a missing file whose folder is there is a new file
// that vanished, not a missing folder.
QString FileErrorText(const QString& fileName, int errorNumber);

class SafeSaveFile : public QIODevice {
public:
    // Who may read the new file: the old file's permissions (or the usual ones for a file that is not
    // there yet), or its owner alone from the new file's creation on, whatever the old file allows.
    enum class Access { LikeOldFile, OwnerOnly };

    explicit SafeSaveFile(const QString& fileName, Access access = Access::LikeOldFile);
    ~SafeSaveFile() override;
    SafeSaveFile(const SafeSaveFile&) = delete;
    SafeSaveFile& operator=(const SafeSaveFile&) = delete;

    // The file that is replaced (a link's target when the name is a symbolic link).
    QString fileName() const { return m_target; }
    // The new file while this object holds it.
    QString pendingFileName() const { return m_pending; }
    // Makes the new file and opens it for writing (WriteOnly); false with errorString() when it cannot
    // be made.
    bool open(OpenMode mode) override;
    bool isSequential() const override { return true; }
    // Permissions of the new file (by default the old file's); after open().
    bool setPermissions(QFileDevice::Permissions permissions);
    // The new content takes the old one's place; false with errorString() when anything failed,
    // and the old file is then untouched.
    bool commit();
    // As commit(), but only where no file of the name exists: false with errorNumber() EEXIST when
    // one does, which then stays as it is while the new file goes.
    bool commitNew();
    // The new content flushed to the disk beside the old file, left to finishPending() or
    // cancelWriting(); false as commit(), and the new file is gone then.
    bool commitPending();
    // Puts the new file flushed by commitPending() in place of the old one. False with errorString()
    // when that fails: the new file then stays beside the old one, no longer held, for a later
    // settleAbandoned().
    bool finishPending();
    // Drops what was written; the old file stays.
    void cancelWriting();
    // The last error's number (0 when none).
    int errorNumber() const { return m_errorNumber; }
    // "Filen <name> kan ikke gemmes: <cause>" for the last error.
    QString errorMessage() const;
    // The same message for any file and error.
    static QString cannotSaveMessage(const QString& fileName, int errorNumber);

    // The new files of the file that exist now, held or not ("<name>.new" of older versions included).
    static QStringList pendingFiles(const QString& fileName);
    // The file a new file stands beside; empty when the name is not that of a new file.
    static QString targetOfPending(const QString& pendingFile);
    // Each new file of the file whose writer has ended, while it is held here: put in place of the file
    // when `keep` says so (left as it is when that fails), otherwise dropped.
    static void settleAbandoned(const QString& fileName, const std::function<bool(const QString& pendingFile)>& keep);
    // Drops the new files of the file whose writers have ended.
    static void discardAbandoned(const QString& fileName);
    // Drops every file named "*.new" in a folder (not in its subfolders) that no running writer holds.
    // Only for folders where each replacement ends with commit(): such a file is one that a killed
    // process never renamed.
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
    bool makePending();
    // Renames the flushed new file over the old one (or, without `replace`, only where there is none)
    // and lets it go; the error number, 0 when done.
    int placePending(bool replace = true);
    void release();

    QString m_target;
    Access m_access;
    QString m_pending; // the new file, while this object holds it
    int m_fd = -1;     // the new file's, open until it is renamed or dropped
    int m_errorNumber = 0;
    bool m_flushed = false;
};

} // namespace vak
