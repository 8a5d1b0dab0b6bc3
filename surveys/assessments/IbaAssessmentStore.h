#pragma once
// Reads and writes the IBA breeding-pair assessments through the data module's tblIBAYnglePar, and
// finds what supports an assessment: the breeding records of trips at the site's localities and the
// locality assessments of those localities.
#include "surveys/assessments/AssessmentStore.h"

#include <QList>
#include <optional>

class TVakDataModule;

// A locality assessment at one of an IBA site's localities.
struct TSubsiteAssessment {
    int year = 0;
    int localityNumber = 0;
    QString localityName;
    QString observerCode;
    QVariant minimum;
    QVariant maximum;
    QString notes;
};

class TIbaAssessmentStore {
public:
    // The error a save ends with when the row is gone or the user declined the duplicate.
    static QString NotSavedMessage();

    explicit TIbaAssessmentStore(TVakDataModule& dataModule) : m_dm(dataModule) {}

    // The assessment with that id (the table moves to it; site and species names not filled); nothing
    // when the table has no such row.
    std::optional<TAssessmentEntry> Load(int id) const;
    // Whether another assessment (id other than `id`) has the species, site and year.
    bool HasDuplicate(const TAssessmentEntry& entry, int id) const;
    // Appends (id <= 0) or edits the assessment, with the owner as its user; the row's id. A row that
    // is gone gives EVakError(NotSavedMessage()); a refused post is cancelled and raised again.
    int Save(const TAssessmentEntry& entry, int id) const;

    // Breeding records of the species at the site's localities (site: its locality group's id), in the
    // period when both dates are given, else in the year; only method-9 trips when ibaOnly.
    QList<TSupportingObservation> SupportingObservations(int siteGroupId, const QString& speciesNumber, bool ibaOnly,
                                                         const QDate& firstDate, const QDate& lastDate, int year) const;
    // Locality assessments of the species at the site's localities in the two dates' years (both given)
    // or in the year.
    QList<TSubsiteAssessment> SubsiteAssessments(int siteGroupId, const QString& speciesNumber, const QDate& firstDate,
                                                 const QDate& lastDate, int year) const;

private:
    TVakDataModule& m_dm;
};
