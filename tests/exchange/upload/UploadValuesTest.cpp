// The values the upload statements send for local fields.
#include "exchange/upload/UploadValues.h"
#include "core/VakError.h"
#include "platform/db/MemTable.h"

#include <gtest/gtest.h>

using vak::FieldType;

// Each case stores one value in a fresh one-field in-memory table and checks what UploadValue
// sends for it. Strings keep their inner and outer spaces, but a blank one is sent as null,
// whether empty or all spaces like "    ". Null memos and integers are also sent as null. Integers
// of either width come out as qlonglong, booleans as 1 or 0, and dates and datetimes unchanged.
TEST(UploadValues, ByFieldType) {
    const struct {
        FieldType type;
        QVariant stored;
        QVariant sent;
    } cases[] = {
        {FieldType::String, QStringLiteral("Ørn"), QStringLiteral("Ørn")},
        {FieldType::String, QStringLiteral(" kant "), QStringLiteral(" kant ")},
        {FieldType::String, QStringLiteral(""), QVariant()},
        {FieldType::String, QStringLiteral("    "), QVariant()},
        {FieldType::Memo, QStringLiteral("  "), QVariant()},
        {FieldType::Memo, QVariant(), QVariant()},
        {FieldType::Integer, 42, qlonglong(42)},
        {FieldType::SmallInt, -3, qlonglong(-3)},
        {FieldType::Integer, QVariant(), QVariant()},
        {FieldType::Boolean, true, 1},
        {FieldType::Boolean, false, 0},
        {FieldType::Date, QDate(2024, 2, 29), QDate(2024, 2, 29)},
        {FieldType::DateTime, QDateTime(QDate(2024, 1, 2), QTime(3, 4)), QDateTime(QDate(2024, 1, 2), QTime(3, 4))},
    };
    for (const auto& c : cases) {
        vak::MemTable table;
        table.addFieldDef(QStringLiteral("V"), c.type);
        table.createTable();
        table.open();
        table.append();
        table.fieldByName(QStringLiteral("V"))->setValue(c.stored);
        table.post();
        const QVariant sent = UploadValue(*table.fieldByName(QStringLiteral("V")));
        EXPECT_EQ(sent, c.sent) << vak::fieldTypeName(c.type).toStdString() << " " << c.stored.toString().toStdString();
        // Nullness is checked on its own as well, so a blank string must come out as a null value
        // and not merely as one that compares equal.
        EXPECT_EQ(sent.isNull(), c.sent.isNull());
    }
}

// An empty five-character time field is sent as "00:00", and once set it is sent as its stored
// text. A Float field is a type UploadValue does not send, so it throws EVakError with the message
// checked below.
TEST(UploadValues, TimesAndUnsupportedTypes) {
    vak::MemTable table;
    table.addFieldDef(QStringLiteral("TID"), FieldType::String, 5);
    table.addFieldDef(QStringLiteral("VAEGT"), FieldType::Float);
    table.createTable();
    table.open();
    table.append();
    table.post();
    vak::Field& tid = *table.fieldByName(QStringLiteral("TID"));
    EXPECT_EQ(UploadTime(tid), QVariant(QStringLiteral("00:00")));
    table.edit();
    tid.setValue(QStringLiteral("07:45"));
    table.post();
    EXPECT_EQ(UploadTime(tid), QVariant(QStringLiteral("07:45")));

    table.edit();
    table.fieldByName(QStringLiteral("VAEGT"))->setValue(1.5);
    table.post();
    try {
        UploadValue(*table.fieldByName(QStringLiteral("VAEGT")));
        FAIL() << "no error";
    } catch (const EVakError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Unsupported datatype in resultset !!"));
    }
}
