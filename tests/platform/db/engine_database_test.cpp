// The database connection: the two files, statements across them, row access, transactions, and files
// that are damaged or not ours.
#include "platform/db/Catalogue.h"
#include "platform/db/Database.h"
#include "platform/db/StorageValue.h"
#include "tests/platform/db/EngineFixture.h"
#include "tests/support/FileOpHook.h"

#include <QDir>

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

using namespace vak;
using enginetest::Folders;

namespace {

// Builds an insert of one TURDATA_Data row with the given LOKNR. The tests use LOKNR to pick the
// row or to join it to SYSTEM.USERID.
QString trip(int loknr) {
    return QStringLiteral(
               "INSERT INTO TURDATA_Data (OBSER_KODE, DATO, LOKNR, OBSERID) VALUES ('AB', '2024-05-01', %1, 1)")
        .arg(loknr);
}

} // namespace

TEST(EngineDatabase, StatementsSpanTheDataAndSystemFiles) {
    Folders f;
    Database db;
    db.open(f.data, f.system);
    enginetest::createObservationTables(db, QStringLiteral("Data"));
    db.exec(QStringLiteral("CREATE TABLE SYSTEM (USERID INTEGER, PASSWRD VARCHAR(20))"));
    db.exec(QStringLiteral("INSERT INTO SYSTEM (USERID, PASSWRD) VALUES (7, 'x')"));
    db.exec(trip(7));
    // The parameter is written :D but bound as "d", so parameter names match regardless of case.
    // The row dated 2024-05-01 still matches ">= 10:00 that day", so only the date part of the
    // QDateTime counts against a DATE column.
    const ResultSet rs = db.query(QStringLiteral("SELECT T.DATO, S.PASSWRD FROM TURDATA_Data T, SYSTEM S "
                                                 "WHERE T.LOKNR = S.USERID AND T.DATO >= :D"),
                                  {{QStringLiteral("d"), QDateTime(QDate(2024, 5, 1), QTime(10, 0))}});
    ASSERT_EQ(rs.rowCount(), 1);
    EXPECT_EQ(rs.rows[0][0], QVariant(QDate(2024, 5, 1)));
    // The column keeps its logical Date type, not the stored text.
    EXPECT_EQ(rs.columns[0].type, FieldType::Date);
    // resolveTable ignores case and reports which of the two files holds the table.
    EXPECT_EQ(db.resolveTable(QStringLiteral("system")).location, DbLocation::System);
    EXPECT_EQ(db.resolveTable(QStringLiteral("turdata_data")).location, DbLocation::Data);
    db.close();

    // The tables are in their own files: the System file alone holds SYSTEM.
    Database again;
    again.open(f.data, f.system);
    EXPECT_EQ(again.catalogue().match(QStringLiteral("*"), DbLocation::System), QStringList{QStringLiteral("SYSTEM")});
    // A table can also be named by its .DAT path in the System folder.
    EXPECT_EQ(again.query(QStringLiteral("SELECT PASSWRD FROM \"%1/SYSTEM.DAT\"").arg(f.system)).rows[0][0],
              QVariant(QStringLiteral("x")));
}

TEST(EngineDatabase, DateTextIsQtsYearMonthDayForm) {
    // The dates cover years below 1000, above 9999 and below zero, and an invalid QDate. Each must
    // give exactly Qt's own yyyy-MM-dd text.
    for (const QDate& date : {QDate(1, 1, 1), QDate(999, 12, 31), QDate(1799, 2, 3), QDate(2024, 2, 29),
                              QDate(9999, 12, 31), QDate(10000, 1, 1), QDate(-5, 6, 7), QDate()})
        EXPECT_EQ(StorageValue::dateText(date), date.toString(QStringLiteral("yyyy-MM-dd")))
            << date.toString().toStdString();
}

TEST(EngineDatabase, ValuesInStoredFormAreBoundAsToStorageWouldMakeThem) {
    struct Case {
        QVariant value;
        FieldType type;
        bool storedForm;
    };
    // A value is in stored form only when it already holds the kind the column keeps. The numeric
    // types take numbers of matching kind and String or Memo take text, while text for a number, a
    // double or bool for Integer, an int for Float or String, a date, or bytes for String are
    // refused.
    const QList<Case> cases = {
        {QStringLiteral("Ærø"), FieldType::String, true},
        {QString(""), FieldType::Memo, true},
        {5, FieldType::Integer, true},
        {qint64(1) << 40, FieldType::LargeInt, true},
        {uint(65535), FieldType::Word, true},
        {QVariant::fromValue(short(-3)), FieldType::SmallInt, true},
        {2.5, FieldType::Float, true},
        {3.0, FieldType::Currency, true},
        {QStringLiteral("12"), FieldType::Integer, false},
        {2.5, FieldType::Integer, false},
        {true, FieldType::Integer, false},
        {5, FieldType::Float, false},
        {QDate(2024, 1, 2), FieldType::Date, false},
        {QByteArray("x"), FieldType::String, false},
        {5, FieldType::String, false},
        {QStringLiteral("x"), FieldType::Bytes, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StorageValue::isStoredForm(c.value, c.type), c.storedForm) << c.value.toString().toStdString();
        if (!c.storedForm)
            continue;
        // The stored form holds the same value in the same kind (text, whole number, floating point).
        const QVariant stored = StorageValue::toStorage(c.value, c.type);
        EXPECT_EQ(stored.toString(), c.value.toString());
        const bool text = c.value.typeId() == QMetaType::QString;
        const bool real = c.value.typeId() == QMetaType::Double;
        EXPECT_EQ(stored.typeId() == QMetaType::QString, text);
        EXPECT_EQ(stored.typeId() == QMetaType::Double, real);
    }
}

