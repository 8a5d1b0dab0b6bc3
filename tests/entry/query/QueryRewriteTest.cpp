// The rewriting passes of a stored query, as a table of stored texts and the SQL they become.
#include "entry/query/QueryRewriter.h"
#include "entry/query/StoredQueryRunner.h"
#include "tests/entry/WindowDriver.h"
#include "tests/entry/lookup/LookupFixture.h"
#include "tests/entry/query/FakeParamValues.h"

#include <gtest/gtest.h>

using entrytest::FakeParamValues;

namespace {

// One row of the table: the stored text goes through RewritePart, and both the returned SQL and
// the values of the parameters it generated must match; what is printed beside either failed
// comparison to tell the rows apart.
struct RewriteCase {
    const char* what;
    QString stored;
    // Passed as RewritePart's second argument; the rows show that when it is true the table words
    // stay as written, and when it is false they become the active database's quoted table names.
    bool remote;
    QString expected;
    QVariantList bound; // values of the generated parameters, in order
};

// The controls every case sees.
FakeParamValues controls() {
    // Returned by value, so every case starts from the same controls and cannot leak changes into
    // the next. LOK is the one left empty, so segments naming it are dropped; OBS, N, NAVNE, ARTNR
    // and FRA hold values, and FLAG is a checked box.
    FakeParamValues v;
    v.edit(QStringLiteral("LOK"), QString())
        .edit(QStringLiteral("OBS"), QStringLiteral("ABC"))
        .spin(QStringLiteral("N"), 7)
        .edit(QStringLiteral("NAVNE"), QStringLiteral("a, b"))
        .edit(QStringLiteral("ARTNR"), QStringLiteral("1730"))
        .date(QStringLiteral("FRA"), QDate(2024, 5, 1))
        .check(QStringLiteral("FLAG"), true);
    return v;
}

// The names handed to params(); a bracketed word outside this list, such as [Art navn] in one row,
// is left in the SQL as it stands.
const QStringList kNames = {"LOK", "OBS", "N", "NAVNE", "ARTNR", "FRA", "FLAG"};

// One installation for the whole table.
class QueryRewrite : public ::testing::TestWithParam<RewriteCase> {
protected:
    // The fixture is built once before the first row and deleted after the last, so all twenty-one
    // rows share one installation and its data module dm.
    static void SetUpTestSuite() { fixture = new entrytest::LookupFixture; }
    static void TearDownTestSuite() {
        delete fixture;
        // Cleared after deletion so the static never points at a freed fixture between suites.
        fixture = nullptr;
    }
    static entrytest::LookupFixture* fixture;
};

// Static member storage; it stays null until SetUpTestSuite runs.
entrytest::LookupFixture* QueryRewrite::fixture = nullptr;

TEST_P(QueryRewrite, StoredTextBecomesRunnableSql) {
    const RewriteCase& c = GetParam();
    FakeParamValues values = controls();
    // Only part 0 is filled, and RewritePart(0, ...) rewrites just that part.
    TStoredQuery query;
    query.Parts[0] = c.stored;
    // The same values object serves twice: once through params(kNames) as the parameter list, once
    // as the source the runner reads control contents from.
    vak::StoredQueryRunner runner(*fixture->dm, query, values.params(kNames), values);
    QList<vak::GeneratedParam> generated;
    // generated collects the parameters made for bracketed values in the order they appear; for
    // example [NAVNE] holding "a, b" gives :VAKIN0_1 and :VAKIN0_2, bound to "a" and " b", since
    // the blank after the comma is kept.
    EXPECT_EQ(runner.RewritePart(0, c.remote, generated), c.expected) << c.what;
    QVariantList bound;
    // Only the values are compared here; the names of generated parameters are checked through the
    // expected SQL text.
    for (const vak::GeneratedParam& g : generated)
        bound << g.value;
    EXPECT_EQ(bound, c.bound) << c.what;
}

// Quoted names that TurData and fugledata become in any letter case when remote is false; the
// expected texts are joined from these so each row spells them the same way.
const QString trips = QStringLiteral("\"turdata_Data\"");
const QString observations = QStringLiteral("\"fugledata_Data\"");

// Each RewriteCase becomes one test named case0, case1 and so on by index, since the description
// strings hold blanks. The last two rows fix the length limit: after trimming, "SELECT 10;" is ten
// characters and yields empty SQL, while "SELECT 100;" is eleven and is kept.
INSTANTIATE_TEST_SUITE_P(
    Passes, QueryRewrite,
    ::testing::Values(RewriteCase{"an empty control removes its optional segment",
                                  "SELECT * FROM X WHERE A=1 #AND (B = :LOK)# ORDER BY A",
                                  true,
                                  "SELECT * FROM X WHERE A=1  ORDER BY A",
                                  {}},
                      RewriteCase{"a filled control keeps the segment without its #",
                                  "SELECT * FROM X WHERE A=1 #AND (B = :OBS)#",
                                  true,
                                  "SELECT * FROM X WHERE A=1 AND (B = :OBS)",
                                  {}},
                      RewriteCase{"the name runs to the first blank",
                                  "SELECT * FROM X WHERE A=1 #AND B = :LOK AND C=2#",
                                  true,
                                  "SELECT * FROM X WHERE A=1",
                                  {}},
                      RewriteCase{"a name ending the segment matches no control",
                                  "SELECT * FROM X WHERE A=1 #AND B = :LOK#",
                                  true,
                                  "SELECT * FROM X WHERE A=1 AND B = :LOK",
                                  {}},
                      RewriteCase{"a check box's segment always goes",
                                  "SELECT * FROM X WHERE A=1 #AND (C = :FLAG)#",
                                  true,
                                  "SELECT * FROM X WHERE A=1",
                                  {}},
                      RewriteCase{"only the first pair of a line is judged",
                                  "SELECT * FROM X WHERE A=1 #AND (B = :LOK)# #AND (D = :LOK)#",
                                  true,
                                  "SELECT * FROM X WHERE A=1  AND (D = :LOK)",
                                  {}},
                      RewriteCase{"a segment without a colon names its whole text",
                                  "SELECT * FROM X #LOK )# WHERE A=1",
                                  true,
                                  "SELECT * FROM X  WHERE A=1",
                                  {}},
                      RewriteCase{"segments are judged line by line",
                                  "SELECT * FROM X\nWHERE A=1\n#AND (B = :LOK)#\n#AND (E = :OBS)#",
                                  true,
                                  "SELECT * FROM X\nWHERE A=1\n\nAND (E = :OBS)",
                                  {}},
                      RewriteCase{"a comment runs to the end of its line, string literals too",
                                  "SELECT 'http://x' AS U FROM X // the source\nWHERE A=1",
                                  true,
                                  "SELECT 'http:\nWHERE A=1",
                                  {}},
                      RewriteCase{"an integer stands in for its bracketed name",
                                  "SELECT * FROM X WHERE YEAR(DATO) = [N] AND A=1",
                                  true,
                                  "SELECT * FROM X WHERE YEAR(DATO) = 7 AND A=1",
                                  {}},
                      RewriteCase{"a text becomes one bound value per item",
                                  "SELECT * FROM X WHERE OBSER IN ([NAVNE])",
                                  true,
                                  "SELECT * FROM X WHERE OBSER IN (:VAKIN0_1,:VAKIN0_2)",
                                  {QStringLiteral("a"), QStringLiteral(" b")}},
                      RewriteCase{"dates and check marks in brackets are bound",
                                  "SELECT * FROM X WHERE D >= [FRA] AND F = [FLAG]",
                                  true,
                                  "SELECT * FROM X WHERE D >= :VAKIN0_1 AND F = :VAKIN0_2",
                                  {QDate(2024, 5, 1), true}},
                      RewriteCase{"a bracketed name that is no parameter stays",
                                  "SELECT [Art navn] FROM X WHERE A IN ([OBS]) AND [N]=1",
                                  true,
                                  "SELECT [Art navn] FROM X WHERE A IN (:VAKIN0_1) AND 7=1",
                                  {QStringLiteral("ABC")}},
                      RewriteCase{"a [ without ] stays",
                                  "SELECT * FROM X WHERE A = [N AND B=1",
                                  true,
                                  "SELECT * FROM X WHERE A = [N AND B=1",
                                  {}},
                      RewriteCase{"table words become the active database's tables, in any case",
                                  "SELECT * FROM TurData T, FUGLEDATA F WHERE T.TURID = F.TURID",
                                  false,
                                  "SELECT * FROM " + trips + " T, " + observations + " F WHERE T.TURID = F.TURID",
                                  {}},
                      RewriteCase{"words holding a table word change too",
                                  "SELECT myturdata FROM dataentry",
                                  false,
                                  "SELECT my" + trips + " FROM \"dataentry_Data\"",
                                  {}},
                      RewriteCase{"a server query keeps its table words",
                                  "SELECT * FROM TurData T, fugledata F",
                                  true,
                                  "SELECT * FROM TurData T, fugledata F",
                                  {}},
                      RewriteCase{"yngledata and ynglepar",
                                  "SELECT * FROM yngledata, YnglePar",
                                  false,
                                  "SELECT * FROM \"yngledata_Data\", \"ynglepar_Data\"",
                                  {}},
                      RewriteCase{"a code prefix makes a bound parameter",
                                  "SELECT * FROM X WHERE ARTNR = {AR:ARTNR} AND L={LO:LOK}",
                                  true,
                                  "SELECT * FROM X WHERE ARTNR = :ARTNR AND L=:LOK",
                                  {}},
                      RewriteCase{"ten characters are no SQL", "  SELECT 10;\n ", true, "", {}},
                      RewriteCase{"eleven characters are", "  SELECT 100;\n ", true, "SELECT 100;", {}}),
    [](const ::testing::TestParamInfo<RewriteCase>& info) { return "case" + std::to_string(info.index); });

// StripMarkers accepts a list or a single string; the list form joins its items with a newline, as
// the first expected text shows.
TEST(StripMarkers, RemovesEveryCopyOfAPrefixFoundAndAllClosingBraces) {
    // Trace: the prefixes {AR and {LO are removed wherever they occur, even where they do not open
    // a marker, and the colon stays; so {AR:X} gives :X, and "{AR {LO:LOK} }" loses {AR, {LO and
    // both braces to leave " :LOK ".
    EXPECT_EQ(vak::StripMarkers(QStringList{"A = {AR:ARTNR} OR B = {AR:X}", "{AR {LO:LOK} }"}),
              QStringLiteral("A = :ARTNR OR B = :X\n :LOK "));
    // Nothing here is taken as a prefix, so the opening braces survive and only the closing ones
    // are removed.
    EXPECT_EQ(vak::StripMarkers(QStringLiteral("{a} {bc}")), QStringLiteral("{a {bc"));
}

} // namespace
