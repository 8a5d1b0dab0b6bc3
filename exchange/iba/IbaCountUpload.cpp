// Upload of IBA counts: each count with its birds replaces its server rows in one server transaction,
// its snapshot file goes to the FTP server under the new server id before that commits, and the
// local snapshot takes the new name between the server's commit and the local one (which writes the
// new web id). A count sent again replaces its server copy, whose file goes once the server has
// committed (also when that answer is lost: the record notes the replaced count). A count whose
// outcome was unknown is settled by the next upload (whatever it is to send) and by a download of
// counts (see UploadSettlement): its snapshot is renamed then, also when the count changed since (it
// is then an uploaded count changed locally, sent again when the user ticks it); the file put on the
// FTP server for a count the server never kept is removed (unless another count has that id now); a
// count deleted locally since goes from the server with its file, unless a local count carries its
// server id now (a download's copy). A snapshot that took its new name before the program stopped
// tells that the server had committed: the count gets its web id at start and when it opens.
#include "core/IbaCountSnapshot.h"
#include "core/IntList.h"
#include "core/LocalTransaction.h"
#include "core/VakError.h"
#include "core/datamodule/DataModuleHelpers.h"
#include "core/datamodule/DataModuleU.h"
#include "exchange/iba/IbaExchange.h"
#include "exchange/iba/IbaExchangeSupport.h"
#include "exchange/server/FtpFileTransfer.h"
#include "exchange/upload/HeldUploads.h"
#include "exchange/upload/LeftUploads.h"
#include "exchange/upload/UploadSettlement.h"
#include "exchange/upload/UploadTransaction.h"
#include "exchange/upload/UploadValues.h"
#include "platform/db/Database.h"
#include "platform/db/LocalQuery.h"
#include "platform/remote/RemoteConnection.h"
#include "platform/ui/Prompts.h"
#include "platform/ui/WaitCursor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <memory>
#include <vector>

namespace {

const QString CountInsertSql = QStringLiteral(
    "INSERT INTO IBATAELLING VALUES (0, :dato, :tidfra, :tidtil, :ibalok, :obserid, :metode, :vindretning, "
    ":vindstyrke, :skydaekke, :temperatur, :nedboertype, :nedboer, :sigtbarhed, :noter, :createtime, :edittime )");
const QString ObservationInsertSql = QStringLiteral(
    "INSERT INTO IBAOBS VALUES(0, :ibaturid, :artnr, :antal, :adf, :sex, :alder, :dragt, :hemmelig, :noter, "
    ":kvalitet)");
const QString LastInsertIdSql = QStringLiteral("SELECT LAST_INSERT_ID() AS LastInsertID");
const QString ServerFolder = QStringLiteral("iba_bin");

// A snapshot file given its new name for the time of an upload; put back unless kept. Without a file
// of the old name (it has its new one already) nothing is renamed.
class SnapshotRename {
public:
    SnapshotRename(const QString& from, const QString& to) : m_from(from), m_to(to) {
        if (QFileInfo(m_from).absoluteFilePath() == QFileInfo(m_to).absoluteFilePath() || !QFile::exists(m_from))
            return;
        if (QFile::exists(m_to)) {
            // A file of that name can only be left over from an earlier run: set aside, back on undo.
            m_aside = m_to + QStringLiteral(".old");
            QFile::remove(m_aside);
            if (!QFile::rename(m_to, m_aside))
                fail();
        }
        if (!QFile::rename(m_from, m_to)) {
            if (!m_aside.isEmpty())
                QFile::rename(m_aside, m_to);
            fail();
        }
        m_renamed = true;
    }
    ~SnapshotRename() {
        if (m_kept || !m_renamed)
            return;
        QFile::rename(m_to, m_from);
        if (!m_aside.isEmpty())
            QFile::rename(m_aside, m_to);
    }
    SnapshotRename(const SnapshotRename&) = delete;
    SnapshotRename& operator=(const SnapshotRename&) = delete;

