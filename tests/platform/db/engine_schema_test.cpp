// Schema statements of the maintenance passes on real files: creation, indexes, column changes, memory
// tables, repair and upgrade.
#include "platform/db/Catalogue.h"
#include "platform/db/DanishCollation.h"
#include "platform/db/Database.h"
#include "tests/platform/db/EngineFixture.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace vak;
using enginetest::Folders;

namespace {

// Appends the table text unquoted, so names containing a backslash must be passed already quoted;
// the first cell of the only row holds the count.
qint64 count(Database& db, const QString& table) {
    return db.query(QStringLiteral("SELECT COUNT(*) FROM ") + table).rows[0][0].toLongLong();
}

// Has the signature of an SQLite collation callback and negates the Danish comparison, so every
// order is reversed; the user-data pointer is not used.
int reversedDanish(void*, int aLength, const void* a, int bLength, const void* b) {
    return -DanishCollation::compareUtf8(static_cast<const char*>(a), aLength, static_cast<const char*>(b), bLength);
}

// Another program's connection to the data file; `reversed` gives it the Danish order backwards, as a
// program version with another order would have it.
class OtherConnection {
public:
    // Opens the data file straight through sqlite3, not through Database, and registers the Danish
    // collation; when reversed is set, the same collation name is registered again with
    // reversedDanish, which replaces the normal order on this connection only.
    OtherConnection(const QString& dataFolder, bool reversed) {
        sqlite3_open((dataFolder + QStringLiteral("/") + Database::DataFileName).toUtf8().constData(), &m_db);
        DanishCollation::registerWith(m_db);
        if (reversed)
            sqlite3_create_collation(m_db, DanishCollation::CollationName, SQLITE_UTF8, nullptr, reversedDanish);
    }
    ~OtherConnection() { sqlite3_close(m_db); }
    // A failing statement fails the test through ASSERT_EQ and prints the SQL text.
    void exec(const char* sql) { ASSERT_EQ(sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql; }
    // Returns true only if integrity_check for the table reports one row, "ok"; any reported
    // problem adds rows and gives false. The check compares index order with the collation this
    // connection has registered.
    bool sound(const char* table) {
        sqlite3_stmt* check = nullptr;
        sqlite3_prepare_v2(m_db, QByteArray("PRAGMA integrity_check(") + table + ")", -1, &check, nullptr);
        QStringList found;
        while (sqlite3_step(check) == SQLITE_ROW)
            found << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(check, 0)));
        sqlite3_finalize(check);
        return found == QStringList{QStringLiteral("ok")};
    }

private:
    sqlite3* m_db = nullptr;
};

} // namespace

// Statements in the form the dictionary pass writes must give the same logical table: types,
// sizes, required flags, key and version.
TEST(EngineSchema, DictionaryCreationKeepsTheLogicalLayout) {
    Folders f;
    Database db;
    db.open(f.data, f.system);
    // As the dictionary pass writes it: a row-id primary key, a trailing comma-free clause list.
    db.exec(
        QStringLiteral("CREATE TABLE IF NOT EXISTS \"DECADE\" (\"DAG1\" SMALLINT,\"Tekst\" VARCHAR(15), PRIMARY KEY "
                       "(RecordID) COMPRESS NONE LOCALE CODE 0  USER MAJOR VERSION 1 );"));
    db.exec(
        QStringLiteral("CREATE TABLE IF NOT EXISTS \"ADF\" (\"KODE\" VARCHAR(6) NOT NULL,\"KODENR\" INTEGER NOT NULL,"
                       " PRIMARY KEY (KODE) COMPRESS NONE LOCALE CODE 0  USER MAJOR VERSION 1 );"));
    db.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS \"ADF\" (\"KODE\" VARCHAR(6))")); // exists: no change
    // The lower-case name finds ADF, so tableDef looks tables up without regard to case.
    const TableDef adf = db.tableDef(QStringLiteral("adf"));
    ASSERT_EQ(adf.columns.size(), 2);
    EXPECT_EQ(adf.columns[0].type, FieldType::String);
    EXPECT_EQ(adf.columns[0].size, 6);
    // NOT NULL on KODENR becomes the required flag.
    EXPECT_TRUE(adf.columns[1].required);
    ASSERT_EQ(adf.indexes.size(), 1);
    // PRIMARY KEY (KODE) becomes the table's only index, marked primary.
    EXPECT_TRUE(adf.indexes[0].isPrimary());
    EXPECT_EQ(adf.userMajorVersion, 1u);
    db.exec(QStringLiteral("INSERT INTO DECADE (DAG1, Tekst) VALUES (1, 'a'), (1, 'a')")); // no key of its own
    EXPECT_EQ(count(db, QStringLiteral("DECADE")), 2);
    // Only "LOCALE CODE 0" is kept as engine options; COMPRESS NONE and USER MAJOR VERSION are not
    // part of that text.
    EXPECT_EQ(db.catalogue().engineOptions(QStringLiteral("DECADE")), QStringLiteral("LOCALE CODE 0"));
    // Without IF NOT EXISTS, creating a name that exists throws DbError.
    EXPECT_THROW(db.exec(QStringLiteral("CREATE TABLE ADF (X INTEGER)")), DbError);
}

