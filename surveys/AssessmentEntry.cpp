/*
 * Converts between the dates the storage keeps and the dates the assessment editor shows, with the
 * storage's day serial 0 standing for no date. It also checks a filled-in assessment entry and
 * returns the first message that applies, or an empty string when none does.
 */
#include "surveys/AssessmentEntry.h"

#include "platform/db/StorageValue.h"

QDate AssessmentZeroDate() {
    // Computed once, on first use.
    static const QDate zero = vak::StorageValue::fromDaySerial(0).date();
    return zero;
}

QDate AssessmentDate(const QVariant& stored) {
    const QDate date = stored.toDate();
    // The zero date and anything before it read as no date, the reverse of AssessmentStoredDate.
    return date.isValid() && date > AssessmentZeroDate() ? date : QDate();
}

QDate AssessmentStoredDate(const QDate& date) {
    return date.isValid() ? date : AssessmentZeroDate();
}

QString AssessmentValidationMessage(const TAssessmentEntry& entry, const QDate& today) {
    // A missing end leaves that side of the period open, so only two set dates can conflict.
    const QDate first = entry.firstDate.isValid() ? entry.firstDate : QDate(1, 1, 1);
    const QDate last = entry.lastDate.isValid() ? entry.lastDate : QDate(3000, 12, 31);
    if (first > last)
        return QStringLiteral("Første dato skal være mindre end sidste dato!");
    if (entry.speciesName.isEmpty())
        return QStringLiteral("Der er ikke valgt en art!");
    if (entry.localityName.isEmpty())
        return QStringLiteral("Der er ikke valgt en lokalitet!");
    if (entry.year == 0)
        return QStringLiteral("Der er ikke angivet årstal");
    // With both dates set, the year must be the year of one of them; e.g. 15-12-2023 to 10-01-2024
    // accepts 2023 or 2024.
    if (entry.firstDate.isValid() && entry.lastDate.isValid() && entry.year != entry.firstDate.year() &&
        entry.year != entry.lastDate.year())
        return QStringLiteral("Der er ikke angivet et årstal, der passer med optællingsperioden!");
    if (entry.minimum < 0 || entry.maximum < 0)
        return QStringLiteral("Bestandsvurdering kan ikke være negativ!");
    if (entry.maximum < entry.minimum)
        return QStringLiteral("Minimum kan ikke være større end maximum!");
    if (entry.processingDate > today)
        return QStringLiteral("Der er nagivet en fremtidig bearbejdningsdato!");
    return {};
}
