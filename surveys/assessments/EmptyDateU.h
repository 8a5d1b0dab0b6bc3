#pragma once
// The text a date mask edit shows when no date is entered: "00", the date separator, "00", the date
// separator, "0000". The breeding-pair editors treat a box showing it as holding no date.
#include <QString>

// Built once, from the program's short date format.
const QString& EmptyDateText();

// True when the box text stands for "no date".
bool IsEmptyDateText(const QString& text);