TEST(EngineSchema, RecordIdNamesTheRowIdUnlessAFieldHasThatName) {
    Folders f;
    Database db;
    db.open(f.data, f.system);
    db.exec(QStringLiteral("CREATE TABLE \"KEYLESS\" (\"NAVN\" VARCHAR(10), PRIMARY KEY (RecordID))"));
    // Rows are inserted as c, a, b, so row-id order is c,a,b while name order is a,b,c.
    for (const char* name : {"c", "a", "b"})
        db.insertRow(QStringLiteral("KEYLESS"), {{QStringLiteral("NAVN"), QString::fromLatin1(name)}});
    // The key index over the row id reports its fields as "RecordID".
    EXPECT_EQ(db.tableDef(QStringLiteral("KEYLESS")).indexes.value(0).fields, QStringLiteral("RecordID"));
    // Reads the NAVN of each row in the order readTable gives for the orderBy text, joined with
    // commas.
    const auto order = [&](const QString& orderBy) {
        QStringList out;
        for (const QVector<QVariant>& row : db.readTable(QStringLiteral("KEYLESS"), orderBy).rows)
            out << row[0].toString();
        return out.join(QLatin1Char(','));
    };
    EXPECT_EQ(order(QStringLiteral("RecordID")), QStringLiteral("c,a,b"));
    EXPECT_EQ(order(QStringLiteral("\"RecordID\" DESC")), QStringLiteral("b,a,c"));
    // The semicolon separates sort fields, so name first, then row id, gives a,b,c.
    EXPECT_EQ(order(QStringLiteral("NAVN;RecordID")), QStringLiteral("a,b,c"));
    db.exec(QStringLiteral("ALTER TABLE KEYLESS ADD N INTEGER")); // a rebuild keeps the row ids
    db.exec(QStringLiteral("ALTER TABLE KEYLESS REDEFINE NAVN VARCHAR(12)"));
    // After both rebuilds, descending row-id order is still b,a,c, which holds only if the
    // rebuilds kept each row's id.
    EXPECT_EQ(order(QStringLiteral("RecordID DESC")), QStringLiteral("b,a,c"));

    // A field of that name is a key like any other.
    db.exec(QStringLiteral("CREATE TABLE \"KEYED\" (\"RecordID\" INTEGER, \"NAVN\" VARCHAR(10), "
                           "PRIMARY KEY (RecordID))"));
    // Here RecordID is a real INTEGER column and the key, so the values 2 and 1 are data, not row
    // ids.
    db.exec(QStringLiteral("INSERT INTO KEYED (RecordID, NAVN) VALUES (2, 'x'), (1, 'y')"));
    try {
        // A second row with key 2 must fail, and the error must be a key violation, not another
        // error.
        db.exec(QStringLiteral("INSERT INTO KEYED (RecordID, NAVN) VALUES (2, 'z')"));
        ADD_FAILURE() << "a second row with key 2";
    } catch (const DbError& e) {
        EXPECT_TRUE(e.isKeyViolation()) << e.message().toStdString();
    }
    QStringList keyed;
    for (const QVector<QVariant>& row : db.readTable(QStringLiteral("KEYED"), QStringLiteral("RecordID")).rows)
        keyed << row[1].toString();
    // Ordering by the field gives 1 'y' before 2 'x', the reverse of insertion order, which shows
    // the field is used and not the row id.
    EXPECT_EQ(keyed.join(QLatin1Char(',')), QStringLiteral("y,x"));
}

