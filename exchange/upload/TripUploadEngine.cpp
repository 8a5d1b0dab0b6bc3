/*
 * Sends a selection of trip rows, each joined with an observation or a breeding record, to the
 * remote server inside one UploadTransaction that covers both databases. run connects, lets
 * UploadSettlement settle what an earlier unknown-outcome upload left, claims the server ids it
 * recovered, then walks the rows: uploadTrip runs each time the trip id changes and uploadRecord
 * runs for every row. Both look the server row up by web id first, then by natural key, skip ids
 * already in m_claimedTrips or m_claimedRecords, then update it or insert one, and report new or
 * changed web ids to the running UploadRecord. Statements holds the SQL and texts that differ by
 * Kind, and Columns resolves the fields once per run.
 */
#include "exchange/upload/TripUploadEngine.h"

#include "core/NamedDatabaseSettings.h"
#include "core/VakError.h"
#include "core/datamodule/DataModuleHelpers.h"
#include "core/datamodule/DataModuleU.h"
#include "exchange/server/WebDatabase.h"
#include "exchange/upload/LeftUploads.h"
#include "exchange/upload/UploadSettlement.h"
#include "exchange/upload/UploadTransaction.h"
#include "exchange/upload/UploadValues.h"
#include "platform/db/DataSet.h"
#include "platform/db/LocalQuery.h"
#include "platform/remote/RemoteQuery.h"
#include "platform/ui/Prompts.h"

#include <optional>

namespace {

// Gives the auto-increment id of the last INSERT on the same connection, so insertAndReadId must
// query it straight after its exec.
const QString LastInsertIdSql = QStringLiteral("SELECT LAST_INSERT_ID() AS LastInsertID");
// lookup reads column 0 as the server id, so turid has to stay first in this list.
const QString TripColumns =
    QStringLiteral("SELECT turid, dato, loknr, tidfra, tidtil, obserid, metode FROM TURDATA WHERE ");
const QString TripByIdSql = TripColumns + QStringLiteral("TURID = :ID");
// Natural keys compare null-safely with the values as the inserts send them, so a row the server kept
// when the local commit failed is found again.
const QString TripByKeySql = TripColumns + QStringLiteral("(dato <=> :D) AND (loknr <=> :L) AND (tidfra <=> :T1) AND "
                                                          "(tidtil <=> :T2) AND (obserid <=> :O) AND (metode <=> :M)");
// The update below has no interface column, so a trip that is matched on the server keeps the
// interface value it already has.
const QString TripInsertSql = QStringLiteral(
    "INSERT INTO TURDATA (dato, loknr, tidfra, tidtil, obserid, medobser, metode, vindretning, vindstyrke, "
    "skydaekke, temperatur, nedboertype, nedboer, sigtbarhed, turnoter, fullist, interface) VALUES (:dato, :loknr, "
    ":tidfra, :tidtil, :obserid, :medobser, :metode, :vindretning, :vindstyrke, :skydaekke, :temperatur, "
    ":nedboertype, :nedboer, :sigtbarhed, :turnoter, :fullist, :interface)");
const QString TripUpdateSql = QStringLiteral(
    "UPDATE TURDATA SET dato = :dato, loknr = :loknr, tidfra = :tidfra, tidtil = :tidtil, obserid = :obserid, "
    "medobser = :medobser, metode = :metode, vindretning = :vindretning, vindstyrke = :vindstyrke, skydaekke = "
    ":skydaekke, temperatur = :temperatur, nedboertype = :nedboertype, nedboer = :nedboer, sigtbarhed = "
    ":sigtbarhed, fullist = :fullist, turnoter = :turnoter WHERE turid = :turid");
// Stamps the owner's observer row with today's date; uploadRows runs it once per run, when the
// first trip is sent.
const QString LastContributionSql = QStringLiteral("UPDATE OBSERDATA SET SIDSTEBIDRAG = :DATE WHERE ID = :ID");

// Trips whose metode has this value go through caretakerCheckPasses before anything is sent.
constexpr int IbaCountMethod = 9;

// Formats a date field with ShortDateFormat for log lines and for the caretaker message.
QString dateText(const vak::Field* field) {
    return field->asDate().toString(ShortDateFormat());
}

} // namespace

