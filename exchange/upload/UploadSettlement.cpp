/*
 * Settles the saved upload records of one kind against the connected server. run() reads the
 * server's state first, then takes each saved record oldest first: one from another server, or
 * whose committing connection is still there, only adds its rows to m_held; the others go through
 * committed() and settle(), and write() applies each in one local transaction and notes its rows
 * in m_recovered. After the records, resolveEarlierRows() turns rows an earlier version left
 * waiting into one record per named database and writes them the same way. Server deletions always
 * commit before the local write, so a failure leaves the saved record for the next settlement.
 */
#include "exchange/upload/UploadSettlement.h"

#include "core/LocalTransaction.h"
#include "core/VakError.h"
#include "exchange/upload/UploadPending.h"
#include "platform/db/Database.h"
#include "platform/remote/RemoteConnection.h"
#include "platform/remote/RemoteError.h"

#include <QElapsedTimer>
#include <QHash>
#include <QSet>
#include <QThread>

namespace {

// The server's start as two readings of it give it (the clock and the uptime tick apart).
constexpr qint64 StartTolerance = 2;
// Shared by every settlement in the process; setWaitMilliseconds() changes it for all later runs.
// The default of 10000 gives about 100 polls at 100 ms.
int waitMilliseconds = 10000;

// The local row still has the web id it had when the record was made (or that id marked for deletion).
bool sameWebId(const QVariant& now, const QVariant& before, bool signedWebId) {
    // Two nulls match; a null against any id does not.
    if (before.isNull() || now.isNull())
        return before.isNull() && now.isNull();
    const qint64 id = before.toLongLong();
    // With signedWebId, a row recorded with 42 that now holds -42 still counts as the same row. A
    // recorded -42 matches only -42.
    return now.toLongLong() == id || (signedWebId && id > 0 && now.toLongLong() == -id);
}

// Whether a row an earlier version left waiting takes its server id now: it carries none, or (where a
// negative id marks a row for deletion) one of the server row it replaced there.
bool takesWaitingId(UploadTarget target, const QVariant& webId, qint64 serverId) {
    // A row without a web id always takes the waiting id.
    if (webId.isNull())
        return true;
    const qint64 id = webId.toLongLong();
    switch (target) {
    case UploadTarget::Trip:
    case UploadTarget::Observation:
    case UploadTarget::BreedingRecord:
        // Only a negative id lets these take it: -7 takes it, 7 keeps its own.
        return id < 0;
    case UploadTarget::PointCount:
        // Here 0 also counts as carrying no id.
        return id < 1;
    case UploadTarget::Route:
    case UploadTarget::Point:
    case UploadTarget::Habitat:
    case UploadTarget::PointObservation:
        // These keep any id they hold.
        return false;
    case UploadTarget::Assessment:
    case UploadTarget::IbaCount:
    case UploadTarget::IbaAssessment:
        break;
    }
    // These take the id unless they already carry it, in either sign: a web id of -15 against
    // server id 15 keeps it, 9 against 15 takes it.
    return qAbs(id) != serverId;
}

} // namespace

UploadSettlement::UploadSettlement(vak::Database& local, vak::RemoteConnection& server, UploadKind kind,
                                   const QString& databaseName)
    : m_local(local), m_server(server), m_kind(kind), m_databaseName(databaseName) {}

QString UploadSettlement::stillCommittingText() {
    return QStringLiteral(
        "Den centrale database er endnu ikke færdig med at gemme en tidligere upload, hvis resultat ikke kendes. "
        "Intet er uploadet nu. Vent et øjeblik, og prøv så igen: programmet gør den tidligere upload færdig "
        "først, så intet bliver sendt to gange.");
}

void UploadSettlement::setWaitMilliseconds(int milliseconds) {
    waitMilliseconds = milliseconds;
}

