#pragma once
// Carries trips with their observations (or with their breeding records) from an upload selection to
// the central observation database, in one server and one local transaction. Each trip and record is
// found on the server by its web id or by its natural key and updated there, or inserted; the
// server's ids are written back into the local rows.
//
// Within one run a server row is matched to at most one local row, and a natural key never matches a
// row the run itself inserted: two new local rows with the same key become two server rows. A run
// first settles what an earlier run with an unknown outcome left (see UploadSettlement): rows that
// reached the server then get their web ids and are not sent again, unless they changed since and are
// part of this selection: they go as updates of the rows that run made. Rows a record of another
// server names (or whose trip it names) wait for it: logged and counted (held()).
#include "exchange/upload/HeldUploads.h"
#include "exchange/upload/UploadProgress.h"
#include "exchange/upload/UploadRecord.h"
#include "platform/remote/RemoteParams.h"

#include <QSet>
#include <QVariant>

class TVakDataModule;
namespace vak {
class DataSet;
class RemoteConnection;
class RemoteResult;
} // namespace vak

class TripUploadEngine {
public:
    enum class Kind { Observations, BreedingRecords };
    enum class Outcome {
        Uploaded,         // every row went through (or there were none)
        NotConnected,     // the login did not start (no owner): nothing sent
        CaretakerRefused, // IBA counts at localities the owner is not caretaker for: nothing sent
    };

    // uploadRecovered: shared by the engines of one upload, so that rows an earlier engine's
    // resolving gave their web ids (after the selection was made) are not sent again by a later one.
    TripUploadEngine(TVakDataModule& dataModule, Kind kind, UploadProgress progress = {},
                     UploadRows* uploadRecovered = nullptr);
    TripUploadEngine(const TripUploadEngine&) = delete;
    TripUploadEngine& operator=(const TripUploadEngine&) = delete;

    // The rows: one per observation (breeding record) with its trip's columns, ordered by trip id; an
    // empty or closed selection does nothing. Raises on failure, with both transactions rolled back.
    Outcome run(vak::DataSet& rows);

    // Rows sent in the last run (not those skipped as someone else's).
    int uploadedCount() const { return m_uploaded; }
    // Rows of the last run that wait for another server.
    const HeldUploads& held() const { return m_heldRows; }

    // The server row a lookup found: its id and its userid column.
    struct Match {
        qint64 id = -1;
        QVariant userId;
        bool found() const { return id >= 0; }
    };

private:
    struct TripColumns;
    struct Columns;
    struct Statements;
    static const Statements& statementsFor(Kind kind);

    bool caretakerCheckPasses(vak::DataSet& rows, const Columns& c);
    void uploadRows(vak::DataSet& rows, const Columns& c);
    qint64 uploadTrip(const TripColumns& c, bool& inserted);
    bool uploadRecord(const Columns& c, qint64 tripWebId, bool tripInserted);
    // The first row of a lookup that this run has not claimed yet.
    Match lookup(const QString& sql, const vak::RemoteParams& key, const QSet<qint64>& claimed);
    qint64 insertAndReadId(const QString& sql, const vak::RemoteParams& values);

    TVakDataModule& m_dm;
    Kind m_kind;
    const Statements& m_sql;
    UploadProgress m_progress;
    vak::RemoteConnection* m_server = nullptr;
    int m_ownerId = 0;
    int m_uploaded = 0;
    QSet<qint64> m_claimedTrips;
    QSet<qint64> m_claimedRecords;
    UploadRows m_ownRecovered;
    UploadRows* m_recovered;
    UploadRows m_held;                // rows records of another server name
    HeldUploads m_heldRows;           // the selection's rows left for them
    UploadRecord* m_record = nullptr; // the running transaction's
};
