// Version numbers, named-database table names and the small shared routines.
#include "core/NamedDatabaseSettings.h"
#include "core/ProgramVersion.h"
#include "core/datamodule/DataModuleHelpers.h"

#include <QDate>
#include <gtest/gtest.h>

TEST(ProgramVersion, VersionToIntCases) {
    const struct {
        const char* text;
        int number;
    } cases[] = {
        {"3.1.3.07", 31307}, {"3.1.3.7", 31307}, {"3.1.3.12", 31312}, {"0.0.0.0", 0},
        {"31307", 31307},    {"3.1", 31001},     {"2.9.4.0", 29400},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VersionToInt(QString::fromLatin1(c.text)), c.number) << c.text;
    // A part that is not a number makes the call throw instead of giving a partial value.
    EXPECT_THROW(VersionToInt(QStringLiteral("3.1.x.7")), std::invalid_argument);
    // A number beyond 32 bits is no version number.
    for (const char* text : {"999999.0.0.0", "1.0.0.2147483647", "-999999.0.0.0", "214749.0.0.0"})
        EXPECT_THROW(VersionToInt(QString::fromLatin1(text)), std::invalid_argument) << text;
    // The first part weighs 10000: 214748 gives 2147480000, just under the 32-bit limit of
    // 2147483647, while 214749 would give 2147490000 and so throws above.
    EXPECT_EQ(VersionToInt(QStringLiteral("214748.0.0.0")), 2147480000);
}

// A one-digit last part is padded to two digits and a two-digit one is left as it is, so padding
// an already padded text changes nothing. VersionDigits drops the dots of the padded form.
TEST(ProgramVersion, LastPartGetsTwoDigits) {
    EXPECT_EQ(PadVersionLastPart(QStringLiteral("3.1.3.7")), QStringLiteral("3.1.3.07"));
    EXPECT_EQ(PadVersionLastPart(QStringLiteral("3.1.3.12")), QStringLiteral("3.1.3.12"));
    EXPECT_EQ(PadVersionLastPart(QStringLiteral("3.1.3.07")), QStringLiteral("3.1.3.07"));
    EXPECT_EQ(VersionDigits(QStringLiteral("3.1.3.07")), QStringLiteral("31307"));
}

TEST(NamedDatabaseSettings, TableNamesAndQuoting) {
    // TableName joins the kind's prefix and the database name with an underscore; for example,
    // tkTurData with "Felt" gives "turdata_Felt".
    TVaktavleDatabaseSettings s;
    s.SetName(QStringLiteral("Felt"));
    EXPECT_EQ(s.TableName(tkTurData), QStringLiteral("turdata_Felt"));
    EXPECT_EQ(s.TableName(tkFugleData), QStringLiteral("fugledata_Felt"));
    EXPECT_EQ(s.TableName(tkDataEntry), QStringLiteral("dataentry_Felt"));
    EXPECT_EQ(s.TableName(tkYnglePar), QStringLiteral("ynglepar_Felt"));
    EXPECT_EQ(s.TableName(tkYngleData), QStringLiteral("yngledata_Felt"));
    s.SetName(QStringLiteral("Data"));
    // Index 2 names the fugledata table here; an index with no table, like 7, gives only the two
    // quotes.
    EXPECT_EQ(s.QuotedTableName(2), QStringLiteral("\"fugledata_Data\""));
    EXPECT_EQ(s.QuotedTableName(7), QStringLiteral("\"\""));
    // With no name, the bare prefix is the table name, without an underscore.
    s.SetName(QString());
    EXPECT_EQ(s.TableName(tkTurData), QStringLiteral("turdata"));
}

TEST(DataModuleHelpers, PadLeftAndValueTexts) {
    // PadLeft fills on the left up to the width, so an empty text becomes all fill characters.
    EXPECT_EQ(PadLeft(QString(), 5, QLatin1Char('0')), QStringLiteral("00000"));
    EXPECT_EQ(PadLeft(QStringLiteral("12"), 5, QLatin1Char('0')), QStringLiteral("00012"));
    EXPECT_EQ(PadLeft(QStringLiteral("1"), 8, QLatin1Char('0')), QStringLiteral("000001"));
    // A text longer than the width is cut to its first characters: "1234567" at width 5 gives
    // "12345".
    EXPECT_EQ(PadLeft(QStringLiteral("1234567"), 5, QLatin1Char('0')), QStringLiteral("12345"));

    EXPECT_EQ(VariantToText(QVariant()), QString());
    EXPECT_EQ(VariantToText(42), QStringLiteral("42"));
    // Floats and doubles differ: the float 2.5 is written as the rounded whole number "3", while
    // the double 3.25 keeps its decimals with a comma.
    EXPECT_EQ(VariantToText(QVariant(2.5f)), QStringLiteral("3"));
    EXPECT_EQ(VariantToText(3.25), QStringLiteral("3,25"));
    // Dates are written as day-month-year with dashes and leading zeros.
    EXPECT_EQ(VariantToText(QDate(2024, 5, 7)), QStringLiteral("07-05-2024"));
    // Dates are written by hand: the same text as the short date format gives, at the edges too.
    for (const QDate& date : {QDate(1000, 1, 1), QDate(1999, 12, 31), QDate(9999, 12, 31), QDate(999, 3, 4),
                              QDate(10000, 1, 2), QDate(-44, 3, 15), QDate()}) {
        // Each date, the invalid QDate() included, is checked alone and inside a QDateTime, whose
        // time must not show in the text.
        EXPECT_EQ(VariantToText(date), date.toString(ShortDateFormat())) << date.toString().toStdString();
        EXPECT_EQ(VariantToText(QDateTime(date, QTime(12, 0))), date.toString(ShortDateFormat()));
    }
    EXPECT_EQ(VariantToText(QStringLiteral("grå")), QStringLiteral("grå"));

    // A null QVariant counts as not positive and not true, the same as zero.
    EXPECT_TRUE(IsPositiveValue(1));
    EXPECT_FALSE(IsPositiveValue(QVariant()));
    EXPECT_FALSE(IsPositiveValue(0));
    EXPECT_TRUE(IsTrueValue(true));
    EXPECT_FALSE(IsTrueValue(QVariant()));
    // The offending character comes back as text, here the double quote; a note without one gives
    // an empty string.
    EXPECT_EQ(InvalidNoteChar(QStringLiteral("a\"b")), QStringLiteral("\""));
    EXPECT_EQ(InvalidNoteChar(QStringLiteral("ab")), QString());
    // An empty name is replaced by "?"; any other name passes unchanged.
    EXPECT_EQ(NameOrQuestionMark(QString()).toString(), QStringLiteral("?"));
    EXPECT_EQ(NameOrQuestionMark(QStringLiteral("x")).toString(), QStringLiteral("x"));
}
