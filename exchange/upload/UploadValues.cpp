/*
 * Turns local field values into the values an upload sends. Null stays null, and integers are
 * widened to 64 bits. Booleans become 1 or 0, and dates and date-times pass through unchanged.
 * Text that is empty or only spaces becomes null, and any other category raises EVakError.
 */
#include "exchange/upload/UploadValues.h"

#include "core/VakError.h"
#include "platform/db/Field.h"
#include "platform/db/FieldValue.h"

QVariant UploadValue(const vak::Field& field) {
    const QVariant value = field.value();
    if (value.isNull())
        return {};
    switch (vak::fieldCategory(field.dataType())) {
    case vak::FieldCategory::Integer:
        return value.toLongLong();
    case vak::FieldCategory::Boolean:
        return value.toBool() ? 1 : 0;
    case vak::FieldCategory::Date:
    case vak::FieldCategory::DateTime:
        return value;
    case vak::FieldCategory::Text: {
        const QString text = value.toString();
        // Returns the text unchanged once a non-space character is found: "  a" stays "  a", while
        // "   " or "" becomes null.
        for (const QChar c : text)
            if (c != QLatin1Char(' '))
                return text;
        return {};
    }
    default:
        throw EVakError(QStringLiteral("Unsupported datatype in resultset !!"));
    }
}

QVariant UploadTime(const vak::Field& field) {
    // A null time field is sent as the text 00:00; any other time as its string form.
    return field.isNull() ? QVariant(QStringLiteral("00:00")) : QVariant(field.asString());
}
