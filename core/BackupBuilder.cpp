/*
 * Builds a zip backup in three steps. Write makes a temporary work folder under the program's Temp
 * folder. snapshotDatabases copies the Data database file, and for a full installation the System
 * one, into it and opens the copies once. collect lists the archive entries and puts each snapshot
 * copy in place of its original under the original's name. The progress callback is asked once
 * before any copying and is then handed to ZipWriter, which writes every entry on commit; the work
 * folder goes away with the QTemporaryDir, after commit or on a throw.
 */
#include "core/BackupBuilder.h"

#include "core/VakError.h"
#include "platform/db/Catalogue.h"
#include "platform/db/Database.h"
#include "platform/util/FileMask.h"
#include "platform/zip/ZipWriter.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QTemporaryDir>

namespace vak {

namespace {

// A database file's companion with this suffix is copied with its snapshot and is left out of the
// archive when the snapshot stands in for its database.
const QString kJournalSuffix = QStringLiteral("-journal");

QString absolute(const QString& path) {
    return QFileInfo(path).absoluteFilePath();
}

void copyFile(const QString& from, const QString& to) {
    if (!QFile::copy(from, to))
        throw EVakError(QStringLiteral("Filen %1 kunne ikke kopieres til backuppen").arg(from));
}

// The added '/' keeps a sibling with a longer name, such as ".../backup-abc1" against folder
// ".../backup-abc", from counting as below it; folder must not end in '/'.
bool isBelow(const QString& path, const QString& folder) {
    return path.startsWith(folder + QLatin1Char('/'));
}

} // namespace

// m_programFolder always ends in '/', so the later joins such as m_programFolder + "Data/" never
// double or drop a separator.
BackupBuilder::BackupBuilder(const QString& programFolder, const QString& settingsFile)
    : m_programFolder(QDir(programFolder).absolutePath() + QLatin1Char('/')), m_settingsFile(settingsFile) {}

const QStringList& BackupBuilder::TableMasks() {
    static const QStringList masks = {QStringLiteral("TURDATA*"),   QStringLiteral("FUGLEDATA*"),
                                      QStringLiteral("DATAENTRY*"), QStringLiteral("YNGLEDATA*"),
                                      QStringLiteral("YNGLEPAR*"),  QStringLiteral("PKT*")};
    return masks;
}

// A name belongs when any mask matches it, e.g. "PKT2" through "PKT*"; one match ends the search.
bool BackupBuilder::IsBackedUpTable(const QString& tableName) {
    for (const QString& mask : TableMasks()) {
        if (FileMask(mask).matches(tableName))
            return true;
    }
    return false;
}

// Archive names are made relative to this folder, so a Data-rooted backup stores "x" where the
// full one stores "Data/x".
QString BackupBuilder::baseFolder(BackupKind kind) const {
    return kind == BackupKind::Installation ? m_programFolder : m_programFolder + QStringLiteral("Data/");
}

QList<BackupBuilder::Entry> BackupBuilder::snapshotDatabases(const QString& workFolder, BackupKind kind) const {
    const QString dataCopy = workFolder + QStringLiteral("/Data");
    const QString systemCopy = workFolder + QStringLiteral("/System");
    QDir().mkpath(dataCopy);
    QDir().mkpath(systemCopy);

    QList<Entry> copies; // localPath: the copy, name: the original's absolute path
    // A missing original is skipped, so the list holds only databases that exist and may be empty.
    auto copy = [&](const QString& original, const QString& copyFolder, const QString& fileName) {
        if (!QFileInfo(original).isFile())
            return;
        const QString target = copyFolder + QLatin1Char('/') + fileName;
        copyFile(original, target);
        // A journal left by a transaction in another process goes along, so opening the copy rolls it back.
        if (QFileInfo(original + kJournalSuffix).isFile())
            copyFile(original + kJournalSuffix, target + kJournalSuffix);
        copies.append({target, absolute(original)});
    };
    copy(m_programFolder + QStringLiteral("Data/") + Database::DataFileName, dataCopy, Database::DataFileName);
    if (kind == BackupKind::Installation)
        copy(m_programFolder + QStringLiteral("System/") + Database::SystemFileName, systemCopy,
             Database::SystemFileName);
    // With no database file there is nothing to open or trim.
    if (copies.isEmpty())
        return copies;

    // Opening the copies, never the originals, finishes or rolls back any journal copied beside
    // them; the program's own connection was closed by the caller.
    Database copyDb;
    copyDb.open(dataCopy, systemCopy);
    // For the table backup every Data table whose name matches no mask is dropped from the copy,
    // so only the backed-up tables reach the archive.
    if (kind == BackupKind::DataTables) {
        for (const QString& table : copyDb.catalogue().match(QStringLiteral("*"), DbLocation::Data)) {
            if (!IsBackedUpTable(table))
                copyDb.catalogue().drop(table);
        }
    }
    copyDb.close();
    return copies;
}

QList<BackupBuilder::Entry> BackupBuilder::collect(BackupKind kind, const QString& workFolder,
                                                   const QString& destination, const QList<Entry>& snapshots) const {
    const QString base = baseFolder(kind);
    const QDir baseDir(base);
    // Maps each original's absolute path to its copy, so add can swap a database file for its
    // snapshot while keeping the original's relative name.
    QHash<QString, QString> copyOf;
    for (const Entry& s : snapshots)
        copyOf.insert(s.name, s.localPath);

    QList<Entry> entries;
    auto add = [&](const QString& path) {
        const QString file = absolute(path);
        // Skips the archive being written, when it lies inside the base, and the work folder's
        // files, which a full-installation walk would otherwise meet under Temp.
        if (file == destination || isBelow(file, workFolder))
            return;
        // E.g. "Data/x-journal" is dropped when "Data/x" has a snapshot: the opened copy already
        // settled that journal.
        if (file.endsWith(kJournalSuffix) && copyOf.contains(file.chopped(kJournalSuffix.size())))
            return;
        entries.append({copyOf.value(file, file), baseDir.relativeFilePath(file)});
    };

    if (kind == BackupKind::DataTables) {
        // Added even when absent; the existence check at the end drops it then.
        add(base + Database::DataFileName);
        for (const QString& mask : TableMasks()) {
            // A mask "PKT*" becomes "PKT*.*", matched against the base folder's files in name
            // order; a file matching two masks is listed twice and deduplicated below.
            const FileMask fileMask(mask + QStringLiteral(".*"));
            for (const QFileInfo& info : QDir(base).entryInfoList(QDir::Files | QDir::Hidden, QDir::Name)) {
                if (fileMask.matches(info.fileName()))
                    add(info.filePath());
            }
        }
    } else {
        // The whole tree, symbolic links excluded, sorted so the archive order does not depend on
        // directory listing order.
        QDirIterator it(base, QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDirIterator::Subdirectories);
        QStringList files;
        while (it.hasNext())
            files.append(it.next());
        files.sort();
        for (const QString& file : files)
            add(file);
    }
    // The settings file goes along at the top of the archive (the whole installation has it anyway).
    if (kind != BackupKind::Installation && QFileInfo(m_settingsFile).isFile())
        entries.append({m_settingsFile, QFileInfo(m_settingsFile).fileName()});
    // A name present twice keeps its first file.
    QList<Entry> unique;
    QSet<QString> names;
    // Drops entries whose file does not exist and any later entry with a name already taken.
    for (const Entry& e : entries) {
        if (!QFileInfo(e.localPath).isFile() || names.contains(e.name))
            continue;
        names.insert(e.name);
        unique.append(e);
    }
    return unique;
}

void BackupBuilder::Write(const QString& destination, BackupKind kind) {
    const QString target = absolute(destination);
    // QTemporaryDir needs its parent folder to exist.
    QDir().mkpath(m_programFolder + QStringLiteral("Temp"));
    QTemporaryDir work(m_programFolder + QStringLiteral("Temp/backup-XXXXXX"));
    if (!work.isValid())
        throw EVakError(QStringLiteral("Der kunne ikke oprettes en arbejdsmappe til backuppen i %1")
                            .arg(m_programFolder + QStringLiteral("Temp")));
    const QString workFolder = absolute(work.path());

    // A stop before anything is copied is reported as a cancelled ZipError, as a stop inside the
    // writer is, so the caller handles both alike.
    if (m_progress && !m_progress(0.0))
        throw ZipError(QStringLiteral("Writing the archive %1 was stopped").arg(target), true);
    const QList<Entry> snapshots = snapshotDatabases(workFolder, kind);

    ZipWriter zip(target);
    for (const Entry& e : collect(kind, workFolder, target, snapshots))
        zip.addFile(e.localPath, e.name);
    // From here the callback is driven only by the writer's progress during commit.
    if (m_progress)
        zip.setProgress(m_progress);
    zip.commit();
}

} // namespace vak
