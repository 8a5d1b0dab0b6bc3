// The data dictionary's contents and the column texts built from it.
#include "core/DataDictU.h"

#include <QStringList>
#include <gtest/gtest.h>

#include <stdexcept>

using vak::dict::FieldType;

namespace {

// Finds a table of the shared dictionary by a linear search on its exact, case-sensitive name. The
// tests pass names spelt as the dictionary spells them, such as "turdata" or "DATAENTRY".
const TDictionaryTable& table(const QString& name) {
    const TVaktavleDataDict& dict = DataDictionary();
    for (int i = 0; i < dict.Count(); ++i)
        if (dict.Tables(i).Name() == name)
            return dict.Tables(i);
    // No table matched. Throwing with the name makes a mistyped table fail the test with a
    // readable message.
    throw std::runtime_error("no table " + name.toStdString());
}

// Finds a field by its exact name within a table. table() throws first when the table itself is
// absent, so the message always names whichever of the two names was not found.
const TFldDef& field(const QString& tableName, const QString& fieldName) {
    for (const TFldDef& f : table(tableName).FieldDefs())
        if (f.Name == fieldName)
            return f;
    throw std::runtime_error("no field " + fieldName.toStdString());
}

// "NAME type size required default" per field, for compact comparisons.
QStringList describeFields(const TDictionaryTable& t) {
    QStringList result;
    // The data type is printed as its integer FieldType value, so the expected texts carry enum
    // numbers (String prints as 1). trimmed() drops the trailing space left by an empty default.
    // So "TIDFRA 1 5 -" has no default, while "SEX 1 1 - -" has the default "-".
    for (const TFldDef& f : t.FieldDefs())
        result << QStringLiteral("%1 %2 %3 %4 %5")
                      .arg(f.Name)
                      .arg(static_cast<int>(f.DataType))
                      .arg(f.Size)
                      .arg(f.Required ? QStringLiteral("req") : QStringLiteral("-"))
                      .arg(f.Default)
                      .trimmed();
    return result;
}

// Gives one "name|fields|options" text per index. A primary index has an empty name, so its text
// starts with "|", as in "|RecordID|3". The field list is kept exactly as declared: some tables
// use semicolons, others quoted names with commas.
QStringList describeIndexes(const TDictionaryTable& t) {
    QStringList result;
    for (const TIndexDef& ix : t.IndexDefs())
        result << QStringLiteral("%1|%2|%3").arg(ix.Name, ix.Fields).arg(ix.Options);
    return result;
}

// Turns UTF-8 literals into a QStringList, so expected lists with Danish letters can be written as
// plain C strings.
QStringList lines(std::initializer_list<const char*> texts) {
    QStringList result;
    for (const char* t : texts)
        result << QString::fromUtf8(t);
    return result;
}

// DataDictionary() must hand back the same object on every call, as the address comparison shows.
// The totals are summed over all tables, so adding or dropping any field or index anywhere changes
// 365 or 72.
TEST(DataDict, HoldsEveryTableFieldAndIndexOnce) {
    const TVaktavleDataDict& dict = DataDictionary();
    EXPECT_EQ(&dict, &DataDictionary());
    // ASSERT rather than EXPECT, so Tables(37) further down is never reached on a dictionary of a
    // different size.
    ASSERT_EQ(dict.Count(), 38);
    int fields = 0;
    int indexes = 0;
    for (int i = 0; i < dict.Count(); ++i) {
        fields += dict.Tables(i).FieldDefs().Count();
        indexes += dict.Tables(i).IndexDefs().Count();
    }
    EXPECT_EQ(fields, 365);
    EXPECT_EQ(indexes, 72);
    EXPECT_EQ(dict.LastTable(), &dict.Tables(37));
}

// Samples ten positions in the list. The names keep their own case: upper case at 0, 3 and 37,
// lower case at 8, 11 and 26.
TEST(DataDict, TablesComeInListOrderWithTheirOwnSpelling) {
    const TVaktavleDataDict& dict = DataDictionary();
    const std::pair<int, const char*> expected[] = {
        {0, "ADF"},      {3, "DATAENTRY"}, {6, "FUGLEDATA"},  {8, "ibataelling"}, {11, "lokalitetdata"},
        {26, "pktrute"}, {32, "turdata"},  {34, "yngledata"}, {36, "ynglepar"},   {37, "LOKAL_KOMMUNE"}};
    // The index is streamed into the failure message to show which position mismatched.
    for (const auto& [index, name] : expected)
        EXPECT_EQ(dict.Tables(index).Name(), QString::fromUtf8(name)) << index;
}

// Checks two rules on every table. First, there is at least one index, the first one is unnamed,
// and Options equals 3 exactly at position 0 and nowhere else. Second, a field has a nonzero size
// exactly when it is a String.
TEST(DataDict, EveryTableStartsWithItsOnlyPrimaryIndex) {
    const TVaktavleDataDict& dict = DataDictionary();
    for (int i = 0; i < dict.Count(); ++i) {
        const TDictionaryTable& t = dict.Tables(i);
        ASSERT_GT(t.IndexDefs().Count(), 0) << t.Name().toStdString();
        EXPECT_TRUE(t.IndexDefs().Items(0).Name.isEmpty()) << t.Name().toStdString();
        for (int k = 0; k < t.IndexDefs().Count(); ++k)
            EXPECT_EQ(t.IndexDefs().Items(k).Options == 3, k == 0) << t.Name().toStdString() << " " << k;
        for (const TFldDef& f : t.FieldDefs())
            EXPECT_EQ(f.Size > 0, f.DataType == FieldType::String) << f.Name.toStdString();
    }
}

// The unique index of DATAENTRY spans eleven fields and has options 10, unlike the primary index
// on RecordID with options 3. ID has type 14 and no size.
TEST(DataDict, DataEntryHasRowIdKeyAndCaseInsensitiveUniqueIndex) {
    const TDictionaryTable& t = table(QStringLiteral("DATAENTRY"));
    EXPECT_EQ(
        describeFields(t),
        lines({"ID 14 0 -",          "DATO 9 0 req",    "TIDFRA 1 5 -",         "TIDTIL 1 5 -",     "LOKNR 3 0 req",
               "LOKSHORTCOT 1 10 -", "OBSERID 3 0 req", "OBSER_KODE 1 8 req",   "MEDOBSER 1 50 -",  "METODE 2 0 -",
               "NOTER 16 0 -",       "ARTNR 1 6 req",   "SHORTCUT 1 6 -",       "ANTAL 3 0 req",    "SEX 1 1 - -",
               "ALDER 1 5 - -",      "DRAGT 1 3 - -",   "ADF 1 10 - -",         "TID 1 5 -",        "TID2 1 5 -",
               "YNGLEMIN 3 0 -",     "YNGLEMAX 3 0 -",  "HEMMELIG 5 0 - FALSE", "MARKERING 1 6 - 0"}));
    EXPECT_EQ(describeIndexes(t),
              lines({"|RecordID|3", "UNIK-INDEX|DATO;TIDFRA;TIDTIL;LOKNR;OBSERID;ARTNR;SEX;ALDER;DRAGT;ADF;TID|10"}));
}

// FUGLEDATA makes ALDER, DRAGT, ADF and HEMMELIG required, unlike DATAENTRY. It also adds
// KVALITET, USERID, fulllist and FUGLWEB_ID, whose default is -1.
TEST(DataDict, ObservationsAndTripsAsDeclared) {
    EXPECT_EQ(describeFields(table(QStringLiteral("FUGLEDATA"))), lines({"OBSNR 14 0 req",     "TURID 3 0 req",
                                                                         "ARTNR 1 6 req",      "SHORTCUT 1 6 -",
                                                                         "ANTAL 3 0 req",      "SEX 1 1 - -",
                                                                         "ALDER 1 5 req -",    "DRAGT 1 3 req -",
                                                                         "ADF 1 10 req -",     "TID 1 5 -",
                                                                         "TID2 1 5 -",         "YNGLEMIN 3 0 -",
                                                                         "YNGLEMAX 3 0 -",     "HEMMELIG 5 0 req FALSE",
                                                                         "MARKERING 1 6 - 0",  "NOTER 16 0 -",
                                                                         "KVALITET 2 0 req 0", "USERID 3 0 req",
                                                                         "fulllist 3 0 req 0", "FUGLWEB_ID 3 0 - -1"}));
    EXPECT_EQ(
        describeIndexes(table(QStringLiteral("FUGLEDATA"))),
        lines({"|OBSNR|3", "TUR|TURID|0", "UNIK-INDEX|TURID;ARTNR;TID;SEX;ALDER;DRAGT;ADF|10", "USER_ID|USERID|0"}));
    EXPECT_EQ(describeIndexes(table(QStringLiteral("turdata"))),
              lines({"|TURID|3", "UNIK-INDEX|DATO;TIDFRA;TIDTIL;LOKNR;OBSERID|2", "LOKNR|LOKNR|8"}));
    // METODE here is a required SmallInt with default "1". The RefusedColumn cases further down
    // show that ColumnSql still gives no column text for it.
    const TFldDef& metode = field(QStringLiteral("turdata"), QStringLiteral("METODE"));
    EXPECT_EQ(metode.DataType, FieldType::SmallInt);
    EXPECT_TRUE(metode.Required);
    EXPECT_EQ(metode.Default, QStringLiteral("1"));
    // The first declared field of turdata is OBSER_KODE, not its key field TURID.
    EXPECT_EQ(table(QStringLiteral("turdata")).FieldDefs().Items(0).Name, QStringLiteral("OBSER_KODE"));
}

TEST(DataDict, SpeciesLocalitiesAndSurveyTables) {
    // Unlike most tables, the secondary indexes of ARTDATA list their fields as quoted names
    // separated by commas. VIS ends each of them.
    EXPECT_EQ(
        describeIndexes(table(QStringLiteral("ARTDATA"))),
        lines({"|ARTNR|3", R"(SHORTCUT|"SHORTCUT","VIS"|2)", R"(ARTNR|"ARTNR","VIS"|0)",
               R"(NAVN|"KATEGORI","ARTNAVN","SUART","ARTNR","VIS"|0)", R"(SYS|"KATEGORI","ARTNR","SUART","VIS"|0)"}));
    EXPECT_EQ(describeIndexes(table(QStringLiteral("lokalitetdata"))),
              lines({"|LOKNR|3", "NAVN|LOKNAVN|0", "AMT|AMTSKODE|0", "SHORTCUT|SHORTCUT|0", "LOKNRHIT|HITS;LOKNR|0",
                     "NSEARCH|SHOWSTATUS;LOKNAVN|0"}));
    const TFldDef& hits = field(QStringLiteral("lokalitetdata"), QStringLiteral("HITS"));
    EXPECT_EQ(hits.DataType, FieldType::LargeInt);
    EXPECT_EQ(hits.Default, QStringLiteral("9999999"));
    // mid(5, 3) takes the sixth to eighth fields. The three integer fields show no default, "0"
    // and "1".
    EXPECT_EQ(describeFields(table(QStringLiteral("pkttaelling"))).mid(5, 3),
              lines({"Skydaekke 3 0 -", "Nedboer 3 0 - 0", "Sneforhold 3 0 - 1"}));
    // The boolean default is kept in lower case, "false". ColumnSql reproduces it unchanged.
    EXPECT_EQ(field(QStringLiteral("pkttaelling"), QStringLiteral("Transfered")).Default, QStringLiteral("false"));
    EXPECT_EQ(describeIndexes(table(QStringLiteral("ynglepar"))),
              lines({"|id|3", "lok|loknr|0", "unik|dbid;datofra;datotil;loknr;obserkode;metodeid;artnr|2",
                     "web|ypweb_id|0"}));
    // Only counts and a single position are checked for these two tables. Position 20 holds Hab20,
    // so the Hab fields are numbered by their position.
    EXPECT_EQ(table(QStringLiteral("pkttemp")).FieldDefs().Count(), 23);
    EXPECT_EQ(table(QStringLiteral("pkttemphab")).FieldDefs().Items(20).Name, QStringLiteral("Hab20"));
}

// The only index of LOKAL_KOMMUNE is the primary one, and its two key fields are written as quoted
// names with a comma.
TEST(DataDict, LocalMunicipalityKeyIsQuotedAndCommaSeparated) {
    const TDictionaryTable& t = table(QStringLiteral("LOKAL_KOMMUNE"));
    EXPECT_EQ(describeFields(t), lines({"afdnr 3 0 -", "kommune 3 0 -"}));
    EXPECT_EQ(describeIndexes(t), lines({R"(|"afdnr","kommune"|3)"}));
}

// A dictionary built on its own here, apart from DataDictionary(). AddTable returns the new table,
// and that table becomes LastTable.
TEST(DataDict, AddFieldKeepsOnlyTheColumnDeclaration) {
    TVaktavleDataDict dict;
    TDictionaryTable* t = dict.AddTable("T");
    EXPECT_EQ(dict.LastTable(), t);
    // The arguments after the default ("0", "8", and UpperCase below) do not appear in
    // describeFields. Of the arguments, only name, type, size, required and the fifth one, the
    // default, show up as "SKY 2 0 -" and "KODE 1 6 req x".
    t->AddField("SKY", FieldType::SmallInt, 0, false, "", "0", "8");
    t->AddField("KODE", FieldType::String, 6, true, "x", "", "", "", vak::dict::UpperCase);
    EXPECT_EQ(describeFields(*t), lines({"SKY 2 0 -", "KODE 1 6 req x"}));
}

// Used by both parameterised suites. sql holds the expected column text for ColumnText and the
// expected exception message for RefusedColumn.
struct ColumnCase {
    const char* table;
    const char* field;
    const char* sql;
};

class ColumnText : public ::testing::TestWithParam<ColumnCase> {};

TEST_P(ColumnText, FromDictionaryField) {
    const ColumnCase& c = GetParam();
    EXPECT_EQ(ColumnSql(field(QString::fromUtf8(c.table), QString::fromUtf8(c.field))), QString::fromUtf8(c.sql));
}

// Required adds NOT NULL. String and integer defaults are quoted ('-', '-1', '0'), while boolean
// defaults stay bare and keep their case (FALSE, false). Dates map to DATE, and createtime to
// TIMESTAMP.
INSTANTIATE_TEST_SUITE_P(
    DataDict, ColumnText,
    ::testing::Values(ColumnCase{"FUGLEDATA", "ADF", "ADF VARCHAR(10) NOT NULL DEFAULT '-'"},
                      ColumnCase{"FUGLEDATA", "FUGLWEB_ID", "FUGLWEB_ID INTEGER DEFAULT '-1'"},
                      ColumnCase{"FUGLEDATA", "HEMMELIG", "HEMMELIG BOOLEAN NOT NULL DEFAULT FALSE"},
                      ColumnCase{"FUGLEDATA", "TURID", "TURID INTEGER NOT NULL"},
                      ColumnCase{"ARTDATA", "PKT", "PKT VARCHAR(2)"},
                      ColumnCase{"turdata", "fulllist", "fulllist INTEGER DEFAULT '0'"},
                      ColumnCase{"turdata", "DATO", "DATO DATE NOT NULL"},
                      ColumnCase{"ibataelling", "createtime", "createtime TIMESTAMP"},
                      ColumnCase{"pkttaelling", "Transfered", "Transfered BOOLEAN DEFAULT false"}));

// The fields are given in aggregate order: name, type, size, required, default. A single quote in
// a default is doubled, so O'Brien becomes 'O''Brien'. An empty default adds no DEFAULT clause.
TEST(ColumnSql, DefaultQuoteIsDoubledAndTimeStampIsTimestamp) {
    EXPECT_EQ(ColumnSql(TFldDef{QStringLiteral("NAVN"), FieldType::String, 20, false, QStringLiteral("O'Brien")}),
              QStringLiteral("NAVN VARCHAR(20) DEFAULT 'O''Brien'"));
    EXPECT_EQ(ColumnSql(TFldDef{QStringLiteral("STEMPEL"), FieldType::TimeStamp, 0, true, QString()}),
              QStringLiteral("STEMPEL TIMESTAMP NOT NULL"));
}

class RefusedColumn : public ::testing::TestWithParam<ColumnCase> {};

// If ColumnSql returns, FAIL() ends the test as a failure. Only std::runtime_error is caught, and
// its what() must equal the listed message.
TEST_P(RefusedColumn, RaisesWithTheFieldName) {
    const ColumnCase& c = GetParam();
    try {
        ColumnSql(field(QString::fromUtf8(c.table), QString::fromUtf8(c.field)));
        FAIL() << c.field << " was accepted";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), c.sql);
    }
}

// These fields have types that ColumnSql refuses, among them LargeInt (HITS), type 16 (NOTER) and
// SmallInt (METODE). Each message quotes the field name.
INSTANTIATE_TEST_SUITE_P(
    DataDict, RefusedColumn,
    ::testing::Values(ColumnCase{"lokalitetdata", "HITS", R"(Unsupporten fieldtype for field "HITS")"},
                      ColumnCase{"FUGLEDATA", "NOTER", R"(Unsupporten fieldtype for field "NOTER")"},
                      ColumnCase{"turdata", "TURID", R"(Unsupporten fieldtype for field "TURID")"},
                      ColumnCase{"pktrute", "FoersteTid", R"(Unsupporten fieldtype for field "FoersteTid")"},
                      ColumnCase{"turdata", "METODE", R"(Unsupporten fieldtype for field "METODE")"}));

} // namespace
