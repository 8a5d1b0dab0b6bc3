#pragma once
// The values the upload statements send for local fields: null stays null, whole numbers go as
// integers, dates and date-times as they are, Booleans as 1 or 0, a text that is empty or only blanks
// as null and any other text as it stands. A time column sends "00:00" for null and its text
// otherwise. Any other field type is refused with "Unsupported datatype in resultset !!".
#include <QVariant>

namespace vak {
class Field;
}

QVariant UploadValue(const vak::Field& field);
QVariant UploadTime(const vak::Field& field);
