/*
 * Moves values between three forms: the stored QVariant form of each field type, text for display,
 * and typed text. It also orders values for sorting and filtering. normalizeValue handles incoming
 * values: text bound for a typed column goes through textToValue, other values are coerced by
 * category, and values that cannot convert raise DataSetError. valueToText and textToValue cover
 * the two text directions. compareValues orders values of a known field type, and compareVariants
 * falls back to each QVariant's own runtime type when no field type is at hand.
 */
#include "platform/db/FieldValue.h"

#include "platform/db/DanishCollation.h"
#include "platform/db/DataSetError.h"
#include "platform/util/DateText.h"

#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>

#include <cmath>

namespace vak {

namespace {

// In this file it is used only for date-times that have a time part; whole days go through
// dayMonthYearText instead.
const QString DateFormat = QStringLiteral("dd-MM-yyyy");

// Follows the default locale's decimal mark but omits group separators when formatting, so 1234567
// prints with no thousands marks.
QLocale numberLocale() {
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale;
}

// what: the kind of value with its article, as the message names it ("en gyldig dato").
[[noreturn]] void invalid(const QString& text, const QString& what) {
    // Always throws. The [[noreturn]] mark lets parseBoolean and the textToValue branches end
    // without a return after calling it.
    throw DataSetError(QStringLiteral("'%1' er ikke %2.").arg(text, what));
}

// Every integral QMetaType id counts as a whole number, including the char types, so a QVariant
// holding a short or an unsigned long is handled like qint64.
bool isWholeNumberType(int id) {
    switch (id) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return true;
    default:
        return false;
    }
}

bool isRealType(int id) {
    return id == QMetaType::Double || id == QMetaType::Float;
}

// Classifies a QVariant by its runtime type rather than by a field type. Anything not listed, such
// as lists, maps or nullptr, becomes Other, which normalizeValue refuses for numeric, Boolean and
// date or time targets.
FieldCategory categoryOfVariant(const QVariant& v) {
    const int id = v.typeId();
    if (isWholeNumberType(id))
        return FieldCategory::Integer;
    if (isRealType(id))
        return FieldCategory::Float;
    switch (id) {
    case QMetaType::Bool:
        return FieldCategory::Boolean;
    case QMetaType::QDate:
        return FieldCategory::Date;
    case QMetaType::QTime:
        return FieldCategory::Time;
    case QMetaType::QDateTime:
        return FieldCategory::DateTime;
    case QMetaType::QByteArray:
        return FieldCategory::Bytes;
    case QMetaType::QString:
        return FieldCategory::Text;
    default:
        return FieldCategory::Other;
    }
}

// Picks one representative type per category so valueToText can format a value whose field type is
// unknown. Text and Other both map to String, which formats through QVariant::toString.
FieldType typeOfCategory(FieldCategory c) {
    switch (c) {
    case FieldCategory::Integer:
        return FieldType::LargeInt;
    case FieldCategory::Float:
        return FieldType::Float;
    case FieldCategory::Boolean:
        return FieldType::Boolean;
    case FieldCategory::Date:
        return FieldType::Date;
    case FieldCategory::Time:
        return FieldType::Time;
    case FieldCategory::DateTime:
        return FieldType::DateTime;
    case FieldCategory::Bytes:
        return FieldType::Blob;
    default:
        return FieldType::String;
    }
}

// Tries three patterns in order: day-month-year, then eight digits read as ddMMyyyy, then
// year-month-day with '-'. In the first pattern the two separators may each be '-', '/', '.' or a
// space, and need not match. Parts out of range, such as day 31 in February, give an invalid
// QDate, which callers treat as a failed parse.
QDate parseDate(const QString& text) {
    static const QRegularExpression dmy(QStringLiteral("^(\\d{1,2})[-/. ](\\d{1,2})[-/. ](\\d{4})$"));
    static const QRegularExpression ymd(QStringLiteral("^(\\d{4})-(\\d{1,2})-(\\d{1,2})$"));
    static const QRegularExpression compact(QStringLiteral("^(\\d{2})(\\d{2})(\\d{4})$"));
    QRegularExpressionMatch m = dmy.match(text);
    if (!m.hasMatch())
        m = compact.match(text);
    if (m.hasMatch())
        return QDate(m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt());
    m = ymd.match(text);
    if (m.hasMatch())
        return QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    return {};
}

// Hours take one or two digits, minutes and the optional seconds exactly two, separated by ':' or
// '.'. Missing seconds count as zero. Hour 24 or minute 60 match the pattern but give an invalid
// QTime.
QTime parseTime(const QString& text) {
    static const QRegularExpression hm(QStringLiteral("^(\\d{1,2})[:.](\\d{2})(?:[:.](\\d{2}))?$"));
    const QRegularExpressionMatch m = hm.match(text);
    if (!m.hasMatch())
        return {};
    return QTime(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).isEmpty() ? 0 : m.captured(3).toInt());
}

