#include "platform/remote/NamedParameterSql.h"
#include "platform/remote/RemoteParams.h"

#include <gtest/gtest.h>

using vak::NamedParameterSql;

namespace {

struct Case {
    const char* sql;
    const char* text;
    QStringList names;
};

class NamedParameterSqlCases : public ::testing::TestWithParam<Case> {};

TEST_P(NamedParameterSqlCases, PlaceholdersOnlyOutsideLiteralsAndComments) {
    const Case& c = GetParam();
    const NamedParameterSql parsed(QString::fromUtf8(c.sql));
    EXPECT_EQ(parsed.text(), QString::fromUtf8(c.text));
    EXPECT_EQ(parsed.placeholderNames(), c.names);
}

INSTANTIATE_TEST_SUITE_P(
    Table, NamedParameterSqlCases,
    ::testing::Values(Case{"SELECT password from OBSERDATA WHERE id = :ID",
                           "SELECT password from OBSERDATA WHERE id = ?",
                           {"ID"}},
                      Case{"INSERT INTO SYS_PRG_LOGIN VALUES (0,:OBSERID, :LDATE, :VER)",
                           "INSERT INTO SYS_PRG_LOGIN VALUES (0,?, ?, ?)",
                           {"OBSERID", "LDATE", "VER"}},
                      // the same name twice, in two spellings: two placeholders
                      Case{"WHERE a = :a OR b = :A", "WHERE a = ? OR b = ?", {"a", "A"}},
                      // string literals and quoted identifiers keep their colons
                      Case{"SELECT ':x', \":y\", `c:z` FROM t WHERE v=:v",
                           "SELECT ':x', \":y\", `c:z` FROM t WHERE v=?",
                           {"v"}},
                      Case{"SELECT 'it''s :x', :y", "SELECT 'it''s :x', ?", {"y"}},
                      Case{"SELECT 'a\\' :x', :y", "SELECT 'a\\' :x', ?", {"y"}},
                      Case{"SELECT \"say \"\":x\"\"\", :y", "SELECT \"say \"\":x\"\"\", ?", {"y"}},
                      Case{"SELECT '12:30'", "SELECT '12:30'", {}},
                      // comments keep theirs
                      Case{"SELECT 1 -- :c\n, :d", "SELECT 1 -- :c\n, ?", {"d"}},
                      Case{"SELECT 1 # :e\n, :f", "SELECT 1 # :e\n, ?", {"f"}},
                      Case{"SELECT /* :g */ :h", "SELECT /* :g */ ?", {"h"}},
                      // "--" without a following blank is no comment
                      Case{"SELECT 5--:n", "SELECT 5--?", {"n"}},
                      // not parameters: ":=", "::", a digit after the colon
                      Case{"SET @a := :val", "SET @a := ?", {"val"}},
                      Case{"SELECT a::b, :1", "SELECT a::b, :1", {}},
                      Case{"SELECT :ÅR_2, :_x", "SELECT ?, ?", {"ÅR_2", "_x"}},
                      // an unterminated literal swallows the rest
                      Case{"SELECT ':x", "SELECT ':x", {}}));

TEST(NamedParameterSql, CountsBareQuestionMarksOutsideLiterals) {
    EXPECT_EQ(NamedParameterSql(QStringLiteral("SELECT ? , '?', /* ? */ :a")).bareQuestionMarks(), 1);
    EXPECT_EQ(NamedParameterSql(QStringLiteral("SELECT '?'")).bareQuestionMarks(), 0);
}

TEST(NamedParameterSql, DistinctNamesIgnoreCase) {
    const NamedParameterSql parsed(QStringLiteral("SELECT :a, :b, :A, :c, :B"));
    EXPECT_EQ(parsed.distinctNames(), QStringList({"a", "b", "c"}));
}

TEST(RemoteParams, NamesMatchWithoutCaseAndColon) {
    vak::RemoteParams params{{QStringLiteral("ObsId"), 7}};
    EXPECT_EQ(params.value(QStringLiteral(":OBSID")).toInt(), 7);
    params.set(QStringLiteral(":obsid"), 8);
    EXPECT_EQ(params.count(), 1);
    EXPECT_EQ(params.value(QStringLiteral("obsid")).toInt(), 8);
    EXPECT_FALSE(params.contains(QStringLiteral("other")));
    EXPECT_TRUE(params.value(QStringLiteral("other")).isNull());
}

} // namespace
