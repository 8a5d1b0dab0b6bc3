#include "surveys/assessments/EmptyDateU.h"

#include "core/datamodule/DataModuleHelpers.h"

namespace {

// The first character of the short date format that is not a day, month or year letter.
QChar dateSeparator() {
    for (const QChar c : ShortDateFormat())
        if (c != QLatin1Char('d') && c != QLatin1Char('M') && c != QLatin1Char('y'))
            return c;
    return QLatin1Char('-');
}

} // namespace

const QString& EmptyDateText() {
    static const QString text =
        QStringLiteral("00") + dateSeparator() + QStringLiteral("00") + dateSeparator() + QStringLiteral("0000");
    return text;
}

bool IsEmptyDateText(const QString& text) {
    return text == EmptyDateText();
}