void UploadSettlement::run(Busy busy) {
    // Read before the loop: sameServer(), connectionGone() and resolveEarlierRows() all compare
    // against this state.
    m_state = UploadServerState::read(m_server);
    for (UploadRecord& record : UploadRecord::loadSaved(m_local, m_kind)) {
        // A record of an earlier version names no server: it was made against the one in use.
        const QString& server = record.server().identity;
        // Held with the recorded identity, so held() tells which server each row waits for.
        if (!server.isEmpty() && !UploadServerState::sameServer(server, m_state.identity)) {
            hold(record, server);
            continue;
        }
        // Under Raise, the throw stops the loop; records earlier in the loop stay settled and
        // written, and resolveEarlierRows() does not run. Under Leave, the record is held for this
        // server.
        if (!connectionGone(record.server(), busy)) {
            if (busy == Busy::Raise)
                throw EVakError(stillCommittingText());
            m_leftUnsettled = true;
            hold(record, m_state.identity);
            continue;
        }
        settle(record);
    }
    // Runs only when no record raised.
    resolveEarlierRows();
}

bool UploadSettlement::connectionGone(const UploadServerState& recorded, Busy busy) {
    // A server started since has no connection of before; ids of this run are never given twice.
    if (recorded.connectionId <= 0 || qAbs(recorded.started - m_state.started) > StartTolerance ||
        recorded.connectionId == m_state.connectionId)
        return true;
    // Counts server threads with the recorded id; more than 0 means it is still there.
    auto present = [&] {
        return m_server
                   .query(QStringLiteral("SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE ID = :I"),
                          {{QStringLiteral("I"), recorded.connectionId}})
                   .value(0, 0)
                   .toLongLong() > 0;
    };
    if (!present())
        return true;
    try {
        // Only a lost connection propagates; any other kill error is ignored, and the presence
        // checks below decide.
        m_server.killConnection(quint64(recorded.connectionId));
    } catch (const vak::RemoteError& e) {
        if (e.isConnectionLost())
            throw;
    }
    // Leave does not wait: the kill is sent, but the record is left for later.
    if (busy == Busy::Leave)
        return false;
    QElapsedTimer waited;
    waited.start();
    // Polls every 100 ms until the thread is gone or waitMilliseconds have passed.
    while (present()) {
        if (waited.elapsed() >= waitMilliseconds)
            return false;
        QThread::msleep(100);
    }
    return true;
}

void UploadSettlement::hold(const UploadRecord& record, const QString& server) {
    // Dropped entries name a server row the transaction deleted, not an id a local row is to
    // carry, so they are not held.
    for (const UploadRecord::Entry& e : record.entries())
        if (!e.dropped)
            hold(e.target, record.databaseName(), e.localKey, e.serverId, server);
}

void UploadSettlement::hold(UploadTarget target, const QString& databaseName, qint64 localKey, qint64 serverId,
                            const QString& server) {
    const UploadTargetTables* t = UploadTablesOf(target);
    // An unknown target holds nothing. A target with databaseKind 0 is held whatever the record's
    // database; the others only when the record's named database is the active one.
    if (t && (t->databaseKind == 0 || databaseName == m_databaseName))
        m_held.add(target, localKey, serverId, false, server);
}

bool UploadSettlement::committed(const UploadRecord& record, QHash<int, QSet<qint64>>& present) {
    // The server ids of inserted entries, by target. Entries without a positive id cannot be
    // looked up and are skipped.
    QHash<int, QList<qint64>> ids;
    bool byOwner = false;
    for (const UploadRecord::Entry& e : record.entries()) {
        if (!e.inserted || e.serverId <= 0)
            continue;
        ids[int(e.target)] << e.serverId;
        // One owner digest in the record is enough to compare by owner and parent columns.
        byOwner = byOwner || !e.ownerDigest.isEmpty();
    }
    // A record of the first versions knows the values it sent, not the owner and parent columns.
    const ServerDigest covering = !byOwner                       ? ServerDigest::Values
                                  : record.earlierOwnerDigests() ? ServerDigest::EarlierOwner
                                                                 : ServerDigest::Owner;
    // With no inserted row found, ours stays false and the record counts as not committed.
    // Comparing by values, a mismatch never vetoes a match elsewhere.
    bool ours = false, others = false;
    for (auto it = ids.cbegin(); it != ids.cend(); ++it) {
        // One server query per target, giving the digests of the ids it still holds.
        const QHash<qint64, QString> found = ServerDigests(m_server, UploadTarget(it.key()), it.value(), covering);
        for (const UploadRecord::Entry& e : record.entries()) {
            if (!e.inserted || int(e.target) != it.key() || !found.contains(e.serverId))
                continue;
            // Filled before comparing, so settle() can tell notDelivered() that the id is taken.
            present[it.key()].insert(e.serverId);
            const QString& sent = byOwner ? e.ownerDigest : e.serverDigest;
            // An empty sent digest gives nothing to compare and counts as ours.
            if (sent.isEmpty() || found.value(e.serverId) == sent)
                ours = true;
            else
                others = true;
        }
    }
    // A row under one of the ids that another client owns, or that hangs under another parent, tells
    // that the ids went to others: the transaction never committed, whatever rows look like ours.
    return ours && !(byOwner && others);
}

