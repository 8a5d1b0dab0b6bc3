#pragma once
// The upload fixture's installation and central database with helpers for point-count rows on both
// sides and a record of what the exchange callbacks were told.
#include "tests/exchange/upload/UploadFixture.h"

#include <QDate>
#include <QVariantMap>

namespace exchangetest {

class PointCountFixture : public UploadFixture {
protected:
    vak::Database& db() { return m_local.dm().LocalDatabase; }

    // Local rows; each returns the new row's key.
    qint64 addRoute(const QString& name, const QVariantMap& extra = {});
    qint64 addPoint(qint64 route, int number, const QVariant& lokNr = {});
    qint64 addCount(qint64 route, const QDate& date, const QVariantMap& extra = {});
    qint64 addHabitat(qint64 count, qint64 point, int code);
    qint64 addObservation(qint64 count, qint64 point, const QString& artNr, int antal);

    // A server row from column/value pairs; returns its new id.
    qint64 addServerRow(const QString& table, const QVariantMap& values);

    // The exchanges, recording the callbacks as "routes points counts habitats observations|text".
    void upload();
    void download(bool deleteAll);

    // Row counts of the server's routes/points/counts/habitats/observations, joined by "/".
    QString serverCounts();
    QStringList serverRows(const QString& sql);
    // Row counts of the local tables, as serverCounts().
    QString localCounts();
    QVariant localWebId(const QString& table, const QString& key, qint64 id);

    QStringList m_steps, m_inits;
    // The init callback answers stop from this call on (1-based; 0: never).
    int m_stopAtInit = 0;
    // The upload's reads of the stop flag answer stop from this one on (1-based; 0: never).
    int m_stopAtPoll = 0;
    int m_stopPolls = 0;

private:
    qint64 insert(const QString& table, const QString& key, const QVariantMap& values);
    QString counts(const std::function<QVariant(const QString&)>& count);
};

} // namespace exchangetest
