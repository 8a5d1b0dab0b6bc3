#include "core/IbaCountSnapshot.h"

#include "core/CaseInsensitiveFile.h"
#include "core/VakError.h"
#include "core/datamodule/DataModuleU.h"
#include "platform/db/MemTableFile.h"
#include "platform/util/SafeSaveFile.h"

#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QSet>

#include <cstdio>

namespace {

const QString SnapshotFolder = QStringLiteral("IBA/Taellinger");

} // namespace

QString IbaCountSnapshot::FolderPath(const QString& programFolder) {
    return vak::ExistingPathIgnoringCase(programFolder, SnapshotFolder);
}

QString IbaCountSnapshot::MakeFolder(const QString& programFolder) {
    const QString folder = FolderPath(programFolder);
    if (!QDir().mkpath(folder))
        throw EVakError(QStringLiteral("Mappen %1 kan ikke oprettes").arg(QDir::toNativeSeparators(folder)));
    return folder;
}

QString IbaCountSnapshot::FileName(int countId, int webId) {
    return webId > 0 ? QString::number(webId) + QStringLiteral(".bin")
                     : QLatin1Char('_') + QString::number(countId) + QStringLiteral(".bin");
}

QString IbaCountSnapshot::FilePath(const QString& programFolder, int countId, int webId) {
    return vak::ExistingFileIgnoringCase(FolderPath(programFolder) + QLatin1Char('/') + FileName(countId, webId));
}

