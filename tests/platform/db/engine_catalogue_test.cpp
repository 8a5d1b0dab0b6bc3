// Table-level operations where the program worked on table files: masks, rename, drop, version stamps
// and the "can it be opened for writing" test.
#include "platform/db/Catalogue.h"
#include "platform/db/Database.h"
#include "tests/platform/db/EngineFixture.h"

#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

using namespace vak;
using enginetest::Folders;

// Each name is created quoted so its letter case is kept. QueryData is created apart because it is
// expected only under the System folder mask below, so that name is placed in the System file
// while the others go to Data.
TEST(EngineCatalogue, MatchesMasksWithoutRegardToCase) {
    Folders f;
    Database db;
    db.open(f.data, f.system);
    for (const char* name : {"FUGLEDATA_Data", "fugledata_Felt", "FUGLEDATA", "FUGLEDATA2", "ADF", "turdata_Data"})
        db.exec(QStringLiteral("CREATE TABLE \"%1\" (X INTEGER)").arg(QLatin1String(name)));
    db.exec(QStringLiteral("CREATE TABLE QueryData (X INTEGER)"));
    struct MaskCase {
        QString mask;
        QStringList names;
    } cases[] = {
        {QStringLiteral("FUGLEDATA*"), {"FUGLEDATA", "FUGLEDATA2", "FUGLEDATA_Data", "fugledata_Felt"}},
        {QStringLiteral("fugledata*.DAT"), {"FUGLEDATA", "FUGLEDATA2", "FUGLEDATA_Data", "fugledata_Felt"}},
        {QStringLiteral("FUGLEDATA?"), {"FUGLEDATA2"}},
        {QStringLiteral("ADF.dat"), {"ADF"}},
        {QStringLiteral("TURDATA_*.dat"), {"turdata_Data"}},
        {QStringLiteral("*.dat"),
         {"ADF", "FUGLEDATA", "FUGLEDATA2", "FUGLEDATA_Data", "fugledata_Felt", "turdata_Data"}},
        {f.system + QStringLiteral("/*.dat"), {"QueryData"}},
        {QStringLiteral("NOPE*"), {}},
    };
    // The mask is streamed with each failure so that a broken case can be told from the others.
    for (const MaskCase& c : cases)
        EXPECT_EQ(db.catalogue().match(c.mask), c.names) << c.mask.toStdString();
    // exists accepts a bare name in any letter case, or the path of the table's .DAT file with the
    // folder in upper case. ADF under the System folder is absent because ADF lives in the Data
    // file.
    EXPECT_TRUE(db.catalogue().exists(QStringLiteral("fugledata_data")));
    EXPECT_TRUE(db.catalogue().exists(QStringLiteral("%1/ADF.DAT").arg(f.data.toUpper())));
    EXPECT_TRUE(db.catalogue().exists(QStringLiteral("QUERYDATA")));
    EXPECT_FALSE(db.catalogue().exists(QStringLiteral("%1/ADF.DAT").arg(f.system)));
}

TEST(EngineCatalogue, RenamesAndDropsTablesWithTheirIndexes) {
    Folders f;
    Database db;
    db.open(f.data, f.system);
    enginetest::createObservationTables(db, QStringLiteral("Data"));
    db.exec(QStringLiteral("INSERT INTO FUGLEDATA_Data (TURID, ARTNR, ANTAL, USERID) VALUES (1, 'A', 1, 1)"));
    db.catalogue().rename(QStringLiteral("FUGLEDATA_Data"), QStringLiteral("FUGLEDATA_Felt"));
    EXPECT_FALSE(db.catalogue().exists(QStringLiteral("FUGLEDATA_Data")));
    EXPECT_EQ(db.query(QStringLiteral("SELECT COUNT(*) FROM FUGLEDATA_Felt")).rows[0][0], QVariant(qint64(1)));
    // All three indexes move with the table to its new name.
    EXPECT_EQ(db.tableDef(QStringLiteral("FUGLEDATA_Felt")).indexes.size(), 3);
    // The renamed table keeps its unique key; the old name and its index names are free again.
    EXPECT_THROW(
        db.exec(QStringLiteral("INSERT INTO FUGLEDATA_Felt (TURID, ARTNR, ANTAL, USERID) VALUES (1, 'a', 1, 1)")),
        DbError);
    // Creating the tables again under the old name succeeds with three indexes, so neither the old
    // table name nor its index names is still taken.
    enginetest::createObservationTables(db, QStringLiteral("Data"));
    EXPECT_EQ(db.tableDef(QStringLiteral("FUGLEDATA_Data")).indexes.size(), 3);
    // A target that equals an existing table once case is ignored is refused.
    EXPECT_THROW(db.catalogue().rename(QStringLiteral("FUGLEDATA_Felt"), QStringLiteral("fugledata_data")), DbError);
    db.catalogue().rename(QStringLiteral("FUGLEDATA_Felt"), QStringLiteral("FUGLEDATA_felt")); // letter case only
    // The new spelling is the one match reports.
    EXPECT_EQ(db.catalogue().match(QStringLiteral("*_F*")), QStringList{QStringLiteral("FUGLEDATA_felt")});

    // drop finds the table whatever the case of the name. A second drop of the same table throws
    // DbError.
    db.catalogue().drop(QStringLiteral("FUGLEDATA_Felt"));
    EXPECT_FALSE(db.catalogue().exists(QStringLiteral("FUGLEDATA_felt")));
    EXPECT_THROW(db.catalogue().drop(QStringLiteral("FUGLEDATA_Felt")), DbError);
    // A DROP TABLE statement also removes the name from the catalogue, leaving only the recreated
    // FUGLEDATA_Data.
    db.exec(QStringLiteral("DROP TABLE \"TURDATA_Data\""));
    EXPECT_EQ(db.catalogue().match(QStringLiteral("*")), QStringList{QStringLiteral("FUGLEDATA_Data")});
}

