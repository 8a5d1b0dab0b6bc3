/*
 * Parses version texts of four dot-separated numbers into arrays and orders them. CompareVersions
 * parses both sides with ParseVersion, gives nothing if either fails, and otherwise compares the
 * arrays element by element, so the first number that differs decides.
 */
#include "platform/util/VersionOrder.h"

#include <QStringList>

namespace vak {

namespace {

// True only for a non-empty run of ASCII digits, so a sign, an inner blank or an empty part as in
// "3..1.0" is refused.
bool isDecimal(const QString& part) {
    if (part.isEmpty())
        return false;
    for (const QChar c : part)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

} // namespace

std::optional<VersionParts> ParseVersion(const QString& text) {
    const QStringList parts = text.trimmed().split(QLatin1Char('.'));
    if (parts.size() != 4)
        return std::nullopt;
    VersionParts numbers{};
    for (qsizetype i = 0; i < parts.size(); ++i) {
        bool ok = isDecimal(parts.at(i));
        if (ok)
            numbers[size_t(i)] = parts.at(i).toUInt(&ok);
        if (!ok)
            return std::nullopt;
    }
    return numbers;
}

std::optional<int> CompareVersions(const QString& a, const QString& b) {
    const std::optional<VersionParts> left = ParseVersion(a), right = ParseVersion(b);
    if (!left || !right)
        return std::nullopt;
    return *left < *right ? -1 : *left > *right ? 1 : 0;
}

} // namespace vak
