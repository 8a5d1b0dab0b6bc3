#pragma once
// The ground of the download tests: an owner known to a central test database that allows the program's
// version, the server's master data for the download joins, and helpers that put trips, observations,
// breeding records and assessments on the server.
//
// Server master data: species 01020 (Rarsy 0) and 05110 (Rarsy 2, coordinated by the owner); localities
// 101001 and 101002, each in a county group of its own (CountyA, CountyB, type 7) and both in an
// assessment group (type 2); IbaLocality in CountyB's group as well. Code numbers as the local ones:
// ADF 11 "R", 12 "T"; ALDER 21 "AD"; DRAGT 31 "S".
#include "exchange/download/DownloadCriteria.h"
#include "exchange/download/MergeProgressEvent.h"
#include "tests/exchange/upload/UploadFixture.h"

namespace exchangetest {

class DownloadFixture : public UploadFixture {
protected:
    void SetUp() override;

    // Group ids on the server.
    int m_countyA = 0, m_countyB = 0;

    struct ServerTrip {
        QDate dato{2024, 5, 17};
        int lokNr = Locality1;
        QVariant tidFra = QStringLiteral("06:00"), tidTil = QStringLiteral("09:30");
        int obserId = OwnerId;
        int metode = 1;
        QVariant noter;
        QVariant interfaceValue = 1;
    };
    qint64 serverTrip(const ServerTrip& trip);

    struct ServerObservation {
        QString artNr = Species1;
        int antal = 1;
        QVariant adf = 0, alder = 0, dragt = 0; // code numbers; 0 is "-"
        QString sex = QStringLiteral("-");
        QVariant tid, tid2;
        int hemmelig = 0;
        QVariant noter;
        int userId = OwnerId;
    };
    qint64 serverObservation(qint64 turId, const ServerObservation& observation);
    qint64 serverBreedingRecord(qint64 turId, const QString& artNr, int ypMin, int ypMax, int adf = 11, int metode = 2);

    struct ServerAssessment {
        int ypYear = 2024;
        int lokNr = Locality1;
        int userId = OwnerId;
        QString obserKode = QStringLiteral("EJER");
        QString artNr = Species1;
        int hemmelig = 0;
        int ypMin = 2, ypMax = 4;
        QVariant noter;
        int metodeId = 3;
    };
    qint64 serverAssessment(const ServerAssessment& assessment);

    // The owner's membership of a user group at a level.
    void grantLevel(int groupId, int level);

    // The whole period of the test data and the widest ranges.
    int count(const TDownloadCriteria& criteria);
    int countAssessments(const TDownloadCriteria& criteria);
    void download(const TDownloadCriteria& criteria);
    void downloadAssessments(const TDownloadCriteria& criteria);
    static TDownloadCriteria own();

    // Every row of the local trips, observations and breeding records, for comparing states.
    QStringList localState();

    TMergeProgressEvent recorder();
    QStringList m_progress;
};

} // namespace exchangetest