namespace {

const QString PendingSuffix = QStringLiteral(".new");
const QString SetAsideSuffix = QStringLiteral(".old");

// The count a snapshot file belongs to: "_<id>.bin" by its local id, "<n>.bin" by its server id
// (negated when it is marked for deletion). 0 when the count is not stored.
int countOf(TVakDataModule& dm, const QString& snapshotPath) {
    QString name = QFileInfo(snapshotPath).fileName();
    if (!name.endsWith(QStringLiteral(".bin"), Qt::CaseInsensitive))
        return 0;
    name.chop(4);
    const bool local = name.startsWith(QLatin1Char('_'));
    bool ok = false;
    const int number = (local ? name.mid(1) : name).toInt(&ok);
    if (!ok || number <= 0)
        return 0;
    const vak::ResultSet found =
        dm.LocalDatabase.query(local ? QStringLiteral("SELECT id FROM IBATAELLING WHERE id = :N")
                                     : QStringLiteral("SELECT id FROM IBATAELLING WHERE webtid = :N OR webtid = -:N"),
                               {{QStringLiteral("N"), number}});
    return found.rows.isEmpty() ? 0 : found.rows.first().value(0).toInt();
}

QString text(const QVariant& value) {
    return value.isNull() || !value.isValid() ? QString() : value.toString().trimmed();
}

// The count's stored birds, one text per row, in order.
QStringList storedBirds(TVakDataModule& dm, int countId) {
    QStringList birds;
    for (const QVector<QVariant>& row :
         dm.LocalDatabase
             .query(QStringLiteral("SELECT artnr, antal, adf, sex, alder, dragt FROM IBAOBS WHERE ibaturid = :ID"),
                    {{QStringLiteral("ID"), countId}})
             .rows) {
        QStringList values;
        for (const QVariant& value : row)
            values << text(value);
        birds << values.join(QLatin1Char('|'));
    }
    birds.sort();
    return birds;
}

// The birds a snapshot file stores when its count is saved (its included rows); false when the file
// cannot be read as a work table.
bool snapshotBirds(TVakDataModule& dm, const QString& path, QStringList& birds) {
    vak::MemTableImage image;
    try {
        image = vak::MemTableFile::load(path);
    } catch (const std::exception&) {
        return false;
    }
    auto column = [&image](const char* name) {
        for (int i = 0; i < image.fields.size(); ++i)
            if (image.fields[i].column.name.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    };
    const int medtag = column("medtag"), artnr = column("artnr"), total = column("total"), adf = column("adf"),
              sex = column("sex"), alder = column("alder"), dragt = column("dragt");
    for (int c : {medtag, artnr, total, adf, sex, alder, dragt})
        if (c < 0)
            return false;
    birds.clear();
    for (const QVector<QVariant>& row : image.rows) {
        if (!row.value(medtag).toBool())
            continue;
        birds << QStringList{text(row.value(artnr)),
                             text(row.value(total)),
                             QString::number(dm.GetCodeNumber(QStringLiteral("ADF"), text(row.value(adf)))),
                             text(row.value(sex)),
                             QString::number(dm.GetCodeNumber(QStringLiteral("ALDER"), text(row.value(alder)))),
                             QString::number(dm.GetCodeNumber(QStringLiteral("DRAGT"), text(row.value(dragt))))}
                     .join(QLatin1Char('|'));
    }
    birds.sort();
    return true;
}

// Whether a snapshot file holds the birds stored for its count.
bool holdsStoredBirds(TVakDataModule& dm, const QString& file, const QStringList& stored) {
    QStringList birds;
    return QFileInfo(file).isFile() && snapshotBirds(dm, file, birds) && birds == stored;
}

} // namespace

bool IbaCountSnapshot::RenameOver(const QString& from, const QString& to) {
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

void IbaCountSnapshot::SettlePending(TVakDataModule& dm, const QString& snapshotPath) {
    const QString setAside = snapshotPath + SetAsideSuffix;
    if (vak::SafeSaveFile::pendingFiles(snapshotPath).isEmpty() && !QFileInfo(setAside).isFile())
        return;
    try {
        const int countId = countOf(dm, snapshotPath);
        const QStringList stored = countId > 0 ? storedBirds(dm, countId) : QStringList();
        auto agrees = [&](const QString& file) { return countId > 0 && holdsStoredBirds(dm, file, stored); };
        vak::SafeSaveFile::settleAbandoned(snapshotPath, agrees);
        if (countId > 0 && QFileInfo(setAside).isFile() &&
            (!QFileInfo::exists(snapshotPath) || (!agrees(snapshotPath) && agrees(setAside))))
            RenameOver(setAside, snapshotPath);
        QFile::remove(setAside);
    } catch (const std::exception&) {
        // Left as it is; the next open tries again.
    }
}

void IbaCountSnapshot::SettleAllPending(TVakDataModule& dm) {
    const QDir folder(FolderPath(dm.ProgramFolder));
    if (!folder.exists())
        return;
    QSet<QString> snapshots;
    for (const QString& name : folder.entryList({QLatin1Char('*') + PendingSuffix, QLatin1Char('*') + SetAsideSuffix},
                                                QDir::Files | QDir::Hidden)) {
        const QString snapshot = name.endsWith(SetAsideSuffix) ? name.chopped(SetAsideSuffix.size())
                                                               : vak::SafeSaveFile::targetOfPending(name);
        snapshots.insert(folder.filePath(snapshot));
    }
    for (const QString& snapshot : snapshots)
        SettlePending(dm, snapshot);
    SettleStaging(dm);
}

namespace {

const QString StagingPrefix = QStringLiteral(".hent-");
const QString StagingLockName = QStringLiteral(".laas");

// The server id a fetched snapshot "<n>.bin" is named by; 0 for any other name.
int serverIdOf(const QString& fileName) {
    if (!fileName.endsWith(QStringLiteral(".bin"), Qt::CaseInsensitive))
        return 0;
    bool ok = false;
    const int serverId = fileName.chopped(4).toInt(&ok);
    return ok && serverId > 0 ? serverId : 0;
}

// The count that has the server id; 0 when the database holds none.
int countWithServerId(TVakDataModule& dm, int serverId) {
    const vak::ResultSet found = dm.LocalDatabase.query(QStringLiteral("SELECT id FROM IBATAELLING WHERE webtid = :N"),
                                                        {{QStringLiteral("N"), serverId}});
    return found.rows.isEmpty() ? 0 : found.rows.first().value(0).toInt();
}

// Removes the snapshots "_<id>.bin" (never uploaded) whose count the database no longer holds.
void removeSnapshotsOfGoneCounts(TVakDataModule& dm, const QDir& folder) {
    for (const QString& name : folder.entryList({QStringLiteral("_*.bin")}, QDir::Files)) {
        bool ok = false;
        const int countId = name.mid(1).chopped(4).toInt(&ok);
        if (ok && countId > 0 &&
            dm.LocalDatabase
                .query(QStringLiteral("SELECT id FROM IBATAELLING WHERE id = :N"), {{QStringLiteral("N"), countId}})
                .rows.isEmpty())
            QFile::remove(folder.filePath(name));
    }
}

} // namespace

QString IbaCountSnapshot::StagingTemplate(const QString& snapshotFolder) {
    return snapshotFolder + QLatin1Char('/') + StagingPrefix + QStringLiteral("XXXXXX");
}

QString IbaCountSnapshot::StagingLockPath(const QString& stagingFolder) {
    return stagingFolder + QLatin1Char('/') + StagingLockName;
}

void IbaCountSnapshot::SettleStaging(TVakDataModule& dm) {
    const QDir folder(FolderPath(dm.ProgramFolder));
    for (const QString& stagingName :
         folder.entryList({StagingPrefix + QLatin1Char('*')}, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot)) {
        QDir staging(folder.filePath(stagingName));
        // A download that still runs (here or in another copy of the program) holds the lock. The lock
        // file of one that was killed, read or not, is removed: removing it takes the file's own lock,
        // which a running holder keeps.
        QLockFile lock(StagingLockPath(staging.path()));
        if (!lock.tryLock(0) && !(lock.removeStaleLockFile() && lock.tryLock(0)))
            continue;
        bool kept = false;
        try {
            for (const QString& name : staging.entryList(QDir::Files | QDir::Hidden)) {
                // The lock, and the one Qt takes beside it while it removes a stale lock.
                if (name.startsWith(StagingLockName))
                    continue;
                const QString file = staging.filePath(name);
                const int serverId = serverIdOf(name);
                const int countId = serverId > 0 ? countWithServerId(dm, serverId) : 0;
                if (countId > 0) {
                    // The download committed when the database holds the fetched birds (the local copy of
                    // the count was replaced by the server's); otherwise the snapshot there stays.
                    const QString snapshot = FilePath(dm.ProgramFolder, countId, serverId);
                    const QStringList stored = storedBirds(dm, countId);
                    if (!QFileInfo::exists(snapshot) ||
                        (holdsStoredBirds(dm, file, stored) && !holdsStoredBirds(dm, snapshot, stored))) {
                        kept |= !RenameOver(file, snapshot);
                        continue;
                    }
                }
                QFile::remove(file);
            }
            // The snapshots of counts never uploaded that the download replaced, when it committed.
            removeSnapshotsOfGoneCounts(dm, folder);
        } catch (const std::exception&) {
            kept = true;
        }
        lock.unlock();
        if (!kept)
            staging.removeRecursively();
    }
}