TEST(EngineDatabase, ValuesKeepTheirLogicalTypes) {
    Folders f;
    Database db;
    db.open(f.data, f.system);
    // hemmelig has a default and is left out of the first insert. id is an AUTOINC primary key, so
    // rows get ids 1 and 2.
    db.exec(QStringLiteral("CREATE TABLE YP (id AUTOINC, datofra DATE, tid TIME, edittime TIMESTAMP, hemmelig BOOLEAN "
                           "DEFAULT FALSE, antal SMALLINT, noter MEMO, PRIMARY KEY (id))"));
    // Placeholder :d is bound under "D". The QDateTime given for a DATE column keeps only its
    // date, and the text "12" for SMALLINT reads back as qint64 12.
    db.exec(QStringLiteral("INSERT INTO YP (datofra, tid, edittime, antal, noter) VALUES (:d, :t, :e, :n, :m)"),
            {{QStringLiteral("D"), QDateTime(QDate(2023, 6, 2), QTime(13, 45))},
             {QStringLiteral("t"), QTime(7, 30)},
             {QStringLiteral("e"), QDateTime(QDate(2023, 6, 2), QTime(13, 45, 10))},
             {QStringLiteral("n"), QStringLiteral("12")},
             {QStringLiteral("m"), QStringLiteral("Ærø")}});
    // A date value 0 is the platform's day zero.
    db.exec(QStringLiteral("INSERT INTO YP (datofra, hemmelig) VALUES (:d, :h)"),
            {{QStringLiteral("d"), 0}, {QStringLiteral("h"), true}});
    const ResultSet rs = db.readTable(QStringLiteral("YP"), QStringLiteral("id"));
    ASSERT_EQ(rs.rowCount(), 2);
    const QVector<QVariant>& first = rs.rows[0];
    EXPECT_EQ(first[1], QVariant(QDate(2023, 6, 2)));
    EXPECT_EQ(first[2], QVariant(QTime(7, 30)));
    EXPECT_EQ(first[3], QVariant(QDateTime(QDate(2023, 6, 2), QTime(13, 45, 10))));
    // The BOOLEAN default FALSE reads back as a bool, not a number.
    EXPECT_EQ(first[4], QVariant(false));
    EXPECT_EQ(first[5], QVariant(qint64(12)));
    EXPECT_EQ(first[6], QVariant(QStringLiteral("Ærø")));
    // Binding 0 to a date gives 1899-12-30.
    EXPECT_EQ(rs.rows[1][1], QVariant(QDate(1899, 12, 30)));
    EXPECT_EQ(rs.rows[1][4], QVariant(true));
    EXPECT_EQ(rs.columns[2].type, FieldType::Time);
    // rowIds gives each row's id in row order, for later row access.
    EXPECT_EQ(rs.rowIds, (QList<qint64>{1, 2}));
    // Expression columns get their type from the values.
    const ResultSet range = db.query(QStringLiteral("SELECT MIN(datofra) AS MIN_DATE, COUNT(*) AS CNT FROM YP"));
    EXPECT_EQ(range.columns[0].type, FieldType::Date);
    EXPECT_EQ(range.rows[0][0], QVariant(QDate(1899, 12, 30)));
    EXPECT_EQ(range.columns[1].type, FieldType::Integer);
    // An aggregate has no single source table, so its rows cannot be written through.
    EXPECT_TRUE(range.sourceTable.isEmpty());
}

TEST(EngineDatabase, StoredTextsOfOtherFormsReadAsTheirValues) {
    Folders f;
    Database db;
    db.open(f.data, f.system);
    db.exec(QStringLiteral("CREATE TABLE T (id INTEGER, dato DATE, tid TIME, stempel TIMESTAMP, kode VARCHAR(5))"));
    // Literal texts as an import or another tool may have stored them; a text that is no value stays text.
    // Rows repeat and change values from one row to the next.
    const char* rows[][4] = {
        {"2023-06-02", "07:30", "2023-06-02 13:45:10", "-"},
        {"2023-06-02", "07:30:15", "2023-06-02T13:45:10", "-"},
        {"02-06-2023", "07:30:15", "2023-06-02 13:45:10", "A"},
        {"2023-02-30", "25:99", "2023-06-02 13:45", "-"},
    };
    for (int i = 0; i < 4; ++i)
        db.exec(QStringLiteral("INSERT INTO T VALUES (%1, '%2', '%3', '%4', '%5')")
                    .arg(i)
                    .arg(QLatin1String(rows[i][0]), QLatin1String(rows[i][1]), QLatin1String(rows[i][2]),
                         QLatin1String(rows[i][3])));
    // Row 2 shows day-month-year text and a T between date and time being read as values. Row 3
    // shows that an impossible date (30 February) and time (25:99) stay text, while a timestamp
    // without seconds is still read.
    const ResultSet rs = db.readTable(QStringLiteral("T"), QStringLiteral("id"));
    ASSERT_EQ(rs.rowCount(), 4);
    const QDate june2(2023, 6, 2);
    const QList<QVariantList> expected = {
        {june2, QTime(7, 30), QDateTime(june2, QTime(13, 45, 10)), QStringLiteral("-")},
        {june2, QTime(7, 30, 15), QDateTime(june2, QTime(13, 45, 10)), QStringLiteral("-")},
        {june2, QTime(7, 30, 15), QDateTime(june2, QTime(13, 45, 10)), QStringLiteral("A")},
        {QStringLiteral("2023-02-30"), QStringLiteral("25:99"), QDateTime(june2, QTime(13, 45)), QStringLiteral("-")},
    };
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            // Column 0 is id, hence c + 1. The type is checked too, so a date cannot pass as equal
            // text.
            EXPECT_EQ(rs.rows[r][c + 1], expected[r][c]) << r << "," << c;
            EXPECT_EQ(rs.rows[r][c + 1].typeId(), expected[r][c].typeId()) << r << "," << c;
        }
}