// The texts that differ between observations and breeding records.
struct TripUploadEngine::Statements {
    // byId finds a row by server id, and byKey finds one by trip web id plus natural key. Both
    // select the id and then userid, which lookup returns as Match.userId for the owner check in
    // uploadRecord.
    QString byId, byKey, insert, update;
    // Chooses the UploadRows and UploadRecord entries that the record's ids are kept under, as
    // distinct from UploadTarget::Trip.
    UploadTarget localTarget;
    // startStatus is shown when run starts, countStatus follows the running count ("3" +
    // countStatus), and logPrefix opens each record's log line.
    QString startStatus, countStatus, logPrefix;
};

// Both sets are function-local statics built on first use, so m_sql may keep a reference to one
// for the engine's whole life.
const TripUploadEngine::Statements& TripUploadEngine::statementsFor(Kind kind) {
    // The observation key is trip, species, adf, sex, alder, dragt and tid, compared with <=> so
    // that a null matches a null.
    static const Statements observations{
        QStringLiteral("SELECT obsid, userid FROM FUGLEDATA WHERE obsid = :obsid"),
        QStringLiteral("SELECT obsid, userid FROM FUGLEDATA WHERE (turid = :tur) AND (artnr <=> :art) AND "
                       "(adf <=> :adf) AND (sex <=> :s) AND (alder <=> :a) AND (dragt <=> :d) AND (tid <=> :t)"),
        QStringLiteral("INSERT INTO FUGLEDATA (turid,artnr,antal,tid,tid2,sex,alder,dragt,ynglemin,ynglemax,adf,"
                       "hemmelig,fuglnoter,userid) VALUES (:turid,:artnr,:antal,:tid,:tid2,:sex,:alder,:dragt,"
                       ":ynglemin,:ynglemax,:adf,:hemmelig,:fuglnoter,:userid)"),
        QStringLiteral("UPDATE FUGLEDATA SET artnr = :artnr, antal = :antal, tid = :tid, tid2 = :tid2, sex = :sex, "
                       "alder = :alder, dragt = :dragt, ynglemin = :ynglemin, ynglemax = :ynglemax, adf = :adf, "
                       "hemmelig = :hemmelig, fuglnoter = :fuglnoter, userid = :userid WHERE obsid = :id"),
        UploadTarget::Observation,
        QStringLiteral("0 observationer uploadet"),
        QStringLiteral(" observationer uploadet"),
        QStringLiteral(" ")};
    // The breeding key is narrower, only trip, species, metode and adf, so two local records that
    // differ only in counts or notes share one key.
    static const Statements breedingRecords{
        QStringLiteral("SELECT id, userid FROM YNGLEDATA WHERE id = :id"),
        QStringLiteral("SELECT id, userid FROM YNGLEDATA WHERE (turid = :tur) AND (artnr <=> :art) AND "
                       "(metode <=> :metode) AND (adf <=> :adf) "),
        QStringLiteral("INSERT INTO YNGLEDATA (turid,artnr,ypmin,ypmax,adf,ynglnoter,metode,hemmelig,userid) VALUES "
                       "(:turid,:artnr,:ypmin,:ypmax,:adf,:ynglnoter,:metode,:hemmelig,:userid)"),
        QStringLiteral("UPDATE YNGLEDATA SET artnr = :artnr, ypmin = :ypmin, ypmax = :ypmax, adf = :adf, ynglnoter = "
                       ":ynglnoter, metode = :metode, userid = :userid, hemmelig = :hemmelig WHERE id = :id"),
        UploadTarget::BreedingRecord,
        QStringLiteral("0 ynglefugle uploadet"),
        QStringLiteral(" ynglepar uploadet"),
        QStringLiteral("[YP] ")};
    return kind == Kind::Observations ? observations : breedingRecords;
}

