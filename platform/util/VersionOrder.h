#pragma once
// Program versions "a.b.c.d" in order: the four numbers compared one after the other, so 3.1.10.0
// comes after 3.1.9.9 and 3.0.99.0 before 3.1.3.7, and 3.1.3.7 and 3.1.3.07 are one version.
#include <QString>

#include <array>
#include <optional>

namespace vak {

using VersionParts = std::array<quint32, 4>;

// The four numbers of a version text (blanks around it allowed); nothing when the text has not four
// dot-separated parts of decimal digits or a part does not fit 32 bits.
std::optional<VersionParts> ParseVersion(const QString& text);

// Below 0, 0 or above 0 as version a comes before, is, or comes after version b; nothing when
// either is malformed.
std::optional<int> CompareVersions(const QString& a, const QString& b);

} // namespace vak
