// IBA breeding-pair assessments: upload, the server's list and download.
#include "core/IntList.h"
#include "core/LocalTransaction.h"
#include "core/datamodule/DataModuleU.h"
#include "exchange/iba/IbaExchange.h"
#include "exchange/iba/IbaExchangeSupport.h"
#include "exchange/upload/HeldUploads.h"
#include "exchange/upload/LeftUploads.h"
#include "exchange/upload/UploadSettlement.h"
#include "exchange/upload/UploadTransaction.h"
#include "exchange/upload/UploadValues.h"
#include "platform/db/LocalQuery.h"
#include "platform/db/MemTable.h"
#include "platform/remote/RemoteConnection.h"
#include "platform/remote/RemoteQuery.h"
#include "platform/ui/Prompts.h"
#include "platform/ui/WaitCursor.h"

#include <memory>

namespace {

const QString InsertSql = QStringLiteral(
    "INSERT INTO IBAYNGL VALUES (0, :datofra, :datotil, :ypyear, :ibaid, :obserid, :metodeid, :visits, :hemmelig, "
    ":markering, :bearbdato, :artnr, :ypmin, :ypmax, :noter, :createtime, :edittime )");
const QString LastInsertIdSql = QStringLiteral("SELECT LAST_INSERT_ID() AS LastInsertID");
const QString ListSql = QStringLiteral(
    "SELECT Y.*, I.navn as IbaLok, A.artnavn FROM IBAYNGL Y, ARTDATA A, vaktavlen_dk_iba.LOK_CAR C, "
    "vaktavlen_dk_iba.IBA I WHERE (Y.ibaid = I.lokid) AND (C.lokid = Y.ibaid) AND (C.carid = :userid) AND (Y.artnr "
    "= A.artnr) AND (Y.ypyear = :D1) GROUP BY Y.ypyear, Y.artnr, Y.obserid, Y.ibaid ");
const QString NotCaretaker = QStringLiteral("Det er ikke muligt at uploade bestandsvurderinger for IBA-lokaliteten, "
                                            "da du ikke er caretaker for denne lokalitet!");

// The columns of the local table's unique key besides ibaid, artnr, ypyear and obserkode.
const char* const KeyColumns[] = {"datofra", "datotil", "metodeid"};

// Values as the unique key compares them: null equals empty, texts without regard to case.
bool sameValue(const QVariant& a, const QVariant& b) {
    const QString x = a.isNull() ? QString() : a.toString();
    const QString y = b.isNull() ? QString() : b.toString();
    return x.compare(y, Qt::CaseInsensitive) == 0;
}

// An assessment sent again replaces its server row.
void uploadAssessment(TVakDataModule& dm, vak::RemoteConnection& server, vak::DataSet& rows) {
    auto field = [&rows](const char* name) { return rows.fieldByName(QString::fromLatin1(name)); };
    const int id = field("id")->asInteger();
    const qint64 webId = field("web_id")->isNull() ? 0 : field("web_id")->asLargeInt();
    UploadRecord record(UploadKind::IbaAssessments, dm.DatabaseSettings.Name());
    UploadTransaction transaction(server, dm.LocalDatabase, record);
    if (webId != 0)
        server.exec(QStringLiteral("DELETE FROM IBAYNGL WHERE id = :tid"), {{QStringLiteral("tid"), qAbs(webId)}});
    // A negative web id marks the row for deletion and holds the server id after its sign, so -42
    // deletes server row 42 and then the local row through the record; a positive id is resent as
    // a fresh insert.
    if (webId < 0) {
        record.deleteLocal(UploadTarget::IbaAssessment, id, -webId);
    } else {
        server.exec(InsertSql, {{QStringLiteral("datofra"), UploadValue(*field("datofra"))},
                                {QStringLiteral("datotil"), UploadValue(*field("datotil"))},
                                {QStringLiteral("ypyear"), UploadValue(*field("ypyear"))},
                                {QStringLiteral("ibaid"), UploadValue(*field("ibaid"))},
                                {QStringLiteral("obserid"), UploadValue(*field("userid"))},
                                {QStringLiteral("metodeid"), UploadValue(*field("metodeid"))},
                                {QStringLiteral("visits"), UploadValue(*field("visits"))},
                                {QStringLiteral("hemmelig"), field("hemmelig")->asBoolean() ? 1 : 0},
                                {QStringLiteral("markering"), UploadValue(*field("markering"))},
                                {QStringLiteral("bearbdato"), UploadValue(*field("bearbdato"))},
                                {QStringLiteral("artnr"), UploadValue(*field("artnr"))},
                                {QStringLiteral("ypmin"), UploadValue(*field("ypmin"))},
                                {QStringLiteral("ypmax"), UploadValue(*field("ypmax"))},
                                {QStringLiteral("noter"), UploadValue(*field("noter"))},
                                {QStringLiteral("createtime"), UploadValue(*field("createtime"))},
                                {QStringLiteral("edittime"), UploadValue(*field("edittime"))}});
        record.setWebId(UploadTarget::IbaAssessment, id, server.query(LastInsertIdSql).value(0, 0).toLongLong(), true);
    }
    // Nothing reaches either database before this commit, so an exception thrown earlier in this
    // function leaves it uncommitted.
    transaction.commit();
}

// Removes the local rows the server row replaces; false when the user keeps a local assessment never
// uploaded with the same key (the server row is then not taken).
bool clearLocalCopies(TVakDataModule& dm, const vak::RemoteResult& server, int row, const QString& observerCode) {
    // Reads a column of the given server row; every value compared or stored below comes through
    // here.
    auto value = [&](const char* column) { return server.value(row, QString::fromLatin1(column)); };
    const qint64 serverId = value("id").toLongLong();
    // Candidates are rows linked to this server id with either sign of web_id, or rows with the
    // same site, species and year. sitename and speciesname are fetched only for the question to
    // the user.
    const vak::ResultSet local = dm.LocalDatabase.query(
        QStringLiteral("SELECT Y.*, ") + LocalSiteNameSql(QStringLiteral("Y.ibaid")) +
            QStringLiteral(
                " AS sitename, (SELECT MIN(A.ARTNAVN) FROM ARTDATA A WHERE A.ARTNR = Y.artnr) AS speciesname "
                "FROM IBAYNGLEPAR Y WHERE (Y.web_id = :W) OR (Y.web_id = :NW) OR ((Y.ibaid = :I) AND "
                "(Y.artnr = :A) AND (Y.ypyear = :Y)) ORDER BY Y.id"),
        {{QStringLiteral("W"), serverId},
         {QStringLiteral("NW"), -serverId},
         {QStringLiteral("I"), value("ibaid")},
         {QStringLiteral("A"), value("artnr")},
         {QStringLiteral("Y"), value("ypyear")}});
    QList<qint64> replaced;
    for (int r = 0; r < local.rowCount(); ++r) {
        const qint64 webId = local.value(r, QStringLiteral("web_id")).toLongLong();
        // Rows linked to this server id are always replaced. Other rows count only when their
        // observer code and every KeyColumns value also match, the same key as the server row.
        if (qAbs(webId) != serverId) {
            bool sameKey = sameValue(local.value(r, QStringLiteral("obserkode")), observerCode);
            for (const char* column : KeyColumns)
                sameKey = sameKey && sameValue(local.value(r, QString::fromLatin1(column)), value(column));
            if (!sameKey)
                continue;
            // A matching row that was uploaded under another server id is replaced without asking.
            // Only a row never uploaded needs a yes from the user.
            if (webId == 0) {
                const QString species = local.value(r, QStringLiteral("speciesname")).toString();
                const QString site = local.value(r, QStringLiteral("sitename")).toString();
                // Species and site fall back to their numbers when the local lookups find no name.
                // The \r breaks the line in the message box.
                const QString question =
                    QStringLiteral("Bestandsvurderingen af %1 på IBA-lokaliteten %2 i %3 findes også lokalt og er ikke "
                                   "uploadet.\rSkal den lokale erstattes af den hentede?")
                        .arg(species.isEmpty() ? value("artnr").toString() : species,
                             site.isEmpty() ? value("ibaid").toString() : site, value("ypyear").toString());
                // On No the whole server row is skipped, and no local row has been deleted yet.
                if (vak::MessageDlg(question, vak::DialogType::Confirmation, vak::mbYesNo) != vak::mrYes)
                    return false;
            }
        }
        replaced << local.value(r, QStringLiteral("id")).toLongLong();
    }
    // Deletion waits until every candidate has been checked, so an answer of No at any row leaves
    // all local rows as they were.
    for (qint64 id : replaced)
        dm.ExecLocalSQL(QStringLiteral("DELETE FROM IBAYNGLEPAR WHERE id = ") + QString::number(id));
    return true;
}

// Adds one server row as a new local row. The server's id becomes web_id, its obserid becomes
// userid, and the given observer code fills obserkode.
void storeAssessment(TVakDataModule& dm, const vak::RemoteResult& server, int row, const QString& observerCode) {
    auto value = [&](const char* column) { return server.value(row, QString::fromLatin1(column)); };
    QString notes = value("noter").toString();
    // Double quotes in the notes become asterisks, so the note say "hi" is stored as say *hi*. A
    // null note stays null rather than becoming empty.
    notes.replace(QLatin1Char('"'), QLatin1Char('*'));
    dm.LocalDatabase.exec(
        QStringLiteral("INSERT INTO IBAYNGLEPAR (datofra, datotil, ypyear, ibaid, userid, obserkode, metodeid, visits, "
                       "hemmelig, markering, bearbdato, artnr, ypmin, ypmax, noter, web_id, edittime, createtime) "
                       "VALUES (:datofra, :datotil, :ypyear, :ibaid, :userid, :obserkode, :metodeid, :visits, "
                       ":hemmelig, :markering, :bearbdato, :artnr, :ypmin, :ypmax, :noter, :web_id, :edittime, "
                       ":createtime)"),
        {{QStringLiteral("datofra"), value("datofra")},
         {QStringLiteral("datotil"), value("datotil")},
         {QStringLiteral("ypyear"), value("ypyear")},
         {QStringLiteral("ibaid"), value("ibaid")},
         {QStringLiteral("userid"), value("obserid")},
         {QStringLiteral("obserkode"), observerCode},
         {QStringLiteral("metodeid"), value("metodeid")},
         {QStringLiteral("visits"), value("visits")},
         {QStringLiteral("hemmelig"), value("hemmelig").toInt() > 0},
         {QStringLiteral("markering"), value("markering")},
         {QStringLiteral("bearbdato"), value("bearbdato")},
         {QStringLiteral("artnr"), value("artnr")},
         {QStringLiteral("ypmin"), value("ypmin")},
         {QStringLiteral("ypmax"), value("ypmax")},
         {QStringLiteral("noter"), value("noter").isNull() ? QVariant() : QVariant(notes)},
         {QStringLiteral("web_id"), value("id")},
         {QStringLiteral("edittime"), value("edittime")},
         {QStringLiteral("createtime"), value("createtime")}});
}

} // namespace

