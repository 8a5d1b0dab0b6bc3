/*
 * Formats a measure value as text from a format string, using Danish separators, a decimal count
 * from the format and thousands grouping only when the format asks for it.
 */
#include "platform/pivot/PivotNumberFormat.h"

#include <QLocale>

#include <cmath>

namespace vak {

QString FormatPivotNumber(double value, const QString& format) {
    const int point = int(format.indexOf(QLatin1Char('.')));
    // The decimals are the characters after the first '.', so "#,##0.00" gives 8 - 5 - 1 = 2; a
    // format with no point gives 0.
    const int decimals = point < 0 ? 0 : int(format.size()) - point - 1;
    QLocale danish(QLocale::Danish, QLocale::Denmark);
    const QString integerPart = point < 0 ? format : format.left(point);
    if (!integerPart.contains(QLatin1Char(',')))
        danish.setNumberOptions(QLocale::OmitGroupSeparator);
    // A value that rounds to zero shows without a sign.
    if (std::abs(value) * std::pow(10.0, decimals) < 0.5)
        value = 0.0;
    return danish.toString(value, 'f', decimals);
}

} // namespace vak
