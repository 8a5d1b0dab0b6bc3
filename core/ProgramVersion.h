#pragma once
// Program version texts and numbers: "3.1.3.7" is version number 31307 and shows as "3.1.3.07".
#include <QString>

// a·10000 + b·1000 + c·100 + d of the version text "a.b.c.d": the first three dot-separated parts
// (0 when missing) and whatever follows the last dot (the whole text when it has none).
// Throws std::invalid_argument for a part that is not a decimal integer or a number beyond 32 bits.
int VersionToInt(const QString& versionText);

// The version text with its last part written with at least two digits ("3.1.3.7" -> "3.1.3.07").
QString PadVersionLastPart(const QString& versionText);

// The version text without its dots ("3.1.3.07" -> "31307").
QString VersionDigits(const QString& versionText);
