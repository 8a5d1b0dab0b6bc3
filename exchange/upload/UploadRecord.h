#pragma once
// What one upload transaction is about to do to its local rows once the server has committed: which
// rows get which server ids, and which rows go. The engines note it while they talk to the server;
// UploadTransaction saves it in the local table UPLOADRECORD (a local commit of its own) before the
// server's commit, and writes it to the rows, removing the saved copy, in the local commit after it.
// It also notes the server rows the transaction deletes while their local rows stay (an IBA count
// sent again replaces the copy an earlier upload made), whose files go once the server has committed.
//
// A saved record also holds what identifies each row as the one this upload sent: the server's
// digest of its owner and parent columns and the local row's digest and web id at that moment (see
// UploadTargets), the server and database it was made against, and the server connection that was to
// commit. A record still there when a later upload starts belongs to an upload whose
// outcome was never known; UploadSettlement settles it by what the server holds. A record is only
// saved when the transaction inserted something: updates and deletes do no harm when they are sent
// again.
#include "exchange/upload/UploadTargets.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QVariant>

#include <optional>

namespace vak {
class Database;
class RemoteConnection;
} // namespace vak

// The engines whose records are settled together: an upload settles the records of its own kind.
enum class UploadKind { Trips, Assessments, PointCounts, IbaCounts, IbaAssessments };

QString UploadKindName(UploadKind kind);

// The server a connection reaches, as the server names itself, and the connection's place on it.
struct UploadServerState {
    QString identity;        // "<host>:<port>/<database>": the rows are the same whatever account reads them
    qint64 connectionId = 0; // the server's id of the connection
    qint64 started = 0;      // when the server started, in seconds since the epoch

    static UploadServerState read(vak::RemoteConnection& server);
    // Whether a recorded identity names the server and database of the current one; an earlier
    // version recorded "<host>:<port>/<database>/<account>".
    static bool sameServer(const QString& recorded, const QString& current);
    // "serveren <host>:<port>, database <database>", for the user.
    static QString describe(const QString& identity);
};

class UploadRecord {
public:
    struct Entry {
        UploadTarget target;
        qint64 localKey = 0;
        qint64 serverId = 0;    // the row's server id; for a deletion the server row deleted (0: unknown)
        bool inserted = false;  // the server row is new in this transaction
        bool deletion = false;  // the local row goes
        bool dropped = false;   // the server row serverId went in this transaction; the local row stays
        bool apply = true;      // written to the local row by apply()
        bool changed = false;   // the local row changed since: apply() marks it as a row changed after its upload
        QString serverDigest{}; // the server row's values, in a record saved by an earlier version
        QString ownerDigest{};  // the server row's owner and parent columns; empty in an earlier record
        QString localDigest{};
        std::optional<QVariant> previousWebId{}; // the local row's web id then; unknown in an earlier record
    };

    // databaseName: the active named database, whose tables the per-database targets mean.
    UploadRecord(UploadKind kind, const QString& databaseName);

    // The local row is to carry serverId.
    void setWebId(UploadTarget target, qint64 localKey, qint64 serverId, bool inserted);
    // The local row is to be deleted, its server row serverId having been deleted.
    void deleteLocal(UploadTarget target, qint64 localKey, qint64 serverId = 0);
    // The server row serverId, which the local row replaces, was deleted.
    void dropServerRow(UploadTarget target, qint64 localKey, qint64 serverId);
    // Whether a local row of the target is to carry the server id.
    bool claims(UploadTarget target, qint64 serverId) const;

    bool isEmpty() const { return m_entries.isEmpty(); }
    bool hasInserts() const;
    const QList<Entry>& entries() const { return m_entries; }
    QList<Entry>& entries() { return m_entries; }
    UploadKind kind() const { return m_kind; }
    QString databaseName() const { return m_databaseName; }
    const UploadServerState& server() const { return m_server; }

    // Notes the digests the rows have now and the server's state.
    void noteDigests(vak::Database& local, vak::RemoteConnection& server);
    // Saves the record in a local transaction of its own; remembers the saved row.
    void save(vak::Database& local);
    // Writes the entries marked apply to the local rows, marks those changed as the kind marks a row
    // changed after its upload (see UploadTargets), ends what an earlier version left waiting of those
    // rows, and removes the saved copy (unless keepSaved), inside the caller's transaction. A row whose
    // web id is no longer the one it had when the record was made keeps it.
    void apply(vak::Database& local, bool keepSaved = false) const;
    // The owner digests were taken over the owner columns of an earlier version (see UploadTargets).
    bool earlierOwnerDigests() const { return m_form < CurrentForm; }
    // Whether the transaction deleted server rows whose local rows stay.
    bool dropsServerRows() const;

    // The saved records of a kind, oldest first, each knowing its saved row.
    static QList<UploadRecord> loadSaved(vak::Database& local, UploadKind kind);
    // Whether a record of the kind is saved.
    static bool anySaved(vak::Database& local, UploadKind kind);
    // Removes a loaded record's saved copy.
    void dropSaved(vak::Database& local) const;

private:
    static constexpr int CurrentForm = 2; // the owner digests cover the current owner columns

    UploadKind m_kind;
    QString m_databaseName;
    int m_form = CurrentForm;
    QList<Entry> m_entries;
    QHash<int, QSet<qint64>> m_claimed; // server ids by target
    UploadServerState m_server;
    qint64 m_savedId = 0;
};

// Local rows by target, each with a server id: the rows the records of an earlier upload gave their
// server ids (and whether each changed locally since), or the rows waiting records name (and the
// server each waits for).
class UploadRows {
public:
    void add(UploadTarget target, qint64 localKey, qint64 serverId, bool changed = false, const QString& server = {});
    void add(const UploadRows& other);
    bool contains(UploadTarget target, qint64 localKey) const;
    bool isChanged(UploadTarget target, qint64 localKey) const;
    // 0 when the row is not one of them.
    qint64 serverId(UploadTarget target, qint64 localKey) const;
    // The identity of the server a waiting row waits for.
    QString server(UploadTarget target, qint64 localKey) const;
    // The server ids of the target's rows.
    QList<qint64> serverIds(UploadTarget target) const;
    bool isEmpty() const { return m_rows.isEmpty(); }

private:
    struct Row {
        qint64 serverId = 0;
        bool changed = false;
        QString server;
    };
    QHash<int, QHash<qint64, Row>> m_rows;
};
