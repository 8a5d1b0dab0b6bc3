/*
 * Uploads the selected population estimates (YNGLEPAR rows) to the central database in one
 * UploadTransaction that carries an UploadRecord. run first settles earlier uploads of unknown
 * outcome, keeps the rows that settlement recovered and held, and then calls uploadRow for each
 * selected row. uploadRow skips held rows and deletes those with a negative web id. Any other row
 * is matched to a server row by id or natural key, then updated or inserted. m_claimed holds the
 * server ids already taken in this run, so that two local rows are not matched to the same server
 * row.
 */
#include "exchange/upload/PopulationEstimateUploadEngine.h"

#include "core/NamedDatabaseSettings.h"
#include "core/VakError.h"
#include "core/datamodule/DataModuleU.h"
#include "exchange/server/WebDatabase.h"
#include "exchange/upload/LeftUploads.h"
#include "exchange/upload/UploadSettlement.h"
#include "exchange/upload/UploadTransaction.h"
#include "platform/db/DataSet.h"
#include "platform/remote/RemoteConnection.h"
#include "platform/remote/RemoteError.h"
#include "platform/ui/Prompts.h"

namespace {

const QString ByIdSql = QStringLiteral("SELECT * FROM YNGLEPAR WHERE ID = :ID");
// Null-safe, with the values as the insert sends them: a row the server kept when the local commit
// failed is found again.
const QString ByKeySql = QStringLiteral("SELECT * FROM YNGLEPAR WHERE (datofra <=> :d1) AND (datotil <=> :d2) AND "
                                        "(loknr <=> :lok) AND (obserkode <=> :obs) AND (metodeid <=> :met) AND "
                                        "(artnr <=> :art)");
// Only the insert sets metodeid and createtime; an update leaves both as the server has them.
const QString InsertSql = QStringLiteral(
    "INSERT INTO YNGLEPAR (datofra, datotil, ypyear, loknr, obserkode, userid, metodeid, visits, hemmelig, markering, "
    "bearbdato, artnr, ypmin, ypmax, noter, edittime, createtime) VALUES (:d1,:d2,:yr,:lok,:obs,:usr,:met,:vis,:hem,"
    ":mark,:bea,:art,:ypmin,:ypmax,:noter,:edt,:cre)");
// The editor changes the dates, locality, observer and species too: they go with every update.
const QString UpdateSql = QStringLiteral(
    "UPDATE YNGLEPAR SET datofra = :d1, datotil = :d2, ypyear = :yr, loknr = :lok, obserkode = :obs, userid = :usr, "
    "visits = :vis, hemmelig = :hem, markering = :mark, bearbdato = :bea, artnr = :art, ypmin = :ypmin, "
    "ypmax = :ypmax, noter = :noter, edittime = :edt WHERE id = :id");
const QString DeleteSql = QStringLiteral("DELETE FROM YNGLEPAR WHERE ID = :ID");
const QString LastInsertIdSql = QStringLiteral("SELECT LAST_INSERT_ID() AS LastInsertID");

// A null field is sent as a null QVariant, so that the key lookup's <=> matches a null on the
// server.
QVariant orNull(const vak::Field* field) {
    return field->isNull() ? QVariant() : field->value();
}

// A column's text, or the fallback column's when the first is missing or empty.
QString textOf(vak::DataSet& rows, const char* column, const char* fallback) {
    const vak::Field* field = rows.findField(QString::fromLatin1(column));
    if (field && !field->asString().isEmpty())
        return field->asString();
    return rows.fieldByName(QString::fromLatin1(fallback))->asString();
}

// The assessment as the upload window lists it: species, locality and year.
QString assessmentName(vak::DataSet& rows) {
    return textOf(rows, "artnavn", "artnr") + QStringLiteral(", ") + textOf(rows, "loknavn", "loknr") +
           QStringLiteral(", ") + rows.fieldByName(QStringLiteral("ypyear"))->asString();
}

} // namespace

PopulationEstimateUploadEngine::PopulationEstimateUploadEngine(TVakDataModule& dataModule, UploadProgress progress)
    : m_dm(dataModule), m_progress(std::move(progress)) {}

