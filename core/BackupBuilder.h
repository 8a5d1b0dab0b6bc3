#pragma once
// Writes the zip backup of an installation: the observation and point-count tables, the Data folder,
// or the whole program folder. The database files go in as consistent copies: each is copied while
// the program's own connection is closed, opened once on its own (which finishes or rolls back a
// transaction another process left) and, for the table backup, cut down to the backed-up tables.
// The archive is written by ZipWriter, so a failed or stopped backup leaves no archive behind.
#include <QString>
#include <QStringList>

#include <functional>

namespace vak {

enum class BackupKind : int {
    DataTables = 0,   // per-database and point-count tables, and the settings file
    DataFolder = 1,   // everything in the Data folder, and the settings file
    Installation = 2, // everything in the program folder
};

class BackupBuilder {
public:
    // Part done (0 to 1); returning false stops the backup.
    using Progress = std::function<bool(double done)>;

    // programFolder: the installation (Data/, System/, Temp/ and the settings file below it).
    BackupBuilder(const QString& programFolder, const QString& settingsFile);

    void setProgress(Progress progress) { m_progress = std::move(progress); }

    // Writes the archive of the kind to destination (replacing a file there only once the new
    // archive is complete). Throws vak::ZipError (cancelled() after a stop), vak::DbError when a
    // database copy is damaged, or EVakError.
    void Write(const QString& destination, BackupKind kind);

    // The table masks of the table backup, in archive order.
    static const QStringList& TableMasks();
    // Whether a table belongs in the table backup.
    static bool IsBackedUpTable(const QString& tableName);

private:
    struct Entry {
        QString localPath;
        QString name;
    };
    QString baseFolder(BackupKind kind) const;
    // Copies of the Data and System database files in the work folder, opened once; kind 0 keeps only
    // its tables. Returns original path -> copy path for the files that exist.
    QList<Entry> snapshotDatabases(const QString& workFolder, BackupKind kind) const;
    QList<Entry> collect(BackupKind kind, const QString& workFolder, const QString& destination,
                         const QList<Entry>& snapshots) const;

    QString m_programFolder;
    QString m_settingsFile;
    Progress m_progress;
};

} // namespace vak
