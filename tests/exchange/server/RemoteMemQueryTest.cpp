// TMemQuery's remote half on the data module's observation database.
#include "exchange/server/RemoteMemQuery.h"
#include "core/MemQuery.h"
#include "platform/db/DataSetError.h"
#include "platform/db/MemTable.h"
#include "tests/exchange/CentralTestDatabase.h"
#include "tests/exchange/LocalInstallation.h"

#include <gtest/gtest.h>

using namespace exchangetest;

namespace {

// Exercises TMemQuery with the remote query factory installed. SetUp checks that the central test
// database came up, points the local installation's settings at it, seeds OBSERDATA rows 5001 and
// 5002 and installs the remote queries. TearDown clears the factory so later tests get no remote
// queries. The tests run statements through the local data module and read the server directly
// through m_server to see what a remote statement changed. One query object is switched from local
// to remote use, which checks that parameters follow the current SQL and that a result table
// survives Close and a failing Open.
class RemoteMemQueryTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(m_server.name().isEmpty()) << m_server.error().toStdString();
        m_server.writeSettings(m_local.iniFile());
        m_server.sql().exec(
            QStringLiteral("INSERT INTO OBSERDATA (id, obserkode, fornavn) VALUES (5001, 'EJER', 'Eva'), "
                           "(5002, 'ANDEN', 'Anders')"));
        vak::InstallRemoteMemQueries();
    }
    void TearDown() override { TMemQuery::SetRemoteQueryFactory({}); }

    CentralTestDatabase m_server;
    LocalInstallation m_local;
};

TEST_F(RemoteMemQueryTest, RemoteOpenCopiesTheServersRows) {
    // RunMemQuery with true runs remotely; an empty result still carries the selected field names,
    // and running it leaves mySQLDatabase1 connected.
    std::unique_ptr<TMemQuery> none(
        m_local.dm().RunMemQuery(QStringLiteral("SELECT id, obserkode FROM OBSERDATA WHERE id < 0"), true));
    EXPECT_EQ(none->ResultTable()->fieldNames(), QStringList({"id", "obserkode"}));
    EXPECT_EQ(none->ResultTable()->recordCount(), 0);
    EXPECT_TRUE(m_local.dm().mySQLDatabase1.isConnected());

    // One TMemQuery: a local statement, then a remote one with its own SQL and parameters.
    std::unique_ptr<TMemQuery> query(m_local.dm().NewMemQuery(nullptr, false));
    query->SQL().append(QStringLiteral("SELECT KODE FROM ADF WHERE KODENR = :NR"));
    query->Params().SetInteger(QStringLiteral("NR"), 11);
    query->Open();
    EXPECT_EQ(query->ResultTable()->fieldNames(), QStringList{QStringLiteral("KODE")});

    query->SetRemote(true);
    query->SQL().append(QStringLiteral("SELECT fornavn, obserkode FROM OBSERDATA WHERE id = :ID"));
    // After the remote SQL is set, the parameter list matches it: :ID is found as "id" at index 0
    // despite the letter case, and the earlier :NR is gone, so setting it throws DataSetError.
    EXPECT_EQ(query->Params().IndexOf(QStringLiteral("id")), 0);
    EXPECT_EQ(query->Params().IndexOf(QStringLiteral("NR")), -1);
    EXPECT_THROW(query->Params().SetInteger(QStringLiteral("NR"), 1), vak::DataSetError);
    query->Params().SetInteger(QStringLiteral("ID"), 5002);
    query->Open();
    vak::MemTable& result = *query->ResultTable();
    EXPECT_EQ(result.fieldNames(), QStringList({"fornavn", "obserkode"}));
    ASSERT_EQ(result.recordCount(), 1);
    EXPECT_EQ(result.fieldByName(QStringLiteral("obserkode"))->asString(), QStringLiteral("ANDEN"));

    // The result table reference taken before Close must still hold its one row afterwards.
    query->Close();
    EXPECT_EQ(result.recordCount(), 1);
}

TEST_F(RemoteMemQueryTest, RemoteStatementsAndErrors) {
    std::unique_ptr<TMemQuery> query(m_local.dm().NewMemQuery(nullptr, true));
    query->SQL().append(QStringLiteral("UPDATE OBSERDATA SET obsnoter = :N WHERE id = :ID"));
    // The value holds quotes and SQL text; it must arrive unchanged in obsnoter, and the row count
    // must stay at 2.
    query->Params().SetString(QStringLiteral("N"), QStringLiteral("'); DELETE FROM OBSERDATA; --"));
    query->Params().SetInteger(QStringLiteral("ID"), 5001);
    query->ExecSQL();
    EXPECT_EQ(m_server.value(QStringLiteral("SELECT obsnoter FROM OBSERDATA WHERE id = 5001")).toString(),
              QStringLiteral("'); DELETE FROM OBSERDATA; --"));
    EXPECT_EQ(m_server.value(QStringLiteral("SELECT COUNT(*) FROM OBSERDATA")).toInt(), 2);

    // A failing open keeps the previous result.
    query->SQL().clear();
    query->SQL().append(QStringLiteral("SELECT id FROM OBSERDATA ORDER BY id"));
    query->Open();
    query->SQL().clear();
    query->SQL().append(QStringLiteral("SELECT * FROM NO_SUCH_TABLE"));
    EXPECT_THROW(query->Open(), std::exception);
    EXPECT_EQ(query->ResultTable()->recordCount(), 2);
}

} // namespace
