// The program's start settles only what the local files tell, and talks to no server: an IBA count
// whose snapshot took its new name before the program stopped gets its web id with the server out of
// reach, so the count opens; a record that only the server can settle stays for the next upload or
// download of its kind, which settles it first on its own connection.
#include "core/IbaCountSnapshot.h"
#include "exchange/StartUpSettlement.h"
#include "exchange/upload/LeftUploads.h"
#include "tests/exchange/SlowRelay.h"
#include "tests/exchange/upload/UploadCutFixture.h"

#include <QFile>

using namespace exchangetest;

namespace {

class StartUpSettleTest : public UploadCutFixture {
protected:
    const EngineCase& engineCase() const override { return EngineCaseOf(m_engine); }

    // The central database reached through a relay that holds each answer back for the delay.
    std::unique_ptr<SlowRelay> slowServer(int delayMilliseconds) {
        auto relay = SlowCentralDatabase(m_local.iniFile(), delayMilliseconds);
        EXPECT_GT(relay->port(), 0);
        dm().mySQLDatabase1.close();
        dm().mySQLDatabase2.close();
        return relay;
    }

    Engine m_engine = Engine::Observations;
};

TEST_F(StartUpSettleTest, AnIbaCountWhoseSnapshotTookItsNewNameGetsItsWebIdWithTheServerDown) {
    m_engine = Engine::IbaCounts;
    addRows();
    runCut(Cut::KillBetweenCommits);
    ASSERT_TRUE(UploadRecord::anySaved(db(), UploadKind::IbaCounts));
    crashServer();
    SettleUploadsAtStart(dm());
    restartServer();
    const qint64 id = m_local.value(QStringLiteral("SELECT webtid FROM IBATAELLING")).toLongLong();
    EXPECT_GT(id, 0);
    EXPECT_TRUE(QFile::exists(IbaCountSnapshot::FilePath(dm().ProgramFolder, m_count, int(id))));
    expectEachRowOnceAndNamed();
    expectNothingLeft();
    EXPECT_TRUE(m_prompts.asked.isEmpty()) << m_prompts.texts().join(QLatin1Char('\n')).toStdString();
}

TEST_F(StartUpSettleTest, ARecordOnlyTheServerCanSettleWaitsForTheNextUpload) {
    addRows();
    runCut(Cut::LostCommitAnswer);
    const ServerIds sent = serverIds();
    const std::unique_ptr<SlowRelay> server = slowServer(0);

    SettleUploadsAtStart(dm());
    EXPECT_EQ(server->connections(), 0);
    EXPECT_TRUE(UploadRecord::anySaved(db(), UploadKind::Trips));
    EXPECT_EQ(m_local.value(QStringLiteral("SELECT COUNT(*) FROM fugledata_Data WHERE FUGLWEB_ID >= 0")), 0);
    EXPECT_TRUE(m_prompts.asked.isEmpty()) << m_prompts.texts().join(QLatin1Char('\n')).toStdString();

    runEngine();
    EXPECT_GT(server->connections(), 0);
    EXPECT_EQ(serverIds(), sent);
    expectEachRowOnceAndNamed();
    expectNothingLeft();
}

} // namespace
