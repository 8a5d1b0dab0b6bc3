/*
 * Tests the rewriting of SQL with named placeholders. NamedParameterSql turns each ":name" outside
 * string literals, quoted identifiers and comments into "?". It lists the names in order of
 * appearance, one entry per occurrence, and also counts "?" marks already in the text.
 * RemoteParams stores values under names that match without regard to case or a leading colon, and
 * keeps the order in which names were first set. A table of cases drives one parameterized test.
 */
#include "platform/remote/NamedParameterSql.h"
#include "platform/remote/RemoteParams.h"

#include <gtest/gtest.h>

using vak::NamedParameterSql;

namespace {

// One case: the input text, the text expected after rewriting, and the placeholder names expected
// in order.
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

// Cases worth noting. A doubled quote, or a backslash, escapes a quote inside a literal. "--"
// starts a comment only when a blank follows it. ":=", "::" and a colon before a digit are left
// alone. Names may contain non-ASCII letters, digits after the first character, and underscores.
// An unterminated literal leaves the rest of the text untouched.
INSTANTIATE_TEST_SUITE_P(
    Table, NamedParameterSqlCases,
    ::testing::Values(
        Case{"SELECT password from OBSERDATA WHERE id = :ID", "SELECT password from OBSERDATA WHERE id = ?", {"ID"}},
        Case{"INSERT INTO SYS_PRG_LOGIN VALUES (0,:OBSERID, :LDATE, :VER)",
             "INSERT INTO SYS_PRG_LOGIN VALUES (0,?, ?, ?)",
             {"OBSERID", "LDATE", "VER"}},
        // the same name twice, in two spellings: two placeholders
        Case{"WHERE a = :a OR b = :A", "WHERE a = ? OR b = ?", {"a", "A"}},
        // string literals and quoted identifiers keep their colons
        Case{"SELECT ':x', \":y\", `c:z` FROM t WHERE v=:v", "SELECT ':x', \":y\", `c:z` FROM t WHERE v=?", {"v"}},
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
        Case{"SET @a := :val", "SET @a := ?", {"val"}}, Case{"SELECT a::b, :1", "SELECT a::b, :1", {}},
        Case{"SELECT :ÅR_2, :_x", "SELECT ?, ?", {"ÅR_2", "_x"}},
        // an unterminated literal swallows the rest
        Case{"SELECT ':x", "SELECT ':x", {}}));

// Only "?" marks outside literals and comments count. In the first text the quoted one and the one
// in the comment are skipped, and ":a" is no bare mark, which gives 1.
TEST(NamedParameterSql, CountsBareQuestionMarksOutsideLiterals) {
    EXPECT_EQ(NamedParameterSql(QStringLiteral("SELECT ? , '?', /* ? */ :a")).bareQuestionMarks(), 1);
    EXPECT_EQ(NamedParameterSql(QStringLiteral("SELECT '?'")).bareQuestionMarks(), 0);
}

// Names that differ only in case are dropped after the first. The first spelling is kept, in
// first-seen order: a, b, A, c, B gives a, b, c.
TEST(NamedParameterSql, DistinctNamesIgnoreCase) {
    const NamedParameterSql parsed(QStringLiteral("SELECT :a, :b, :A, :c, :B"));
    EXPECT_EQ(parsed.distinctNames(), QStringList({"a", "b", "c"}));
}

// Setting ":obsid" replaces the value stored as "ObsId" instead of adding an entry, so the count
// stays 1. A name never set reads as a null QVariant.
TEST(RemoteParams, NamesMatchWithoutCaseAndColon) {
    vak::RemoteParams params{{QStringLiteral("ObsId"), 7}};
    EXPECT_EQ(params.value(QStringLiteral(":OBSID")).toInt(), 7);
    params.set(QStringLiteral(":obsid"), 8);
    EXPECT_EQ(params.count(), 1);
    EXPECT_EQ(params.value(QStringLiteral("obsid")).toInt(), 8);
    EXPECT_FALSE(params.contains(QStringLiteral("other")));
    EXPECT_TRUE(params.value(QStringLiteral("other")).isNull());
}

// A multi-row insert has hundreds of values: each is found by its name however many there are, and
// set again in another spelling it keeps its place.
TEST(RemoteParams, ManyNamesFoundAndReplaced) {
    // For each count, the first and last names are set again in other spellings. With a count of 1
    // they are the same name, so the later -2 wins, which the check on row0 expects.
    for (const int count : {1, 24, 25, 400}) {
        vak::RemoteParams params;
        for (int i = 0; i < count; ++i)
            params.set(QStringLiteral("Row%1").arg(i), i);
        params.set(QStringLiteral(":ROW0"), -1);
        params.set(QStringLiteral("row%1").arg(count - 1), -2);
        ASSERT_EQ(params.count(), count);
        // The replaced entry keeps its first spelling and its place, although the new value came
        // under ":ROW0".
        EXPECT_EQ(params.name(0), QStringLiteral("Row0"));
        for (int i = 1; i + 1 < count; ++i) {
            EXPECT_EQ(params.value(QStringLiteral(":ROW%1").arg(i)).toInt(), i);
            // findKey takes a key already normalized by keyOf and returns a pointer to the stored
            // value, or null for a name never set.
            const QVariant* found = params.findKey(vak::RemoteParams::keyOf(QStringLiteral("Row%1").arg(i)));
            ASSERT_NE(found, nullptr);
            EXPECT_EQ(found->toInt(), i);
        }
        EXPECT_EQ(params.value(QStringLiteral("row0")).toInt(), count == 1 ? -2 : -1);
        EXPECT_EQ(params.value(QStringLiteral("ROW%1").arg(count - 1)).toInt(), -2);
        EXPECT_FALSE(params.contains(QStringLiteral("Row%1").arg(count)));
        EXPECT_EQ(params.findKey(QStringLiteral("row%1").arg(count)), nullptr);
    }
}

} // namespace