TEST(EngineDatabase, RowAccessWritesThroughByRowId) {
    Folders f;
    Database db;
    db.open(f.data, f.system);
    enginetest::createObservationTables(db, QStringLiteral("Data"));
    // Column names are matched regardless of case (loknr). The id returned equals the new row's
    // auto-incremented TURID.
    const qint64 id =
        db.insertRow(QStringLiteral("TURDATA_Data"), {{QStringLiteral("OBSER_KODE"), QStringLiteral("AB")},
                                                      {QStringLiteral("DATO"), QDate(2024, 1, 2)},
                                                      {QStringLiteral("loknr"), 5},
                                                      {QStringLiteral("OBSERID"), 1}});
    QVector<QVariant> row = db.readRow(QStringLiteral("TURDATA_Data"), id);
    const TableDef def = db.tableDef(QStringLiteral("TURDATA_Data"));
    EXPECT_EQ(row[def.columnIndex(QStringLiteral("TURID"))], QVariant(qint64(id)));
    // METODE was not given and takes its column default.
    EXPECT_EQ(row[def.columnIndex(QStringLiteral("METODE"))], QVariant(qint64(1))); // default

    // A plain SELECT * from one table reports that table and the row ids, which updateRow and
    // deleteRow take directly.
    const ResultSet live =
        db.query(QStringLiteral("SELECT * FROM TURDATA_Data WHERE LOKNR = :L"), {{QStringLiteral("l"), 5}});
    ASSERT_EQ(live.sourceTable, QStringLiteral("TURDATA_Data"));
    db.updateRow(live.sourceTable, live.rowIds[0], {{QStringLiteral("LOKNR"), 6}});
    EXPECT_EQ(db.readRow(QStringLiteral("TURDATA_Data"), id)[def.columnIndex(QStringLiteral("LOKNR"))],
              QVariant(qint64(6)));
    db.deleteRow(live.sourceTable, live.rowIds[0]);
    // Reading a deleted row yields an empty vector instead of throwing, while updating it throws
    // RowNotFound.
    EXPECT_TRUE(db.readRow(QStringLiteral("TURDATA_Data"), id).isEmpty());
    try {
        db.updateRow(QStringLiteral("TURDATA_Data"), id, {{QStringLiteral("LOKNR"), 7}});
        ADD_FAILURE() << "update of a deleted row succeeded";
    } catch (const DbError& e) {
        EXPECT_EQ(e.code(), DbErrorCode::RowNotFound);
    }
    // Auto-increment values are not reused after a delete.
    EXPECT_GT(db.insertRow(QStringLiteral("TURDATA_Data"), {{QStringLiteral("OBSER_KODE"), QStringLiteral("AB")},
                                                            {QStringLiteral("DATO"), QDate(2024, 1, 3)},
                                                            {QStringLiteral("LOKNR"), 5},
                                                            {QStringLiteral("OBSERID"), 1}}),
              id);
}

TEST(EngineDatabase, TransactionSpansBothFilesAndRollsBack) {
    Folders f;
    Database db;
    db.open(f.data, f.system);
    enginetest::createObservationTables(db, QStringLiteral("Data"));
    db.exec(QStringLiteral("CREATE TABLE Import22 (SOURCELINE MEMO, TRANS BOOLEAN)"));
    int reloads = 0;
    // The listener counts rollbacks. The id it returns is needed to remove it again.
    const int listener = db.addRollbackListener([&] { ++reloads; });

    db.startTransaction();
    EXPECT_TRUE(db.inTransaction());
    db.exec(trip(1));
    // Writes in both files belong to the one transaction.
    db.exec(QStringLiteral("INSERT INTO Import22 (SOURCELINE, TRANS) VALUES ('x', FALSE)"));
    // Transactions do not nest: a second start throws while one is open.
    EXPECT_THROW(db.startTransaction(), DbError);
    db.rollback();
    EXPECT_FALSE(db.inTransaction());
    // The listener runs once per rollback, and neither file keeps its row.
    EXPECT_EQ(reloads, 1);
    EXPECT_EQ(db.query(QStringLiteral("SELECT COUNT(*) FROM TURDATA_Data")).rows[0][0], QVariant(qint64(0)));
    EXPECT_EQ(db.query(QStringLiteral("SELECT COUNT(*) FROM Import22")).rows[0][0], QVariant(qint64(0)));

    db.startTransaction();
    db.exec(trip(1));
    db.exec(QStringLiteral("INSERT INTO Import22 (SOURCELINE, TRANS) VALUES ('x', FALSE)"));
    db.commit();
    db.removeRollbackListener(listener);
    Database other;
    other.open(f.data, f.system);
    // The cross join gives 1 only if each table holds exactly one row, so both committed writes
    // are visible to a new connection.
    EXPECT_EQ(other.query(QStringLiteral("SELECT COUNT(*) FROM TURDATA_Data T, Import22 I")).rows[0][0],
              QVariant(qint64(1)));
    // With no transaction open, commit throws.
    EXPECT_THROW(db.commit(), DbError);
}

