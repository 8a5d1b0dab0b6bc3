#pragma once
// The dataset field-type numbers used by table catalogues, memory-table files and callers.
#include <QString>

namespace vak {

enum class FieldType : int {
    Unknown = 0,
    String = 1,
    SmallInt = 2,
    Integer = 3,
    Word = 4,
    Boolean = 5,
    Float = 6,
    Currency = 7,
    BCD = 8,
    Date = 9,
    Time = 10,
    DateTime = 11,
    Bytes = 12,
    VarBytes = 13,
    AutoInc = 14,
    Blob = 15,
    Memo = 16,
    Graphic = 17,
    FmtMemo = 18,
    FixedChar = 20,
    WideString = 24,
    LargeInt = 25,
    TimeStamp = 36
};

// A readable name for messages ("String", "Integer", ...).
QString fieldTypeName(FieldType type);

// The type for a stored code; unknown codes give FieldType::Unknown.
FieldType fieldTypeFromCode(int code);

bool isIntegerType(FieldType type);  // SmallInt, Integer, Word, AutoInc, LargeInt
bool isFloatType(FieldType type);    // Float, Currency, BCD
bool isTextType(FieldType type);     // String, FixedChar, WideString, Memo, FmtMemo
bool isBinaryType(FieldType type);   // Bytes, VarBytes, Blob, Graphic
bool isDateTimeType(FieldType type); // Date, Time, DateTime, TimeStamp

} // namespace vak
