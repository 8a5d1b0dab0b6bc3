#pragma once
// A complete local installation in a scratch program folder with its data module open on it (the
// running program's VakDataModule while it lives), the owner row and a little master data.
#include "core/datamodule/DataModuleU.h"
#include "tests/support/TestSupport.h"

#include <QDate>
#include <memory>

namespace exchangetest {

// Master data every installation here gets: species, localities, observers and code numbers.
inline const QString Species1 = QStringLiteral("01020"), Species2 = QStringLiteral("05110");
inline constexpr int Locality1 = 101001, Locality2 = 101002, IbaLocality = 202001;
inline constexpr int OwnerId = 5001, OtherObserver = 5002;

class LocalInstallation {
public:
    LocalInstallation();
    ~LocalInstallation();

    TVakDataModule& dm() { return *m_dm; }
    QString programFolder() const { return m_dir.path(); }
    QString iniFile() const { return m_dir.file(QStringLiteral("Vaktavle3.ini")); }

    // The owner row; a null user id removes it, a null password leaves PASSWRD null.
    void setOwner(const QVariant& userId, const QString& password);

    struct Trip {
        QDate dato{2024, 5, 17};
        int lokNr = Locality1;
        QVariant tidFra = QStringLiteral("06:00"), tidTil = QStringLiteral("09:30");
        int obserId = OwnerId;
        int metode = 1;
        QString noter;
    };
    qint64 addTrip(const Trip& trip);

    struct Observation {
        QString artNr = Species1;
        int antal = 1;
        QString adf = QStringLiteral("-"), alder = QStringLiteral("-"), dragt = QStringLiteral("-");
        QString sex = QStringLiteral("-");
        QVariant tid{};
        QVariant noter{};
        int userId = OwnerId;
    };
    qint64 addObservation(qint64 turId, const Observation& observation);
    qint64 addBreedingRecord(qint64 turId, const QString& artNr, int ypMin, int ypMax, int metode = 2);

    struct Assessment {
        QDate datoFra{2024, 4, 1}, datoTil{2024, 6, 30};
        int ypYear = 2024;
        int lokNr = Locality1;
        QString obserKode = QStringLiteral("EJER");
        int userId = OwnerId;
        QVariant metodeId = 3;
        QString artNr = Species1;
        int ypMin = 2, ypMax = 4;
        QString noter;
    };
    qint64 addAssessment(const Assessment& assessment);

    // One value of a query on the local database.
    QVariant value(const QString& sql, const vak::Params& params = {});
    // Every row of a query, each row's values joined by "|".
    QStringList rows(const QString& sql, const vak::Params& params = {});

private:
    vaktest::ScratchDir m_dir;
    std::unique_ptr<TVakDataModule> m_dm;
};

} // namespace exchangetest