PopulationEstimateUploadEngine::Outcome PopulationEstimateUploadEngine::run(vak::DataSet& rows) {
    // Per-run state is reset, so that one engine can run more than once.
    m_claimed.clear();
    m_recovered = {};
    m_held = {};
    m_heldRows = {};
    // An inactive or empty dataset counts as nothing to send and returns Uploaded without
    // connecting here.
    if (!rows.isActive() || rows.isEmpty()) {
        // Nothing to send; what an earlier upload left is settled all the same.
        SettleLeftUploads(m_dm, UploadKind::Assessments);
        return Outcome::Uploaded;
    }
    m_progress.setStatus(QStringLiteral("0 bestandsvurderinger uploadet"));
    rows.first();
    // The final status reports this total, whatever became of each row.
    const int total = rows.recordCount();
    m_progress.setMaximum(total);
    m_progress.setStatus(QStringLiteral("Tilslutter..."));
    m_progress.animate(true);

    // When the connection is refused, no row is sent; the log lines and the final status still
    // follow, and NotConnected is returned.
    const bool connected = ConnectWebDatabase(m_dm, true, true, wfUpload, true);
    if (connected) {
        try {
            // uploadRow sends through this pointer, which points into the data module's connection
            // while it is open.
            m_server = &m_dm.mySQLDatabase1.connection();
            // An earlier upload whose outcome was unknown first: rows it delivered are not sent again,
            // unless they changed since: those of this selection go as updates of the rows it made.
            UploadSettlement settlement(m_dm.LocalDatabase, *m_server, UploadKind::Assessments,
                                        m_dm.DatabaseSettings.Name());
            settlement.run();
            m_recovered = settlement.recovered();
            m_held = settlement.held();
            // Server rows that the settlement recovered are claimed up front, so that the key
            // lookup matches no other local row onto them.
            for (const qint64 id : m_recovered.serverIds(UploadTarget::Assessment))
                m_claimed.insert(id);
            UploadRecord record(UploadKind::Assessments, m_dm.DatabaseSettings.Name());
            // Committed only after every row has been handled; an exception from any row skips the
            // commit.
            UploadTransaction transaction(*m_server, m_dm.LocalDatabase, record);
            int count = 0;
            for (rows.first(); !rows.eof(); rows.next()) {
                // The status counts only the rows that uploadRow reports as sent, while the
                // progress bar steps for every row.
                if (uploadRow(rows, record))
                    m_progress.setStatus(QString::number(++count) + QStringLiteral(" ynglepar uploadet"));
                m_progress.stepIt();
            }
            transaction.commit();
        } catch (...) {
            // On error the animation stops and the error is passed on.
            m_progress.animate(false);
            throw;
        }
        m_dm.mySQLDatabase1.close();
        // The local table is refreshed when it is open.
        if (m_dm.tblYnglepar->isActive())
            m_dm.tblYnglepar->refresh();
    }
    // One line per server for rows held by an earlier record.
    for (const QString& line : m_heldRows.logLines())
        m_progress.addLog(line);
    m_progress.animate(false);
    m_progress.setStatus(QString::number(total) + QStringLiteral(" bestandsvurderinger uploadet"));
    m_progress.finish();
    return connected ? Outcome::Uploaded : Outcome::NotConnected;
}

// A null column throws EVakError naming the row's local id and the column, which ends the whole
// upload through run's rethrow.
QVariant PopulationEstimateUploadEngine::required(vak::DataSet& rows, const char* field) const {
    const vak::Field* f = rows.fieldByName(QString::fromLatin1(field));
    if (f->isNull())
        throw EVakError(QStringLiteral("Bestandsvurdering %1: %2 har ingen værdi")
                            .arg(rows.fieldByName(QStringLiteral("id"))->asString(), QString::fromLatin1(field)));
    return f->value();
}

