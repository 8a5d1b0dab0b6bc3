#pragma once
// Fetches all of the owner's point-count routes from the central observation database, with their
// points, counts, habitat marks and observations, and writes them as local rows that carry the
// server ids in WebID. Before that the local copies of earlier exchanges are removed (or, on request,
// every local point count).
//
// A route the local side kept (one with a count not uploaded yet) is found by its web id; its points
// are refreshed by their web ids, so the local point ids the kept count refers to stay valid. A
// habitat or observation whose point is not among the route's points gets no point id.
//
// The local writes run in one transaction: a cancel keeps what was written until then, an error
// rolls all of it back (the removals included).
#include "exchange/pointcount/PointCountEvents.h"

#include <QVariant>

class TVakDataModule;
namespace vak {
class RemoteConnection;
class RemoteResult;
} // namespace vak

class PointCountDownload {
public:
    PointCountDownload(TVakDataModule& dataModule, TPktStepEvent step, TPktInitEvent init);

    // False when the connection was refused without an error (nothing changed). Raises on failure.
    bool run(bool deleteAll);

    int routesFetched() const { return m_routes; }
    int countsFetched() const { return m_counts; }
    int observationsFetched() const { return m_observations; }

private:
    void checkRights(int owner);
    void downloadAll(int owner, bool deleteAll);
    qint64 storeRoute(const vak::RemoteResult& routes, int row);
    void storePoints(qint64 routeId, const QVariant& rid);
    void storeCounts(qint64 routeId, const QVariant& rid);
    void storeHabitats(qint64 routeId, qint64 countId, const QVariant& tid);
    void storeObservations(qint64 routeId, qint64 countId, const QVariant& tid);
    QVariant localPoint(qint64 routeId, const QVariant& pid);
    qint64 localId(const QString& table, const QString& keyColumn, const QVariant& webId);
    // Also reads the stop flag.
    void init(int routes, int points, int counts, int habitats, int observations);
    void step(const QString& text, int routes, int points, int counts, int habitats, int observations);
    QString summary() const;

    TVakDataModule& m_dm;
    TPktStepEvent m_step;
    TPktInitEvent m_init;
    vak::RemoteConnection* m_server = nullptr;
    bool m_stop = false;
    int m_routes = 0;
    int m_counts = 0;
    int m_observations = 0;
};

// Removes the local rows that came from, or went to, the server; a route with a count not uploaded
// stays with its points.
void DeleteDownloadedPointCounts(TVakDataModule& dataModule);

// Runs a PointCountDownload; a refused connection returns at once.
void DownloadPointCounts(TVakDataModule& dataModule, bool deleteAll, TPktStepEvent step, TPktInitEvent init);
