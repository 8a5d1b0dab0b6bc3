#pragma once
// What one upload transaction is about to do to its local rows once the server has committed: which
// rows get which server ids, and which rows go. The engines note it while they talk to the server;
// UploadTransaction saves it in the local table UPLOADRECORD (a local commit of its own) before the
// server's commit, and writes it to the rows, removing the saved copy, in the local commit after it.
//
// A saved record that is still there when the next upload of the same kind starts belongs to an
// upload whose outcome was never known (the answer to the commit was lost, the local commit failed,
// the program stopped between the two commits). That upload first asks the server whether the rows
// the record inserted exist: when they do, the server committed, and the record is written to the
// local rows as the lost local commit would have written it; those rows are not sent again. When
// none does, the record is dropped and the rows go as usual. A record is only saved when the
// transaction inserted something: updates and deletes do no harm when they are sent again.
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

namespace vak {
class Database;
class RemoteConnection;
} // namespace vak

// The local rows a record speaks of, each with its server table.
enum class UploadTarget : int {
    Trip = 1,             // trips table of the named database: TURWEB_ID; TURDATA
    Observation = 2,      // its observations (MARKERING cleared with the web id); FUGLEDATA
    BreedingRecord = 3,   // its breeding records; YNGLEDATA
    Assessment = 4,       // its breeding-pair assessments; YNGLEPAR
    Route = 5,            // PKTRUTE; PKTRUTE
    Point = 6,            // PKTPUNKT; PKTPUNKT
    PointCount = 7,       // PKTTAELLING (Uploadet set with the web id); PKTTAELLING
    Habitat = 8,          // PKTHABITAT; PKTHABITAT
    PointObservation = 9, // PKTOBS; PKTOBS
    IbaCount = 10,        // IBATAELLING (its IBAOBS rows go with it); IBATAELLING
    IbaAssessment = 11,   // IBAYNGLEPAR; IBAYNGL
};

// The engines whose records are resolved together: an upload resolves the records of its own kind.
enum class UploadKind { Trips, Assessments, PointCounts, IbaCounts, IbaAssessments };

class UploadRecord {
public:
    struct Entry {
        UploadTarget target;
        qint64 localKey = 0;
        qint64 serverId = 0;   // 0 for a deletion
        bool inserted = false; // the server row is new in this transaction
        bool deletion = false; // the local row goes
        bool onServer = true;  // an inserted row found on the server (set by confirm())
    };

    // databaseName: the active named database, whose tables the per-database targets mean.
    UploadRecord(UploadKind kind, const QString& databaseName);

    // The local row is to carry serverId.
    void setWebId(UploadTarget target, qint64 localKey, qint64 serverId, bool inserted);
    // The local row is to be deleted.
    void deleteLocal(UploadTarget target, qint64 localKey);
    // Whether a local row of the target is to carry the server id.
    bool claims(UploadTarget target, qint64 serverId) const;

    bool isEmpty() const { return m_entries.isEmpty(); }
    bool hasInserts() const;
    const QList<Entry>& entries() const { return m_entries; }
    QString databaseName() const { return m_databaseName; }

    // Saves the record in a local transaction of its own; remembers the saved row.
    void save(vak::Database& local);
    // Writes the record to the local rows and removes its saved copy, inside the caller's transaction.
    // Inserted rows that confirm() did not find are left alone.
    void apply(vak::Database& local) const;
    // Asks the server which inserted rows exist; true when any does (the server committed).
    bool confirm(vak::RemoteConnection& server);

    // The saved records of a kind, oldest first, each knowing its saved row.
    static QList<UploadRecord> loadSaved(vak::Database& local, UploadKind kind);
    // Removes a loaded record's saved copy.
    void dropSaved(vak::Database& local) const;

private:
    UploadKind m_kind;
    QString m_databaseName;
    QList<Entry> m_entries;
    QHash<int, QSet<qint64>> m_claimed; // server ids by target
    qint64 m_savedId = 0;
};

// The local rows the records of an earlier upload gave their server ids: not to be sent again.
class RecoveredRows {
public:
    void add(UploadTarget target, qint64 localKey, qint64 serverId);
    void add(const RecoveredRows& other);
    bool contains(UploadTarget target, qint64 localKey) const;
    // The server ids the rows of the target now carry.
    QList<qint64> serverIds(UploadTarget target) const;
    bool isEmpty() const { return m_rows.isEmpty(); }

private:
    QHash<int, QHash<qint64, qint64>> m_rows;
};

// Resolves the saved records of a kind as described above, each in a local transaction of its own.
// Rows of the active named database (databaseName) that got their ids are returned.
RecoveredRows ResolveSavedUploads(vak::Database& local, vak::RemoteConnection& server, UploadKind kind,
                                  const QString& databaseName);