// A trip's fields in a selection, found once per run.
struct TripUploadEngine::TripColumns {
    // Each name is looked up once per run, so the row loops read values through the stored
    // pointers instead of by name.
    explicit TripColumns(vak::DataSet& rows) {
        auto f = [&](const char* name) { return rows.fieldByName(QString::fromLatin1(name)); };
        turId = f("TURID");
        dato = f("DATO");
        lokNr = f("LOKNR");
        tidFra = f("TIDFRA");
        tidTil = f("TIDTIL");
        obserId = f("OBSERID");
        medObser = f("MEDOBSER");
        metode = f("METODE");
        turNoter = f("TURNOTER");
        fullList = f("fulllist");
        iface = f("IFACE");
        vindRetning = f("vindretning");
        vindStyrke = f("vindstyrke");
        skyDaekke = f("skydaekke");
        temperatur = f("temperatur");
        nedboerType = f("nedboertype");
        nedboer = f("nedboer");
        sigtbarhed = f("sigtbarhed");
    }

    vak::Field *turId, *dato, *lokNr, *tidFra, *tidTil, *obserId, *medObser, *metode, *turNoter, *fullList, *iface,
        *vindRetning, *vindStyrke, *skyDaekke, *temperatur, *nedboerType, *nedboer, *sigtbarhed;
};

// The selection's fields: the trip's and the observation's (breeding record's).
struct TripUploadEngine::Columns : TripColumns {
    // Fields the other kind lacks stay null: breeding records have no antal, sex, alder, dragt,
    // tid or tid2, and observations have no recordMetode. uploadRecord dereferences each only for
    // its own kind.
    explicit Columns(vak::DataSet& rows, Kind kind) : TripColumns(rows) {
        auto f = [&](const char* name) { return rows.fieldByName(QString::fromLatin1(name)); };
        artNavn = f("ARTNAVN");
        if (kind == Kind::Observations) {
            localId = f("OBSNR");
            webId = f("FUGLWEB_ID");
            artNr = f("ARTNR");
            antal = f("ANTAL");
            adf = f("ADF");
            alder = f("ALDER");
            dragt = f("DRAGT");
            sex = f("SEX");
            noter = f("FUGLNOTER");
            tid = f("TID");
            tid2 = f("TID2");
            yngleMin = f("YNGLEMIN");
            yngleMax = f("YNGLEMAX");
            hemmelig = f("HEMMELIG");
            userId = f("USERID");
        } else {
            localId = f("yid");
            webId = f("yngleweb_id");
            artNr = f("artnr");
            adf = f("YADF");
            yngleMin = f("ypmin");
            yngleMax = f("ypmax");
            recordMetode = f("ymetode");
            noter = f("ynglenoter");
            hemmelig = f("yhemmelig");
            userId = f("yuserid");
        }
    }

    vak::Field* artNavn = nullptr;
    vak::Field *localId = nullptr, *webId = nullptr, *artNr = nullptr, *antal = nullptr, *adf = nullptr,
               *alder = nullptr, *dragt = nullptr, *sex = nullptr, *noter = nullptr, *tid = nullptr, *tid2 = nullptr,
               *yngleMin = nullptr, *yngleMax = nullptr, *recordMetode = nullptr, *hemmelig = nullptr,
               *userId = nullptr;
};

// With no shared UploadRows the engine keeps its recoveries in m_ownRecovered, so m_recovered is
// never null.
TripUploadEngine::TripUploadEngine(TVakDataModule& dataModule, Kind kind, UploadProgress progress,
                                   UploadRows* uploadRecovered)
    : m_dm(dataModule), m_kind(kind), m_sql(statementsFor(kind)), m_progress(std::move(progress)),
      m_recovered(uploadRecovered ? uploadRecovered : &m_ownRecovered) {}

