/*
 * Converts field values to display text and tests them, and supplies the edition constants used in
 * the caption; no routine keeps any state.
 */
#include "core/datamodule/DataModuleHelpers.h"

#include "platform/util/DateText.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <cmath>

QString ShortDateFormat() {
    return QStringLiteral("dd-MM-yyyy");
}

QString VariantToText(const QVariant& value) {
    if (value.isNull() || !value.isValid())
        return {};
    switch (value.typeId()) {
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return QString::number(value.toLongLong());
    case QMetaType::Float:
        // llround rounds halves away from zero: 2.5f gives "3" and -2.5f gives "-3".
        return QString::number(std::llround(value.toFloat()));
    case QMetaType::Double: {
        QLocale danish(QLocale::Danish, QLocale::Denmark);
        danish.setNumberOptions(QLocale::OmitGroupSeparator);
        // The Danish locale writes a comma as the decimal separator, and grouping is turned off;
        // 'g' with 15 significant digits drops trailing zeros, so 1234.50 becomes "1234,5".
        return danish.toString(value.toDouble(), 'g', 15);
    }
    case QMetaType::QDate:
        return vak::dayMonthYearText(value.toDate());
    case QMetaType::QDateTime:
        return vak::dayMonthYearText(value.toDateTime().date());
    case QMetaType::QString:
        return value.toString();
    default:
        return {};
    }
}

QString PadLeft(const QString& text, int width, QChar padChar) {
    if (text.size() > width)
        return text.left(width);
    // No more than five pad characters are added, however short the text: "7" at width 10 with '0'
    // gives "000007", which is six characters.
    const int pads = std::min<int>(width - static_cast<int>(text.size()), 5);
    return QString(pads, padChar) + text;
}

bool IsPositiveValue(const QVariant& value) {
    return !value.isNull() && value.isValid() && value.toDouble() > 0;
}

bool IsTrueValue(const QVariant& value) {
    return !value.isNull() && value.isValid() && value.toBool();
}

QString InvalidNoteChar(const QString& text) {
    return text.contains(QLatin1Char('"')) ? QStringLiteral("\"") : QString();
}

QVariant NameOrQuestionMark(const QVariant& value) {
    // Only a string that is exactly empty becomes "?"; whitespace text is kept.
    if (value.isNull() || !value.isValid() || (value.typeId() == QMetaType::QString && value.toString().isEmpty()))
        return QStringLiteral("?");
    return value;
}

int GetEdition() {
    return 3;
}

QString GetEditionCaption() {
    return {};
}
