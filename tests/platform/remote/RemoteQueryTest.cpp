// The read-only dataset over a central database, against the private MariaDB server.
#include "platform/remote/RemoteQuery.h"
#include "platform/db/DataSetError.h"
#include "platform/remote/RemoteDatabase.h"
#include "platform/remote/RemoteError.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

using vak::FieldType;
using vak::RemoteQuery;

namespace {

// Each call the database makes to its params source is counted in m_connects, and the lambda
// returns m_params as it is at that moment, so a test can count connections or change the settings
// after SetUp.
class RemoteQueryTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto s = vaktest::serverSettings();
        // A failed ASSERT in SetUp stops the test before any query runs when no server settings
        // were found.
        ASSERT_FALSE(s.isEmpty()) << "no test servers";
        // The values are given in the field order of RemoteServerParams; only host, port, user,
        // password and database come from the settings, and the last three fields get fixed
        // values.
        m_params = {s.value(QStringLiteral("MYSQL_HOST")),
                    s.value(QStringLiteral("MYSQL_PORT")).toInt(),
                    s.value(QStringLiteral("MYSQL_USER")),
                    s.value(QStringLiteral("MYSQL_PASSWORD")),
                    s.value(QStringLiteral("MYSQL_DB_OBS")),
                    false,
                    false,
                    QString()};
        m_database.setParamsSource([this] {
            ++m_connects;
            return m_params;
        });
    }

    vak::RemoteServerParams m_params;
    vak::RemoteDatabase m_database;
    int m_connects = 0;
};

TEST_F(RemoteQueryTest, OpeningConnectsOnceAndReadsRowsWithBoundValues) {
    EXPECT_FALSE(m_database.isConnected());
    RemoteQuery q(&m_database);
    // One row covers a bound text, an integer that the server doubles, a date, a 300-character
    // string and a NULL, so each field type can be checked.
    q.setSql(QStringLiteral("SELECT :navn AS Navn, CAST(:n AS SIGNED) * 2 AS dobbelt, DATE(:d) AS dato, "
                            "REPEAT('x', 300) AS lang, CAST(NULL AS CHAR) AS intet"));
    // Names come back without the colon, in the order they appear in the SQL.
    EXPECT_EQ(q.paramNames(), QStringList({"navn", "n", "d"}));
    // setParam accepts the name with or without a colon and in any case. The quote and SQL comment
    // must come back unchanged, which shows the value was bound and not pasted into the statement.
    q.setParam(QStringLiteral(":NAVN"), QStringLiteral("Ærø'; DROP TABLE OBSERDATA; --"));
    q.setParam(QStringLiteral("n"), 21);
    q.setParam(QStringLiteral("D"), QDate(2024, 5, 17));
    // The database connects on the first open, not before; the check above shows it starts
    // unconnected.
    q.open();
    EXPECT_TRUE(m_database.isConnected());
    ASSERT_EQ(q.recordCount(), 1);
    // fieldByName matches names without regard to case ("navn" finds the column Navn, "DOBBELT"
    // finds dobbelt).
    EXPECT_EQ(q.fieldByName(QStringLiteral("navn"))->asString(), QStringLiteral("Ærø'; DROP TABLE OBSERDATA; --"));
    EXPECT_EQ(q.fieldByName(QStringLiteral("DOBBELT"))->asInteger(), 42);
    EXPECT_EQ(q.fieldByName(QStringLiteral("dato"))->asDate(), QDate(2024, 5, 17));
    EXPECT_EQ(q.fieldByName(QStringLiteral("dato"))->dataType(), FieldType::Date);
    // The 300-character column is typed Memo, while the one-character column in the next test is
    // String.
    EXPECT_EQ(q.fieldByName(QStringLiteral("lang"))->dataType(), FieldType::Memo);
    EXPECT_TRUE(q.fieldByName(QStringLiteral("intet"))->isNull());

    // Opening again uses the open connection.
    q.close();
    // m_connects stays 1, so reopening after close reuses the open connection and does not fetch
    // the settings again.
    q.open();
    EXPECT_EQ(m_connects, 1);
}

