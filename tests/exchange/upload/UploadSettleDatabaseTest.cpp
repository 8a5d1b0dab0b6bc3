// Named databases between a lost answer and the retry: the named database the rows were in deleted (a
// settle deletes on the server only what a local deletion deletes there, never because a database's
// tables went), or another one made active (rows of the tables all named databases share are settled
// whatever database is active). The server keeps every row once.
#include "exchange/upload/LeftUploads.h"
#include "tests/exchange/upload/UploadCutFixture.h"

#include <QDir>

using namespace exchangetest;

namespace {

// Assessments whose upload lost its answer, in a named database deleted before the retry: with the
// record still saved, or settled already with one of them changed.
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
        ASSERT_EQ(m_local.value(QStringLiteral("SELECT COUNT(*) FROM ynglepar_Data WHERE ypweb_id > 0")), 2);
        expectNothingLeft();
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
                             return std::string(info.param ? "OneChangedSettledFirst" : "RecordSaved");
                         });

// An IBA count changed after a lost answer is settled with another named database active: it carries
// its server id and its snapshot that id's name, and goes again when the user ticks it, replacing the
// copy that upload made.
class SharedRowsAcrossDatabasesTest : public UploadCutFixture {
protected:
    const EngineCase& engineCase() const override { return EngineCaseOf(Engine::IbaCounts); }
};

TEST_F(SharedRowsAcrossDatabasesTest, AChangedCountIsSettledWhateverDatabaseIsActive) {
    addRows();
    runCut(Cut::LostCommitAnswer);
    db().exec(QString::fromLatin1(engineCase().valueEdit));
    dm().CreateDatabase(QStringLiteral("Anden"));
    SettleIbaCountUploads(dm());
    expectNothingLeft();
    const qint64 sent = m_server.value(QStringLiteral("SELECT id FROM IBATAELLING")).toLongLong();
    EXPECT_EQ(m_local.value(QStringLiteral("SELECT webtid FROM IBATAELLING")).toLongLong(), sent);
    EXPECT_EQ(QDir(snapshotFolder()).entryList(QDir::Files), QStringList{QStringLiteral("%1.bin").arg(sent)});

    runEngine({m_count});
    expectEachRowOnceAndNamed();
    expectSnapshotsNamedByTheServerId();
    expectNothingLeft();
}

} // namespace