TEST(EngineSchema, IndexNamesAreUniquePerTableOnly) {
    Folders f;
    Database db;
    db.open(f.data, f.system);
    enginetest::createObservationTables(db, QStringLiteral("Data"));
    enginetest::createObservationTables(db, QStringLiteral("Felt")); // same index names, other tables
    enginetest::createObservationTables(db, QStringLiteral("Felt")); // IF NOT EXISTS: nothing happens
    // Three indexes after two runs for Felt, so the second IF NOT EXISTS run added none.
    EXPECT_EQ(db.tableDef(QStringLiteral("FUGLEDATA_Felt")).indexes.size(), 3);

    db.exec(QStringLiteral("DROP INDEX IF EXISTS \"FUGLEDATA_Felt\".\"UNIK-INDEX\""));
    // The second drop finds nothing and, with IF EXISTS, does nothing instead of throwing.
    db.exec(QStringLiteral("DROP INDEX IF EXISTS \"FUGLEDATA_Felt\".\"UNIK-INDEX\""));
    EXPECT_EQ(db.tableDef(QStringLiteral("FUGLEDATA_Felt")).indexIndex(QStringLiteral("UNIK-INDEX")), -1);
    // The index of the same name on FUGLEDATA_Data is untouched.
    EXPECT_GE(db.tableDef(QStringLiteral("FUGLEDATA_Data")).indexIndex(QStringLiteral("UNIK-INDEX")), 0);
    // Without the unique index a duplicate is accepted in that table only.
    const QString row = QStringLiteral("INSERT INTO FUGLEDATA_%1 (TURID, ARTNR, ANTAL, USERID) VALUES (1, 'A', 1, 1)");
    db.exec(row.arg(QStringLiteral("Felt")));
    db.exec(row.arg(QStringLiteral("Felt")));
    db.exec(row.arg(QStringLiteral("Data")));
    // The Data table still has its unique index, so the second identical row throws.
    EXPECT_THROW(db.exec(row.arg(QStringLiteral("Data"))), DbError);
    // Without IF EXISTS, dropping an unknown index throws, as does indexing an unknown field.
    EXPECT_THROW(db.exec(QStringLiteral("DROP INDEX \"FUGLEDATA_Felt\".\"NOPE\"")), DbError);
    EXPECT_THROW(db.exec(QStringLiteral("CREATE INDEX BAD ON FUGLEDATA_Felt (NOSUCHFIELD)")), DbError);
}

