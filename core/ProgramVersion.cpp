/*
 * Turns dotted program version texts into numbers and display forms; VersionToInt checks every
 * part it uses and raises std::invalid_argument on bad input.
 */
#include "core/ProgramVersion.h"

#include <QStringList>
#include <limits>
#include <stdexcept>

namespace {

int toInt(const QString& text) {
    bool ok = false;
    // Blanks around a part are allowed, but the part must be a base-10 integer, so "3a" or an
    // empty part throws.
    const int value = text.trimmed().toInt(&ok, 10);
    if (!ok)
        throw std::invalid_argument(QStringLiteral("'%1' er ikke et gyldigt heltal.").arg(text).toStdString());
    return value;
}

} // namespace

int VersionToInt(const QString& versionText) {
    const QStringList parts = versionText.split(QLatin1Char('.'));
    qint64 a = 0, b = 0, c = 0;
    if (parts.size() > 1) {
        // With dots: the first three parts as far as they exist ("3.1" gives a = 3, b = 1).
        a = toInt(parts.at(0));
        b = toInt(parts.at(1));
        if (parts.size() > 2)
            c = toInt(parts.at(2));
    }
    const qint64 d = toInt(parts.last());
    const qint64 number = a * 10000 + b * 1000 + c * 100 + d;
    if (number < std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max())
        throw std::invalid_argument(
            QStringLiteral("'%1' er ikke et gyldigt versionsnummer").arg(versionText).toStdString());
    return int(number);
}

QString PadVersionLastPart(const QString& versionText) {
    QStringList parts = versionText.split(QLatin1Char('.'));
    bool ok = false;
    const int last = parts.last().toInt(&ok);
    // Only a one-character last part below 10 is padded, so "7" becomes "07" while "12" or "-5"
    // stay as they are; a part that is not a number is left alone.
    if (ok && last < 10 && parts.last().size() < 2)
        parts.last() = QLatin1Char('0') + parts.last();
    return parts.join(QLatin1Char('.'));
}

QString VersionDigits(const QString& versionText) {
    QString digits = versionText;
    digits.remove(QLatin1Char('.'));
    return digits;
}
