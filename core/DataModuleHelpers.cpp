/*
 * Formatting helpers and small value tests for the data module. VariantToText turns a field value
 * into display text, writing dates in the day-month-year layout of ShortDateFormat through a
 * hand-built fast path. Numbers come out as plain digits, except that doubles use Danish decimal
 * commas. The remaining functions pad text, test values for being positive or true, find a quote
 * character in note text, and replace empty names with a question mark.
 */
#include "core/DataModuleHelpers.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <cmath>

QString ShortDateFormat() { return QStringLiteral("dd-MM-yyyy"); }

namespace {

// QDate::toString(ShortDateFormat()) without parsing the format for each date.
QString shortDateText(const QDate& date) {
    // The fast path writes exactly four year digits, so invalid dates and years outside 1000..9999
    // use QDate's own formatting.
    if (!date.isValid() || date.year() < 1000 || date.year() > 9999)
        return date.toString(ShortDateFormat());
    const auto two = [](QChar* at, int n) {
        at[0] = QChar(u'0' + n / 10);
        at[1] = QChar(u'0' + n % 10);
    };
    // The text is pre-filled with '-', so positions 2 and 5 keep the separators. The day goes at
    // 0-1 and the month at 3-4, then the year's first two digits and its last two.
    QString text(10, QLatin1Char('-'));
    QChar* c = text.data();
    two(c, date.day());
    two(c + 3, date.month());
    two(c + 6, date.year() / 100);
    two(c + 8, date.year() % 100);
    return text;
}

} // namespace

QString VariantToText(const QVariant& value) {
    if (value.isNull() || !value.isValid())
        return {};
    switch (value.typeId()) {
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        // Every integer type goes through qlonglong, so signed values keep their sign.
        return QString::number(value.toLongLong());
    case QMetaType::Float:
        // Floats are rounded to the nearest integer with halves away from zero, so 2.5 gives "3"
        // and -2.5 gives "-3".
        return QString::number(std::llround(value.toFloat()));
    case QMetaType::Double: {
        QLocale danish(QLocale::Danish, QLocale::Denmark);
        danish.setNumberOptions(QLocale::OmitGroupSeparator);
        // Up to 15 significant digits, comma decimal separator and no grouping: 1234.5 gives
        // "1234,5".
        return danish.toString(value.toDouble(), 'g', 15);
    }
    case QMetaType::QDate:
        return shortDateText(value.toDate());
    case QMetaType::QDateTime:
        return shortDateText(value.toDateTime().date());
    case QMetaType::QString:
        return value.toString();
    default:
        // Any other type, such as bool or time, gives empty text.
        return {};
    }
}

QString PadLeft(const QString& text, int width, QChar padChar) {
    if (text.size() > width)
        return text.left(width);
    // At most five pad characters are added, so "ab" at width 10 gives seven characters, not ten.
    const int pads = std::min<int>(width - static_cast<int>(text.size()), 5);
    return QString(pads, padChar) + text;
}

bool IsPositiveValue(const QVariant& value) {
    // A text that does not parse as a number converts to 0 and so counts as not positive.
    return !value.isNull() && value.isValid() && value.toDouble() > 0;
}

bool IsTrueValue(const QVariant& value) { return !value.isNull() && value.isValid() && value.toBool(); }

QString InvalidNoteChar(const QString& text) {
    // Returns the offending character itself, so callers can name it; empty means the text is
    // acceptable.
    return text.contains(QLatin1Char('"')) ? QStringLiteral("\"") : QString();
}

QVariant NameOrQuestionMark(const QVariant& value) {
    // Zero, false and non-empty texts pass through unchanged; only null, invalid or empty-string
    // values become "?".
    if (value.isNull() || !value.isValid() || (value.typeId() == QMetaType::QString && value.toString().isEmpty()))
        return QStringLiteral("?");
    return value;
}

int GetEdition() { return 3; }

QString GetEditionCaption() { return {}; }