TEST(EngineSchema, AlterTableAddsDropsAndRedefinesColumns) {
    Folders f;
    Database db;
    db.open(f.data, f.system);
    db.exec(QStringLiteral("CREATE TABLE SYSTEM (USERID INTEGER, \"BY\" CHAR(20), PASSWRD VARCHAR(20))"));
    db.exec(QStringLiteral("INSERT INTO SYSTEM (USERID, \"BY\", PASSWRD) VALUES (3, 'Århus', 'p')"));
    // The column name is accepted unquoted inside parentheses, and the existing value must survive
    // the widening to 50.
    db.exec(QStringLiteral("ALTER TABLE SYSTEM REDEFINE(BY) CHAR(50)"));
    EXPECT_EQ(db.tableDef(QStringLiteral("SYSTEM")).column(QStringLiteral("BY"))->size, 50);
    EXPECT_EQ(db.query(QStringLiteral("SELECT \"BY\" FROM SYSTEM")).rows[0][0], QVariant(QStringLiteral("Århus")));

    enginetest::createObservationTables(db, QStringLiteral("Data"));
    // The table is named by its quoted data-file path with the folder in upper case, so the path
    // is matched to TURDATA_Data regardless of case.
    const QString path = QStringLiteral("\"%1/TURDATA_DATA.DAT\"").arg(f.data.toUpper());
    db.exec(QStringLiteral(
        "INSERT INTO TURDATA_Data (OBSER_KODE, DATO, LOKNR, OBSERID) VALUES ('AB', '2024-05-01', 1, 1)"));
    // NOT NULL is accepted on a table with rows because DEFAULT 0 fills the existing row, which
    // the next query reads back as 0.
    db.exec(QStringLiteral("ALTER TABLE %1 ADD fulllist INT NOT NULL DEFAULT 0").arg(path));
    db.exec(QStringLiteral("ALTER TABLE %1 ADD EDITTIME TIMESTAMP").arg(path));
    EXPECT_EQ(db.query(QStringLiteral("SELECT fulllist FROM %1 TOP 1").arg(path)).rows[0][0], QVariant(qint64(0)));
    // A second add of fulllist without IF NOT EXISTS throws, whatever type it names.
    EXPECT_THROW(db.exec(QStringLiteral("ALTER TABLE TURDATA_Data ADD fulllist INTEGER")), DbError);
    // A required field without a default cannot be added to rows that exist.
    try {
        db.exec(QStringLiteral("ALTER TABLE TURDATA_Data ADD MUST INTEGER NOT NULL"));
        ADD_FAILURE() << "required field added";
    } catch (const DbError& e) {
        EXPECT_EQ(e.code(), DbErrorCode::RequiredField);
    }

    // Dropping a column drops the indexes over it and keeps rows and row ids.
    const qint64 before = db.query(QStringLiteral("SELECT TURID FROM TURDATA_Data")).rows[0][0].toLongLong();
    // A quoted table and column name and a trailing semicolon are accepted.
    db.exec(QStringLiteral("ALTER TABLE \"TURDATA_Data\" DROP \"TIDFRA\";"));
    const TableDef def = db.tableDef(QStringLiteral("TURDATA_Data"));
    EXPECT_EQ(def.columnIndex(QStringLiteral("TIDFRA")), -1);
    // UNIK-INDEX covered TIDFRA and goes with it; the LOKNR index does not use it and stays.
    EXPECT_EQ(def.indexIndex(QStringLiteral("UNIK-INDEX")), -1);
    EXPECT_GE(def.indexIndex(QStringLiteral("LOKNR")), 0);
    EXPECT_EQ(db.query(QStringLiteral("SELECT TURID FROM TURDATA_Data")).rows[0][0].toLongLong(), before);
    // Drops and adds of the upgrade steps, each guarded, run again over a done table.
    EXPECT_THROW(db.exec(QStringLiteral("ALTER TABLE TURDATA_Data DROP TIDFRA")), DbError);
    // With IF EXISTS the repeated drop does nothing, and the version set at creation is still 1.
    db.exec(QStringLiteral("ALTER TABLE TURDATA_Data DROP IF EXISTS TIDFRA"));
    EXPECT_EQ(db.catalogue().userMajorVersion(QStringLiteral("TURDATA_Data")), 1u);
}

TEST(EngineSchema, RestructureKeepsValuesAndRowIds) {
    Folders f;
    Database db;
    db.open(f.data, f.system);
    db.exec(QStringLiteral("CREATE TABLE YNGLEPAR_Data (id AUTOINC, dbid INTEGER, artnr VARCHAR(5), ypyear INTEGER, "
                           "PRIMARY KEY (id))"));
    db.exec(QStringLiteral("CREATE UNIQUE INDEX unik ON YNGLEPAR_Data (dbid, artnr)"));
    db.exec(QStringLiteral("INSERT INTO YNGLEPAR_Data (dbid, artnr, ypyear) VALUES (1, 'A', 2020), (1, 'B', 2020)"));
    // Deleting B frees id 2, and the unique index on dbid and artnr now blocks a second (1, 'A')
    // even with another year.
    db.exec(QStringLiteral("DELETE FROM YNGLEPAR_Data WHERE artnr = 'B'"));
    EXPECT_THROW(db.exec(QStringLiteral("INSERT INTO YNGLEPAR_Data (dbid, artnr, ypyear) VALUES (1, 'A', 2021)")),
                 DbError);

    // Fields of an index are listed with semicolons, so appending ";ypyear" widens unik to three
    // fields before restructure applies the changed definition.
    TableDef def = db.tableDef(QStringLiteral("YNGLEPAR_Data"));
    def.indexes[def.indexIndex(QStringLiteral("unik"))].fields += QStringLiteral(";ypyear");
    db.restructure(QStringLiteral("YNGLEPAR_Data"), def);

    // With ypyear in the key, 2021 differs from 2020, so this row is accepted.
    db.exec(QStringLiteral("INSERT INTO YNGLEPAR_Data (dbid, artnr, ypyear) VALUES (1, 'A', 2021)"));
    const ResultSet rs = db.readTable(QStringLiteral("YNGLEPAR_Data"), QStringLiteral("id"));
    ASSERT_EQ(rs.rowCount(), 2);
    EXPECT_EQ(rs.rowIds, (QList<qint64>{1, 3})); // ids kept, and 2 is not handed out again
    // The widened index comes back as indexes[1] with all three fields.
    EXPECT_EQ(db.tableDef(QStringLiteral("YNGLEPAR_Data")).indexes[1].fields, QStringLiteral("dbid;artnr;ypyear"));
}