bool PopulationEstimateUploadEngine::uploadRow(vak::DataSet& rows, UploadRecord& record) {
    auto field = [&](const char* name) { return rows.fieldByName(QString::fromLatin1(name)); };
    const qint64 localId = field("id")->asLargeInt();
    // Named by a record that waits for its own server: sent once that record is settled.
    if (m_held.contains(UploadTarget::Assessment, localId)) {
        m_heldRows.add(m_held.server(UploadTarget::Assessment, localId), HeldUploads::Noun::Assessment);
        return false;
    }
    // A null ypweb_id reads as 0, meaning the row has no server row yet.
    qint64 webId = field("ypweb_id")->isNull() ? 0 : field("ypweb_id")->asLargeInt();
    if (m_recovered.contains(UploadTarget::Assessment, localId)) {
        // Delivered by an earlier upload whose answer was lost; changed since: an update of its row.
        if (!m_recovered.isChanged(UploadTarget::Assessment, localId))
            return true;
        // The recovered server id replaces the local one and is unclaimed, so that the lookup by
        // id below can match it again.
        webId = m_recovered.serverId(UploadTarget::Assessment, localId);
        m_claimed.remove(webId);
    }

    // A negative web id makes this a deletion: -42 deletes server row 42, and the record notes it
    // for the local row. The deleted row does not count as sent.
    if (webId < 0) {
        m_server->exec(DeleteSql, {{QStringLiteral("ID"), -webId}});
        record.deleteLocal(UploadTarget::Assessment, localId, -webId);
        return false;
    }

    // With a web id the lookup is by id; with 0 it is by the natural key, null-safe.
    const vak::RemoteResult found =
        webId > 0 ? m_server->query(ByIdSql, {{QStringLiteral("ID"), webId}})
                  : m_server->query(ByKeySql, {{QStringLiteral("d1"), field("datofra")->value()},
                                               {QStringLiteral("d2"), field("datotil")->value()},
                                               {QStringLiteral("lok"), orNull(field("loknr"))},
                                               {QStringLiteral("obs"), orNull(field("obserkode"))},
                                               {QStringLiteral("met"), orNull(field("metodeid"))},
                                               {QStringLiteral("art"), orNull(field("artnr"))}});
    // The first unclaimed match wins. No match leaves -1, meaning an insert, and so does a lookup
    // by id whose id is already claimed.
    qint64 serverId = -1;
    const int idColumn = found.indexOf(QStringLiteral("id"));
    for (int row = 0; row < found.rowCount() && serverId < 0; ++row)
        if (!m_claimed.contains(found.value(row, idColumn).toLongLong()))
            serverId = found.value(row, idColumn).toLongLong();

    // A row without an edit time is sent with the current time from Prompts.
    const QVariant editTime =
        field("edittime")->isNull() ? QVariant(vak::Prompts::instance().now()) : field("edittime")->value();
    // Each required column throws when it is null, before anything for this row reaches the
    // server.
    vak::RemoteParams values{
        {QStringLiteral("d1"), field("datofra")->value()},
        {QStringLiteral("d2"), field("datotil")->value()},
        {QStringLiteral("yr"), required(rows, "ypyear").toLongLong()},
        {QStringLiteral("lok"), field("loknr")->isNull() ? QVariant() : QVariant(field("loknr")->asLargeInt())},
        {QStringLiteral("obs"), orNull(field("obserkode"))},
        {QStringLiteral("usr"), required(rows, "userid").toLongLong()},
        {QStringLiteral("vis"), required(rows, "visits").toLongLong()},
        {QStringLiteral("hem"), required(rows, "hemmelig").toBool() ? 1 : 0},
        {QStringLiteral("mark"), field("markering")->asString()},
        {QStringLiteral("bea"), required(rows, "bearbdato").toDateTime()},
        {QStringLiteral("art"), orNull(field("artnr"))},
        {QStringLiteral("ypmin"), required(rows, "ypmin").toLongLong()},
        {QStringLiteral("ypmax"), required(rows, "ypmax").toLongLong()},
        {QStringLiteral("noter"), field("noter")->asString()},
        {QStringLiteral("edt"), editTime}};
    const bool inserted = serverId < 0;
    if (inserted) {
        values.set(QStringLiteral("met"), orNull(field("metodeid")));
        values.set(QStringLiteral("cre"), orNull(field("createtime")));
    } else {
        // An update claims its server id before it is sent, so no later row in this run matches
        // it.
        values.set(QStringLiteral("id"), serverId);
        m_claimed.insert(serverId);
    }
    try {
        m_server->exec(inserted ? InsertSql : UpdateSql, values);
    } catch (const vak::RemoteError& e) {
        if (!e.isDuplicateKey())
            throw;
        // Another server row holds the key: the local row stays as it is, to be put right and sent again.
        m_progress.addLog(QStringLiteral("-Bestandsvurdering kunne ikke uploades (") + assessmentName(rows) +
                          QStringLiteral("): den centrale database har allerede en bestandsvurdering med samme art, "
                                         "lokalitet, periode og observatør"));
        // The duplicate is logged and the row is not counted as sent; the upload goes on with the
        // next row.
        return false;
    }
    if (inserted) {
        // LAST_INSERT_ID on the same connection gives the id of the row just inserted.
        serverId = m_server->query(LastInsertIdSql).value(0, 0).toLongLong();
        m_claimed.insert(serverId);
    }
    // A row matched by its natural key keeps the server's id too, so later uploads find it by id.
    if (serverId > 0 && serverId != webId)
        record.setWebId(UploadTarget::Assessment, localId, serverId, inserted);
    return true;
}
