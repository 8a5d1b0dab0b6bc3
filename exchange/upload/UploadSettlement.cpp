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

void UploadSettlement::run() {
    m_state = UploadServerState::read(m_server);
    for (UploadRecord& record : UploadRecord::loadSaved(m_local, m_kind)) {
        // A record of an earlier version names no server: it was made against the one in use.
        if (!record.server().identity.isEmpty() && record.server().identity != m_state.identity)
            continue;
        if (!connectionGone(record.server()))
            throw EVakError(stillCommittingText());
        settle(record);
    }
    settleDeletedPending();
    m_pending = UploadPending::load(m_local, m_kind, m_state.identity, m_databaseName);
}

bool UploadSettlement::connectionGone(const UploadServerState& recorded) {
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
    QElapsedTimer waited;
    waited.start();
    while (present()) {
        if (waited.elapsed() >= waitMilliseconds)
            return false;
        QThread::msleep(100);
    }
    return true;
}

void UploadSettlement::settle(UploadRecord& record) {
    QList<UploadRecord::Entry>& entries = record.entries();

    // What the server holds under the recorded ids.
    QHash<int, QList<qint64>> ids;
    for (const UploadRecord::Entry& e : std::as_const(entries))
        if (e.serverId > 0)
            ids[int(e.target)] << e.serverId;
    QHash<int, QHash<qint64, QString>> onServer;
    for (auto it = ids.cbegin(); it != ids.cend(); ++it)
        onServer.insert(it.key(), ServerDigests(m_server, UploadTarget(it.key()), it.value()));
    QList<bool> delivered;
    bool committed = false;
    for (const UploadRecord::Entry& e : std::as_const(entries)) {
        const QHash<qint64, QString>& found = onServer[int(e.target)];
        bool ok = false;
        if (!e.deletion)
            ok = found.contains(e.serverId) && (e.serverDigest.isEmpty() || found.value(e.serverId) == e.serverDigest);
        else
            ok = e.serverId > 0 && !found.contains(e.serverId);
        delivered << ok;
        committed = committed || (ok && !e.deletion);
    }

    // What the local rows hold now.
    QHash<int, QList<qint64>> keys;
    for (qsizetype i = 0; i < entries.size(); ++i)
        if (delivered[i] && !entries[i].deletion)
            keys[int(entries[i].target)] << entries[i].localKey;
    QHash<int, QHash<qint64, QString>> locally;
    for (auto it = keys.cbegin(); it != keys.cend(); ++it)
        locally.insert(it.key(), LocalDigests(m_local, UploadTarget(it.key()), record.databaseName(), it.value()));
    QList<UploadPending::Row> goneRows;
    QList<bool> kept(entries.size(), false);
    bool changed = false;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const UploadRecord::Entry& e = entries[i];
        if (!delivered[i] || e.deletion)
            continue;
        const QHash<qint64, QString>& now = locally[int(e.target)];
        if (!now.contains(e.localKey)) {
            if (e.inserted)
                goneRows.append({e.target, e.localKey, e.serverId, true, record.databaseName()});
            continue;
        }
        kept[i] = true;
        changed = changed || (!e.localDigest.isEmpty() && now.value(e.localKey) != e.localDigest);
    }

    if (!goneRows.isEmpty()) {
        deleteOnServer(goneRows);
        serverRowsDeleted(goneRows);
    }
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const UploadRecord::Entry& e = entries[i];
        // A deletion recorded without its server id went with the rest of its transaction.
        if (e.deletion && e.serverId <= 0)
            delivered[i] = committed;
        if (!delivered[i] && e.inserted)
            notDelivered(e, onServer[int(e.target)].contains(e.serverId));
    }

    LocalTransaction transaction(m_local);
    for (qsizetype i = 0; i < entries.size(); ++i)
        entries[i].apply = delivered[i] && (entries[i].deletion || (kept[i] && !changed));
    for (qsizetype i = 0; changed && i < entries.size(); ++i)
        if (kept[i])
            UploadPending::add(m_local, m_kind, m_state.identity, record.databaseName(),
                               {entries[i].target, entries[i].localKey, entries[i].serverId, entries[i].inserted,
                                record.databaseName()});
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
    QHash<QPair<QString, int>, QHash<qint64, QString>> present;
    for (auto it = keys.cbegin(); it != keys.cend(); ++it)
        present.insert(it.key(), LocalDigests(m_local, UploadTarget(it.key().second), it.key().first, it.value()));
    QList<UploadPending::Row> gone;
    for (const UploadPending::Row& row : all.rows())
        if (!present.value({row.databaseName, int(row.target)}).contains(row.localKey))
            gone << row;
    if (gone.isEmpty())
        return;
    QList<UploadPending::Row> inserted;
    for (const UploadPending::Row& row : std::as_const(gone))
        if (row.inserted)
            inserted << row;
    if (!inserted.isEmpty()) {
        deleteOnServer(inserted);
        serverRowsDeleted(inserted);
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