TEST(EngineSchema, MemoryTablesBelongToTheConnection) {
    Folders f;
    Database db;
    db.open(f.data, f.system);
    db.exec(QStringLiteral("CREATE TABLE LOKALITETDATA (LOKNR INTEGER NOT NULL, LOKNAVN VARCHAR(50), OPRETTET DATE, "
                           "SHOWSTATUS INTEGER, PRIMARY KEY (LOKNR))"));
    db.exec(QStringLiteral("INSERT INTO LOKALITETDATA VALUES (1, 'Amager', '2001-02-03', 0), (2, 'Skagen', NULL, 1)"));
    // The target is written with a forward slash but reported with a backslash, so both separators
    // name the same memory table; only Amager has showstatus other than 1.
    const QString into = QStringLiteral("SELECT L.*, 1 as lunique INTO \"MEMORY/QLOK\" FROM LOKALITETDATA L "
                                        "WHERE (showstatus <> 1)");
    for (int run = 0; run < 2; ++run) { // a second run replaces the table
        const ResultSet rs = db.query(into);
        ASSERT_EQ(rs.rowCount(), 1);
        EXPECT_EQ(rs.sourceTable, QStringLiteral("MEMORY\\QLOK"));
        // Column 2 is OPRETTET and keeps the Date type of its source column.
        EXPECT_EQ(rs.columns[2].type, FieldType::Date);
        EXPECT_EQ(rs.rows[0][2], QVariant(QDate(2001, 2, 3)));
    }
    EXPECT_EQ(db.tableDef(QStringLiteral("MEMORY\\QLOK")).column(QStringLiteral("OPRETTET"))->type, FieldType::Date);
    EXPECT_EQ(count(db, QStringLiteral("\"MEMORY\\QLOK\"")), 1);
    // Memory tables take row updates like file tables; row id 1 is the one row copied in.
    db.updateRow(QStringLiteral("MEMORY\\QLOK"), 1, {{QStringLiteral("lunique"), 0}});
    EXPECT_EQ(db.query(QStringLiteral("SELECT lunique FROM \"MEMORY\\QLOK\"")).rows[0][0], QVariant(qint64(0)));
    // Listing "*" shows only LOKALITETDATA, so memory tables are not part of the listed catalogue.
    EXPECT_EQ(db.catalogue().match(QStringLiteral("*")), QStringList{QStringLiteral("LOKALITETDATA")});

    Database other;
    other.open(f.data, f.system);
    // A second connection does not see this connection's memory table.
    EXPECT_FALSE(other.catalogue().exists(QStringLiteral("MEMORY\\QLOK")));
    // QLOK still exists before this drop; Result1 was never created, and IF EXISTS makes dropping
    // it do nothing.
    db.exec(QStringLiteral("DROP TABLE IF EXISTS \"MEMORY\\Result1\""));
    db.exec(QStringLiteral("DROP TABLE IF EXISTS \"MEMORY\\QLOK\""));
    EXPECT_FALSE(db.catalogue().exists(QStringLiteral("MEMORY\\QLOK")));
}

// Replacing a memory table of several megabytes rolls its old pages into the temporary schema's
// journal, which moves from memory to a file once it outgrows its bound; SQLite 3.40 fails that move
// ("database or disk is full") when the bound is 128 KiB or more.
TEST(EngineSchema, ALargeMemoryTableIsReplacedAgainAndAgain) {
    Folders f;
    Database db;
    db.open(f.data, f.system);
    db.exec(QStringLiteral("CREATE TABLE LOKALITETDATA (LOKNR INTEGER NOT NULL, LOKNAVN VARCHAR(100), "
                           "PRIMARY KEY (LOKNR))"));
    // The 60000 inserts run in one transaction; the inner block ends the inserter before the
    // commit.
    db.startTransaction();
    {
        Database::Inserter inserter(db, QStringLiteral("LOKALITETDATA"),
                                    {QStringLiteral("LOKNR"), QStringLiteral("LOKNAVN")});
        for (int i = 1; i <= 60000; ++i)
            inserter.insert({i, QStringLiteral("Lokalitet %1").arg(i).leftJustified(90, QLatin1Char('.'))});
    }
    db.commit();
    const QString into = QStringLiteral("SELECT L.* INTO \"MEMORY/BIG\" FROM LOKALITETDATA L");
    // The first run creates BIG and the next two replace it, and each must still return all 60000
    // rows.
    for (int run = 0; run < 3; ++run)
        EXPECT_EQ(db.query(into).rowCount(), 60000) << "run " << run;
    EXPECT_EQ(count(db, QStringLiteral("\"MEMORY\\BIG\"")), 60000);
}