TEST(EngineDatabase, ASavepointUndoesOnlyTheChangesAfterItAndKeepsTheTransaction) {
    Folders f;
    Database db;
    db.open(f.data, f.system);
    enginetest::createObservationTables(db, QStringLiteral("Data"));
    db.exec(QStringLiteral("CREATE TABLE Import22 (SOURCELINE MEMO, TRANS BOOLEAN)"));
    int reloads = 0;
    const int listener = db.addRollbackListener([&] { ++reloads; });
    // Returns the row count of the named table.
    auto count = [&db](const char* table) {
        return db.query(QStringLiteral("SELECT COUNT(*) FROM ") + QLatin1String(table)).rows[0][0].toInt();
    };

    // A savepoint outside a transaction is refused.
    EXPECT_THROW(db.savepoint(QStringLiteral("row")), DbError) << "only inside a transaction";
    db.startTransaction();
    db.exec(trip(1));
    db.savepoint(QStringLiteral("row"));
    db.exec(trip(2));
    db.exec(QStringLiteral("INSERT INTO Import22 (SOURCELINE, TRANS) VALUES ('x', TRUE)"));
    // Only the changes after the savepoint are undone: trip(1) stays, while trip(2) and the
    // Import22 row go. The rollback listeners are called, since data they show may have changed.
    db.rollbackToSavepoint(QStringLiteral("row"));
    EXPECT_EQ(reloads, 1) << "datasets reload what the savepoint undid";
    EXPECT_TRUE(db.inTransaction());
    EXPECT_EQ(count("TURDATA_Data"), 1);
    EXPECT_EQ(count("Import22"), 0);

    // The name can be reused after rolling back to it.
    db.savepoint(QStringLiteral("row"));
    db.exec(trip(3));
    // Releasing keeps trip(3) inside the still open transaction, so the commit leaves trips 1 and
    // 3, a count of 2.
    db.releaseSavepoint(QStringLiteral("row"));
    EXPECT_TRUE(db.inTransaction());
    db.commit();
    EXPECT_EQ(count("TURDATA_Data"), 2);
    // A savepoint name is not passed on as SQL text; a name holding a statement throws.
    EXPECT_THROW(db.savepoint(QStringLiteral("x; DROP TABLE Import22")), DbError);
    db.removeRollbackListener(listener);
}

TEST(EngineDatabase, AnInserterWritesManyRowsThroughOneStatement) {
    Folders f;
    Database db;
    db.open(f.data, f.system);
    db.exec(QStringLiteral("CREATE TABLE Import22 (RECID AUTOINC, DATO DATE, ANTAL INTEGER, SOURCELINE MEMO, "
                           "PRIMARY KEY (RECID))"));
    db.exec(QStringLiteral("CREATE UNIQUE INDEX SOURCE ON Import22 (SOURCELINE)"));
    // The table and column names are matched regardless of case. Values are given in this column
    // order.
    Database::Inserter inserter(db, QStringLiteral("import22"),
                                {QStringLiteral("SOURCELINE"), QStringLiteral("dato"), QStringLiteral("ANTAL")});
    // insert returns the new row's RECID.
    EXPECT_EQ(inserter.insert({QStringLiteral("a"), QDate(2024, 5, 12), qint64(3)}), 1);
    // A null QVariant is stored as null, and the text "4" is converted to the INTEGER column's
    // type.
    EXPECT_EQ(inserter.insert({QStringLiteral("b"), QVariant(), QStringLiteral("4")}), 2);
    try {
        inserter.insert({QStringLiteral("a"), QVariant(), QVariant()});
        ADD_FAILURE() << "a repeated line is a key violation";
    } catch (const DbError& e) {
        EXPECT_TRUE(e.isKeyViolation());
    }
    // The repeated line used up no id: the next row still gets 3.
    EXPECT_EQ(inserter.insert({QStringLiteral("c")}), 3) << "missing values are null";
    const ResultSet rows =
        db.query(QStringLiteral("SELECT RECID, DATO, ANTAL, SOURCELINE FROM Import22 ORDER BY RECID"));
    ASSERT_EQ(rows.rowCount(), 3);
    EXPECT_EQ(rows.rows[0], (QVector<QVariant>{qint64(1), QDate(2024, 5, 12), qint64(3), QStringLiteral("a")}));
    EXPECT_EQ(rows.rows[1].value(2), QVariant(qint64(4))) << "text converted to the column's type";
    EXPECT_TRUE(rows.rows[2].value(1).isNull());
    // The constructor checks its table and columns, so an unknown column or a missing table throws
    // before any insert.
    EXPECT_THROW(Database::Inserter(db, QStringLiteral("Import22"), {QStringLiteral("NOPE")}), DbError);
    EXPECT_THROW(Database::Inserter(db, QStringLiteral("Missing"), {QStringLiteral("A")}), DbError);
}

namespace {

// The files the process has open, by descriptor.
std::vector<std::string> openFiles() {
    // Each entry is the descriptor number and the path it points to, read from Linux's
    // /proc/self/fd. With the error_code overloads, an unreadable folder yields an empty list and
    // an unreadable link yields an empty path, without throwing.
    std::vector<std::string> files;
    std::error_code error;
    for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd", error))
        files.push_back(fd.path().filename().string() + ' ' + std::filesystem::read_symlink(fd.path(), error).string());
    return files;
}

} // namespace

