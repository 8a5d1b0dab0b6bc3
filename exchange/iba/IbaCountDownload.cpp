// The server's IBA counts at the owner's caretaker sites: the list and the download with birds and
// snapshot files.
#include "core/IbaCountSnapshot.h"
#include "core/IntList.h"
#include "core/LocalTransaction.h"
#include "core/VakError.h"
#include "core/datamodule/DataModuleHelpers.h"
#include "core/datamodule/DataModuleU.h"
#include "exchange/iba/IbaExchange.h"
#include "exchange/iba/IbaExchangeSupport.h"
#include "exchange/server/FtpFileTransfer.h"
#include "exchange/upload/LeftUploads.h"
#include "exchange/upload/UploadSettlement.h"
#include "platform/db/MemTable.h"
#include "platform/remote/RemoteConnection.h"
#include "platform/remote/RemoteQuery.h"
#include "platform/ui/Prompts.h"
#include "platform/ui/WaitCursor.h"

#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QTemporaryDir>

#include <memory>

namespace {

// The IBA database is named by its fixed schema name, whatever database the installation uses.
const QString ListSql = QStringLiteral(
    "SELECT T.*, I.navn FROM IBATAELLING T, vaktavlen_dk_iba.LOK_CAR C, vaktavlen_dk_iba.IBA I WHERE (C.carid = "
    ":userid) AND (T.ibalok = I.lokid) AND (C.lokid = T.ibalok) AND (T.dato BETWEEN :D1 AND :D2) ");
// The FTP folder that holds the snapshot files; downloaded files keep the same name locally.
const QString ServerFolder = QStringLiteral("iba_bin");
// Columns copied unchanged from a list row into the local IBATAELLING row. storeCount adds dbkey
// and webtid after these.
const char* const CountColumns[] = {"dato",        "tidfra",     "tidtil",     "ibalok",     "obserid",     "metode",
                                    "vindretning", "vindstyrke", "skydaekke",  "temperatur", "nedboertype", "nedboer",
                                    "sigtbarhed",  "noter",      "createtime", "edittime"};
// Observation columns copied unchanged. ibaturid and hemmelig are set separately in
// storeObservations.
const char* const ObservationColumns[] = {"artnr", "antal", "adf", "sex", "alder", "dragt", "noter", "kvalitet"};

// Builds an insert with one named parameter per column. For table T and columns a, b it gives
// INSERT INTO T (a, b) VALUES (:a, :b).
QString insertSql(const QString& table, const QStringList& columns) {
    return QStringLiteral("INSERT INTO ") + table + QStringLiteral(" (") + columns.join(QStringLiteral(", ")) +
           QStringLiteral(") VALUES (:") + columns.join(QStringLiteral(", :")) + QLatin1Char(')');
}

// run drives the whole download, calling clearLocalCopies, storeCount and storeObservations for
// each chosen row. m_replacedFiles is filled during the transaction and emptied from disk only
// after the files are in place.
class IbaCountDownload {
public:
    // Both references are kept, so the data module and progress handler must outlive the object.
    IbaCountDownload(TVakDataModule& dm, const TIbaProgressEvent& progress) : m_dm(dm), m_progress(progress) {}

    void run(vak::RemoteConnection& server, const TIntlist& ids, vak::DataSet& list);

private:
    // Removes the local counts the server count replaces (asking for one never uploaded).
    void clearLocalCopies(qint64 serverId, const QVariant& site, const QVariant& date);
    // Returns the local id of the inserted row. That id names the snapshot file and links the
    // observations.
    qint64 storeCount(vak::DataSet& list, int row);
    void storeObservations(const vak::RemoteResult& observations, qint64 serverId, qint64 countId);