TEST_F(RemoteQueryTest, RepeatedColumnNamesGetNumbers) {
    RemoteQuery q(&m_database);
    q.setSql(QStringLiteral("SELECT 1 AS grupid, 'a' AS gruppe, 2 AS GRUPID, 3 AS grupid"));
    q.open();
    // Duplicates are compared without case: the first grupid keeps its name, the later ones get _1
    // and _2, and each keeps its own spelling.
    EXPECT_EQ(q.fieldNames(), QStringList({"grupid", "gruppe", "GRUPID_1", "grupid_2"}));
    EXPECT_EQ(q.fieldByName(QStringLiteral("grupid"))->asInteger(), 1);
    EXPECT_EQ(q.fieldByName(QStringLiteral("grupid_1"))->asInteger(), 2);
    EXPECT_EQ(q.fieldByName(QStringLiteral("Grupid_2"))->asInteger(), 3);
    EXPECT_EQ(q.fieldByName(QStringLiteral("gruppe"))->dataType(), FieldType::String);
}

TEST_F(RemoteQueryTest, ResultIsReadOnly) {
    RemoteQuery q(&m_database);
    q.setSql(QStringLiteral("SELECT id, obserkode FROM OBSERDATA LIMIT 1"));
    q.open();
    EXPECT_FALSE(q.canModify());
    // The query is read-only, so append throws DataSetError.
    EXPECT_THROW(q.append(), vak::DataSetError);
}

TEST_F(RemoteQueryTest, UnknownParameterIsRefusedAndKnownValuesSurviveNewSql) {
    RemoteQuery q(&m_database);
    q.setSql(QStringLiteral("SELECT :a AS a"));
    // paramIndex ignores case and gives -1 for a name the SQL does not use.
    EXPECT_EQ(q.paramIndex(QStringLiteral("A")), 0);
    EXPECT_EQ(q.paramIndex(QStringLiteral("b")), -1);
    try {
        q.setParam(QStringLiteral("b"), 1);
        FAIL() << "no error";
    } catch (const vak::DataSetError& e) {
        EXPECT_EQ(e.code(), vak::DbErrorCode::MissingParameter);
    }
    // The value bound to :a is kept through setSql because the new SQL still uses :a, so the
    // result is 7 + 1 = 8.
    q.setParam(QStringLiteral("a"), 7);
    q.setSql(QStringLiteral("SELECT :a + 1 AS a"));
    q.open();
    EXPECT_EQ(q.fieldByName(QStringLiteral("a"))->asInteger(), 8);

    q.setSql(QStringLiteral("SELECT :c AS c"));
    // A parameter that never got a value fails only at open, with RemoteError and not
    // DataSetError.
    EXPECT_THROW(q.open(), vak::RemoteError); // no value for :c
}

TEST_F(RemoteQueryTest, StatementsReportChangedRows) {
    RemoteQuery q(&m_database);
    // The temporary table exists only on this connection, so the INSERT and DELETE below depend on
    // the query reusing it.
    q.setSql(QStringLiteral("CREATE TEMPORARY TABLE tq (id INT)"));
    q.execSql();
    q.setSql(QStringLiteral("INSERT INTO tq VALUES (:a), (:b), (:a)"));
    q.setParam(QStringLiteral("a"), 1);
    q.setParam(QStringLiteral("b"), 2);
    // execSql returns the number of changed rows: the INSERT adds 3 rows, and the DELETE removes
    // the 2 rows that hold a = 1.
    EXPECT_EQ(q.execSql(), 3u);
    q.setSql(QStringLiteral("DELETE FROM tq WHERE id = :a"));
    EXPECT_EQ(q.execSql(), 2u);
}

TEST_F(RemoteQueryTest, RefusedConnectionIsAnError) {
    // Changing the password here takes effect because the params source reads m_params only when
    // the database connects.
    m_params.password = QStringLiteral("wrong");
    RemoteQuery q(&m_database);
    q.setSql(QStringLiteral("SELECT 1"));
    EXPECT_THROW(q.open(), vak::RemoteError);
    // A refused login leaves the database unconnected and the query inactive.
    EXPECT_FALSE(m_database.isConnected());
    EXPECT_FALSE(q.isActive());
}

} // namespace