TEST(EngineSchema, RepairAndUpgradeAcceptCurrentTables) {
    Folders f;
    Database db;
    db.open(f.data, f.system);
    enginetest::createObservationTables(db, QStringLiteral("Data"));
    db.exec(QStringLiteral("CREATE TABLE QueryData (ID AUTOINC, Title VARCHAR(50), PRIMARY KEY (ID))"));
    db.exec(QStringLiteral("INSERT INTO FUGLEDATA_Data (TURID, ARTNR, ANTAL, USERID) VALUES (1, 'A', 1, 1)"));
    // One path uses the data folder, a forward slash and an upper-case file name; the other uses
    // the system folder, a backslash and ".dat", so both spellings must resolve.
    for (const QString& file :
         {QStringLiteral("%1/FUGLEDATA_DATA.DAT").arg(f.data), QStringLiteral("%1\\QueryData.dat").arg(f.system)}) {
        db.exec(QStringLiteral("REPAIR TABLE \"%1\"").arg(file));
        db.exec(QStringLiteral("UPGRADE TABLE \"%1\"").arg(file));
    }
    // QueryData is still listed in the system location after repair and upgrade.
    EXPECT_EQ(db.catalogue().match(QStringLiteral("*.dat"), DbLocation::System),
              QStringList{QStringLiteral("QueryData")});
    // A file that names no table throws, while the existing table keeps its one row.
    EXPECT_THROW(db.exec(QStringLiteral("REPAIR TABLE \"%1/NOPE.DAT\"").arg(f.data)), DbError);
    EXPECT_EQ(count(db, QStringLiteral("FUGLEDATA_Data")), 1);
}

// REPAIR rebuilds the indexes a check finds wrong: here rows another connection wrote under another
// Danish order. Asked again it finds the table sound; after the other writer broke it again it
// repairs it again.
TEST(EngineSchema, RepairRebuildsIndexesInTheWrongOrder) {
    Folders f;
    Database db;
    db.open(f.data, f.system);
    db.exec(QStringLiteral("CREATE TABLE NAVNE (ID AUTOINC, NAVN VARCHAR(20), PRIMARY KEY (ID))"));
    // A case-insensitive index on NAVN is the index whose order depends on the Danish collation.
    db.exec(QStringLiteral("CREATE NOCASE INDEX NAVN ON NAVNE (NAVN)"));
    db.exec(QStringLiteral("INSERT INTO NAVNE (NAVN) VALUES ('Bornholm'), ('Ærø'), ('Fanø')"));
    const QString repair = QStringLiteral("REPAIR TABLE \"%1/NAVNE.DAT\"").arg(f.data);
    // This connection uses the normal Danish order and only runs integrity checks.
    OtherConnection check(f.data, false);
    // Each call opens a connection with the reversed order, inserts through it and closes it when
    // it goes out of scope, so its rows enter the index in the wrong order.
    auto breakIndex = [&](const char* rows) {
        OtherConnection other(f.data, true);
        other.exec(QByteArray("INSERT INTO NAVNE (NAVN) VALUES ") + rows);
    };

    breakIndex("('Anholt'), ('Østerby'), ('Samsø'), ('Læsø')");
    EXPECT_FALSE(check.sound("NAVNE"));
    db.exec(repair);
    EXPECT_TRUE(check.sound("NAVNE"));
    // A repair of a table already sound must leave it sound.
    db.exec(repair);
    EXPECT_TRUE(check.sound("NAVNE"));

    breakIndex("('Agersø'), ('Ålholm'), ('Mandø')");
    EXPECT_FALSE(check.sound("NAVNE"));
    db.exec(repair);
    EXPECT_TRUE(check.sound("NAVNE"));
    // 3 original rows plus 4 and 3 inserted rows make 10, so repairs rebuild indexes without
    // losing rows.
    EXPECT_EQ(count(db, QStringLiteral("NAVNE")), 10);
}