// Splits at the first space, or at 'T' when no space appears after position zero. With neither,
// the text must be a date alone and becomes midnight of that day. When split, both halves must
// parse, or the result is invalid.
QDateTime parseDateTime(const QString& text) {
    const qsizetype blank = text.indexOf(QLatin1Char(' '));
    const qsizetype tee = text.indexOf(QLatin1Char('T'));
    const qsizetype cut = blank > 0 ? blank : tee;
    if (cut < 0) {
        const QDate d = parseDate(text);
        return d.isValid() ? QDateTime(d, QTime(0, 0)) : QDateTime();
    }
    const QDate d = parseDate(text.left(cut));
    const QTime t = parseTime(text.mid(cut + 1).trimmed());
    return d.isValid() && t.isValid() ? QDateTime(d, t) : QDateTime();
}

// Matching ignores case and surrounding spaces. Only the listed words and '1'/'0' are accepted;
// anything else throws.
QVariant parseBoolean(const QString& text) {
    const QString t = text.trimmed().toLower();
    static const QStringList yes = {QStringLiteral("true"), QStringLiteral("t"),   QStringLiteral("ja"),
                                    QStringLiteral("j"),    QStringLiteral("yes"), QStringLiteral("y"),
                                    QStringLiteral("1")};
    static const QStringList no = {QStringLiteral("false"), QStringLiteral("f"),  QStringLiteral("nej"),
                                   QStringLiteral("n"),     QStringLiteral("no"), QStringLiteral("0")};
    if (yes.contains(t))
        return true;
    if (no.contains(t))
        return false;
    invalid(text, QStringLiteral("en gyldig sandhedsværdi"));
}

// The default locale gets the first try. A text it refuses gets a second try in the C locale, with
// '.' as the decimal mark. Infinity and NaN are refused even if a parser accepted them.
double parseReal(const QString& text) {
    bool ok = false;
    double d = numberLocale().toDouble(text, &ok);
    if (!ok)
        d = QLocale::c().toDouble(text, &ok);
    if (!ok || !std::isfinite(d))
        invalid(text, QStringLiteral("et gyldigt tal"));
    return d;
}

// Builds a three-way result from operator< alone, so it works for QDateTime and QByteArray as well
// as numbers.
template <typename T> int threeWay(const T& a, const T& b) {
    return a < b ? -1 : (b < a ? 1 : 0);
}

} // namespace

// Both an empty QVariant and one holding std::nullptr_t count as null.
bool isNullVariant(const QVariant& v) {
    return !v.isValid() || v.typeId() == QMetaType::Nullptr;
}

// DateTime and TimeStamp share a category. Unknown falls to Other, whose values normalizeValue and
// textToValue pass through unconverted.
FieldCategory fieldCategory(FieldType type) {
    switch (type) {
    case FieldType::String:
    case FieldType::FixedChar:
    case FieldType::WideString:
    case FieldType::Memo:
    case FieldType::FmtMemo:
        return FieldCategory::Text;
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::Word:
    case FieldType::AutoInc:
    case FieldType::LargeInt:
        return FieldCategory::Integer;
    case FieldType::Float:
    case FieldType::Currency:
    case FieldType::BCD:
        return FieldCategory::Float;
    case FieldType::Boolean:
        return FieldCategory::Boolean;
    case FieldType::Date:
        return FieldCategory::Date;
    case FieldType::Time:
        return FieldCategory::Time;
    case FieldType::DateTime:
    case FieldType::TimeStamp:
        return FieldCategory::DateTime;
    case FieldType::Bytes:
    case FieldType::VarBytes:
    case FieldType::Blob:
    case FieldType::Graphic:
        return FieldCategory::Bytes;
    default:
        return FieldCategory::Other;
    }
}

bool isMemoType(FieldType type) {
    return type == FieldType::Memo || type == FieldType::FmtMemo;
}
// Boolean is not numeric here.
bool isNumericType(FieldType type) {
    const FieldCategory c = fieldCategory(type);
    return c == FieldCategory::Integer || c == FieldCategory::Float;
}

