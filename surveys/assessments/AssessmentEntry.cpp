/*
 * Converts assessment dates between their stored form and the editor's form, and runs the checks
 * before a save. Each Check maps through failure to one message, or to an empty string when the
 * entry passes. firstFailure walks a list of checks and stops at the first message. The two public
 * validators differ only in which checks they list and in what order.
 */
#include "surveys/assessments/AssessmentEntry.h"

#include "platform/db/StorageValue.h"

namespace {

// The checks an assessment passes before it is saved; the editors run them in their own orders.
enum class Check {
    Period,
    Species,
    Locality,
    Site,
    Year,
    YearInPeriod,
    YearInGivenPeriod, // as YearInPeriod, a date in year 1 or 3000 standing for no date
    NotNegative,
    MinimumUpToMaximum,
    NotFuture
};

bool isGiven(const QDate& date) {
    return date.isValid() && date.year() != 1 && date.year() != 3000;
}

// Fails only when `given` holds and the year matches neither date's year. For 2019-12-01 to
// 2020-02-01, the years 2019 and 2020 pass and 2021 fails.
QString yearOutsidePeriod(const TAssessmentEntry& entry, bool given) {
    return given && entry.year != entry.firstDate.year() && entry.year != entry.lastDate.year()
               ? QStringLiteral("Der er ikke angivet et årstal, der passer med optællingsperioden!")
               : QString();
}

QString failure(Check check, const TAssessmentEntry& entry, const QDate& today) {
    switch (check) {
    case Check::Period: {
        // A date not given is before or after every date.
        const QDate first = entry.firstDate.isValid() ? entry.firstDate : QDate(1, 1, 1);
        const QDate last = entry.lastDate.isValid() ? entry.lastDate : QDate(3000, 12, 31);
        // A missing first date counts as 1-1-1 and a missing last date as 3000-12-31, so one given
        // date never fails. Only two given dates in the wrong order fail, such as a first date of
        // 2021-06-01 with a last date of 2021-05-01.
        return first > last ? QStringLiteral("Første dato skal være mindre end sidste dato!") : QString();
    }
    case Check::Species:
        return entry.speciesName.isEmpty() ? QStringLiteral("Der er ikke valgt en art!") : QString();
    case Check::Locality:
        return entry.localityName.isEmpty() ? QStringLiteral("Der er ikke valgt en lokalitet!") : QString();
    case Check::Site:
        return entry.localityName.isEmpty() ? QStringLiteral("Der er ikke valgt et IBA-område!") : QString();
    case Check::Year:
        return entry.year == 0 ? QStringLiteral("Der er ikke angivet årstal") : QString();
    case Check::YearInPeriod:
        return yearOutsidePeriod(entry, entry.firstDate.isValid() && entry.lastDate.isValid());
    case Check::YearInGivenPeriod:
        return yearOutsidePeriod(entry, isGiven(entry.firstDate) && isGiven(entry.lastDate));
    case Check::NotNegative:
        return entry.minimum < 0 || entry.maximum < 0 ? QStringLiteral("Bestandsvurdering kan ikke være negativ!")
                                                      : QString();
    case Check::MinimumUpToMaximum:
        return entry.maximum < entry.minimum ? QStringLiteral("Minimum kan ikke være større end maximum!") : QString();
    case Check::NotFuture:
        return entry.processingDate > today ? QStringLiteral("Der er nagivet en fremtidig bearbejdningsdato!")
                                            : QString();
    }
    return {};
}

// Runs the checks in the listed order and returns the first non-empty message, so only one problem
// is reported at a time. Returns empty when every check passes.
QString firstFailure(std::initializer_list<Check> checks, const TAssessmentEntry& entry, const QDate& today) {
    for (const Check check : checks)
        if (QString message = failure(check, entry, today); !message.isEmpty())
            return message;
    return {};
}

} // namespace

QDate AssessmentZeroDate() {
    // Computed once, on the first call, from day serial 0 of the storage value type.
    static const QDate zero = vak::StorageValue::fromDaySerial(0).date();
    return zero;
}

QDate AssessmentDate(const QVariant& stored) {
    const QDate date = stored.toDate();
    // A null or non-date value gives an invalid QDate. So does the zero date itself or any earlier
    // date, so all of these read as no date.
    return date.isValid() && date > AssessmentZeroDate() ? date : QDate();
}

QDate AssessmentStoredDate(const QDate& date) {
    // An invalid date is written as the zero date, which AssessmentDate reads back as invalid.
    return date.isValid() ? date : AssessmentZeroDate();
}

QString AssessmentValidationMessage(const TAssessmentEntry& entry, const QDate& today) {
    return firstFailure({Check::Period, Check::Species, Check::Locality, Check::Year, Check::YearInPeriod,
                         Check::NotNegative, Check::MinimumUpToMaximum, Check::NotFuture},
                        entry, today);
}

// Checks the site first and the period after the species. Its year check ignores dates in year 1
// or 3000.
QString IbaAssessmentValidationMessage(const TAssessmentEntry& entry, const QDate& today) {
    return firstFailure({Check::Site, Check::Species, Check::Period, Check::Year, Check::YearInGivenPeriod,
                         Check::NotNegative, Check::MinimumUpToMaximum, Check::NotFuture},
                        entry, today);
}
