#pragma once
// Where the rows an upload speaks of live, here and on the server, and the digests an upload record
// keeps of them: the server's digest of the columns that tie a row to its owner and its parent rows
// (read back from the server, so both readings compare the server's own text of the values), which
// tells an upload's own row from another client's under the same id, whatever a coordinator corrects
// in its other values; and the local digest of the local row (its detail rows included) without the
// columns the upload itself writes, which tells whether the user changed it. Each digest is 16
// hexadecimal digits; a row that is not there has none.
#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>

namespace vak {
class Database;
class RemoteConnection;
} // namespace vak

// The local rows an upload speaks of, each with its server table.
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

struct UploadTargetTables {
    int databaseKind; // a table of the named database (tk...), or 0 for the fixed table below
    const char* table;
    const char* key;
    const char* webId;
    const char* extraSet;    // more columns the web id comes with
    bool signedWebId;        // a negative web id marks the row for deletion on the server: the sign stays
    const char* detailTable; // rows that go with the row, by their column detailKey
    const char* detailKey;
    const char* serverTable;
    const char* serverId;
    const char* serverColumns; // what an upload sets on the server row
    const char* localWritten;  // local columns an upload writes, besides the web id
    const char* ownerColumns;  // server columns that tie a row to its owner and its parent rows
    bool deletedOnServer;      // a row deleted locally is deleted on the server (the negated web id)
    // The owner columns of records an earlier version saved; null: the same as ownerColumns.
    const char* earlierOwnerColumns;
    // How a row changed after its upload is marked to be sent again: an UPDATE of the local table of
    // the target numbered changedTarget, "%1" its name, :K the row's key and :W its web id; null: the
    // kind has no such mark and keeps the change locally until the user sends it again.
    int changedTarget;
    const char* changedMark;
};

// What a server digest covers.
enum class ServerDigest {
    Values,       // the columns an upload sets (records of the first versions hold this one)
    Owner,        // the owner and parent columns
    EarlierOwner, // the owner columns of records an earlier version saved
};

// A local row as a record compares it: its digest and its web id.
struct LocalRowState {
    QString digest;
    QVariant webId;
};

// Null for a number that names no target. Every name is a constant of the table.
const UploadTargetTables* UploadTablesOf(UploadTarget target);
bool IsUploadTarget(int number);

// The local table of a target in the named database; empty when that table does not exist.
QString UploadLocalTable(vak::Database& local, UploadTarget target, const QString& databaseName);

// Digests by id of the server rows of the ids that exist (a few ids per query).
QHash<qint64, QString> ServerDigests(vak::RemoteConnection& server, UploadTarget target, const QList<qint64>& ids,
                                     ServerDigest covering);
// The states by key of the local rows of the keys that exist, in the named database's table.
QHash<qint64, LocalRowState> LocalStates(vak::Database& local, UploadTarget target, const QString& databaseName,
                                         const QList<qint64>& keys);
// Whether a local row of the target, in any named database, carries the server id (or its negation).
bool ServerIdCarried(vak::Database& local, UploadTarget target, qint64 serverId);
