// The database connection: files, statements across both files, row access, transactions.
#include "platform/db/Catalogue.h"
#include "platform/db/Database.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace vak;

namespace {

struct Folders {
    vaktest::ScratchDir scratch;
    QString data = scratch.path() + QStringLiteral("/Data");
    QString system = scratch.path() + QStringLiteral("/System");
    Folders() {
        QDir().mkpath(data);
        QDir().mkpath(system);
    }
};

} // namespace

TEST(EngineDatabase, CreatesTablesInBothFilesAndJoinsThem) {
    Folders f;
    Database db;
    db.open(f.data, f.system);
    db.exec(QStringLiteral("CREATE TABLE \"TURDATA_Data\" (\"TURID\" AUTOINC NOT NULL, \"DATO\" DATE NOT NULL, "
                           "\"LOKNR\" INTEGER NOT NULL, PRIMARY KEY (\"TURID\") COMPRESS NONE LOCALE CODE 1030 "
                           "ENCRYPTED WITH 'abcd' USER MAJOR VERSION 1)"));
    db.exec(QStringLiteral("CREATE TABLE SYSTEM (USERID INTEGER, PASSWRD VARCHAR(20))"));
    db.exec(QStringLiteral("INSERT INTO SYSTEM (USERID, PASSWRD) VALUES (7, 'x')"));
    const qint64 id = db.insertRow(QStringLiteral("TURDATA_Data"),
                                   {{QStringLiteral("DATO"), QDate(2024, 5, 1)}, {QStringLiteral("LOKNR"), 7}});
    EXPECT_EQ(id, 1);
    const ResultSet rs = db.query(QStringLiteral("SELECT T.DATO, S.PASSWRD FROM TURDATA_Data T, SYSTEM S "
                                                 "WHERE T.LOKNR = S.USERID AND T.DATO >= :D"),
                                  {{QStringLiteral("d"), QDateTime(QDate(2024, 1, 1), QTime(10, 0))}});
    ASSERT_EQ(rs.rowCount(), 1);
    EXPECT_EQ(rs.rows[0][0], QVariant(QDate(2024, 5, 1)));
    EXPECT_EQ(rs.columns[0].type, FieldType::Date);
    EXPECT_EQ(db.catalogue().userMajorVersion(QStringLiteral("turdata_data")), 1u);
    EXPECT_TRUE(QFile::exists(f.system + QStringLiteral("/system.db")));
}