bool UploadSettlement::deletesOnServer(UploadTarget target, const QString& databaseName, qint64 serverId) {
    // All three must hold: the target's local deletion reaches the server, UploadLocalTable()
    // gives a non-empty result, and no local row carries the id now.
    return UploadTablesOf(target)->deletedOnServer && !UploadLocalTable(m_local, target, databaseName).isEmpty() &&
           !ServerIdCarried(m_local, target, serverId);
}

void UploadSettlement::settle(UploadRecord& record) {
    QList<UploadRecord::Entry>& entries = record.entries();
    QHash<int, QSet<qint64>> present;
    const bool done = committed(record, present);

    // What the local rows hold now.
    QHash<int, QHash<qint64, LocalRowState>> locally;
    // Local states are needed only for a committed record, and only for rows it did not delete or
    // drop.
    if (done) {
        QHash<int, QList<qint64>> keys;
        for (const UploadRecord::Entry& e : std::as_const(entries))
            if (!e.deletion && !e.dropped)
                keys[int(e.target)] << e.localKey;
        for (auto it = keys.cbegin(); it != keys.cend(); ++it)
            locally.insert(it.key(), LocalStates(m_local, UploadTarget(it.key()), record.databaseName(), it.value()));
    }
    QList<ServerRow> goneRows, droppedRows;
    for (UploadRecord::Entry& e : entries) {
        const ServerRow row{e.target, e.localKey, e.serverId};
        // The loaded flags are discarded: each entry's apply and changed are decided again from
        // the server and local state now.
        e.apply = false;
        e.changed = false;
        if (!done) {
            // Only inserts are reported; nothing of an uncommitted record is applied.
            if (e.inserted)
                notDelivered(e, present.value(int(e.target)).contains(e.serverId));
            continue;
        }
        // Dropped rows are reported as deleted on the server, and nothing is written to their
        // local rows.
        if (e.dropped) {
            droppedRows << row;
            continue;
        }
        // A deletion is applied without checking the local row.
        if (e.deletion) {
            e.apply = true;
            continue;
        }
        const QHash<qint64, LocalRowState>& now = locally[int(e.target)];
        const auto state = now.constFind(e.localKey);
        // The local row is gone: an inserted row's server copy goes only where deletesOnServer()
        // allows; otherwise the row is forgotten.
        if (state == now.cend()) {
            if (e.inserted && deletesOnServer(e.target, record.databaseName(), e.serverId))
                goneRows << row;
            continue;
        }
        // A web id given since (by a download, say) stays.
        if (e.previousWebId && !sameWebId(state->webId, *e.previousWebId, UploadTablesOf(e.target)->signedWebId))
            continue;
        e.apply = true;
        // Example: a local digest "a" recorded and "b" now means the row changed after the upload.
        // An empty recorded digest never marks it.
        e.changed = !e.localDigest.isEmpty() && state->digest != e.localDigest;
    }

    // The server commits first; if it throws, write() is skipped and the saved record remains.
    if (!goneRows.isEmpty()) {
        deleteOnServer(goneRows);
        serverRowsDeleted(goneRows);
    }
    if (!droppedRows.isEmpty())
        serverRowsDeleted(droppedRows);
    // Called even when no entry applies, so the saved copy is removed and an uncommitted record is
    // not settled twice.
    write(record);
}

void UploadSettlement::write(UploadRecord& record, const QList<qint64>& earlierRowsDone) {
    // applying() runs inside the transaction; applied() runs only after the commit.
    LocalTransaction transaction(m_local);
    applying(record);
    record.apply(m_local);
    UploadPending::remove(m_local, earlierRowsDone);
    transaction.commit();
    applied(record);

    // Only applied, non-deleted entries of the active database or shared tables are reported as
    // recovered.
    for (const UploadRecord::Entry& e : std::as_const(record.entries()))
        if (e.apply && !e.deletion &&
            (UploadTablesOf(e.target)->databaseKind == 0 || record.databaseName() == m_databaseName))
            m_recovered.add(e.target, e.localKey, e.serverId, e.changed);
}