    TVakDataModule& m_dm;
    const TIbaProgressEvent& m_progress;
    QStringList m_replacedFiles; // snapshots of replaced counts never uploaded, removed after the commit
};

// The observations for all chosen ids come in one query up front. Only list rows whose id is in
// ids are downloaded, in list order.
void IbaCountDownload::run(vak::RemoteConnection& server, const TIntlist& ids, vak::DataSet& list) {
    const vak::RemoteResult observations =
        server.query(QStringLiteral("SELECT O.* FROM IBAOBS O WHERE ibaturid in (") + IdList(ids) + QLatin1Char(')'));
    Report(m_progress, QStringLiteral("Henter tællinger..."), ipkItemCount, ids.Count());

    // Fetched snapshots wait in a staging folder until the local rows are committed; one that a kill
    // leaves is settled at the next start (IbaCountSnapshot::SettleStaging).
    const QString folder = IbaCountSnapshot::MakeFolder(m_dm.ProgramFolder);
    // The staging folder is removed when this object is destroyed unless auto-remove is turned
    // off. An exception before the commit therefore drops the fetched files along with the
    // uncommitted rows.
    QTemporaryDir staging(IbaCountSnapshot::StagingTemplate(folder));
    // tryLock(0) does not wait: a lock held elsewhere fails at once with the same error as an
    // unusable folder.
    QLockFile running(IbaCountSnapshot::StagingLockPath(staging.path()));
    if (!staging.isValid() || !running.tryLock(0))
        throw EVakError(QStringLiteral("Mappen %1 kan ikke skrives").arg(QDir::toNativeSeparators(folder)));
    QStringList fetched;

    LocalTransaction transaction(m_dm.LocalDatabase);
    const vak::Field& idField = *list.fieldByName(QStringLiteral("id"));
    for (int row = 0; row < list.viewCount(); ++row) {
        const qint64 serverId = list.valueAt(row, idField).toLongLong();
        // TIntlist holds ints, so the server id is narrowed to match.
        if (ids.IndexOf(int(serverId)) < 0)
            continue;
        clearLocalCopies(serverId, list.valueAt(row, *list.fieldByName(QStringLiteral("ibalok"))),
                         list.valueAt(row, *list.fieldByName(QStringLiteral("dato"))));
        const qint64 countId = storeCount(list, row);
        // The file is named after the new local id and the server id. For local 7 and server 42
        // the name comes from FileName(7, 42), and the same name is fetched from the server.
        const QString name = IbaCountSnapshot::FileName(int(countId), int(serverId));
        FtpDownloadFile(m_dm, ServerFolder, name, name, staging.path());
        fetched << name;
        storeObservations(observations, serverId, countId);
        Report(m_progress, QString(), ipkItemDone);
    }
    // Rows are committed before any file leaves staging, so a failure up to here leaves no
    // snapshot in the snapshot folder.
    transaction.commit();

    for (const QString& name : fetched) {
        const QString target = IbaCountSnapshot::FolderPath(m_dm.ProgramFolder) + QLatin1Char('/') + name;
        // Files are moved one at a time. On the first failure the files already moved stay in
        // place and the rest wait in the kept staging folder.
        if (!IbaCountSnapshot::RenameOver(staging.filePath(name), target)) {
            // The counts are stored: what is not in place yet is left to the next start.
            staging.setAutoRemove(false);
            throw EVakError(QStringLiteral("Tællingerne er hentet, men arbejdsfilen %1 kan ikke gemmes")
                                .arg(QDir::toNativeSeparators(target)));
        }
    }
    // Snapshots of replaced never-uploaded counts are removed only after the new files are in
    // place. std::as_const keeps the loop from detaching the list.
    for (const QString& file : std::as_const(m_replacedFiles))
        QFile::remove(file);
    Report(m_progress, QStringLiteral("Tællingerne er nu hentet"), ipkFinished);
}

// Candidates are counts at the same site and date, or counts linked to this server id by either
// sign of webtid.
void IbaCountDownload::clearLocalCopies(qint64 serverId, const QVariant& site, const QVariant& date) {
    const vak::ResultSet local = m_dm.LocalDatabase.query(
        QStringLiteral("SELECT T.id, T.webtid, ") + LocalSiteNameSql(QStringLiteral("T.ibalok")) +
            QStringLiteral(" AS sitename FROM IBATAELLING T WHERE ((T.ibalok = :L) AND (T.dato = :D)) OR "
                           "(T.webtid = :W) OR (T.webtid = :NW) ORDER BY T.id"),
        {{QStringLiteral("L"), site},
         {QStringLiteral("D"), date},
         {QStringLiteral("W"), serverId},
         {QStringLiteral("NW"), -serverId}});
    for (int row = 0; row < local.rowCount(); ++row) {
        const int id = local.value(row, QStringLiteral("id")).toInt();
        const int webId = local.value(row, QStringLiteral("webtid")).toInt();
        if (webId == 0) {
            // Made here and never uploaded: only the user may give it up.
            const QString name = local.value(row, QStringLiteral("sitename")).toString();
            const QString question =
                QStringLiteral("Der findes en tælling fra IBA-lokaliteten %1 den %2, som ikke er uploadet.\rSkal den "
                               "erstattes af den hentede tælling? (Nej beholder begge)")
                    .arg(name.isEmpty() ? site.toString() : name, VariantToText(date));
            if (vak::MessageDlg(question, vak::DialogType::Confirmation, vak::mbYesNo) != vak::mrYes)
                continue;
            // A never-uploaded count's snapshot is named with web id 0. It is only noted here, and
            // deleted in run once everything succeeds.
            m_replacedFiles << IbaCountSnapshot::FilePath(m_dm.ProgramFolder, id, 0);
        }
        // Runs inside run's transaction, so a later failure brings the deleted count back.
        DeleteLocalIbaCount(m_dm, id);
    }
}

qint64 IbaCountDownload::storeCount(vak::DataSet& list, int row) {
    QStringList columns;
    vak::Params values;
    for (const char* column : CountColumns) {
        const QString name = QString::fromLatin1(column);
        columns << name;
        values.set(name, list.valueAt(row, *list.fieldByName(name)));
    }
    // dbkey is stored as null, and webtid takes the server's id, which links the local count to
    // its server row.
    columns << QStringLiteral("dbkey") << QStringLiteral("webtid");
    values.set(QStringLiteral("dbkey"), QVariant());
    values.set(QStringLiteral("webtid"), list.valueAt(row, *list.fieldByName(QStringLiteral("id"))));
    m_dm.LocalDatabase.exec(insertSql(QStringLiteral("IBATAELLING"), columns), values);
    return m_dm.LocalDatabase.lastInsertRowId();
}

// Scans every fetched observation for each count. Rows of this server count are stored with
// ibaturid changed from the server id to the local count id.
void IbaCountDownload::storeObservations(const vak::RemoteResult& observations, qint64 serverId, qint64 countId) {
    QStringList columns{QStringLiteral("ibaturid"), QStringLiteral("hemmelig")};
    for (const char* column : ObservationColumns)
        columns << QString::fromLatin1(column);
    const QString sql = insertSql(QStringLiteral("IBAOBS"), columns);
    for (int row = 0; row < observations.rowCount(); ++row) {
        if (observations.value(row, QStringLiteral("ibaturid")).toLongLong() != serverId)
            continue;
        vak::Params values{
            {QStringLiteral("ibaturid"), countId},
            {QStringLiteral("hemmelig"), observations.value(row, QStringLiteral("hemmelig")).toInt() > 0}};
        for (const char* column : ObservationColumns)
            values.set(QString::fromLatin1(column), observations.value(row, QString::fromLatin1(column)));
        m_dm.LocalDatabase.exec(sql, values);
    }
}

// Passes the count settlement factory so that settling before a download also renames snapshots
// and removes server files, as IbaCountSettlement does.
void settleCounts(TVakDataModule& dm) {
    SettleBeforeDownload(dm, UploadKind::IbaCounts,
                         [&dm](vak::RemoteConnection& server) { return NewIbaCountSettlement(dm, server); });
}

} // namespace

