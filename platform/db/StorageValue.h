#pragma once
// Conversion between caller values (QVariant) and the stored form: dates as ISO text
// (yyyy-mm-dd, hh:mm, yyyy-mm-dd hh:mm:ss), Booleans as 0/1.
#include "platform/db/FieldType.h"

#include <QByteArrayView>
#include <QDate>
#include <QDateTime>
#include <QTime>
#include <QVariant>

namespace vak::StorageValue {

// Stored form of a value for a column of `type` (FieldType::Unknown: by the value's own type).
QVariant toStorage(const QVariant& value, FieldType type = FieldType::Unknown);
// True when `value` is already in the stored form for a column of `type` (text in a text column, a whole
// number in an integer column, a floating-point number in a floating-point column), so that binding it
// stores what binding toStorage(value, type) would.
bool isStoredForm(const QVariant& value, FieldType type);
// Caller form of a raw stored value (null, qint64, double, QString, QByteArray) for a column of `type`.
QVariant fromStorage(const QVariant& raw, FieldType type);
// The same for a stored integer and for stored text given as UTF-8, without an intermediate value.
QVariant fromStorageInteger(qint64 raw, FieldType type);
QVariant fromStorageText(QByteArrayView utf8, FieldType type);

QString dateText(const QDate& date);
QString timeText(const QTime& time);
QString dateTimeText(const QDateTime& dateTime);
QDate parseDate(const QString& text); // invalid when the text is no date
QTime parseTime(const QString& text);
QDateTime parseDateTime(const QString& text);

// Day numbers counted from 1899-12-30 (the platform's date serials), fractions are the time of day.
QDateTime fromDaySerial(double serial);
double toDaySerial(const QDateTime& dateTime);

// A literal of the dialect for a column default, as SQLite literal text ("0", "'-'", "NULL").
QString defaultLiteral(const QString& defaultText, FieldType type);

} // namespace vak::StorageValue