// Returns false only when no connection is made. With nothing ticked and no uploads left it
// returns true without connecting. Once connected it returns true even when the caretaker check
// stops the upload.
bool UploadIbaBreedingPairs(TVakDataModule& dataModule, TIntlist ids, const TIbaProgressEvent& progress) {
    if (ids.Count() == 0 && !UploadsLeft(dataModule.LocalDatabase, UploadKind::IbaAssessments))
        return true;
    IbaConnection connection(dataModule);
    if (!connection.connected())
        return false;
    const IbaTablesRefresh refresh(dataModule);
    Report(progress, QStringLiteral("Forbereder upload..."), ipkStatus);
    vak::WaitCursor wait;
    // An earlier upload whose outcome was unknown first: assessments it delivered are not sent again,
    // unless they changed since and are ticked: they replace the rows it made.
    UploadSettlement settlement(dataModule.LocalDatabase, connection.observations(), UploadKind::IbaAssessments,
                                dataModule.DatabaseSettings.Name());
    // The settlement runs before anything ticked is read, and it also runs when nothing is ticked.
    settlement.run();
    const UploadRows& recovered = settlement.recovered();
    const UploadRows& held = settlement.held();
    // With nothing ticked, the settlement above is the only work done.
    if (ids.Count() == 0)
        return true;
    const std::unique_ptr<vak::LocalQuery> rows(dataModule.NewLocalQuery());
    rows->setSql(QStringLiteral("SELECT * FROM IBAYNGLEPAR WHERE id IN (") + IdList(ids) +
                 QStringLiteral(") ORDER BY id"));
    rows->open();
    // Both progress totals are set to the number of ticked rows found locally.
    Report(progress, QString(), ipkItemCount, rows->recordCount());
    Report(progress, QString(), ipkObservationCount, rows->recordCount());

    const QSet<int> sites = CaretakerSites(dataModule);
    // Every row's site is checked before any row is sent. A single site outside the user's
    // caretaker sites stops the whole upload.
    for (rows->first(); !rows->eof(); rows->next()) {
        if (!sites.contains(rows->fieldByName(QStringLiteral("ibaid"))->asInteger())) {
            vak::MessageDlg(NotCaretaker, vak::DialogType::Error, vak::mbOK);
            return true;
        }
    }
    HeldUploads waiting;
    for (rows->first(); !rows->eof(); rows->next()) {
        const qint64 id = rows->fieldByName(QStringLiteral("id"))->asLargeInt();
        // Delivered by an earlier upload as it stands, unless marked for deletion since; or named by a
        // record that waits for its own server, and sent once that is settled.
        const bool delivered = rows->fieldByName(QStringLiteral("web_id"))->asLargeInt() >= 0 &&
                               recovered.contains(UploadTarget::IbaAssessment, id) &&
                               !recovered.isChanged(UploadTarget::IbaAssessment, id);
        // Held rows are collected per server. The closing text at the end reports them instead of
        // sending them.
        if (held.contains(UploadTarget::IbaAssessment, id))
            waiting.add(held.server(UploadTarget::IbaAssessment, id), HeldUploads::Noun::Assessment);
        else if (!delivered)
            uploadAssessment(dataModule, connection.observations(), *rows);
        // Progress moves on for every row, including rows that are held or already delivered, and
        // reports the species number.
        Report(progress, rows->fieldByName(QStringLiteral("artnr"))->asString(), ipkItemDone);
    }
    Report(progress, waiting.closingText(QStringLiteral("Bestandsvurderingerne er nu uploadet")), ipkFinished);
    return true;
}