TEST(EngineCatalogue, StampsUserMajorVersions) {
    Folders f;
    Database db;
    db.open(f.data, f.system);
    // The stamp can be given in CREATE TABLE, and ALTER TABLE also accepts the table's file path
    // with the folder in upper case.
    db.exec(QStringLiteral("CREATE TABLE \"ADF\" (KODE VARCHAR(6)) USER MAJOR VERSION 1"));
    EXPECT_EQ(db.catalogue().userMajorVersion(QStringLiteral("ADF")), 1u);
    db.exec(QStringLiteral("ALTER TABLE \"%1/ADF.DAT\" USER MAJOR VERSION 31307").arg(f.data.toUpper()));
    EXPECT_EQ(db.catalogue().userMajorVersion(QStringLiteral("adf")), 31307u);
    // 4000000000 is above the largest signed 32-bit value (2147483647), yet it reads back
    // unchanged after close and reopen, so the stamp is kept as an unsigned 32-bit value.
    db.catalogue().setUserMajorVersion(QStringLiteral("ADF"), 4000000000u); // 32 bits
    db.close();
    db.open(f.data, f.system);
    EXPECT_EQ(db.catalogue().userMajorVersion(QStringLiteral("ADF")), 4000000000u);
    // Asking for the stamp of a missing table throws instead of returning zero.
    EXPECT_THROW(db.catalogue().userMajorVersion(QStringLiteral("NOPE")), DbError);
}

TEST(EngineCatalogue, IsNotWritableWhileAnotherConnectionWrites) {
    Folders f;
    Database db;
    db.open(f.data, f.system);
    db.exec(QStringLiteral("CREATE TABLE ADF (KODE VARCHAR(6))"));
    db.exec(QStringLiteral("CREATE TABLE SYSTEM (USERID INTEGER)"));
    EXPECT_TRUE(db.catalogue().isWritable(QStringLiteral("ADF")));

    Database other;
    other.open(f.data, f.system, {0, 0});
    // The open transaction with an uncommitted insert keeps the Data file held for writing until
    // commit.
    other.startTransaction();
    other.exec(QStringLiteral("INSERT INTO ADF (KODE) VALUES ('x')"));
    EXPECT_FALSE(db.catalogue().isWritable(QStringLiteral("ADF")));
    // The lock covers the file that holds ADF; SYSTEM, in the other file, stays writable.
    EXPECT_TRUE(db.catalogue().isWritable(QStringLiteral("SYSTEM"))); // the other file is free
    EXPECT_TRUE(other.catalogue().isWritable(QStringLiteral("ADF"))); // the writer itself may write
    other.commit();
    // Once the writer commits, the file is free again.
    EXPECT_TRUE(db.catalogue().isWritable(QStringLiteral("ADF")));
}

TEST(EngineCatalogue, WaitsForALockThenReportsIt) {
    Folders f;
    Database db;
    // Unlike the other tests, this connection is opened with its own option values, and while the
    // other connection holds the file its insert ends in DbError with code Locked.
    db.open(f.data, f.system, {3, 10});
    db.exec(QStringLiteral("CREATE TABLE ADF (KODE VARCHAR(6))"));
    Database other;
    other.open(f.data, f.system);
    other.startTransaction();
    other.exec(QStringLiteral("INSERT INTO ADF (KODE) VALUES ('x')"));
    try {
        db.exec(QStringLiteral("INSERT INTO ADF (KODE) VALUES ('y')"));
        ADD_FAILURE() << "wrote while another connection held the file";
    } catch (const DbError& e) {
        EXPECT_EQ(e.code(), DbErrorCode::Locked);
    }
    // After the holder rolls back, the same insert succeeds.
    other.rollback();
    db.exec(QStringLiteral("INSERT INTO ADF (KODE) VALUES ('y')"));
}

TEST(EngineCatalogue, IsNotWritableWhileAnotherProcessWrites) {
    // The external sqlite3 tool holds the lock from a separate process; without it the test is
    // skipped.
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    if (tool.isEmpty())
        GTEST_SKIP() << "the sqlite3 tool is not installed";
    Folders f;
    Database db;
    db.open(f.data, f.system);
    db.exec(QStringLiteral("CREATE TABLE ADF (KODE VARCHAR(6))"));
    QProcess other;
    other.start(tool, {f.dataFile()});
    ASSERT_TRUE(other.waitForStarted());
    // BEGIN IMMEDIATE takes the write lock at once. The echoed "holding" shows that the tool has
    // run it before the check is made.
    other.write("BEGIN IMMEDIATE;\nSELECT 'holding';\n");
    QByteArray output;
    // Output can arrive in pieces, so reading goes on until the marker is seen, waiting at most 10
    // seconds each time.
    while (!output.contains("holding")) {
        ASSERT_TRUE(other.waitForReadyRead(10000));
        output += other.readAllStandardOutput();
    }
    EXPECT_FALSE(db.catalogue().isWritable(QStringLiteral("ADF")));
    other.write("ROLLBACK;\n.quit\n");
    // Closing stdin lets the tool reach end of input after .quit and exit, which releases the
    // file.
    other.closeWriteChannel();
    ASSERT_TRUE(other.waitForFinished(10000));
    EXPECT_TRUE(db.catalogue().isWritable(QStringLiteral("ADF")));
}
