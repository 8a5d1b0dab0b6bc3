/*
 * Turns dates and clock times into fixed-width text by writing digits straight into a string of
 * the final length. Dates that do not fit four year digits go to Qt's own formatter instead.
 */
#include "platform/util/DateText.h"

#include <QDate>
#include <QTime>

namespace vak {

namespace {

// Writes the last width digits of value from right to left, zero-padded, then moves out past them;
// e.g. 7 with width 2 gives "07", and year 7 with width 4 gives "0007". Higher digits are dropped,
// which is why dates pass writtenByHand first.
void putDigits(QChar*& out, int value, int width) {
    for (int i = width - 1; i >= 0; --i, value /= 10)
        out[i] = QLatin1Char(char('0' + value % 10));
    out += width;
}

bool writtenByHand(const QDate& date) {
    return date.isValid() && date.year() >= 1 && date.year() <= 9999;
}

} // namespace

QString dayMonthYearText(const QDate& date) {
    if (!writtenByHand(date))
        return date.toString(QStringLiteral("dd-MM-yyyy"));
    QString text(10, Qt::Uninitialized);
    QChar* out = text.data();
    putDigits(out, date.day(), 2);
    *out++ = QLatin1Char('-');
    putDigits(out, date.month(), 2);
    *out++ = QLatin1Char('-');
    putDigits(out, date.year(), 4);
    return text;
}

QString yearMonthDayText(const QDate& date) {
    if (!writtenByHand(date))
        return date.toString(QStringLiteral("yyyy-MM-dd"));
    QString text(10, Qt::Uninitialized);
    QChar* out = text.data();
    putDigits(out, date.year(), 4);
    *out++ = QLatin1Char('-');
    putDigits(out, date.month(), 2);
    *out++ = QLatin1Char('-');
    putDigits(out, date.day(), 2);
    return text;
}

QString clockText(const QTime& time) {
    if (!time.isValid())
        return {};
    // Five characters for hh:mm, eight only when the seconds are not zero; e.g. 09:05:00 gives
    // "09:05" and 09:05:03 gives "09:05:03".
    QString text(time.second() ? 8 : 5, Qt::Uninitialized);
    QChar* out = text.data();
    putDigits(out, time.hour(), 2);
    *out++ = QLatin1Char(':');
    putDigits(out, time.minute(), 2);
    if (time.second()) {
        *out++ = QLatin1Char(':');
        putDigits(out, time.second(), 2);
    }
    return text;
}

} // namespace vak
