#pragma once
// Sends the local point counts to the central observation database: every route without a web id
// with its points, every count whose web id is below 1 with its habitat marks and observations. The
// server's ids go into the local rows' WebID, so a second run sends only what is new. Points of a
// route sent earlier get their locality numbers updated on the server.
//
// Everything runs in one server and one local transaction: any error rolls both back.
//
// Between routes and before each count the init callback is called with every value -1 to read the
// stop flag: once it answers stop, the upload ends there and keeps what was sent.
#include "exchange/PointCountEvents.h"
#include "platform/remote/RemoteParams.h"

#include <QHash>

class TVakDataModule;
namespace vak {
class RemoteConnection;
struct ResultSet;
} // namespace vak

class PointCountUpload {
public:
    PointCountUpload(TVakDataModule& dataModule, TPktStepEvent step, TPktInitEvent init);

    // False when the connection was refused without an error (nothing sent). Raises on failure.
    bool run();

    int routesSent() const { return m_routes; }
    int countsSent() const { return m_counts; }
    int observationsSent() const { return m_observations; }

private:
    void checkRights();
    void uploadAll();
    // The route's points' web ids by local PunktID (after sending them when the route is new).
    QHash<qint64, QVariant> uploadRoute(const vak::ResultSet& routes, int row);
    void uploadCount(const vak::ResultSet& counts, int row, qint64 routeWebId, const QHash<qint64, QVariant>& points);
    qint64 insertAndReadId(const QString& sql, const vak::RemoteParams& values);
    void setLocalWebId(const QString& table, const QString& keyColumn, const QVariant& key, qint64 webId);
    void step(int routes);
    // Asks the init callback whether the user has asked to stop.
    bool stopRequested();

    TVakDataModule& m_dm;
    TPktStepEvent m_step;
    TPktInitEvent m_init;
    vak::RemoteConnection* m_server = nullptr;
    bool m_stop = false;
    int m_routes = 0;
    int m_counts = 0;
    int m_observations = 0;
};

// Runs a PointCountUpload; a refused connection returns at once.
void UploadPointCounts(TVakDataModule& dataModule, TPktStepEvent step, TPktInitEvent init);