void UploadSettlement::resolveEarlierRows() {
    const QList<UploadPending::Row> rows = UploadPending::load(m_local, m_kind);
    if (rows.isEmpty())
        return;
    // This server's rows, by named database and target; the others wait for their own server.
    QHash<QString, QHash<int, QList<const UploadPending::Row*>>> ours;
    QList<qint64> done;
    for (const UploadPending::Row& row : rows) {
        // Rows of an unknown target are just removed.
        if (!IsUploadTarget(int(row.target)))
            done << row.id;
        else if (!UploadServerState::sameServer(row.server, m_state.identity))
            hold(row.target, row.databaseName, row.localKey, row.serverId, row.server);
        else
            ours[row.databaseName][int(row.target)] << &row;
    }
    // One record per named database, each written in its own local transaction together with the
    // waiting rows it resolves.
    for (auto database = ours.cbegin(); database != ours.cend(); ++database) {
        UploadRecord record(m_kind, database.key());
        QList<ServerRow> gone;
        for (auto target = database.value().cbegin(); target != database.value().cend(); ++target) {
            const UploadTarget t = UploadTarget(target.key());
            const bool signedWebId = UploadTablesOf(t)->signedWebId;
            QList<qint64> keys;
            for (const UploadPending::Row* row : target.value())
                keys << row->localKey;
            const QHash<qint64, LocalRowState> states = LocalStates(m_local, t, database.key(), keys);
            for (const UploadPending::Row* row : target.value()) {
                // Every row handled here is ended, whether it takes its id or not.
                done << row->id;
                const auto state = states.constFind(row->localKey);
                if (state == states.cend()) {
                    if (row->inserted && deletesOnServer(t, database.key(), row->serverId))
                        gone << ServerRow{t, row->localKey, row->serverId};
                    continue;
                }
                if (!takesWaitingId(t, state->webId, row->serverId))
                    continue;
                record.setWebId(t, row->localKey, row->serverId, false);
                UploadRecord::Entry& e = record.entries().last();
                // A signed id is stored as its absolute value, so -15 is kept as 15.
                e.previousWebId =
                    signedWebId && !state->webId.isNull() ? QVariant(qAbs(state->webId.toLongLong())) : state->webId;
                // Every resolved row is marked changed, whatever its contents.
                e.changed = true;
            }
        }
        if (!gone.isEmpty()) {
            deleteOnServer(gone);
            serverRowsDeleted(gone);
        }
        write(record, done);
        // Cleared so the next database's transaction does not remove these ids again.
        done.clear();
    }
    // Removes ids no record wrote: unknown targets, or all rows held for another server.
    if (!done.isEmpty()) {
        LocalTransaction transaction(m_local);
        UploadPending::remove(m_local, done);
        transaction.commit();
    }
}

void UploadSettlement::deleteOnServer(const QList<ServerRow>& rows) {
    // All deletions commit together. On any failure the transaction is rolled back when it is
    // still open, a rollback error is swallowed, and the original exception is rethrown.
    m_server.startTransaction();
    try {
        for (const ServerRow& row : rows) {
            const UploadTargetTables* t = UploadTablesOf(row.target);
            // Names are the table's constants; the id is bound.
            m_server.exec(QStringLiteral("DELETE FROM ") + QString::fromLatin1(t->serverTable) +
                              QStringLiteral(" WHERE ") + QString::fromLatin1(t->serverId) + QStringLiteral(" = :ID"),
                          {{QStringLiteral("ID"), row.serverId}});
            // The server keeps an IBA count's birds by the count's id, as the local table does.
            if (t->detailTable)
                m_server.exec(QStringLiteral("DELETE FROM ") + QString::fromLatin1(t->detailTable) +
                                  QStringLiteral(" WHERE ") + QString::fromLatin1(t->detailKey) +
                                  QStringLiteral(" = :ID"),
                              {{QStringLiteral("ID"), row.serverId}});
        }
        m_server.commit();
    } catch (...) {
        try {
            if (m_server.isConnected() && m_server.inTransaction())
                m_server.rollback();
        } catch (...) {
        }
        throw;
    }
}