// The undo of a statement that changes pages written earlier in the same transaction (here some
// 100 KiB, beyond SQLite's own bound of 64 KiB) stays in memory: once in a temporary file, every
// later statement of the transaction would write its undo there too.
TEST(EngineDatabase, AStatementsUndoInsideATransactionStaysInMemory) {
    constexpr int Rows = 200;
    Folders f;
    Database db;
    db.open(f.data, f.system);
    db.exec(QStringLiteral("CREATE TABLE Import22 (RECID AUTOINC, SOURCELINE MEMO, PRIMARY KEY (RECID))"));
    db.exec(QStringLiteral("CREATE UNIQUE INDEX SOURCE ON Import22 (SOURCELINE)"));
    db.startTransaction();
    {
        Database::Inserter inserter(db, QStringLiteral("Import22"), {QStringLiteral("SOURCELINE")});
        for (int i = 0; i < Rows; ++i)
            inserter.insert({QStringLiteral("%1 ").arg(i, 6, 10, QLatin1Char('0')).repeated(30)});
    }
    const std::vector<std::string> before = openFiles();
    // The UPDATE changes pages written earlier in this same transaction, and the INSERT after it
    // is the later statement whose undo must not go to a file.
    db.exec(QStringLiteral("UPDATE Import22 SET SOURCELINE = SOURCELINE || 'x'")); // every page of the table
    db.exec(QStringLiteral("INSERT INTO Import22 (SOURCELINE) VALUES ('last')"));
    // No descriptor was opened or closed by the two statements.
    EXPECT_EQ(openFiles(), before);
    db.commit();
    EXPECT_EQ(db.query(QStringLiteral("SELECT COUNT(*) FROM Import22 WHERE SOURCELINE LIKE '%x'")).rows[0][0],
              QVariant(qint64(Rows)));
}

TEST(EngineDatabase, UniqueKeysReportTheKeyViolationCode) {
    Folders f;
    Database db;
    db.open(f.data, f.system);
    enginetest::createObservationTables(db, QStringLiteral("Data"));
    const QString insert = QStringLiteral("INSERT INTO FUGLEDATA_Data (TURID, ARTNR, ANTAL, ADF, USERID) "
                                          "VALUES (1, :ART, 2, :ADF, 9)");
    // TID is not given, so it stays empty in the first row as in the duplicates.
    db.exec(insert, {{QStringLiteral("ART"), QStringLiteral("01234")}, {QStringLiteral("ADF"), QStringLiteral("yp")}});
    struct Duplicate {
        const char* art;
        const char* adf;
    } duplicates[] = {
        {"01234", "yp"}, // same values, TID empty in both
        {"01234", "YP"}, // the index ignores letter case
    };
    for (const Duplicate& d : duplicates) {
        try {
            db.exec(insert, {{QStringLiteral("ART"), QString::fromUtf8(d.art)},
                             {QStringLiteral("ADF"), QString::fromUtf8(d.adf)}});
            // The ADF value is streamed so the failing duplicate can be named.
            ADD_FAILURE() << "duplicate accepted: " << d.adf;
        } catch (const DbError& e) {
            // Both the numeric code and the isKeyViolation test must agree.
            EXPECT_EQ(e.code(), KeyViolationCode);
            EXPECT_TRUE(e.isKeyViolation());
        }
    }
    // Another time of day is another key.
    db.exec(QStringLiteral(
        "INSERT INTO FUGLEDATA_Data (TURID, ARTNR, ANTAL, ADF, USERID, TID) VALUES (1, '01234', 2, 'yp', 9, '10:00')"));

    db.exec(
        QStringLiteral("CREATE TABLE ARTDATA (ARTNR VARCHAR(5) NOT NULL, ARTNAVN VARCHAR(50), PRIMARY KEY (ARTNR))"));
    db.insertRow(QStringLiteral("ARTDATA"), {{QStringLiteral("ARTNR"), QStringLiteral("00010")}});
    try {
        // A duplicate primary key gives the same code as a duplicate unique index.
        db.insertRow(QStringLiteral("ARTDATA"), {{QStringLiteral("ARTNR"), QStringLiteral("00010")}});
        ADD_FAILURE() << "duplicate primary key accepted";
    } catch (const DbError& e) {
        EXPECT_EQ(e.code(), KeyViolationCode);
    }
}