TripUploadEngine::Outcome TripUploadEngine::run(vak::DataSet& rows) {
    // Per-run state is reset first, so uploadedCount, held() and the claims describe only this run
    // even when the engine runs again.
    m_uploaded = 0;
    m_claimedTrips.clear();
    m_claimedRecords.clear();
    m_heldRows = {};
    // A closed query counts as no rows; then the run continues only when UploadsLeft reports
    // leftovers for trips to settle.
    const bool anyRows = rows.isActive() && !rows.isEmpty();
    // With nothing to send, what an earlier upload left is settled all the same.
    if (!anyRows && !UploadsLeft(m_dm.LocalDatabase, UploadKind::Trips))
        return Outcome::Uploaded;
    m_progress.setStatus(m_sql.startStatus);
    std::optional<Columns> columns;
    if (anyRows) {
        // Columns exists only when there are rows, and uploadRows is reached only in that case, so
        // *columns is never read empty.
        columns.emplace(rows, m_kind);
        // The check runs before connecting, so a refusal returns without any server work and
        // without progress.finish().
        if (!caretakerCheckPasses(rows, *columns))
            return Outcome::CaretakerRefused;
        // caretakerCheckPasses left the cursor at eof; this puts it back on the first row.
        rows.first();
        // One stepIt per row, held rows included, so the bar reaches its maximum at the end of the
        // selection.
        m_progress.setMaximum(rows.recordCount());
    }
    m_progress.setStatus(QStringLiteral("Tilslutter..."));
    m_progress.animate(true);
    // The owner id serves the owner check in uploadRecord and the last-contribution update.
    m_ownerId = m_dm.GetUserId();

    // On failure nothing touches the server, but the held log, finish and close below still run,
    // and the result is NotConnected.
    const bool connected = ConnectWebDatabase(m_dm, true, true, wfUpload, true);
    if (connected) {
        try {
            m_server = &m_dm.mySQLDatabase1.connection();
            // An earlier upload whose outcome was unknown first: rows it delivered are not sent again,
            // unless they changed since: those of this selection go as updates of the rows it made.
            UploadSettlement settlement(m_dm.LocalDatabase, *m_server, UploadKind::Trips, m_dm.DatabaseSettings.Name());
            // Settlement runs before this run's transaction opens, so the recovered and held sets
            // it yields are complete before any row is looked up.
            settlement.run();
            // Added to the possibly shared set, so a later engine of the same upload also skips
            // rows this settlement recovered.
            m_recovered->add(settlement.recovered());
            m_held = settlement.held();
            // Server ids of recovered trips and records are claimed up front, so a natural-key
            // lookup cannot hand them to another local row. uploadTrip and uploadRecord release a
            // claim when they send a changed row as an update of it.
            for (const UploadTarget target : {UploadTarget::Trip, m_sql.localTarget}) {
                QSet<qint64>& claimed = target == UploadTarget::Trip ? m_claimedTrips : m_claimedRecords;
                for (const qint64 id : m_recovered->serverIds(target))
                    claimed.insert(id);
            }
            // The record lives on this stack frame; m_record points to it only inside this block
            // and is cleared on both exits, so no pointer to it outlives run.
            UploadRecord record(UploadKind::Trips, m_dm.DatabaseSettings.Name());
            m_record = &record;
            UploadTransaction transaction(*m_server, m_dm.LocalDatabase, record);
            if (anyRows)
                uploadRows(rows, *columns);
            // Reached only when every row went through; an exception from uploadRows skips it, and
            // the catch rethrows to the caller.
            transaction.commit();
        } catch (...) {
            // Clears the pointer and stops the animation, then rethrows the same exception
            // unchanged.
            m_record = nullptr;
            m_progress.animate(false);
            throw;
        }
        m_record = nullptr;
        // The shared tables show the new web ids.
        for (vak::DataSet* table :
             {static_cast<vak::DataSet*>(m_dm.tblTurData),
              static_cast<vak::DataSet*>(m_kind == Kind::Observations ? m_dm.tblFugleData : m_dm.tblYngleData)})
            if (table->isActive())
                table->refresh();
    }
    // Logs one line per waiting group; after a failed connection m_heldRows is still empty from
    // the reset.
    for (const QString& line : m_heldRows.logLines())
        m_progress.addLog(line);
    m_progress.animate(false);
    m_progress.finish();
    // Closes the server connection after both the connected and the not-connected path.
    m_dm.mySQLDatabase1.close();
    return connected ? Outcome::Uploaded : Outcome::NotConnected;
}

