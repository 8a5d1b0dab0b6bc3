/*
 * Converts between FieldType values, their stored integer codes and readable names, and sorts the
 * types into integer, float, text, binary and date-time families. The family tests are independent
 * of each other; Boolean and Unknown belong to none of them.
 */
#include "platform/db/FieldType.h"

namespace vak {

// Each declared enumerator returns its own spelling. Unknown breaks out to the shared fallback,
// which also catches any value cast from an undeclared number.
QString fieldTypeName(FieldType type) {
    switch (type) {
    case FieldType::String:
        return QStringLiteral("String");
    case FieldType::SmallInt:
        return QStringLiteral("SmallInt");
    case FieldType::Integer:
        return QStringLiteral("Integer");
    case FieldType::Word:
        return QStringLiteral("Word");
    case FieldType::Boolean:
        return QStringLiteral("Boolean");
    case FieldType::Float:
        return QStringLiteral("Float");
    case FieldType::Currency:
        return QStringLiteral("Currency");
    case FieldType::BCD:
        return QStringLiteral("BCD");
    case FieldType::Date:
        return QStringLiteral("Date");
    case FieldType::Time:
        return QStringLiteral("Time");
    case FieldType::DateTime:
        return QStringLiteral("DateTime");
    case FieldType::Bytes:
        return QStringLiteral("Bytes");
    case FieldType::VarBytes:
        return QStringLiteral("VarBytes");
    case FieldType::AutoInc:
        return QStringLiteral("AutoInc");
    case FieldType::Blob:
        return QStringLiteral("Blob");
    case FieldType::Memo:
        return QStringLiteral("Memo");
    case FieldType::Graphic:
        return QStringLiteral("Graphic");
    case FieldType::FmtMemo:
        return QStringLiteral("FmtMemo");
    case FieldType::FixedChar:
        return QStringLiteral("FixedChar");
    case FieldType::WideString:
        return QStringLiteral("WideString");
    case FieldType::LargeInt:
        return QStringLiteral("LargeInt");
    case FieldType::TimeStamp:
        return QStringLiteral("TimeStamp");
    case FieldType::Unknown:
        break;
    }
    return QStringLiteral("Unknown");
}

// Accepts exactly the numbers declared in the FieldType enumeration, so the cast is defined for
// every listed case. Zero, negatives, gaps such as 19 or 21 to 23, and anything above 36 become
// Unknown. For example, 25 gives LargeInt and 26 gives Unknown. A new enumerator must also be
// listed here, or stored codes for it read back as Unknown.
FieldType fieldTypeFromCode(int code) {
    switch (code) {
    case 1:
    case 2:
    case 3:
    case 4:
    case 5:
    case 6:
    case 7:
    case 8:
    case 9:
    case 10:
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
    case 16:
    case 17:
    case 18:
    case 20:
    case 24:
    case 25:
    case 36:
        return static_cast<FieldType>(code);
    default:
        return FieldType::Unknown;
    }
}

// Word and AutoInc count as integer types here; Boolean does not.
bool isIntegerType(FieldType t) {
    return t == FieldType::SmallInt || t == FieldType::Integer || t == FieldType::Word || t == FieldType::AutoInc ||
           t == FieldType::LargeInt;
}

bool isFloatType(FieldType t) {
    return t == FieldType::Float || t == FieldType::Currency || t == FieldType::BCD;
}

// Memo and FmtMemo count as text here, while Blob and Graphic fall under isBinaryType.
bool isTextType(FieldType t) {
    return t == FieldType::String || t == FieldType::FixedChar || t == FieldType::WideString || t == FieldType::Memo ||
           t == FieldType::FmtMemo;
}

bool isBinaryType(FieldType t) {
    return t == FieldType::Bytes || t == FieldType::VarBytes || t == FieldType::Blob || t == FieldType::Graphic;
}

bool isDateTimeType(FieldType t) {
    return t == FieldType::Date || t == FieldType::Time || t == FieldType::DateTime || t == FieldType::TimeStamp;
}

} // namespace vak