TEST(EngineDatabase, ColumnRulesAreEnforced) {
    Folders f;
    Database db;
    db.open(f.data, f.system);
    enginetest::createObservationTables(db, QStringLiteral("Data"));
    db.exec(QStringLiteral(
        "INSERT INTO FUGLEDATA_Data (TURID, ARTNR, SHORTCUT, ANTAL, USERID) VALUES (1, 'ab1', 'ænd', 2, 9)"));
    const ResultSet rs =
        db.query(QStringLiteral("SELECT ARTNR, SHORTCUT, HEMMELIG, SEX, FUGLWEB_ID FROM FUGLEDATA_Data"));
    // The column definitions turn ARTNR and SHORTCUT to upper case, æ included, and fill HEMMELIG,
    // SEX and FUGLWEB_ID from their defaults.
    EXPECT_EQ(rs.rows[0][0], QVariant(QStringLiteral("AB1"))); // CHARCASE UPPER
    EXPECT_EQ(rs.rows[0][1], QVariant(QStringLiteral("ÆND")));
    EXPECT_EQ(rs.rows[0][2], QVariant(false)); // DEFAULT 'FALSE'
    EXPECT_EQ(rs.rows[0][3], QVariant(QStringLiteral("-")));
    EXPECT_EQ(rs.rows[0][4], QVariant(qint64(-1)));

    struct Refusal {
        const char* sql;
        int code;
        const char* named;
    } refusals[] = {
        {"INSERT INTO FUGLEDATA_Data (TURID, ARTNR, USERID) VALUES (1, 'X', 9)", DbErrorCode::RequiredField, "ANTAL"},
        {"INSERT INTO TURDATA_Data (OBSER_KODE, DATO, LOKNR, OBSERID, SKYDAEKKE) VALUES ('A', '2024-01-01', 1, 1, 9)",
         DbErrorCode::Constraint, "SKYDAEKKE"},
        {"INSERT INTO TURDATA_Data (OBSER_KODE, DATO, LOKNR, OBSERID, SKYDAEKKE) VALUES ('A', '2024-01-01', 1, 1, -1)",
         DbErrorCode::Constraint, "SKYDAEKKE"},
        {"SELECT * FROM NOSUCHTABLE", DbErrorCode::NoSuchTable, "NOSUCHTABLE"},
        {"SELECT * FROM TURDATA_Data WHERE LOKNR = :MISSING", DbErrorCode::MissingParameter, "MISSING"},
    };
    for (const Refusal& r : refusals) {
        try {
            db.exec(QString::fromUtf8(r.sql));
            ADD_FAILURE() << "accepted: " << r.sql;
        } catch (const DbError& e) {
            EXPECT_EQ(e.code(), r.code) << r.sql << ": " << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(r.named))) << e.message().toStdString();
        }
    }
}

namespace {

// limit_pages(): the Data file may not grow by one page from now on (SQLite never sets the limit below
// the pages a file has); 0 when set.
void limitPages(sqlite3_context* context, int, sqlite3_value**) {
    // sqlite3_exec's result code is the function's value, so a successful call returns SQLITE_OK
    // (0).
    sqlite3_result_int(context, sqlite3_exec(sqlite3_context_db_handle(context), "PRAGMA main.max_page_count = 1",
                                             nullptr, nullptr, nullptr));
}

// Has the signature of an auto-extension entry point and adds the zero-argument SQL function
// limit_pages to each connection opened while it is registered.
int registerLimitPages(sqlite3* db, char**, const sqlite3_api_routines*) {
    return sqlite3_create_function_v2(db, "limit_pages", 0, SQLITE_UTF8, nullptr, limitPages, nullptr, nullptr,
                                      nullptr);
}

} // namespace

