// Results, row access and schema commands after a table's layout changed, on this connection and on
// another one (another program on the same files).
#include "platform/db/Database.h"
#include "tests/platform/db/EngineFixture.h"

#include <gtest/gtest.h>

using namespace vak;
using enginetest::Folders;

namespace {

// "A,B": the column names of a result.
std::string names(const QList<ColumnDef>& columns) {
    // Appends each column name in order and joins them with commas, so two columns A and B give
    // "A,B"; an empty list gives an empty string.
    QStringList result;
    for (const ColumnDef& c : columns)
        result << c.name;
    return result.join(QLatin1Char(',')).toStdString();
}

} // namespace

// Runs the same two SELECT texts, and readTable, after each layout change in turn, so a result
// shape taken from an earlier layout of X fails the step it follows.
TEST(EngineSchemaChange, TheSameStatementTextFollowsEveryLayoutChange) {
    Folders f;
    Database db;
    db.open(f.data, f.system);
    db.exec(QStringLiteral("CREATE TABLE \"X\" (\"A\" INTEGER, \"B\" VARCHAR(5))"));
    db.exec(QStringLiteral("INSERT INTO \"X\" (A, B) VALUES (1, 'b')"));
    const QString top = QStringLiteral("SELECT * FROM \"X\" TOP 1");
    const QString grouped = QStringLiteral("SELECT DISTINCT * FROM \"X\""); // not a live result
    // An empty sql runs nothing and checks the starting layout; an empty columns string marks the
    // step after which X no longer exists.
    struct Step {
        const char* sql;
        const char* columns;
    };
    // Each row gives the expected names after its statement: from "A,B", ADD C gives "A,B,C", DROP
    // B leaves "A,C", and the rename makes it "AA,C".
    const Step steps[] = {
        {"", "A,B"},
        {"ALTER TABLE X ADD C BOOLEAN", "A,B,C"},
        {"ALTER TABLE X DROP B", "A,C"},
        {"ALTER TABLE X RENAME COLUMN A TO AA", "AA,C"},
        {"EMPTY TABLE X", "AA,C"},
        {"ALTER TABLE X ADD D DATE", "AA,C,D"}, // no rows: the columns still come from the table
        {"DROP TABLE X", ""},
        {"CREATE TABLE X (Z VARCHAR(3))", "Z"},
    };
    for (const Step& step : steps) {
        // The trace names the statement of a failing step, because all steps share the same
        // checks.
        SCOPED_TRACE(step.sql);
        if (*step.sql)
            db.exec(QString::fromLatin1(step.sql));
        // Once X is dropped the TOP query must throw DbError, and the other checks are skipped
        // because there is no table to read.
        if (!*step.columns) {
            EXPECT_THROW(db.query(top), DbError);
            continue;
        }
        EXPECT_EQ(names(db.query(top).columns), step.columns);
        EXPECT_EQ(names(db.query(grouped).columns), step.columns);
        // readTable must agree with both query forms, so row access follows the same layout as
        // statement results.
        EXPECT_EQ(names(db.readTable(QStringLiteral("X")).columns), step.columns);
    }
    // After the last step X holds only Z VARCHAR(3), so the column type and size must come from
    // that new definition: String, size 3.
    const ResultSet typed = db.query(QStringLiteral("SELECT * FROM X"));
    ASSERT_EQ(typed.columns.size(), 1);
    EXPECT_EQ(typed.columns[0].type, FieldType::String);
    EXPECT_EQ(typed.columns[0].size, 3);
}

// Two Database objects are opened on the same folders; one changes the table, and the other must
// see the change on its next use.
TEST(EngineSchemaChange, AnotherConnectionsChangeIsSeen) {
    Folders f;
    Database mine, other;
    mine.open(f.data, f.system);
    other.open(f.data, f.system);
    mine.exec(QStringLiteral("CREATE TABLE \"X\" (\"A\" INTEGER, \"B\" VARCHAR(5))"));
    mine.insertRow(QStringLiteral("X"), {{QStringLiteral("A"), 1}, {QStringLiteral("B"), QStringLiteral("b")}});
    const QString sql = QStringLiteral("SELECT * FROM \"X\" TOP 1");
    // Both a query and tableDef run on mine before the change, so mine has already seen the
    // two-column layout.
    ASSERT_EQ(names(mine.query(sql).columns), "A,B");
    ASSERT_EQ(mine.tableDef(QStringLiteral("X")).columns.size(), 2);

    other.exec(QStringLiteral("ALTER TABLE X ADD C BOOLEAN"));
    other.exec(QStringLiteral("UPDATE X SET C = TRUE"));

    const ResultSet rows = mine.query(sql);
    ASSERT_EQ(names(rows.columns), "A,B,C");
    EXPECT_EQ(rows.columns[2].type, FieldType::Boolean); // from the catalogue, not guessed from the value
    EXPECT_EQ(rows.rows[0][2], QVariant(true));
    EXPECT_EQ(mine.tableDef(QStringLiteral("X")).columns.size(), 3);
    // Only A and C are given, so B reads back as a null QVariant; the returned row id is what
    // readRow uses to find the row.
    const qint64 id = mine.insertRow(QStringLiteral("X"), {{QStringLiteral("A"), 2}, {QStringLiteral("C"), false}});
    EXPECT_EQ(mine.readRow(QStringLiteral("X"), id), (QVector<QVariant>{qint64(2), QVariant(), false}));
    // Ordering by C, a column only the other connection added, must work and return all three
    // columns.
    EXPECT_EQ(names(mine.readTable(QStringLiteral("X"), QStringLiteral("C")).columns), "A,B,C");
}

// Schema commands on mine after a change by other must work from the layout other left.
TEST(EngineSchemaChange, ASchemaCommandStartsFromTheCurrentLayout) {
    Folders f;
    Database mine, other;
    mine.open(f.data, f.system);
    other.open(f.data, f.system);
    mine.exec(QStringLiteral("CREATE TABLE \"X\" (\"A\" INTEGER, \"B\" VARCHAR(5))"));
    mine.exec(QStringLiteral("INSERT INTO X (A, B) VALUES (1, 'b')"));
    ASSERT_EQ(mine.tableDef(QStringLiteral("X")).columns.size(), 2);

    other.exec(QStringLiteral("ALTER TABLE X ADD C INTEGER"));
    other.exec(QStringLiteral("UPDATE X SET C = 7"));
    // Rebuilding the table from the layout before the other program's change would lose C.
    mine.exec(QStringLiteral("ALTER TABLE X DROP B"));
    // C exists only because of other's ALTER, so this index can be built only if mine reads the
    // current layout.
    mine.exec(QStringLiteral("CREATE INDEX \"CI\" ON X (C)"));

    // Both connections must end with the same view: columns A,C, the value 7 kept through mine's
    // rebuild, and the index CI.
    for (Database* db : {&mine, &other}) {
        const ResultSet rows = db->query(QStringLiteral("SELECT * FROM X"));
        EXPECT_EQ(names(rows.columns), "A,C");
        ASSERT_EQ(rows.rows.size(), 1);
        EXPECT_EQ(rows.rows[0][1], QVariant(qint64(7)));
        const TableDef def = db->tableDef(QStringLiteral("X"));
        EXPECT_EQ(def.columnNames().join(QLatin1Char(',')).toStdString(), "A,C");
        EXPECT_GE(def.indexIndex(QStringLiteral("CI")), 0);
    }
}
