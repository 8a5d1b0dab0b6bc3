#pragma once
// One breeding-pair assessment as the editor holds it, the stored forms of "no date" and "visits not
// given", and the checks an assessment must pass before it is saved.
#include <QDate>
#include <QString>
#include <QVariant>

struct TAssessmentEntry {
    QDate firstDate; // invalid: no date given
    QDate lastDate;
    int year = 0;
    int localityNumber = 0;
    QString localityName;
    QString speciesNumber;
    QString speciesName;
    int minimum = 0;
    int maximum = 0;
    int visits = -1;
    bool secret = false;
    QDate processingDate;
    QString observerCode;
    QString notes;
};

// Visits not given.
inline constexpr int NoVisits = -1;

// The date value 0 that stands for a date not given.
QDate AssessmentZeroDate();
// A stored date: the date when one is given (not null, later than the zero date), else invalid.
QDate AssessmentDate(const QVariant& stored);
// The value to store for a date: the date, or the zero date when none is given.
QDate AssessmentStoredDate(const QDate& date);

// The first message that keeps the entry from being saved; empty when it may be saved. The locality
// editor checks the period first, the IBA editor the site (the entry's locality) first.
QString AssessmentValidationMessage(const TAssessmentEntry& entry, const QDate& today);
QString IbaAssessmentValidationMessage(const TAssessmentEntry& entry, const QDate& today);
