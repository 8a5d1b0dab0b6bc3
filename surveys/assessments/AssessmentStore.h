#pragma once
// Reads and writes the breeding-pair assessments of the active named database with statements, and
// finds the breeding records that support an assessment.
#include "surveys/assessments/AssessmentEntry.h"

#include <QList>
#include <functional>
#include <optional>

class TVakDataModule;
namespace vak {
class Database;
class Params;
struct ResultSet;
} // namespace vak

// One breeding record of a trip, as the editor's supporting grid lists it.
struct TSupportingObservation {
    QDate date;
    int localityNumber = 0;
    QString localityName;
    QString observerCode;
    QVariant minimum;
    QVariant maximum;
    QString behaviour;
    QString notes;
    int method = 0;
};

// The trip-date condition of a supporting-records query ("t" is the trip table): within the period when
// both dates are valid, else within the year; its values are set in `params`.
QString SupportingPeriodCondition(const QDate& firstDate, const QDate& lastDate, int year, vak::Params& params);
// The rows of a supporting-records query (dato, loknr, loknavn, obser_kode, ypmin, ypmax, adf, noter, metode).
QList<TSupportingObservation> SupportingObservationsFrom(const vak::ResultSet& rows);

// A stored assessment (names not filled) from its row: `value` gives a column's value; the locality
// number stands in `localityColumn`.
TAssessmentEntry AssessmentFromRow(const std::function<QVariant(const char* column)>& value,
                                   const char* localityColumn);
// Whether another row of the assessment table (id other than `id`) has the entry's species, locality
// (in `localityColumn`) and year.
bool HasDuplicateAssessment(vak::Database& database, const QString& table, const QString& localityColumn,
                            const TAssessmentEntry& entry, int id);

class TAssessmentStore {
public:
    explicit TAssessmentStore(TVakDataModule& dataModule) : m_dm(dataModule) {}

    // The stored assessment (names not filled); nothing when there is no row with that id.
    std::optional<TAssessmentEntry> Load(int id) const;
    // Whether another assessment (id other than `id`) has the species, locality and year.
    bool HasDuplicate(const TAssessmentEntry& entry, int id) const;
    // Inserts (id <= 0) or updates the assessment, with the owner as its user; the row's id.
    int Save(const TAssessmentEntry& entry, int id) const;

    // The species' name (exact number); empty when there is none.
    QString SpeciesName(const QString& speciesNumber) const;
    // The locality's name; empty when there is none.
    QString LocalityName(int localityNumber) const;

    // The breeding records of the species on the locality's trips within the period (both dates
    // given) or else within the year, by date.
    QList<TSupportingObservation> SupportingObservations(int localityNumber, const QString& speciesNumber,
                                                         const QDate& firstDate, const QDate& lastDate, int year) const;

private:
    QString table() const;
    TVakDataModule& m_dm;
};
