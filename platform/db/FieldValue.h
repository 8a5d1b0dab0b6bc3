#pragma once
// Value rules per field type: the stored QVariant form, text conversion and ordering.
#include "platform/db/FieldType.h"

#include <QString>

#include <QVariant>

namespace vak {

enum class FieldCategory { Text, Integer, Float, Boolean, Date, Time, DateTime, Bytes, Other };

FieldCategory fieldCategory(FieldType type);
bool isMemoType(FieldType type);
bool isNumericType(FieldType type);
// No value, or an explicit null.
bool isNullVariant(const QVariant& v);

// The value in the stored form of the type: text as QString, whole numbers as qint64, reals as
// double, Booleans as bool, dates as QDate, times as QTime, date-times as QDateTime, blobs as
// QByteArray, null as QVariant(). Throws DataSetError when the value does not convert.
QVariant normalizeValue(FieldType type, const QVariant& value);

// The value as text: dates day-month-year joined by "-", times hh:mm, Booleans "True"/"False".
QString valueToText(FieldType type, const QVariant& value);

// Text typed for a field of the type; an empty text is null except for text fields.
// Throws DataSetError with the usual "is not a valid ... value" message.
QVariant textToValue(FieldType type, const QString& text);

// Danish order; without caseInsensitive, texts equal but for case are told apart (binary order).
int compareText(const QString& a, const QString& b, bool caseInsensitive);

// Orders two stored values of one type; null sorts first. Text compares by the Danish collation.
int compareValues(FieldType type, const QVariant& a, const QVariant& b, bool caseInsensitive);

// Orders values of any stored form (used where no field type is at hand).
int compareVariants(const QVariant& a, const QVariant& b, bool caseInsensitive);

} // namespace vak
