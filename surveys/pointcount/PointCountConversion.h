#pragma once
// Turns one stored point count into trips and observations of the active named database: one trip per
// locality of the route's points (method 8, with the count's date, times and weather) and, on each
// trip, one observation per species with the number counted at that locality's points. Before the
// transfer the weather values and the totals per species and locality can be adjusted.
#include <QDate>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

class TVakDataModule;
namespace vak {
class Field;
class MemTable;
} // namespace vak

// The weather values a transfer gives its trips, as the boxes hold them; a list choice is the index
// of the chosen entry, -1 when none is chosen.
struct TPktTransferWeather {
    QDate Dato;
    QString Medobser;
    QString TidFra = QStringLiteral("00:00");
    QString TidTil = QStringLiteral("00:00");
    int Vindretning = -1;
    QString Vindstyrke;
    int Skydaekke = -1;
    QString Temperatur;
    int Nedboer = -1;
    QString Maengde;
    QString Sigt;

    // The entries of the three lists; each starts with the empty entry.
    static const QStringList& WindDirections();
    static const QStringList& CloudCovers();
    static const QStringList& PrecipitationKinds();
};

class TPktConversion : public QObject {
    Q_OBJECT
public:
    explicit TPktConversion(TVakDataModule& dataModule, QObject* parent = nullptr);
    ~TPktConversion() override;

    // Builds the weather values and the species table of the count; false when the count was
    // transferred before and the user declines a repeated transfer.
    bool PrepareTransfer(int countId);
    // Fills the weather values from the stored count.
    void LoadCountWeather(int countId);
    // Writes the sum of the current row's locality totals into its Total.
    void UpdateTotal();
    // Asks, then writes the trips and observations and marks the count transferred, all in one local
    // transaction: on any error nothing is written and the error is raised. False when the user
    // declines. The entry window opens at the first new trip when the main window is there.
    bool ActTransferExecute();

    int CountId() const { return m_countId; }
    // The id of the first trip the last transfer made; 0 when it made none.
    int FirstTripId() const { return m_firstTripId; }
    // One row per species: ARTNR, ARTNAVN, per locality its total (named by the locality number) and
    // its points' detail ("<number>_<name>"), and Total.
    vak::MemTable* Table() const { return m_table; }
    // The locality-total fields, in column order.
    QList<vak::Field*> LocalityTotals() const;
    static bool IsLocalityTotal(const vak::Field& field);

    TPktTransferWeather Weather;

private:
    void buildTable(int countId);
    void writeTrip(int locality);
    void writeObservation(int tripId, const QString& species, int number);

    TVakDataModule& m_dm;
    vak::MemTable* m_table = nullptr;
    int m_countId = 0;
    int m_firstTripId = 0;
};