// Collects one line per row whose trip uses IbaCountMethod at a locality missing from the owner's
// caretaker list. Two rows of one such trip give two identical lines, and if any line exists a
// single message lists them all and nothing is sent.
bool TripUploadEngine::caretakerCheckPasses(vak::DataSet& rows, const Columns& c) {
    QStringList lines;
    QStringList caretaker;
    bool caretakerRead = false;
    // One line for every row of such a trip, as the rows come.
    for (rows.first(); !rows.eof(); rows.next()) {
        // A null metode counts as no IBA count.
        if (c.metode->isNull() || c.metode->asInteger() != IbaCountMethod)
            continue;
        // The caretaker list is read only on the first IBA row, so selections without one never
        // query it.
        if (!caretakerRead) {
            caretaker = GetCaretakerLocalities(m_dm);
            caretakerRead = true;
        }
        // Localities are compared as text, the lokNr value against the entries of the caretaker
        // list.
        if (!caretaker.contains(c.lokNr->asString()))
            lines.append(QStringLiteral("Dato: ") + dateText(c.dato) + QStringLiteral(", Loknr: ") +
                         c.lokNr->asString());
    }
    if (lines.isEmpty())
        return true;
    vak::ShowMessage(QStringLiteral("Der er angivet \"IBA-tælling\" på lokaliteter, som programmets ejer ikke er "
                                    "caretaker for:\r\n") +
                     lines.join(QStringLiteral("\r\n")) +
                     QStringLiteral("\r\n\r\nDer kan intet uploades, før det er rettet!"));
    return false;
}

// Relies on rows ordered by trip id, so each trip is sent once before its records. For trips 5, 5,
// 7, uploadTrip runs on the first and third rows, and tripWebId and tripInserted carry from each
// trip to the records under it.
void TripUploadEngine::uploadRows(vak::DataSet& rows, const Columns& c) {
    // 0 means no trip sent yet in this run; the last-contribution update keys on it.
    qint64 previousTrip = 0;
    qint64 tripWebId = -1;
    bool tripInserted = false;
    for (rows.first(); !rows.eof(); rows.next()) {
        const qint64 trip = c.turId->asLargeInt();
        const qint64 localId = c.localId->asLargeInt();
        // Named by a record that waits for its own server, or under a trip that one names (added
        // since, say): sent once that record is settled.
        const bool tripHeld = m_held.contains(UploadTarget::Trip, trip);
        // Checked before the trip is uploaded, so a held trip is never sent. A record held on its
        // own still lets the next row of its trip send that trip.
        if (tripHeld || m_held.contains(m_sql.localTarget, localId)) {
            m_heldRows.add(
                tripHeld ? m_held.server(UploadTarget::Trip, trip) : m_held.server(m_sql.localTarget, localId),
                m_kind == Kind::Observations ? HeldUploads::Noun::Observation : HeldUploads::Noun::BreedingRecord);
            m_progress.stepIt();
            continue;
        }
        if (trip != previousTrip) {
            tripWebId = uploadTrip(c, tripInserted);
            // True only for the first trip sent in the run, so the owner's last-contribution date
            // is written once.
            if (previousTrip == 0)
                m_server->exec(LastContributionSql, {{QStringLiteral("DATE"), vak::Prompts::instance().now().date()},
                                                     {QStringLiteral("ID"), m_ownerId}});
            previousTrip = trip;
        }
        // A false result means the owner check refused the row: it is logged but not counted, and
        // the bar still steps.
        if (uploadRecord(c, tripWebId, tripInserted))
            m_progress.setStatus(QString::number(++m_uploaded) + m_sql.countStatus);
        m_progress.stepIt();
    }
}