QVariant normalizeValue(FieldType type, const QVariant& value) {
    if (isNullVariant(value))
        return {};
    const FieldCategory target = fieldCategory(type);
    const FieldCategory source = categoryOfVariant(value);
    const int id = value.typeId();
    // Text arriving for a typed column is parsed as typed input. It is trimmed first, except for
    // Bytes, which keep their spaces. For example, ' 42 ' for an Integer column becomes qint64 42,
    // and 'abc' throws.
    if (source == FieldCategory::Text && target != FieldCategory::Text && target != FieldCategory::Other) {
        const QString text = value.toString();
        return textToValue(type, target == FieldCategory::Bytes ? text : text.trimmed());
    }
    switch (target) {
    case FieldCategory::Text:
        if (id == QMetaType::QString)
            return value;
        // A non-text value becomes text through the formatting of its own category, so a bool
        // becomes "True" and a double uses the locale's decimal mark.
        return valueToText(typeOfCategory(source), value);
    case FieldCategory::Integer:
        if (id == QMetaType::LongLong)
            return value;
        if (source == FieldCategory::Integer || source == FieldCategory::Boolean)
            return QVariant(value.toLongLong());
        // Reals round to the nearest whole number with halves away from zero: 2.5 gives 3 and -2.5
        // gives -3.
        if (source == FieldCategory::Float)
            return QVariant(qint64(std::llround(value.toDouble())));
        break;
    case FieldCategory::Float:
        if (id == QMetaType::Double)
            return value;
        if (source == FieldCategory::Integer || source == FieldCategory::Float)
            return QVariant(value.toDouble());
        break;
    case FieldCategory::Boolean:
        if (id == QMetaType::Bool)
            return value;
        // Any non-zero number is true, so 0.1 gives true.
        if (source == FieldCategory::Integer || source == FieldCategory::Float)
            return QVariant(value.toDouble() != 0.0);
        break;
    case FieldCategory::Date:
        // An invalid QDate is stored as null rather than kept; the Time and DateTime cases below
        // do the same.
        if (id == QMetaType::QDate)
            return value.toDate().isValid() ? value : QVariant();
        // Keeps only the date part; any time of day is dropped.
        if (source == FieldCategory::DateTime)
            return value.toDateTime().date();
        break;
    case FieldCategory::Time:
        if (id == QMetaType::QTime)
            return value.toTime().isValid() ? value : QVariant();
        if (source == FieldCategory::DateTime)
            return value.toDateTime().time();
        break;
    case FieldCategory::DateTime:
        if (id == QMetaType::QDateTime)
            return value.toDateTime().isValid() ? value : QVariant();
        // A date widens to midnight of that day.
        if (source == FieldCategory::Date)
            return QDateTime(value.toDate(), QTime(0, 0));
        break;
    case FieldCategory::Bytes:
        if (id == QMetaType::QByteArray)
            return value;
        // Any other source, numbers included, is stored as the UTF-8 bytes of its text form.
        return value.toString().toUtf8();
    case FieldCategory::Other:
        return value;
    }
    // Reached only when a case above breaks out. For example, a QTime given to an Integer column
    // or a QDate given to a Boolean column ends here.
    throw DataSetError(QStringLiteral("Værdien '%1' passer ikke til feltets type.").arg(value.toString()));
}

// Formats by the field type's category, not by the QVariant's own type, so a QString "7" in an
// Integer field is read through toLongLong.
QString valueToText(FieldType type, const QVariant& value) {
    if (isNullVariant(value))
        return {};
    switch (fieldCategory(type)) {
    case FieldCategory::Integer:
        return QString::number(value.toLongLong());
    case FieldCategory::Float:
        // Uses fifteen significant digits in 'g' form. 0.1 prints as 0.1 without its binary tail,
        // and very large or very small values switch to exponent form.
        return numberLocale().toString(value.toDouble(), 'g', 15);
    case FieldCategory::Boolean:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case FieldCategory::Date:
        return dayMonthYearText(value.toDate());
    case FieldCategory::Time:
        return clockText(value.toTime());
    case FieldCategory::DateTime: {
        const QDateTime dt = value.toDateTime();
        // A date-time at exactly midnight prints as a date alone, matching parseDateTime, which
        // reads a date alone as midnight.
        if (dt.time() == QTime(0, 0))
            return dayMonthYearText(dt.date());
        return dt.toString(DateFormat + QStringLiteral(" hh:mm:ss"));
    }
    case FieldCategory::Bytes:
        return QString::fromUtf8(value.toByteArray());
    default:
        return value.toString();
    }
}

