/*
 * Converts values between their caller form (QVariant of Qt date, time, number, bool, text or
 * bytes) and the form stored in SQLite, and builds SQLite literals for column defaults. toStorage
 * chooses a conversion by the column's FieldType and falls back to untyped, which goes only by the
 * value's own type. fromStorage, fromStorageInteger and fromStorageText go the other way. They
 * parse the ISO-like date texts first with the fast positional readers and only then with
 * QDate/QTime/QDateTime::fromString. Numeric dates are read as day serials, counted from
 * serialEpoch with the fraction as the time of day.
 */
#include "platform/db/StorageValue.h"

#include "platform/db/FieldValue.h"
#include "platform/util/DateText.h"

#include <QByteArray>
#include <cmath>
#include <optional>

namespace vak::StorageValue {

namespace {

// Day zero of the serials: serial 0 is midnight on this date, and whole days are added to it.
const QDate serialEpoch(1899, 12, 30);

// Integer-like metatypes only; Bool, Double and Float are excluded and handled separately by
// callers.
bool isWholeNumber(const QVariant& v) {
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::Short:
    case QMetaType::UShort:
        return true;
    default:
        return false;
    }
}

bool isNumber(const QVariant& v) {
    return isWholeNumber(v) || v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float;
}

// Stored form chosen by the value's own type. Bools become 0/1, dates and times become the same
// texts toStorage writes, and strings and byte arrays are kept. Any other whole number becomes
// qint64, and anything else becomes its toString text.
QVariant untyped(const QVariant& v) {
    switch (v.typeId()) {
    case QMetaType::Bool:
        return qint64(v.toBool() ? 1 : 0);
    case QMetaType::QDate:
        return dateText(v.toDate());
    case QMetaType::QTime:
        return timeText(v.toTime());
    case QMetaType::QDateTime:
        return dateTimeText(v.toDateTime());
    case QMetaType::Double:
    case QMetaType::Float:
        return v.toDouble();
    case QMetaType::QByteArray:
        return v;
    case QMetaType::QString:
        return v;
    default:
        if (isNumber(v))
            return v.toLongLong();
        return v.toString();
    }
}

// Accepts TRUE/T/1/Y and FALSE/F/0/N after trimming, in any case, and treats blank text as false.
// Any other text, such as "yes", gives nullopt so callers keep the original value.
std::optional<bool> boolFromText(const QString& text) {
    const QString t = text.trimmed().toUpper();
    if (t == QLatin1String("TRUE") || t == QLatin1String("T") || t == QLatin1String("1") || t == QLatin1String("Y"))
        return true;
    if (t == QLatin1String("FALSE") || t == QLatin1String("F") || t == QLatin1String("0") || t == QLatin1String("N") ||
        t.isEmpty())
        return false;
    return std::nullopt;
}

} // namespace

QString dateText(const QDate& d) {
    return yearMonthDayText(d);
}

// Drops zero seconds: 09:05:00 gives "09:05", but 09:05:30 or any nonzero milliseconds give
// "09:05:30"; milliseconds themselves are never written.
QString timeText(const QTime& t) {
    return t.second() == 0 && t.msec() == 0 ? t.toString(QStringLiteral("hh:mm"))
                                            : t.toString(QStringLiteral("hh:mm:ss"));
}