// Returns the first result row whose id is not in claimed. If a key matches server rows 40 and 41
// and 40 is claimed, it returns 41. With no rows, or all claimed, it returns an empty Match (id
// -1).
TripUploadEngine::Match TripUploadEngine::lookup(const QString& sql, const vak::RemoteParams& key,
                                                 const QSet<qint64>& claimed) {
    const vak::RemoteResult result = m_server->query(sql, key);
    for (int row = 0; row < result.rowCount(); ++row) {
        const qint64 id = result.value(row, 0).toLongLong();
        // A second column, when present, is passed back as userId; a single-column result leaves
        // it null.
        if (!claimed.contains(id))
            return {id, result.columnCount() > 1 ? result.value(row, 1) : QVariant()};
    }
    return {};
}

qint64 TripUploadEngine::insertAndReadId(const QString& sql, const vak::RemoteParams& values) {
    m_server->exec(sql, values);
    // Reads the id on the same connection right after the insert, before any other statement can
    // change LAST_INSERT_ID.
    return m_server->query(LastInsertIdSql).value(0, 0).toLongLong();
}

// Finds the trip's server row, updates it or inserts one, claims its id and returns it; inserted
// tells the caller whether it was new.
qint64 TripUploadEngine::uploadTrip(const TripColumns& c, bool& inserted) {
    const qint64 trip = c.turId->asLargeInt();
    const QString turData = m_dm.QuotedTableName(tkTurData);
    // The local table holds the trip's web id as an earlier engine of this upload may have set it.
    const vak::ResultSet local = m_dm.LocalDatabase.query(QStringLiteral("SELECT TURWEB_ID FROM ") + turData +
                                                              QStringLiteral(" WHERE TURID = :TURID"),
                                                          {{QStringLiteral("TURID"), trip}});
    // Thrown inside the transaction, so the whole run is rolled back rather than leaving a record
    // without its trip.
    if (local.rows.isEmpty())
        throw EVakError(QStringLiteral("Turen med TURID %1 findes ikke længere i databasen").arg(trip));
    const QVariant storedWebId = local.rows.first().value(0);
    // A null web id becomes -1, meaning never uploaded, which skips the id lookup.
    const qint64 webId = storedWebId.isNull() ? -1 : storedWebId.toLongLong();
    // Delivered by an upload whose answer was lost: its server row keeps what it holds now, unless
    // the trip changed since; then it goes as an update of that row.
    const bool recovered = webId >= 0 && m_recovered->contains(UploadTarget::Trip, trip);
    // An unchanged recovered trip is neither looked up nor sent: its id is claimed and reported as
    // not inserted, so its records are still matched by key under it.
    if (recovered && !m_recovered->isChanged(UploadTarget::Trip, trip)) {
        m_claimedTrips.insert(webId);
        inserted = false;
        return webId;
    }
    // A changed recovered trip releases the claim run set, so the id lookup below can find its own
    // server row and update it.
    if (recovered)
        m_claimedTrips.remove(webId);

    Match match;
    // foundByWebId means the stored web id is already right, so no new web id is recorded for the
    // trip.
    if (webId >= 0)
        match = lookup(TripByIdSql, {{QStringLiteral("ID"), webId}}, m_claimedTrips);
    const bool foundByWebId = match.found();
    // The key lookup also runs when the stored web id's row is gone or already claimed by another
    // local trip.
    if (!match.found())
        match = lookup(TripByKeySql,
                       {{QStringLiteral("D"), UploadValue(*c.dato)},
                        {QStringLiteral("L"), UploadValue(*c.lokNr)},
                        {QStringLiteral("T1"), UploadTime(*c.tidFra)},
                        {QStringLiteral("T2"), UploadTime(*c.tidTil)},
                        {QStringLiteral("O"), UploadValue(*c.obserId)},
                        {QStringLiteral("M"), UploadValue(*c.metode)}},
                       m_claimedTrips);

    vak::RemoteParams values{{QStringLiteral("dato"), UploadValue(*c.dato)},
                             {QStringLiteral("loknr"), UploadValue(*c.lokNr)},
                             {QStringLiteral("tidfra"), UploadTime(*c.tidFra)},
                             {QStringLiteral("tidtil"), UploadTime(*c.tidTil)},
                             {QStringLiteral("obserid"), UploadValue(*c.obserId)},
                             {QStringLiteral("medobser"), UploadValue(*c.medObser)},
                             {QStringLiteral("metode"), UploadValue(*c.metode)},
                             {QStringLiteral("vindretning"), UploadValue(*c.vindRetning)},
                             {QStringLiteral("vindstyrke"), UploadValue(*c.vindStyrke)},
                             {QStringLiteral("skydaekke"), UploadValue(*c.skyDaekke)},
                             {QStringLiteral("temperatur"), UploadValue(*c.temperatur)},
                             {QStringLiteral("nedboertype"), UploadValue(*c.nedboerType)},
                             {QStringLiteral("nedboer"), UploadValue(*c.nedboer)},
                             {QStringLiteral("sigtbarhed"), UploadValue(*c.sigtbarhed)},
                             {QStringLiteral("turnoter"), UploadValue(*c.turNoter)},
                             {QStringLiteral("fullist"), UploadValue(*c.fullList)},
                             {QStringLiteral("interface"), UploadValue(*c.iface)}};
    qint64 id;
    // No match by id or key means a new server row; uploadRecord then skips key lookups under this
    // trip.
    inserted = !match.found();
    if (inserted) {
        id = insertAndReadId(TripInsertSql, values);
    } else {
        id = match.id;
        values.set(QStringLiteral("turid"), id);
        m_server->exec(TripUpdateSql, values);
    }
    // Claimed so that a later local trip with the same natural key in this run gets its own server
    // row instead of this one.
    m_claimedTrips.insert(id);
    // Records the id when the trip was found by key or inserted, since in both cases it can differ
    // from the stored web id.
    if (!foundByWebId)
        m_record->setWebId(UploadTarget::Trip, trip, id, inserted);
    return id;
}