// result may be null. The settlement and the query still run, but nothing is copied. Returns false
// only when not connected.
bool ListIbaBreedingPairs(TVakDataModule& dataModule, int year, vak::MemTable* result) {
    IbaConnection connection(dataModule);
    if (!connection.connected())
        return false;
    // Uploads with an unknown outcome first: the list holds no assessment their settle removes.
    SettleBeforeDownload(dataModule, UploadKind::IbaAssessments);
    const std::unique_ptr<vak::RemoteQuery> query(dataModule.NewRemoteQuery());
    query->setSql(ListSql);
    // The list is limited to sites where this user is caretaker and to the one year given.
    query->setParam(QStringLiteral("userid"), dataModule.GetUserId());
    query->setParam(QStringLiteral("D1"), year);
    query->open();
    if (result)
        result->loadFromDataSet(*query, vak::MemTable::CopyStructure);
    return true;
}

// Returns true at once for an empty id list, and false when no connection is made. Every stored
// row shares one local transaction.
bool DownloadIbaBreedingPairs(TVakDataModule& dataModule, const TIntlist& ids, const TIbaProgressEvent& progress) {
    if (ids.Count() == 0)
        return true;
    IbaConnection connection(dataModule);
    if (!connection.connected())
        return false;
    const IbaTablesRefresh refresh(dataModule);
    vak::WaitCursor wait;
    // Uploads with an unknown outcome first: an assessment the download replaces carries its web id.
    SettleBeforeDownload(dataModule, UploadKind::IbaAssessments);
    const vak::RemoteResult rows = connection.observations().query(
        QStringLiteral("SELECT Y.* FROM IBAYNGL Y WHERE Y.id in (") + IdList(ids) + QStringLiteral(")"));
    Report(progress, QStringLiteral("Henter bestandsvurderinger..."), ipkItemCount, rows.rowCount());
    LocalTransaction transaction(dataModule.LocalDatabase);
    for (int row = 0; row < rows.rowCount(); ++row) {
        // The observer code is looked up once per server row. It serves both for matching local
        // copies and for the stored row.
        const QString observerCode = dataModule.GetObserverCode(rows.value(row, QStringLiteral("obserid")).toInt());
        // A row the user chooses to keep locally is skipped, and the other rows are still stored.
        if (clearLocalCopies(dataModule, rows, row, observerCode))
            storeAssessment(dataModule, rows, row, observerCode);
        Report(progress, QString(), ipkItemDone);
    }
    // Deletions and inserts for all rows commit together here. An exception in the loop leaves the
    // transaction uncommitted.
    transaction.commit();
    Report(progress, QStringLiteral("bestandsvurderingerne er nu hentet"), ipkFinished);
    return true;
}