QString dateTimeText(const QDateTime& dt) {
    return dt.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

namespace {

// Overloads let the fast readers below index either a QString or UTF-8 bytes with the same code.
char16_t unit(QChar c) {
    return c.unicode();
}
char16_t unit(char c) {
    return char16_t(uchar(c));
}

// Digits at [pos, pos + count) as a number; -1 when any is not a digit.
template <typename Text> int digits(const Text& s, int pos, int count) {
    int n = 0;
    for (int i = pos; i < pos + count; ++i) {
        const char16_t c = unit(s[i]);
        if (c < u'0' || c > u'9')
            return -1;
        n = n * 10 + (c - u'0');
    }
    return n;
}

// The stored forms, read without the general parser: yyyy-mm-dd, hh:mm[:ss], yyyy-mm-dd hh:mm:ss.
// Text is a QString or UTF-8 bytes (the forms are ASCII).
template <typename Text> QDate fastDate(const Text& s) {
    // Only the separators and the length are checked here. Out-of-range parts such as month 13
    // give an invalid QDate, which sends parseDate on to its general parser.
    if (s.size() < 10 || unit(s[4]) != u'-' || unit(s[7]) != u'-')
        return {};
    const int y = digits(s, 0, 4), m = digits(s, 5, 2), d = digits(s, 8, 2);
    return y < 0 || m < 0 || d < 0 ? QDate() : QDate(y, m, d);
}

// The text from pos on must be exactly "hh:mm" (5 characters) or "hh:mm:ss" (8 characters).
// Seconds default to 0, and fastDateTime calls this with pos 11 so the time part of a 19-character
// text has length 8.
template <typename Text> QTime fastTime(const Text& s, int pos) {
    const int length = int(s.size()) - pos;
    if ((length != 5 && length != 8) || unit(s[pos + 2]) != u':')
        return {};
    const int h = digits(s, pos, 2), m = digits(s, pos + 3, 2);
    int sec = 0;
    if (length == 8) {
        if (unit(s[pos + 5]) != u':')
            return {};
        sec = digits(s, pos + 6, 2);
    }
    return h < 0 || m < 0 || sec < 0 ? QTime() : QTime(h, m, sec);
}

template <typename Text> QDateTime fastDateTime(const Text& s) {
    // Exactly "yyyy-mm-dd hh:mm:ss"; text with milliseconds, a 'T' separator or surrounding spaces
    // gets an invalid result and is left to parseDateTime's fallbacks.
    if (s.size() != 19 || unit(s[10]) != u' ')
        return {};
    const QDate d = fastDate(s);
    const QTime t = fastTime(s, 11);
    return d.isValid() && t.isValid() ? QDateTime(d, t) : QDateTime();
}

} // namespace

// The fast path runs only for 10-character text. Otherwise left(10) lets a full date-time text
// still yield its date, and dd-MM-yyyy is the last format tried.
QDate parseDate(const QString& text) {
    if (text.size() == 10) {
        const QDate fast = fastDate(text);
        if (fast.isValid())
            return fast;
    }
    const QString t = text.trimmed();
    QDate d = QDate::fromString(t.left(10), QStringLiteral("yyyy-MM-dd"));
    if (!d.isValid())
        d = QDate::fromString(t, QStringLiteral("dd-MM-yyyy"));
    return d;
}

QTime parseTime(const QString& text) {
    const QTime fast = fastTime(text, 0);
    if (fast.isValid())
        return fast;
    const QString t = text.trimmed();
    QTime time = QTime::fromString(t, QStringLiteral("hh:mm"));
    if (!time.isValid())
        time = QTime::fromString(t, QStringLiteral("hh:mm:ss"));
    if (!time.isValid())
        time = QTime::fromString(t, QStringLiteral("hh:mm:ss.zzz"));
    // A date-time text is cut after the 11 characters of the date and separator. The remaining
    // text is shorter than 19 characters, so the recursion stops after one level.
    if (!time.isValid() && t.size() >= 19) // a date-time text: take its time
        time = parseTime(t.mid(11));
    return time;
}

QDateTime parseDateTime(const QString& text) {
    if (const QDateTime fast = fastDateTime(text); fast.isValid())
        return fast;
    const QString t = text.trimmed();
    QDateTime dt = QDateTime::fromString(t, QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    if (!dt.isValid())
        dt = QDateTime::fromString(t, QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz"));
    if (!dt.isValid())
        dt = QDateTime::fromString(t, QStringLiteral("yyyy-MM-ddThh:mm:ss"));
    if (!dt.isValid())
        dt = QDateTime::fromString(t, QStringLiteral("yyyy-MM-dd hh:mm"));
    // A text holding only a date becomes that date at midnight.
    if (!dt.isValid()) {
        const QDate d = parseDate(t);
        if (d.isValid())
            dt = QDateTime(d, QTime(0, 0));
    }
    return dt;
}

// floor keeps negative serials right: -0.25 gives days = -1 and fraction 0.75, i.e. 18:00 on the
// day before the epoch. 1.5 gives 12:00 one day after it. The fraction is rounded to whole
// milliseconds.
QDateTime fromDaySerial(double serial) {
    const double days = std::floor(serial);
    const qint64 msecs = qRound64((serial - days) * 86400000.0);
    return QDateTime(serialEpoch.addDays(qint64(days)), QTime(0, 0)).addMSecs(msecs);
}

// Inverse of fromDaySerial to the millisecond; the QDateTime's time zone plays no part, only its
// date and time fields.
double toDaySerial(const QDateTime& dt) {
    const double days = double(serialEpoch.daysTo(dt.date()));
    return days + double(dt.time().msecsSinceStartOfDay()) / 86400000.0;
}

// Date, time, Boolean, byte and unknown types always return false, so their values always go
// through toStorage.
bool isStoredForm(const QVariant& v, FieldType type) {
    switch (type) {
    case FieldType::String:
    case FieldType::FixedChar:
    case FieldType::WideString:
    case FieldType::Memo:
    case FieldType::FmtMemo:
        return v.typeId() == QMetaType::QString;
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::Word:
    case FieldType::AutoInc:
    case FieldType::LargeInt:
        return isWholeNumber(v);
    case FieldType::Float:
    case FieldType::Currency:
    case FieldType::BCD:
        return v.typeId() == QMetaType::Double;
    default:
        return false;
    }
}

// Null or invalid input always stores as null. Each case either returns a converted value or
// breaks to untyped at the end. Text that does not parse is returned unchanged, so it is stored as
// typed rather than lost.
QVariant toStorage(const QVariant& v, FieldType type) {
    if (!v.isValid() || v.isNull())
        return QVariant();
    switch (type) {
    case FieldType::Date:
        if (v.typeId() == QMetaType::QDate)
            return dateText(v.toDate());
        if (v.typeId() == QMetaType::QDateTime)
            return dateText(v.toDateTime().date());
        // Numbers in a date column are read as day serials and lose their time fraction.
        if (isNumber(v))
            return dateText(fromDaySerial(v.toDouble()).date());
        if (v.typeId() == QMetaType::QString) {
            const QDate d = parseDate(v.toString());
            return d.isValid() ? QVariant(dateText(d)) : v;
        }
        break;
    case FieldType::Time:
        if (v.typeId() == QMetaType::QTime)
            return timeText(v.toTime());
        if (v.typeId() == QMetaType::QDateTime)
            return timeText(v.toDateTime().time());
        if (isNumber(v))
            return timeText(fromDaySerial(v.toDouble()).time());
        break;
    case FieldType::DateTime:
    case FieldType::TimeStamp:
        if (v.typeId() == QMetaType::QDateTime)
            return dateTimeText(v.toDateTime());
        if (v.typeId() == QMetaType::QDate)
            return dateTimeText(QDateTime(v.toDate(), QTime(0, 0)));
        if (isNumber(v))
            return dateTimeText(fromDaySerial(v.toDouble()));
        if (v.typeId() == QMetaType::QString) {
            const QDateTime dt = parseDateTime(v.toString());
            return dt.isValid() ? QVariant(dateTimeText(dt)) : v;
        }
        break;
    case FieldType::Boolean:
        if (v.typeId() == QMetaType::QString) {
            const auto b = boolFromText(v.toString());
            // Recognised words store as 0/1; other text such as "yes" is kept as text.
            return b ? QVariant(qint64(*b ? 1 : 0)) : v;
        }
        if (isNumber(v) || v.typeId() == QMetaType::Bool)
            return qint64(v.toDouble() != 0.0 ? 1 : 0);
        break;
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::Word:
    case FieldType::AutoInc:
    case FieldType::LargeInt:
        if (v.typeId() == QMetaType::QString) {
            bool ok = false;
            const qint64 n = v.toString().trimmed().toLongLong(&ok);
            return ok ? QVariant(n) : v;
        }
        if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float) {
            const double d = v.toDouble();
            // Whole doubles become integers (3.0 gives 3); a fraction such as 3.5 is kept as a
            // double rather than truncated.
            return d == std::floor(d) ? QVariant(qint64(d)) : QVariant(d);
        }
        break;
    case FieldType::Float:
    case FieldType::Currency:
    case FieldType::BCD:
        if (v.typeId() == QMetaType::QString) {
            bool ok = false;
            const double d = v.toString().trimmed().toDouble(&ok);
            return ok ? QVariant(d) : v;
        }
        if (isNumber(v) || v.typeId() == QMetaType::Bool)
            return v.toDouble();
        break;
    case FieldType::String:
    case FieldType::FixedChar:
    case FieldType::WideString:
    case FieldType::Memo:
    case FieldType::FmtMemo:
        if (v.typeId() == QMetaType::QByteArray)
            return QString::fromUtf8(v.toByteArray());
        // Bools become the same words boolFromText accepts, so a Boolean read back from text still
        // converts.
        if (v.typeId() == QMetaType::Bool)
            return v.toBool() ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
        if (v.typeId() == QMetaType::QString)
            return v;
        // Other types take the untyped text, so a QDate stored in a text column becomes
        // yyyy-mm-dd.
        return untyped(v).toString();
    case FieldType::Bytes:
    case FieldType::VarBytes:
    case FieldType::Blob:
    case FieldType::Graphic:
        // Text in a byte column is stored as its UTF-8 bytes.
        if (v.typeId() == QMetaType::QString)
            return v.toString().toUtf8();
        return v.toByteArray();
    case FieldType::Unknown:
        break;
    }
    return untyped(v);
}

// Text is parsed for date, time, Boolean and integer columns and kept raw when it does not parse.
// Numbers in date and time columns are read as day serials.
QVariant fromStorage(const QVariant& raw, FieldType type) {
    if (raw.isNull())
        return QVariant();
    const bool isText = raw.typeId() == QMetaType::QString;
    switch (type) {
    case FieldType::Date:
        if (isText) {
            const QDate d = parseDate(raw.toString());
            return d.isValid() ? QVariant(d) : raw;
        }
        return fromDaySerial(raw.toDouble()).date();
    case FieldType::Time:
        if (isText) {
            const QTime t = parseTime(raw.toString());
            return t.isValid() ? QVariant(t) : raw;
        }
        return fromDaySerial(raw.toDouble()).time();
    case FieldType::DateTime:
    case FieldType::TimeStamp:
        if (isText) {
            const QDateTime dt = parseDateTime(raw.toString());
            return dt.isValid() ? QVariant(dt) : raw;
        }
        return fromDaySerial(raw.toDouble());
    case FieldType::Boolean:
        if (isText) {
            const auto b = boolFromText(raw.toString());
            return b ? QVariant(*b) : raw;
        }
        return raw.toDouble() != 0.0;
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::Word:
    case FieldType::AutoInc:
    case FieldType::LargeInt:
        // Conversion to qint64 truncates toward zero, so 2.9 reads back as 2.
        if (raw.typeId() == QMetaType::Double)
            return qint64(raw.toDouble());
        if (isText) {
            bool ok = false;
            const qint64 n = raw.toString().trimmed().toLongLong(&ok);
            return ok ? QVariant(n) : raw;
        }
        return raw;
    case FieldType::Float:
    case FieldType::Currency:
    case FieldType::BCD:
        if (raw.typeId() == QMetaType::LongLong)
            return raw.toDouble();
        return raw;
    case FieldType::String:
    case FieldType::FixedChar:
    case FieldType::WideString:
    case FieldType::Memo:
    case FieldType::FmtMemo:
        if (raw.typeId() == QMetaType::QByteArray)
            return QString::fromUtf8(raw.toByteArray());
        return raw.toString();
    default:
        return raw;
    }
}

// Takes a shortcut for the plain categories and passes everything else, dates included, through
// fromStorage with the value wrapped.
QVariant fromStorageInteger(qint64 raw, FieldType type) {
    switch (fieldCategory(type)) {
    case FieldCategory::Integer:
        return raw;
    case FieldCategory::Float:
        return double(raw);
    case FieldCategory::Boolean:
        return raw != 0;
    case FieldCategory::Text:
        return QString::number(raw);
    default:
        return fromStorage(QVariant(raw), type);
    }
}

// For dates and times this tries the fast readers on the raw UTF-8 bytes, which works because the
// stored forms are ASCII. Any other text is decoded and goes through fromStorage.
QVariant fromStorageText(QByteArrayView utf8, FieldType type) {
    switch (fieldCategory(type)) {
    case FieldCategory::Text:
        return QString::fromUtf8(utf8);
    case FieldCategory::Date:
        if (utf8.size() == 10)
            if (const QDate d = fastDate(utf8); d.isValid())
                return d;
        break;
    case FieldCategory::Time:
        if (const QTime t = fastTime(utf8, 0); t.isValid())
            return t;
        break;
    case FieldCategory::DateTime:
        if (const QDateTime dt = fastDateTime(utf8); dt.isValid())
            return dt;
        break;
    default:
        break;
    }
    return fromStorage(QVariant(QString::fromUtf8(utf8)), type);
}

// The four keywords are matched case-insensitively after trimming. The date and time keywords
// become parenthesised SQLite expressions in local time, since SQLite accepts expression defaults
// only in parentheses.
QString defaultLiteral(const QString& defaultText, FieldType type) {
    const QString upper = defaultText.trimmed().toUpper();
    if (upper == QLatin1String("NULL"))
        return QStringLiteral("NULL");
    if (upper == QLatin1String("CURRENT_DATE"))
        return QStringLiteral("(date('now','localtime'))");
    if (upper == QLatin1String("CURRENT_TIME"))
        return QStringLiteral("(strftime('%H:%M','now','localtime'))");
    if (upper == QLatin1String("CURRENT_TIMESTAMP"))
        return QStringLiteral("(datetime('now','localtime'))");
    // Other defaults are converted as a value of the column type. "TRUE" for a Boolean column
    // gives 1, "42" for an integer gives 42, and doubles use 17 significant digits so the literal
    // reads back to the same value.
    const QVariant stored = toStorage(QVariant(defaultText), type);
    if (stored.typeId() == QMetaType::LongLong)
        return QString::number(stored.toLongLong());
    if (stored.typeId() == QMetaType::Double)
        return QString::number(stored.toDouble(), 'g', 17);
    QString text = stored.toString();
    // Quotes are doubled for a SQLite string literal: it's becomes 'it''s'.
    text.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + text + QLatin1Char('\'');
}

} // namespace vak::StorageValue