    void keep() {
        m_kept = true;
        if (!m_aside.isEmpty())
            QFile::remove(m_aside);
    }

private:
    [[noreturn]] void fail() {
        throw EVakError(QStringLiteral("Filen %1 kan ikke omdøbes til %2")
                            .arg(QDir::toNativeSeparators(m_from), QFileInfo(m_to).fileName()));
    }

    QString m_from, m_to, m_aside;
    bool m_renamed = false;
    bool m_kept = false;
};

// Settling the counts of uploads with an unknown outcome: the snapshot files follow the rows.
class IbaCountSettlement : public UploadSettlement {
public:
    IbaCountSettlement(TVakDataModule& dm, vak::RemoteConnection& server)
        : UploadSettlement(dm.LocalDatabase, server, UploadKind::IbaCounts, dm.DatabaseSettings.Name()), m_dm(dm) {}

protected:
    void serverRowsDeleted(const QList<ServerRow>& rows) override {
        for (const ServerRow& row : rows)
            if (row.target == UploadTarget::IbaCount)
                FtpDeleteFile(m_dm, ServerFolder, IbaCountSnapshot::FileName(0, int(row.serverId)));
    }
    void notDelivered(const UploadRecord::Entry& e, bool idInUse) override {
        // A count holding the id now put its own file there after ours.
        if (e.target == UploadTarget::IbaCount && !idInUse)
            FtpDeleteFile(m_dm, ServerFolder, IbaCountSnapshot::FileName(int(e.localKey), int(e.serverId)));
    }
    void applying(const UploadRecord& record) override {
        m_renames.clear();
        for (const UploadRecord::Entry& e : record.entries()) {
            if (e.target != UploadTarget::IbaCount || e.deletion || !e.apply)
                continue;
            const vak::ResultSet row = m_local.query(QStringLiteral("SELECT webtid FROM IBATAELLING WHERE id = :ID"),
                                                     {{QStringLiteral("ID"), e.localKey}});
            if (row.rows.isEmpty())
                continue;
            const int webId = qAbs(row.rows.first().value(0).toInt());
            const QFileInfo snapshot(IbaCountSnapshot::FilePath(m_dm.ProgramFolder, int(e.localKey), webId));
            m_renames.push_back(std::make_unique<SnapshotRename>(
                snapshot.filePath(),
                snapshot.path() + QLatin1Char('/') + IbaCountSnapshot::FileName(int(e.localKey), int(e.serverId))));
        }
    }
    void applied(const UploadRecord&) override {
        for (const auto& rename : m_renames)
            rename->keep();
        m_renames.clear();
    }

private:
    TVakDataModule& m_dm;
    std::vector<std::unique_ptr<SnapshotRename>> m_renames; // put back unless the local commit is done
};

class IbaCountUpload {
public:
    IbaCountUpload(TVakDataModule& dm, vak::RemoteConnection& server, const TIbaProgressEvent& progress)
        : m_dm(dm), m_server(server), m_progress(progress) {}

    // False when a site is not one of the owner's (the error box is shown, nothing is sent).
    bool run(TIntlist ids);

private:
    int webIdOf(const vak::DataSet& counts) const;
    // Delivered by an upload whose answer was lost, as it stands now (one changed since is sent again).
    bool delivered(int id) const {
        return m_recovered.contains(UploadTarget::IbaCount, id) && !m_recovered.isChanged(UploadTarget::IbaCount, id);
    }
    QString siteName(const vak::DataSet& counts) const;
    QString dateText(const vak::DataSet& counts) const;
    bool caretakerCheck(vak::DataSet& counts);
    void checkSnapshots(vak::DataSet& counts);
    void uploadCount(vak::DataSet& counts, vak::DataSet& observations);
    qint64 insertCount(const vak::DataSet& counts);
    void insertObservation(const vak::DataSet& observations, qint64 countWebId);