TEST(EngineSchema, MaintenanceStatementsRunAndRunAgain) {
    Folders f;
    Database db;
    db.open(f.data, f.system);
    // Statements in once run a single time; each statement in repeatable must run twice without
    // error.
    const QStringList once = {
        QStringLiteral("CREATE TABLE ARTDATA (ARTNR VARCHAR(5) NOT NULL, DK VARCHAR(2), KATEGORI INTEGER, "
                       "SUART BOOLEAN, PRIMARY KEY (ARTNR))"),
        QStringLiteral("CREATE TABLE LOKALITETDATA (LOKNR INTEGER NOT NULL, LOKNAVN VARCHAR(50), PRIMARY KEY (LOKNR))"),
        QStringLiteral("CREATE TABLE \"FUGLEDATA_x\" (OBSNR AUTOINC, OBS_STATUS INTEGER, PRIMARY KEY (OBSNR))"),
        QStringLiteral("INSERT INTO ARTDATA (ARTNR, DK) VALUES ('MA001', 'U'), ('AM002', 'A')"),
    };
    const QStringList repeatable = {
        QStringLiteral("CREATE TABLE IF NOT EXISTS \"LOKGRP\" (id INTEGER NOT NULL, navn VARCHAR(50) NOT NULL, grptype "
                       "INTEGER NOT NULL DEFAULT 0, refkode VARCHAR(10), PRIMARY KEY (id) COMPRESS NONE LANGUAGE "
                       "\"ANSI Standard\" SORT \"Default Order\" USER MAJOR VERSION 1)"),
        QStringLiteral(
            "CREATE TABLE IF NOT EXISTS \"pktTemp\" (ObsID AUTOINC, ArtNr CHARACTER(10), Antal1 INTEGER MIN 0, "
            "Antal2 INTEGER MIN 0, Transfered BOOLEAN DEFAULT false) LANGUAGE \"Danish\" SORT \"Default Order\" "
            "USER MAJOR VERSION 1"),
        QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS \"Artnr\" ON \"pktTemp\" (ArtNr)"),
        QStringLiteral(
            "CREATE TABLE IF NOT EXISTS \"IBAYNGLEPAR\" (id AUTOINC, datofra DATE, datotil DATE, ypyear INTEGER, "
            "ibaid INTEGER, obserkode VARCHAR(10), metodeid INTEGER, artnr VARCHAR(5), noter MEMO, "
            "createtime TIMESTAMP)"),
        QStringLiteral("DROP INDEX IF EXISTS \"IBAYNGLEPAR\".\"UNIK\""),
        QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS UNIK ON IBAYNGLEPAR (datofra, datotil, ibaid, obserkode, "
                       "metodeid, artnr, ypyear)"),
        QStringLiteral("DROP INDEX IF EXISTS \"ARTDATA\".\"SYS\""),
        QStringLiteral("CREATE INDEX IF NOT EXISTS SYS ON ARTDATA (KATEGORI, ARTNR, SUART)"),
        QStringLiteral("UPDATE ARTDATA SET SUART = FALSE;"),
        QStringLiteral("UPDATE ARTDATA SET SUART = TRUE WHERE DK LIKE \"%U%\""),
        QStringLiteral("UPDATE ARTDATA SET KATEGORI = 1;"),
        QStringLiteral("UPDATE ARTDATA SET KATEGORI = 2 WHERE ARTNR LIKE \"MA%\""),
        QStringLiteral("ALTER TABLE \"FUGLEDATA_x.DAT\" ADD IF NOT EXISTS \"YOBS_STATUS\" INTEGER NOT NULL DEFAULT 0;"),
        QStringLiteral("ALTER TABLE \"FUGLEDATA_x.DAT\" DROP IF EXISTS \"OBS_STATUS\";"),
        QStringLiteral("ALTER TABLE \"%1\\LOKALITETDATA.DAT\" ADD IF NOT EXISTS SHOWSTATUS INT DEFAULT 0").arg(f.data),
        QStringLiteral("UPDATE LOKALITETDATA SET HITS = HITS-1 WHERE LOKNR = :LOKNR"),
    };
    for (const QString& sql : once)
        db.exec(sql);
    // HITS is added outside the loop because a plain ADD would throw on the second run;
    // LOKALITETDATA has no rows, so the HITS update touches none but must still run.
    db.exec(QStringLiteral("ALTER TABLE LOKALITETDATA ADD HITS LARGEINT DEFAULT 9999999"));
    for (int run = 0; run < 2; ++run) {
        for (const QString& sql : repeatable) {
            try {
                // Every statement gets the LOKNR parameter; only the HITS update uses it.
                db.exec(sql, {{QStringLiteral("LOKNR"), 1}});
            } catch (const DbError& e) {
                ADD_FAILURE() << sql.toStdString() << ": " << e.message().toStdString();
            }
        }
    }
    // AM002 sorts first; its DK 'A' has no U, so SUART is false. MA001 has 'U', so SUART is true,
    // and ARTNR LIKE "MA%" sets its KATEGORI to 2.
    const ResultSet species = db.query(QStringLiteral("SELECT ARTNR, KATEGORI, SUART FROM ARTDATA ORDER BY ARTNR"));
    EXPECT_EQ(species.rows[0][0], QVariant(QStringLiteral("AM002")));
    EXPECT_EQ(species.rows[0][2], QVariant(false));
    EXPECT_EQ(species.rows[1][1], QVariant(qint64(2)));
    EXPECT_EQ(species.rows[1][2], QVariant(true));
    const TableDef temp = db.tableDef(QStringLiteral("PKTTEMP"));
    // MIN 0 is stored as the text "0", and an Antal1 of -2 below it is rejected.
    EXPECT_EQ(temp.column(QStringLiteral("Antal1"))->minText, QStringLiteral("0"));
    EXPECT_THROW(db.exec(QStringLiteral("INSERT INTO pktTemp (ArtNr, Antal1) VALUES ('1', -2)")), DbError);
    // The table is named as "FUGLEDATA_x.DAT"; after both runs it has OBSNR and the added
    // YOBS_STATUS, and OBS_STATUS is gone.
    EXPECT_EQ(db.tableDef(QStringLiteral("FUGLEDATA_x")).columnNames(),
              (QStringList{QStringLiteral("OBSNR"), QStringLiteral("YOBS_STATUS")}));
}