// A full disk is told with the file whose write found it full, as the file writer names its file: the
// Data or the System file (also when it is their journal that is written), or the folder of SQLite's
// temporary files, whose files have no name. Every write to the file from a chosen one on fails: the
// statement's first write and the first one to another file (a journal's, then the database file's).
TEST(EngineDatabase, AFullDiskNamesTheFileWritten) {
    Folders f;
    vaktest::ScratchDir temporary;
    // Temporary files go to a scratch folder so that the message can name it. The path is copied
    // with sqlite3_mprintf because it is released with sqlite3_free at the end.
    sqlite3_temp_directory = sqlite3_mprintf("%s", QFile::encodeName(temporary.path()).constData());
    Database db;
    db.open(f.data, f.system);
    enginetest::createObservationTables(db, QStringLiteral("Data"));
    db.exec(QStringLiteral("CREATE TABLE SYSTEM (USERID INTEGER, PASSWRD MEMO)"));
    db.exec(QStringLiteral("INSERT INTO SYSTEM (USERID, PASSWRD) VALUES (1, 'xx')"));
    // Rows enough that sorting them spills to a temporary file.
    const QString note(10000, QLatin1Char('n'));
    db.startTransaction();
    for (int i = 1; i <= 300; ++i)
        db.exec(QStringLiteral("INSERT INTO TURDATA_Data (OBSER_KODE, DATO, LOKNR, OBSERID, NOTER) VALUES "
                               "('AB', '2024-05-02', :LOKNR, 1, :NOTER)"),
                {{QStringLiteral("LOKNR"), i}, {QStringLiteral("NOTER"), note + QString::number(i)}});
    db.commit();
    // Each write replaces a short value by another of the same size, so that every try writes the same
    // pages in the same order.
    int round = 0;
    // The values cycle through 20 two-letter texts: round 1 gives "BB", round 20 gives "AA". Each
    // update therefore writes a new value of the same size.
    auto nextValue = [&] { return QString(2, QLatin1Char(char('A' + ++round % 20))); };
    // The two short values together; a failed write must leave them as they were.
    auto values = [&] {
        return db.query(QStringLiteral("SELECT OBSER_KODE FROM TURDATA_Data WHERE LOKNR = 1"))
                   .value(0, QStringLiteral("OBSER_KODE"))
                   .toString() +
               db.query(QStringLiteral("SELECT PASSWRD FROM SYSTEM")).value(0, QStringLiteral("PASSWRD")).toString();
    };
    // Builds the expected message from a lead text holding the path with native separators.
    auto message = [](const QString& what, const QString& where) {
        return what.arg(QDir::toNativeSeparators(where)) +
               QStringLiteral(" kan ikke skrives: Der er ikke mere plads på disken.");
    };
    const QString databaseFile = QStringLiteral("Databasefilen %1");
    const struct {
        const char* what;
        const char* file; // the writes that fail: of files whose path holds this
        std::function<void()> write;
        QString message;
    } cases[] = {
        {"Data file", "vaktavle.db",
         [&] {
             db.exec(QStringLiteral("UPDATE TURDATA_Data SET OBSER_KODE = :K WHERE LOKNR = 1"),
                     {{QStringLiteral("K"), nextValue()}});
         },
         message(databaseFile, f.dataFile())},
        {"System file", "system.db",
         [&] {
             db.exec(QStringLiteral("UPDATE SYSTEM SET PASSWRD = :P WHERE USERID = 1"),
                     {{QStringLiteral("P"), nextValue()}});
         },
         message(databaseFile, f.systemFile())},
        {"temporary file", "etilqs",
         [&] { db.query(QStringLiteral("SELECT LOKNR FROM TURDATA_Data ORDER BY NOTER DESC, LOKNR")); },
         message(QStringLiteral("Databasens midlertidige fil i mappen %1"), temporary.path())},
    };
    // First a trial run: the hook, armed at 2^30, far past this write's operations, records what
    // the write does to the files matching c.file.
    for (const auto& c : cases) {
        vaktest::fileops::onlyFilesNamed(c.file);
        vaktest::fileops::arm(1 << 30, vaktest::fileops::Action::Fail, ENOSPC);
        c.write();
        const std::vector<std::string> operations = vaktest::fileops::trace();
        vaktest::fileops::disarm();
        QList<int> writes; // positions counted from 1
        // Picks the first write, then the first write whose trace entry differs from it, that is
        // to another file. The loop stops at two.
        for (size_t i = 0; i < operations.size(); ++i)
            if (operations[i][0] == 'w' && (writes.isEmpty() || operations[i] != operations[size_t(writes[0] - 1)])) {
                writes << int(i) + 1;
                if (writes.size() == 2)
                    break;
            }
        ASSERT_FALSE(writes.isEmpty()) << c.what;
        const QString before = values();
        for (const int at : writes) {
            SCOPED_TRACE(std::string(c.what) + " at " + std::to_string(at));
            // Makes the operation at that position fail with ENOSPC. The write must end in DbError
            // Io with the file named, and after disarming the stored values must be unchanged.
            vaktest::fileops::arm(at, vaktest::fileops::Action::Fail, ENOSPC);
            try {
                c.write();
                ADD_FAILURE() << "written";
            } catch (const DbError& e) {
                EXPECT_EQ(e.code(), DbErrorCode::Io);
                EXPECT_EQ(e.message(), c.message) << e.detail().toStdString();
            }
            vaktest::fileops::disarm();
            EXPECT_EQ(values(), before);
        }
    }
    // Clears the file filter and the temporary folder so that later tests run with SQLite's
    // defaults.
    vaktest::fileops::onlyFilesNamed(nullptr);
    sqlite3_free(sqlite3_temp_directory);
    sqlite3_temp_directory = nullptr;
}

// SQLite's own page limit stands in for a full disk without any write failing: which file was full is
// not known, so every file of the connection is named.
TEST(EngineDatabase, AFullFileThatNoWriteTellsNamesEveryFile) {
    Folders f;
    Database db;
    const auto entry = reinterpret_cast<void (*)()>(registerLimitPages);
    // The extension is registered only around this open, so only this connection gets limit_pages.
    sqlite3_auto_extension(entry);
    db.open(f.data, f.system);
    sqlite3_cancel_auto_extension(entry);
    enginetest::createObservationTables(db, QStringLiteral("Data"));
    db.exec(trip(101001));
    // From here on the Data file cannot grow by a page.
    ASSERT_EQ(db.query(QStringLiteral("SELECT limit_pages() AS R")).value(0, QStringLiteral("R")).toInt(), SQLITE_OK);
    try {
        // A 20,000-character note needs new pages, so the insert hits the page limit.
        db.exec(QStringLiteral("INSERT INTO TURDATA_Data (OBSER_KODE, DATO, LOKNR, OBSERID, NOTER) VALUES "
                               "('AB', '2024-05-02', 101002, 1, :NOTER)"),
                {{QStringLiteral("NOTER"), QString(20000, QLatin1Char('n'))}});
        ADD_FAILURE() << "written";
    } catch (const DbError& e) {
        EXPECT_EQ(e.code(), DbErrorCode::Io);
        EXPECT_EQ(e.message(), QStringLiteral("En af databasefilerne ") + QDir::toNativeSeparators(f.dataFile()) +
                                   QStringLiteral(", ") + QDir::toNativeSeparators(f.systemFile()) +
                                   QStringLiteral(" kan ikke skrives: Der er ikke mere plads på disken."));
    }
    // The refused insert left only the first row.
    EXPECT_EQ(db.query(QStringLiteral("SELECT COUNT(*) AS N FROM TURDATA_Data")).value(0, QStringLiteral("N")).toInt(),
              1);
}