    TVakDataModule& m_dm;
    vak::RemoteConnection& m_server;
    const TIbaProgressEvent& m_progress;
    UploadRows m_recovered;
    UploadRows m_held;
    HeldUploads m_heldRows;
};

int IbaCountUpload::webIdOf(const vak::DataSet& counts) const {
    const vak::Field* webId = counts.fieldByName(QStringLiteral("webtid"));
    return webId->isNull() ? 0 : webId->asInteger();
}

QString IbaCountUpload::siteName(const vak::DataSet& counts) const {
    const QString name = counts.fieldByName(QStringLiteral("ibanavn"))->asString();
    return name.isEmpty() ? counts.fieldByName(QStringLiteral("ibalok"))->asString() : name;
}

QString IbaCountUpload::dateText(const vak::DataSet& counts) const {
    return VariantToText(counts.fieldByName(QStringLiteral("dato"))->value());
}

bool IbaCountUpload::run(TIntlist ids) {
    Report(m_progress, QStringLiteral("Forbereder upload..."), ipkStatus);
    vak::WaitCursor wait;
    IbaCountSettlement settlement(m_dm, m_server);
    settlement.run();
    m_recovered = settlement.recovered();
    m_held = settlement.held();
    if (ids.Count() == 0)
        return true;
    // A count whose site has no local group keeps its place in the upload (named by its number).
    const std::unique_ptr<vak::LocalQuery> counts(m_dm.NewLocalQuery());
    counts->setSql(QStringLiteral("SELECT T.*, ") + LocalSiteNameSql(QStringLiteral("T.ibalok")) +
                   QStringLiteral(" AS ibanavn FROM IBATAELLING T WHERE T.id IN (") + IdList(ids) +
                   QStringLiteral(") ORDER BY T.id"));
    counts->open();
    const std::unique_ptr<vak::LocalQuery> observations(m_dm.NewLocalQuery());
    observations->setSql(QStringLiteral("SELECT * FROM IBAOBS WHERE ibaturid IN (") + IdList(ids) +
                         QStringLiteral(") ORDER BY id"));
    observations->open();
    Report(m_progress, QString(), ipkItemCount, counts->recordCount());
    Report(m_progress, QString(), ipkObservationCount, observations->recordCount());

    if (!caretakerCheck(*counts))
        return false;
    checkSnapshots(*counts);
    for (counts->first(); !counts->eof(); counts->next()) {
        const int id = counts->fieldByName(QStringLiteral("id"))->asInteger();
        // Named by a record that waits for its own server: sent once that record is settled.
        if (m_held.contains(UploadTarget::IbaCount, id))
            m_heldRows.add(m_held.server(UploadTarget::IbaCount, id), HeldUploads::Noun::Count);
        else
            uploadCount(*counts, *observations);
        Report(m_progress, dateText(*counts), ipkItemDone);
    }
    Report(m_progress, m_heldRows.closingText(QStringLiteral("Tællingerne er nu uploadet")), ipkFinished);
    return true;
}

bool IbaCountUpload::caretakerCheck(vak::DataSet& counts) {
    const QSet<int> sites = CaretakerSites(m_dm);
    for (counts.first(); !counts.eof(); counts.next()) {
        if (!sites.contains(counts.fieldByName(QStringLiteral("ibalok"))->asInteger())) {
            vak::MessageDlg(QStringLiteral("Det er ikke muligt at uploade tællinger fra IBA-lokaliteten ") +
                                siteName(counts) + QStringLiteral(", da du ikke er caretaker for denne lokalitet!"),
                            vak::DialogType::Error, vak::mbOK);
            return false;
        }
    }
    return true;
}

void IbaCountUpload::checkSnapshots(vak::DataSet& counts) {
    for (counts.first(); !counts.eof(); counts.next()) {
        const int webId = webIdOf(counts);
        const int id = counts.fieldByName(QStringLiteral("id"))->asInteger();
        if (webId < 0 || delivered(id) || m_held.contains(UploadTarget::IbaCount, id))
            continue;
        const QString file = IbaCountSnapshot::FilePath(m_dm.ProgramFolder,
                                                        counts.fieldByName(QStringLiteral("id"))->asInteger(), webId);
        if (!QFile::exists(file))
            throw EVakError(QStringLiteral("Tællingen fra IBA-lokaliteten %1 den %2 kan ikke uploades, da dens "
                                           "arbejdsfil %3 mangler. Intet er uploadet.")
                                .arg(siteName(counts), dateText(counts), QDir::toNativeSeparators(file)));
    }
}

void IbaCountUpload::uploadCount(vak::DataSet& counts, vak::DataSet& observations) {
    const int id = counts.fieldByName(QStringLiteral("id"))->asInteger();
    const int webId = webIdOf(counts);
    // On the server since an upload whose answer was lost (and not marked for deletion since).
    if (webId >= 0 && delivered(id))
        return;
    UploadRecord record(UploadKind::IbaCounts, m_dm.DatabaseSettings.Name());
    UploadTransaction transaction(m_server, m_dm.LocalDatabase, record);
    const qint64 replaced = qAbs(webId);
    if (replaced > 0) {
        const vak::RemoteParams old{{QStringLiteral("tid"), replaced}};
        m_server.exec(QStringLiteral("DELETE FROM IBATAELLING WHERE id = :tid"), old);
        m_server.exec(QStringLiteral("DELETE FROM IBAOBS WHERE ibaturid = :tid"), old);
    }
    if (webId < 0) {
        record.deleteLocal(UploadTarget::IbaCount, id, -webId);
        transaction.commit();
        return;
    }
    // Its file goes once the server has committed: noted, so that a settle removes it when the
    // answer to this commit is lost.
    if (replaced > 0)
        record.dropServerRow(UploadTarget::IbaCount, id, replaced);

    const qint64 newId = insertCount(counts);
    for (observations.first(); !observations.eof(); observations.next()) {
        if (observations.fieldByName(QStringLiteral("ibaturid"))->asInteger() != id)
            continue;
        insertObservation(observations, newId);
        Report(m_progress, observations.fieldByName(QStringLiteral("artnr"))->asString(), ipkObservationDone);
    }
    record.setWebId(UploadTarget::IbaCount, id, newId, true);

    // The record is saved before the snapshot goes to the server under the new id, so that a count
    // the server never commits takes its file along at the next upload. Locally the file takes the
    // new name once the server has committed, and gets its old one back when the local commit fails.
    const QFileInfo snapshot(IbaCountSnapshot::FilePath(m_dm.ProgramFolder, id, webId));
    const QString newName = IbaCountSnapshot::FileName(id, int(newId));
    transaction.prepare();
    FtpUploadFile(m_dm, snapshot.path(), snapshot.fileName(), newName, ServerFolder);
    transaction.commitServer();
    SnapshotRename rename(snapshot.filePath(), snapshot.path() + QLatin1Char('/') + newName);
    transaction.commitLocal();
    rename.keep();
    // The file of the count this one replaced goes with it; one left behind only takes room.
    if (replaced > 0) {
        try {
            FtpDeleteFile(m_dm, ServerFolder, IbaCountSnapshot::FileName(id, int(replaced)));
        } catch (const std::exception&) {
        }
    }
}

qint64 IbaCountUpload::insertCount(const vak::DataSet& counts) {
    auto field = [&counts](const char* name) -> const vak::Field& {
        return *counts.fieldByName(QString::fromLatin1(name));
    };
    m_server.exec(CountInsertSql, {{QStringLiteral("dato"), UploadValue(field("dato"))},
                                   {QStringLiteral("tidfra"), UploadTime(field("tidfra"))},
                                   {QStringLiteral("tidtil"), UploadTime(field("tidtil"))},
                                   {QStringLiteral("ibalok"), UploadValue(field("ibalok"))},
                                   {QStringLiteral("obserid"), UploadValue(field("obserid"))},
                                   {QStringLiteral("metode"), UploadValue(field("metode"))},
                                   {QStringLiteral("vindretning"), UploadValue(field("vindretning"))},
                                   {QStringLiteral("vindstyrke"), UploadValue(field("vindstyrke"))},
                                   {QStringLiteral("skydaekke"), UploadValue(field("skydaekke"))},
                                   {QStringLiteral("temperatur"), UploadValue(field("temperatur"))},
                                   {QStringLiteral("nedboertype"), UploadValue(field("nedboertype"))},
                                   {QStringLiteral("nedboer"), UploadValue(field("nedboer"))},
                                   {QStringLiteral("sigtbarhed"), UploadValue(field("sigtbarhed"))},
                                   {QStringLiteral("noter"), UploadValue(field("noter"))},
                                   {QStringLiteral("createtime"), UploadValue(field("createtime"))},
                                   {QStringLiteral("edittime"), UploadValue(field("edittime"))}});
    return m_server.query(LastInsertIdSql).value(0, 0).toLongLong();
}

void IbaCountUpload::insertObservation(const vak::DataSet& observations, qint64 countWebId) {
    auto field = [&observations](const char* name) -> const vak::Field& {
        return *observations.fieldByName(QString::fromLatin1(name));
    };
    m_server.exec(ObservationInsertSql, {{QStringLiteral("ibaturid"), countWebId},
                                         {QStringLiteral("artnr"), UploadValue(field("artnr"))},
                                         {QStringLiteral("antal"), UploadValue(field("antal"))},
                                         {QStringLiteral("adf"), UploadValue(field("adf"))},
                                         {QStringLiteral("sex"), UploadValue(field("sex"))},
                                         {QStringLiteral("alder"), UploadValue(field("alder"))},
                                         {QStringLiteral("dragt"), UploadValue(field("dragt"))},
                                         {QStringLiteral("hemmelig"), field("hemmelig").asBoolean() ? 1 : 0},
                                         {QStringLiteral("noter"), UploadValue(field("noter"))},
                                         {QStringLiteral("kvalitet"), UploadValue(field("kvalitet"))}});
}

} // namespace

