#include "exchange/upload/UploadSettlement.h"

#include "core/LocalTransaction.h"
#include "core/VakError.h"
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
int waitMilliseconds = 10000;

// The local row still has the web id it had when the record was made (or that id marked for deletion).
bool sameWebId(const QVariant& now, const QVariant& before, bool signedWebId) {
    if (before.isNull() || now.isNull())
        return before.isNull() && now.isNull();
    const qint64 id = before.toLongLong();
    return now.toLongLong() == id || (signedWebId && id > 0 && now.toLongLong() == -id);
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
    m_state = UploadServerState::read(m_server);
    for (UploadRecord& record : UploadRecord::loadSaved(m_local, m_kind)) {
        // A record of an earlier version names no server: it was made against the one in use.
        if (!record.server().identity.isEmpty() && record.server().identity != m_state.identity) {
            hold(record);
            continue;
        }
        if (!connectionGone(record.server(), busy)) {
            if (busy == Busy::Raise)
                throw EVakError(stillCommittingText());
            m_leftUnsettled = true;
            hold(record);
            continue;
        }
        settle(record);
    }
    settleDeletedPending();
    m_pending = UploadPending::load(m_local, m_kind, m_state.identity, m_databaseName);
    const UploadPending elsewhere = UploadPending::loadElsewhere(m_local, m_kind, m_state.identity, m_databaseName);
    for (const UploadPending::Row& row : elsewhere.rows())
        m_held.add(row.target, row.localKey, row.serverId);
}

bool UploadSettlement::connectionGone(const UploadServerState& recorded, Busy busy) {
    // A server started since has no connection of before; ids of this run are never given twice.
    if (recorded.connectionId <= 0 || qAbs(recorded.started - m_state.started) > StartTolerance ||
        recorded.connectionId == m_state.connectionId)
        return true;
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
        m_server.killConnection(quint64(recorded.connectionId));
    } catch (const vak::RemoteError& e) {
        if (e.isConnectionLost())
            throw;
    }
    if (busy == Busy::Leave)
        return false;
    QElapsedTimer waited;
    waited.start();
    while (present()) {
        if (waited.elapsed() >= waitMilliseconds)
            return false;
        QThread::msleep(100);
    }
    return true;
}

void UploadSettlement::hold(const UploadRecord& record) {
    for (const UploadRecord::Entry& e : record.entries())
        if (!e.dropped && (UploadTablesOf(e.target)->databaseKind == 0 || record.databaseName() == m_databaseName))
            m_held.add(e.target, e.localKey, e.serverId);
}

