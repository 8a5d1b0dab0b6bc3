#pragma once
// The upload fixture's installation and central database, ready for the IBA exchange: the FTP account,
// IBA sites (the owner caretaker of some), local IBA counts with their birds and snapshot files, local
// IBA assessments, and a record of what the exchange reported. Server ids start at a random number, so
// the snapshot files of tests running at the same time never share a name on the FTP server.
#include "exchange/iba/IbaExchange.h"
#include "tests/exchange/upload/UploadFixture.h"

#include <QDate>
#include <QVariantMap>

namespace exchangetest {

class IbaExchangeFixture : public UploadFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    TVakDataModule& dm() { return m_local.dm(); }
    vak::Database& db() { return m_local.dm().LocalDatabase; }

    // An IBA site with its name on the server (shared IBA database) and in the local groups; with
    // `cared` the owner is its caretaker (in both IBA databases the exchange reads).
    int addSite(const QString& name, bool cared);

    struct Bird {
        QString artNr;
        int antal = 1;
        QString noter{};
        bool hemmelig = false;
    };
    // A local count with its birds and a snapshot file holding "snapshot <id>".
    int addCount(int site, const QDate& date, int webtid = 0, const QList<Bird>& birds = {},
                 const QVariantMap& extra = {});
    // A local assessment.
    int addAssessment(int site, const QString& artNr, int year, int webId = 0, const QString& noter = {});

    QString snapshotFolder();
    QString localSnapshot(const QString& name) { return snapshotFolder() + QLatin1Char('/') + name; }
    // The server's copy of a snapshot file (web/iba_bin on the FTP server).
    QString serverSnapshot(qint64 id) const;
    static QString readFile(const QString& path);

    // Each report as "kind|number|text".
    TIbaProgressEvent recorder();
    QStringList m_reports;

    QStringList serverRows(const QString& sql, const vak::RemoteParams& params = {});
    qint64 addServerRow(const QString& table, const QVariantMap& values);
    qint64 firstServerId() const { return m_firstServerId; }

private:
    qint64 m_firstServerId = 0;
    QList<int> m_sharedSites;
    QStringList m_serverFiles;
};

} // namespace exchangetest