QVariant textToValue(FieldType type, const QString& text) {
    const FieldCategory category = fieldCategory(type);
    // Text and Other keep the text exactly as given, spaces included. An empty text stays an empty
    // text, not null.
    if (category == FieldCategory::Text || category == FieldCategory::Other)
        return text;
    // Bytes keep their spaces too; only a fully empty text is null.
    if (category == FieldCategory::Bytes)
        return text.isEmpty() ? QVariant() : QVariant(text.toUtf8());
    // For every remaining category, whitespace-only input is null rather than an error.
    const QString t = text.trimmed();
    if (t.isEmpty())
        return {};
    switch (category) {
    case FieldCategory::Integer: {
        bool ok = false;
        // toLongLong accepts an optional sign but no decimal mark or grouping, so "1.0" and "1
        // 000" throw.
        const qint64 n = t.toLongLong(&ok);
        if (!ok)
            invalid(t, QStringLiteral("et gyldigt heltal"));
        return n;
    }
    case FieldCategory::Float:
        return parseReal(t);
    case FieldCategory::Boolean:
        return parseBoolean(t);
    case FieldCategory::Date: {
        const QDate d = parseDate(t);
        if (!d.isValid())
            invalid(t, QStringLiteral("en gyldig dato"));
        return d;
    }
    case FieldCategory::Time: {
        const QTime tm = parseTime(t);
        if (!tm.isValid())
            invalid(t, QStringLiteral("et gyldigt klokkeslæt"));
        return tm;
    }
    case FieldCategory::DateTime: {
        const QDateTime dt = parseDateTime(t);
        if (!dt.isValid())
            invalid(t, QStringLiteral("et gyldigt tidspunkt"));
        return dt;
    }
    default:
        return t;
    }
}

// The Danish collation decides first. Only when it calls two texts equal and case matters does
// QString's code-unit order break the tie, which keeps the order total. QString::compare may
// return any negative or positive number, not only -1 or 1.
int compareText(const QString& a, const QString& b, bool caseInsensitive) {
    const int c = DanishCollation::compare(a, b);
    if (c != 0 || caseInsensitive)
        return c;
    return a.compare(b);
}

// Null sorts before every value, and two nulls are equal. Each category compares by its own key:
// dates by Julian day, times by milliseconds since midnight, Booleans false before true. Values
// are read with the category's conversion, so a QString held in an Integer field compares as its
// number.
int compareValues(FieldType type, const QVariant& a, const QVariant& b, bool caseInsensitive) {
    const bool an = isNullVariant(a), bn = isNullVariant(b);
    if (an || bn)
        return an == bn ? 0 : (an ? -1 : 1);
    switch (fieldCategory(type)) {
    case FieldCategory::Text:
        return compareText(a.toString(), b.toString(), caseInsensitive);
    case FieldCategory::Integer:
        return threeWay(a.toLongLong(), b.toLongLong());
    case FieldCategory::Float:
        return threeWay(a.toDouble(), b.toDouble());
    case FieldCategory::Boolean:
        return threeWay(a.toBool(), b.toBool());
    case FieldCategory::Date:
        return threeWay(a.toDate().toJulianDay(), b.toDate().toJulianDay());
    case FieldCategory::Time:
        return threeWay(a.toTime().msecsSinceStartOfDay(), b.toTime().msecsSinceStartOfDay());
    case FieldCategory::DateTime:
        return threeWay(a.toDateTime(), b.toDateTime());
    case FieldCategory::Bytes:
        return threeWay(a.toByteArray(), b.toByteArray());
    default:
        return compareVariants(a, b, caseInsensitive);
    }
}

// Numbers and Booleans compare numerically across types. If either side is a real, both go through
// double; otherwise both go through qint64. So true equals 1, and 2 sorts below 2.5. Pairs in the
// same category reuse compareValues, while mixed or Other pairs fall back to comparing their text
// forms.
int compareVariants(const QVariant& a, const QVariant& b, bool caseInsensitive) {
    const bool an = isNullVariant(a), bn = isNullVariant(b);
    if (an || bn)
        return an == bn ? 0 : (an ? -1 : 1);
    const FieldCategory ca = categoryOfVariant(a), cb = categoryOfVariant(b);
    const bool numeric = (ca == FieldCategory::Integer || ca == FieldCategory::Float || ca == FieldCategory::Boolean) &&
                         (cb == FieldCategory::Integer || cb == FieldCategory::Float || cb == FieldCategory::Boolean);
    if (numeric) {
        if (ca == FieldCategory::Float || cb == FieldCategory::Float)
            return threeWay(a.toDouble(), b.toDouble());
        return threeWay(a.toLongLong(), b.toLongLong());
    }
    if (ca == cb && ca != FieldCategory::Other)
        return compareValues(typeOfCategory(ca), a, b, caseInsensitive);
    return compareText(a.toString(), b.toString(), caseInsensitive);
}

} // namespace vak