bool UploadSettlement::committed(const UploadRecord& record, QHash<int, QSet<qint64>>& present) {
    QHash<int, QList<qint64>> ids;
    bool byOwner = false;
    for (const UploadRecord::Entry& e : record.entries()) {
        if (!e.inserted || e.serverId <= 0)
            continue;
        ids[int(e.target)] << e.serverId;
        byOwner = byOwner || !e.ownerDigest.isEmpty();
    }
    // A record of an earlier version knows the values it sent, not the owner and parent columns.
    const ServerDigest covering = byOwner ? ServerDigest::Owner : ServerDigest::Values;
    bool ours = false, others = false;
    for (auto it = ids.cbegin(); it != ids.cend(); ++it) {
        const QHash<qint64, QString> found = ServerDigests(m_server, UploadTarget(it.key()), it.value(), covering);
        for (const UploadRecord::Entry& e : record.entries()) {
            if (!e.inserted || int(e.target) != it.key() || !found.contains(e.serverId))
                continue;
            present[it.key()].insert(e.serverId);
            const QString& sent = byOwner ? e.ownerDigest : e.serverDigest;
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
    return UploadTablesOf(target)->deletedOnServer && !UploadLocalTable(m_local, target, databaseName).isEmpty() &&
           !ServerIdCarried(m_local, target, serverId);
}

void UploadSettlement::settle(UploadRecord& record) {
    QList<UploadRecord::Entry>& entries = record.entries();
    QHash<int, QSet<qint64>> present;
    const bool done = committed(record, present);

    // What the local rows hold now.
    QHash<int, QHash<qint64, LocalRowState>> locally;
    if (done) {
        QHash<int, QList<qint64>> keys;
        for (const UploadRecord::Entry& e : std::as_const(entries))
            if (!e.deletion && !e.dropped)
                keys[int(e.target)] << e.localKey;
        for (auto it = keys.cbegin(); it != keys.cend(); ++it)
            locally.insert(it.key(), LocalStates(m_local, UploadTarget(it.key()), record.databaseName(), it.value()));
    }
    QList<UploadPending::Row> goneRows, droppedRows, changedRows;
    for (UploadRecord::Entry& e : entries) {
        const UploadPending::Row row{e.target, e.localKey, e.serverId, e.inserted, record.databaseName()};
        e.apply = false;
        if (!done) {
            if (e.inserted)
                notDelivered(e, present.value(int(e.target)).contains(e.serverId));
            continue;
        }
        if (e.dropped) {
            droppedRows << row;
            continue;
        }
        if (e.deletion) {
            e.apply = true;
            continue;
        }
        const QHash<qint64, LocalRowState>& now = locally[int(e.target)];
        const auto state = now.constFind(e.localKey);
        if (state == now.cend()) {
            if (e.inserted && deletesOnServer(e.target, record.databaseName(), e.serverId))
                goneRows << row;
            continue;
        }
        // A web id given since (by a download, say) stays.
        if (e.previousWebId && !sameWebId(state->webId, *e.previousWebId, UploadTablesOf(e.target)->signedWebId))
            continue;
        if (!e.localDigest.isEmpty() && state->digest != e.localDigest) {
            changedRows << row;
            continue;
        }
        e.apply = true;
    }

    if (!goneRows.isEmpty()) {
        deleteOnServer(goneRows);
        serverRowsDeleted(goneRows);
    }
    if (!droppedRows.isEmpty())
        serverRowsDeleted(droppedRows);

    LocalTransaction transaction(m_local);
    for (const UploadPending::Row& row : std::as_const(changedRows))
        UploadPending::add(m_local, m_kind, m_state.identity, record.databaseName(), row);
    applying(record);
    record.apply(m_local);
    transaction.commit();
    applied(record);

    for (const UploadRecord::Entry& e : std::as_const(entries))
        if (e.apply && !e.deletion &&
            (UploadTablesOf(e.target)->databaseKind == 0 || record.databaseName() == m_databaseName))
            m_recovered.add(e.target, e.localKey, e.serverId);
}

void UploadSettlement::settleDeletedPending() {
    const UploadPending all = UploadPending::load(m_local, m_kind, m_state.identity);
    if (all.isEmpty())
        return;
    QHash<QPair<QString, int>, QList<qint64>> keys;
    for (const UploadPending::Row& row : all.rows())
        keys[{row.databaseName, int(row.target)}] << row.localKey;
    QHash<QPair<QString, int>, QHash<qint64, LocalRowState>> present;
    for (auto it = keys.cbegin(); it != keys.cend(); ++it)
        present.insert(it.key(), LocalStates(m_local, UploadTarget(it.key().second), it.key().first, it.value()));
    QList<UploadPending::Row> gone, deleted;
    for (const UploadPending::Row& row : all.rows()) {
        if (present.value({row.databaseName, int(row.target)}).contains(row.localKey))
            continue;
        gone << row;
        if (row.inserted && deletesOnServer(row.target, row.databaseName, row.serverId))
            deleted << row;
    }
    if (gone.isEmpty())
        return;
    if (!deleted.isEmpty()) {
        deleteOnServer(deleted);
        serverRowsDeleted(deleted);
    }
    LocalTransaction transaction(m_local);
    for (const UploadPending::Row& row : std::as_const(gone))
        UploadPending::remove(m_local, m_kind, row.databaseName, {{row.target, row.localKey}});
    transaction.commit();
}

void UploadSettlement::deleteOnServer(const QList<UploadPending::Row>& rows) {
    m_server.startTransaction();
    try {
        for (const UploadPending::Row& row : rows) {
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
