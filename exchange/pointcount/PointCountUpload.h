#pragma once
// Sends the local point counts to the central observation database: every route without a web id
// with its points, every count whose web id is below 1 with its habitat marks and observations. The
// server's ids go into the local rows' WebID, so a second run sends only what is new. Points of a
// route sent earlier get their locality numbers updated on the server.
//
// Each route (with its points) and each count (with its habitats and observations) goes in an
// UploadTransaction of its own, the server's committed first. A count that fails is rolled back on
// both sides, reported with its route and date, and skipped; the others are sent. A run first
// settles what an earlier run with an unknown outcome left (see UploadSettlement): rows it delivered
// get their web ids (a change made since stays local, as after any later edit); rows a record of
// another server names wait for it, with the counts of a route it names (held()). Besides, a row
// without a web id is first looked up on the server by its natural key among the rows no local row
// carries yet.
//
// Between routes and before each count the init callback is called with every value -1 to read the
// stop flag: once it answers stop, the upload ends there and keeps what was sent.
#include "exchange/pointcount/PointCountEvents.h"
#include "exchange/upload/HeldUploads.h"
#include "exchange/upload/UploadRecord.h"
#include "platform/remote/RemoteParams.h"

#include <QHash>
#include <QStringList>

class TVakDataModule;
namespace vak {
class RemoteConnection;
struct ResultSet;
} // namespace vak

class PointCountUpload {
public:
    PointCountUpload(TVakDataModule& dataModule, TPktStepEvent step, TPktInitEvent init);

    // False when the connection was refused without an error (nothing sent). Raises when the upload
    // cannot go on (no rights, connection lost); routes and counts that fail on their own are listed
    // in failures() and shown to the user at the end.
    bool run();

    int routesSent() const { return m_routes; }
    int countsSent() const { return m_counts; }
    int observationsSent() const { return m_observations; }
    // One line per route or count that was not sent: the route's name, the count's date and the error.
    const QStringList& failures() const { return m_failures; }
    // Routes and counts that wait for another server.
    const HeldUploads& held() const { return m_heldRows; }

private:
    struct Route {
        qint64 webId = 0;
        bool sentBefore = false;      // on the server before this run: its rows may be there already
        QHash<qint64, qint64> points; // the points' web ids by local PunktID
    };

    void checkRights();
    void uploadAll();
    Route uploadRoute(const vak::ResultSet& routes, int row);
    void uploadCount(const vak::ResultSet& counts, int row, const Route& route);
    // The route's counts not sent yet.
    vak::ResultSet countsToSend(const QVariant& routeId);
    void updateLastYear(qint64 routeWebId);
    // The first server row the lookup finds that no local row of the target carries (or is about to
    // carry) as its WebID; 0 when none.
    qint64 findUnlinked(const QString& sql, const vak::RemoteParams& key, UploadTarget target);
    qint64 insertAndReadId(const QString& sql, const vak::RemoteParams& values);
    void step(int routes);
    // Records a failure; raises again when the connection is gone, as nothing more can be sent.
    void skip(const QString& what, const std::exception& error);
    // Asks the init callback whether the user has asked to stop.
    bool stopRequested();

    TVakDataModule& m_dm;
    TPktStepEvent m_step;
    TPktInitEvent m_init;
    vak::RemoteConnection* m_server = nullptr;
    UploadRecord* m_record = nullptr; // the running transaction's
    UploadRows m_held;                // rows records of another server name
    HeldUploads m_heldRows;
    bool m_stop = false;
    int m_routes = 0;
    int m_counts = 0;
    int m_observations = 0;
    QStringList m_failures;
};

// Runs a PointCountUpload; a refused connection returns at once.
void UploadPointCounts(TVakDataModule& dataModule, TPktStepEvent step, TPktInitEvent init);