// Finds the record's server row, applies the owner check, then updates or inserts and records the
// web id. It returns false only when the owner check refuses.
bool TripUploadEngine::uploadRecord(const Columns& c, qint64 tripWebId, bool tripInserted) {
    const bool observation = m_kind == Kind::Observations;
    const qint64 localId = c.localId->asLargeInt();
    const QString date = dateText(c.dato);
    const QString species = c.artNavn->asString();
    // A null web id becomes -1, never uploaded.
    qint64 webId = c.webId->isNull() ? -1 : c.webId->asLargeInt();
    // An unchanged recovered record only gets its log line; settlement already wrote its web id,
    // so nothing is sent and it counts as uploaded.
    if (m_recovered->contains(m_sql.localTarget, localId)) {
        // Delivered by an upload whose answer was lost; its web id is written now. Changed since (or
        // its trip): an update of the row it made.
        if (!m_recovered->isChanged(m_sql.localTarget, localId) &&
            !m_recovered->isChanged(UploadTarget::Trip, c.turId->asLargeInt())) {
            m_progress.addLog(m_sql.logPrefix + date + QLatin1Char(' ') + species);
            return true;
        }
        // A changed recovered record uses the server id settlement found, which may be newer than
        // the local column, and releases its claim so the id lookup can reach it.
        webId = m_recovered->serverId(m_sql.localTarget, localId);
        m_claimedRecords.remove(webId);
    }

    Match match;
    // A record with a web id is matched only by that id; if the row is gone or claimed, it is
    // inserted without a key lookup.
    if (webId >= 0) {
        match = lookup(m_sql.byId, {{observation ? QStringLiteral("obsid") : QStringLiteral("id"), webId}},
                       m_claimedRecords);
    } else if (!tripInserted) {
        // Under a trip this run inserted, only rows of this run could match.
        vak::RemoteParams key{{QStringLiteral("tur"), tripWebId},
                              {QStringLiteral("art"), UploadValue(*c.artNr)},
                              {QStringLiteral("adf"), UploadValue(*c.adf)}};
        if (observation) {
            key.set(QStringLiteral("s"), UploadValue(*c.sex));
            key.set(QStringLiteral("a"), UploadValue(*c.alder));
            key.set(QStringLiteral("d"), UploadValue(*c.dragt));
            key.set(QStringLiteral("t"), UploadTime(*c.tid));
        } else {
            key.set(QStringLiteral("metode"), UploadValue(*c.recordMetode));
        }
        match = lookup(m_sql.byKey, key, m_claimedRecords);
    }

    // Refused only when a server row matched, the trip's observer is not the owner, and that row's
    // userid is not the owner either (a null userid counts as not the owner). With owner 7,
    // obserId 3 and userid 3 the row is refused; with userid 7 it goes as an update.
    if (match.found() && c.obserId->asInteger() != m_ownerId &&
        !(!match.userId.isNull() && match.userId.toInt() == m_ownerId)) {
        m_progress.addLog(QStringLiteral("-Obs kunne ikke uploades (") + date + QLatin1Char(' ') + species);
        // Returns before claiming or recording, so the local row keeps its web id and state.
        return false;
    }
    m_progress.addLog(m_sql.logPrefix + date + QLatin1Char(' ') + species);

    vak::RemoteParams values{{QStringLiteral("artnr"), UploadValue(*c.artNr)},
                             {QStringLiteral("adf"), UploadValue(*c.adf)},
                             {QStringLiteral("hemmelig"), UploadValue(*c.hemmelig)},
                             {QStringLiteral("userid"), UploadValue(*c.userId)}};
    if (observation) {
        values.set(QStringLiteral("antal"), UploadValue(*c.antal));
        values.set(QStringLiteral("tid"), UploadTime(*c.tid));
        values.set(QStringLiteral("tid2"), UploadTime(*c.tid2));
        values.set(QStringLiteral("sex"), UploadValue(*c.sex));
        values.set(QStringLiteral("alder"), UploadValue(*c.alder));
        values.set(QStringLiteral("dragt"), UploadValue(*c.dragt));
        values.set(QStringLiteral("ynglemin"), UploadValue(*c.yngleMin));
        values.set(QStringLiteral("ynglemax"), UploadValue(*c.yngleMax));
        values.set(QStringLiteral("fuglnoter"), UploadValue(*c.noter));
    } else {
        values.set(QStringLiteral("ypmin"), UploadValue(*c.yngleMin));
        values.set(QStringLiteral("ypmax"), UploadValue(*c.yngleMax));
        values.set(QStringLiteral("ynglnoter"), UploadValue(*c.noter));
        values.set(QStringLiteral("metode"), UploadValue(*c.recordMetode));
    }
    qint64 id;
    // The update leaves turid alone, so a matched row stays under its server trip; only an insert
    // takes tripWebId.
    if (match.found()) {
        id = match.id;
        values.set(QStringLiteral("id"), id);
        m_server->exec(m_sql.update, values);
    } else {
        values.set(QStringLiteral("turid"), tripWebId);
        id = insertAndReadId(m_sql.insert, values);
    }
    // Claimed so that no later local record of this run matches the same server row by key.
    m_claimedRecords.insert(id);
    m_record->setWebId(m_sql.localTarget, localId, id, !match.found());
    return true;
}