bool UploadIbaCounts(TVakDataModule& dataModule, const TIntlist& ids, const TIbaProgressEvent& progress) {
    if (ids.Count() == 0 && !UploadsLeft(dataModule.LocalDatabase, UploadKind::IbaCounts))
        return true;
    IbaConnection connection(dataModule);
    if (!connection.connected())
        return false;
    const IbaTablesRefresh refresh(dataModule);
    IbaCountUpload(dataModule, connection.observations(), progress).run(ids);
    return true;
}

std::unique_ptr<UploadSettlement> NewIbaCountSettlement(TVakDataModule& dataModule, vak::RemoteConnection& server) {
    return std::make_unique<IbaCountSettlement>(dataModule, server);
}

bool SettleIbaCountUploads(TVakDataModule& dataModule) {
    return SettleLeftUploads(dataModule, UploadKind::IbaCounts, [&dataModule](vak::RemoteConnection& server) {
        return NewIbaCountSettlement(dataModule, server);
    });
}

bool SettleIbaUploads(TVakDataModule& dataModule) {
    return SettleIbaCountUploads(dataModule) && SettleLeftUploads(dataModule, UploadKind::IbaAssessments);
}

bool SettleIbaSnapshotNames(TVakDataModule& dataModule) {
    vak::Database& local = dataModule.LocalDatabase;
    bool settled = false;
    for (UploadRecord& record : UploadRecord::loadSaved(local, UploadKind::IbaCounts)) {
        bool renamed = false;
        for (const UploadRecord::Entry& e : record.entries()) {
            if (e.target != UploadTarget::IbaCount || !e.inserted)
                continue;
            const vak::ResultSet row = local.query(QStringLiteral("SELECT webtid FROM IBATAELLING WHERE id = :ID"),
                                                   {{QStringLiteral("ID"), e.localKey}});
            if (row.rows.isEmpty())
                continue;
            const int webId = qAbs(row.rows.first().value(0).toInt());
            const QString current = IbaCountSnapshot::FilePath(dataModule.ProgramFolder, int(e.localKey), webId);
            const QString moved =
                IbaCountSnapshot::FilePath(dataModule.ProgramFolder, int(e.localKey), int(e.serverId));
            renamed = renamed || (QFileInfo(current).absoluteFilePath() != QFileInfo(moved).absoluteFilePath() &&
                                  !QFile::exists(current) && QFile::exists(moved));
        }
        // The snapshot is renamed only once the server has committed. The files of counts that
        // transaction replaced go when the record is settled with the servers.
        if (!renamed)
            continue;
        LocalTransaction transaction(local);
        record.apply(local, record.dropsServerRows());
        transaction.commit();
        settled = true;
    }
    return settled;
}