// result may be null, and then nothing is copied. BETWEEN includes both the first and last date.
// Returns false only when not connected.
bool ListIbaCounts(TVakDataModule& dataModule, vak::MemTable* result, const QDate& first, const QDate& last) {
    IbaConnection connection(dataModule);
    if (!connection.connected())
        return false;
    // Uploads with an unknown outcome first: the list holds no count their settle removes.
    settleCounts(dataModule);
    const std::unique_ptr<vak::RemoteQuery> query(dataModule.NewRemoteQuery());
    query->setSql(ListSql);
    query->setParam(QStringLiteral("userid"), dataModule.GetUserId());
    query->setParam(QStringLiteral("D1"), first);
    query->setParam(QStringLiteral("D2"), last);
    query->open();
    if (result)
        result->loadFromDataSet(*query, vak::MemTable::CopyStructure);
    return true;
}

// list must carry id, ibalok, dato and every CountColumns column, as the rows ListIbaCounts
// fetches with T.* do. Errors from run propagate as exceptions. Otherwise the result is true once
// connected.
bool DownloadIbaCounts(TVakDataModule& dataModule, const TIntlist& ids, vak::DataSet& list,
                       const TIbaProgressEvent& progress) {
    if (ids.Count() == 0)
        return true;
    IbaConnection connection(dataModule);
    if (!connection.connected())
        return false;
    const IbaTablesRefresh refresh(dataModule);
    vak::WaitCursor wait;
    // Uploads with an unknown outcome first: a count the download replaces carries its web id.
    settleCounts(dataModule);
    IbaCountDownload(dataModule, progress).run(connection.observations(), ids, list);
    return true;
}