TEST(EngineSchema, CreatesATableFromADefinition) {
    Folders f;
    Database db;
    db.open(f.data, f.system);
    TableDef def;
    // ColumnDef takes name, type, size, required flag and default in that order, as used here;
    // DATO defaults to CURRENT_DATE.
    def.columns = {ColumnDef{QStringLiteral("ID"), FieldType::AutoInc},
                   ColumnDef{QStringLiteral("NAVN"), FieldType::String, 30, true},
                   ColumnDef{QStringLiteral("DATO"), FieldType::Date, 0, false, QStringLiteral("CURRENT_DATE")}};
    // The primary index has an empty name and is marked primary and unique; NAVN gets a
    // case-insensitive index.
    def.indexes = {IndexDef{QString(), QStringLiteral("ID"), IndexOption::Primary | IndexOption::Unique},
                   IndexDef{QStringLiteral("NAVN"), QStringLiteral("NAVN"), IndexOption::CaseInsensitive}};
    def.userMajorVersion = 7;
    db.createTable(QStringLiteral("MEMORY\\Work"), def);
    const qint64 id = db.insertRow(QStringLiteral("MEMORY\\Work"), {{QStringLiteral("NAVN"), QStringLiteral("Ærø")}});
    const QVector<QVariant> row = db.readRow(QStringLiteral("MEMORY\\Work"), id);
    // The AutoInc column ID holds the same value as the row id insertRow returned.
    EXPECT_EQ(row[0], QVariant(qint64(id)));
    // DATO was not given, so the CURRENT_DATE default fills in today's date.
    EXPECT_EQ(row[2], QVariant(QDate::currentDate()));
    const TableDef back = db.tableDef(QStringLiteral("MEMORY\\Work"));
    EXPECT_EQ(back.columnNames(), def.columnNames());
    EXPECT_EQ(back.indexes.size(), 2);
    EXPECT_EQ(back.userMajorVersion, 7u);
    // Creating the same memory table again throws DbError.
    EXPECT_THROW(db.createTable(QStringLiteral("MEMORY\\Work"), def), DbError);
}
