// Named databases between a lost answer and the retry: the named database the rows were in deleted (a
// settle deletes on the server only what a local deletion deletes there, never because a database's
// tables went), or another one made active (rows of the tables all named databases share wait to be
// sent as updates whatever database is active). The server keeps every row once.
#include "exchange/upload/LeftUploads.h"
#include "exchange/upload/UploadPending.h"
#include "tests/exchange/upload/UploadCutFixture.h"

using namespace exchangetest;

namespace {

// Assessments whose upload lost its answer, in a named database deleted before the retry: with the
// record still saved, or with one of them changed and waiting to be sent as an update.
class DeletedDatabaseTest : public UploadCutFixture, public ::testing::WithParamInterface<bool> {
protected:
    const EngineCase& engineCase() const override { return EngineCaseOf(Engine::Assessments); }
};

TEST_P(DeletedDatabaseTest, TheServerKeepsTheRowsOfADeletedDatabase) {
    addRows();
    runCut(Cut::LostCommitAnswer);
    const ServerIds sent = serverIds();
    if (GetParam()) {
        db().exec(QString::fromLatin1(engineCase().valueEdit));
        SettleLeftUploads(dm(), UploadKind::Assessments);
        ASSERT_TRUE(UploadPending::any(db(), UploadKind::Assessments));
    }

    dm().CreateDatabase(QStringLiteral("Anden"));
    dm().DeleteDatabase(QStringLiteral("Data"));
    runEngine();
    EXPECT_EQ(serverIds(), sent);
    EXPECT_EQ(m_server.value(QStringLiteral("SELECT COUNT(*) FROM YNGLEPAR")), 2);
    expectNothingLeft();
}

INSTANTIATE_TEST_SUITE_P(Database, DeletedDatabaseTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "OneWaitingAsAnUpdate" : "RecordSaved");
                         });

// An IBA count changed after a lost answer waits to replace the copy that upload made; another named
// database made active meanwhile changes nothing for it.
class SharedRowsAcrossDatabasesTest : public UploadCutFixture {
protected:
    const EngineCase& engineCase() const override { return EngineCaseOf(Engine::IbaCounts); }
};

TEST_F(SharedRowsAcrossDatabasesTest, AChangedCountReplacesItsCopyWhateverDatabaseIsActive) {
    addRows();
    runCut(Cut::LostCommitAnswer);
    db().exec(QString::fromLatin1(engineCase().valueEdit));
    SettleIbaCountUploads(dm());
    ASSERT_TRUE(UploadPending::any(db(), UploadKind::IbaCounts));

    dm().CreateDatabase(QStringLiteral("Anden"));
    runEngine({});
    expectEachRowOnceAndNamed();
    expectSnapshotsNamedByTheServerId();
    expectNothingLeft();
}

} // namespace