TEST(EngineDatabase, RefusesFilesThatAreDamagedOrNotOurs) {
    struct FileCase {
        const char* what;
        int code;
        std::function<void(const Folders&)> spoil;
    } cases[] = {
        {"text file", DbErrorCode::NotOurFile,
         [](const Folders& f) {
             // 300 copies of a text line replace the Data file, giving a file that is not a
             // database at all.
             enginetest::writeBytes(f.dataFile(), QByteArray("TURDATA;FUGLEDATA\n").repeated(300));
         }},
        {"damaged pages", DbErrorCode::Corrupt,
         [](const Folders& f) {
             QByteArray bytes = enginetest::fileBytes(f.dataFile());
             // Everything after the first 100 bytes, SQLite's file header, is overwritten, so the
             // header still reads as a database while its pages are damaged.
             for (int i = 100; i < bytes.size(); ++i)
                 bytes[i] = char(0xA5);
             enginetest::writeBytes(f.dataFile(), bytes);
         }},
        {"another program's database", DbErrorCode::NotOurFile,
         [](const Folders& f) {
             QByteArray bytes = enginetest::fileBytes(f.systemFile());
             bytes[68] = 0x12; // the application id in the header
             enginetest::writeBytes(f.systemFile(), bytes);
         }},
    };
    for (const FileCase& c : cases) {
        Folders f;
        {
            Database db;
            db.open(f.data, f.system);
            enginetest::createObservationTables(db, QStringLiteral("Data"));
        }
        c.spoil(f);
        // The files are read before the open, to show that a refused open writes neither file.
        const QByteArray dataBefore = enginetest::fileBytes(f.dataFile());
        const QByteArray systemBefore = enginetest::fileBytes(f.systemFile());
        Database db;
        try {
            db.open(f.data, f.system);
            ADD_FAILURE() << c.what << " opened";
        } catch (const DbError& e) {
            EXPECT_EQ(e.code(), c.code) << c.what << ": " << e.message().toStdString();
            // The message names the spoiled file, checked here only for its .db ending.
            EXPECT_TRUE(e.message().contains(QStringLiteral(".db"))) << e.message().toStdString();
        }
        EXPECT_FALSE(db.isOpen());
        EXPECT_EQ(enginetest::fileBytes(f.dataFile()), dataBefore) << c.what;
        EXPECT_EQ(enginetest::fileBytes(f.systemFile()), systemBefore) << c.what;
    }
    Database db;
    // An open in folders that do not exist throws, and the unopened connection refuses queries.
    EXPECT_THROW(db.open(QStringLiteral("/nonexistent/Data"), QStringLiteral("/nonexistent/System")), DbError);
    EXPECT_THROW(db.query(QStringLiteral("SELECT 1")), DbError);
}

#if defined(__x86_64__)
#include <cpuid.h>
#include <sqlite3.h>

namespace {

// Whether XGETBV can read which register states are in use (XINUSE).
bool canReadStatesInUse() {
    unsigned a = 0, b = 0, c = 0, d = 0;
    // XINUSE can be read only if AVX is there and CPUID leaf 0xD, sub-leaf 1, sets bit 2 of EAX.
    return __builtin_cpu_supports("avx") && __get_cpuid_count(0xd, 1, &a, &b, &c, &d) && (a & 4u) != 0;
}

bool upperHalvesInUse() {
    unsigned lo = 0, hi = 0;
    // XGETBV with ECX = 1 returns the in-use state bitmap in EDX:EAX.
    asm volatile("xgetbv" : "=a"(lo), "=d"(hi) : "c"(1));
    return (lo & 4u) != 0; // bit 2: the upper halves of the AVX registers
}

void probe(sqlite3_context* context, int, sqlite3_value**) {
    // Reports, from inside a running statement, whether the upper halves are in use at that
    // moment.
    sqlite3_result_int(context, upperHalvesInUse() ? 1 : 0);
}

// Auto-extension entry point that adds upper_halves_in_use to each connection opened while it is
// registered.
int registerProbe(sqlite3* db, char**, const sqlite3_api_routines*) {
    return sqlite3_create_function_v2(db, "upper_halves_in_use", 0, SQLITE_UTF8, nullptr, probe, nullptr, nullptr,
                                      nullptr);
}

} // namespace

// SQLite's baseline SSE code runs about a fifth slower while the upper halves of the AVX registers are
// in use, and Qt's string hashing returns with them so: statements run with them cleared.
TEST(EngineDatabase, StatementsRunWithTheUpperHalvesOfTheVectorRegistersCleared) {
    if (!canReadStatesInUse())
        GTEST_SKIP() << "the CPU does not tell which register states are in use";
    auto entry = reinterpret_cast<void (*)()>(registerProbe);
    // Registered only for the open of this connection and cancelled right after.
    sqlite3_auto_extension(entry);
    Folders f;
    Database db;
    db.open(f.data, f.system);
    sqlite3_cancel_auto_extension(entry);
    enginetest::createObservationTables(db, QStringLiteral("Data"));
    db.exec(trip(7));
    for (int round = 0; round < 2; ++round) { // a new statement, then the cached one
        // Compares ymm0 with itself, which sets all 256 bits so the upper half is in use. The
        // clobber tells the compiler that xmm0 changed.
        asm volatile("vpcmpeqb %%ymm0, %%ymm0, %%ymm0" ::: "xmm0");
        // The check after the query means something only if the upper halves were in use just
        // before it.
        ASSERT_TRUE(upperHalvesInUse());
        const ResultSet rs = db.query(QStringLiteral("SELECT upper_halves_in_use() AS U FROM TURDATA_Data"));
        ASSERT_EQ(rs.rowCount(), 1);
        // Zero means the statement ran with the upper halves cleared, both when newly prepared and
        // when reused from the cache.
        EXPECT_EQ(rs.rows[0][0].toLongLong(), 0);
    }
}
#endif
