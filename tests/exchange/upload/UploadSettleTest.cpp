// What the next upload makes of an upload whose outcome was unknown, when the world moved on before
// it: the server crashed before COMMIT and, started again, gave the lost transaction's ids to another
// client's rows; the user changed a value or deleted a row before the retry; an IBA re-upload was cut
// and the retry ticks nothing; the COMMIT was still in flight when the retry began. After the retry
// and one more, every local row's values are on the server once, no other client's row changed and
// nothing is left to settle.
#include "core/IbaCountSnapshot.h"
#include "core/VakError.h"
#include "exchange/StartUpSettlement.h"
#include "exchange/upload/UploadRecord.h"
#include "exchange/upload/UploadSettlement.h"
#include "exchange/upload/UploadTargets.h"
#include "platform/settings/IniFile.h"
#include "tests/exchange/upload/UploadCutFixture.h"

#include <QDir>
#include <QFile>
#include <QTest>

using namespace exchangetest;

namespace {

enum class Change { ServerRestartedWithOtherRows, ValueEdited, RowDeleted };

const char* changeName(Change change) {
    switch (change) {
    case Change::ServerRestartedWithOtherRows:
        return "ServerRestartedWithOtherRows";
    case Change::ValueEdited:
        return "ValueEdited";
    case Change::RowDeleted:
        return "RowDeleted";
    }
    return "";
}

UploadKind kindOf(Engine engine) {
    switch (engine) {
    case Engine::Observations:
    case Engine::BreedingRecords:
        return UploadKind::Trips;
    case Engine::Assessments:
        return UploadKind::Assessments;
    case Engine::PointCountRoute:
    case Engine::PointCountCount:
        return UploadKind::PointCounts;
    case Engine::IbaCounts:
        return UploadKind::IbaCounts;
    case Engine::IbaAssessments:
        return UploadKind::IbaAssessments;
    }
    return UploadKind::Trips;
}

class UploadSettleTest : public UploadCutFixture, public ::testing::WithParamInterface<std::tuple<int, Change>> {
protected:
    const EngineCase& engineCase() const override { return EngineCases().at(std::get<0>(GetParam())); }
    Change change() const { return std::get<1>(GetParam()); }

    // Rows of another client under the ids the saved record gives its inserted rows.
    ServerIds insertOtherRows() {
        ServerIds ids;
        for (const UploadRecord& record : UploadRecord::loadSaved(db(), kindOf(engineCase().engine)))
            for (const UploadRecord::Entry& e : record.entries()) {
                if (!e.inserted)
                    continue;
                const UploadTargetTables* t = UploadTablesOf(e.target);
                const QString table = QString::fromLatin1(t->serverTable);
                // The parent a point-count row must name.
                static const QHash<QString, QString> parents{{QStringLiteral("PKTPUNKT"), QStringLiteral("rid")},
                                                             {QStringLiteral("PKTTAELLING"), QStringLiteral("rid")},
                                                             {QStringLiteral("PKTHABITAT"), QStringLiteral("tid")},
                                                             {QStringLiteral("PKTOBS"), QStringLiteral("tid")}};
                const QString parent = parents.value(table);
                m_server.sql().exec(
                    QStringLiteral("INSERT INTO ") + table + QStringLiteral(" (") + QString::fromLatin1(t->serverId) +
                        (parent.isEmpty() ? QStringLiteral(") VALUES (:I)")
                                          : QStringLiteral(", ") + parent + QStringLiteral(") VALUES (:I, 0)")),
                    {{QStringLiteral("I"), e.serverId}});
                ids[table].insert(e.serverId);
                if (e.target == UploadTarget::IbaCount) {
                    QFile file(serverSnapshot(e.serverId));
                    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
                    file.write("another client's snapshot");
                }
            }
        EXPECT_FALSE(ids.isEmpty());
        return ids;
    }

    // Every row of the server tables the links read, with all its columns, of the ids.
    QStringList rowsOf(const ServerIds& ids) {
        QStringList rows;
        for (auto it = ids.cbegin(); it != ids.cend(); ++it) {
            for (const QString& row : serverRows(QStringLiteral("SELECT * FROM ") + it.key()))
                if (it.value().contains(row.section(QLatin1Char('|'), 0, 0).toLongLong()))
                    rows << row;
        }
        rows.sort();
        return rows;
    }

    void expectIbaFiles(const ServerIds& others) {
        if (engineCase().engine != Engine::IbaCounts)
            return;
        if (change() == Change::RowDeleted) {
            EXPECT_EQ(m_server.value(QStringLiteral("SELECT COUNT(*) FROM IBATAELLING")), 0);
            QStringList ours;
            for (const QString& name : QDir(QFileInfo(serverSnapshot(0)).path()).entryList(QDir::Files)) {
                const qint64 n = name.section(QLatin1Char('.'), 0, 0).toLongLong();
                if (n >= firstServerId() && n < firstServerId() + 1000)
                    ours << name;
            }
            EXPECT_TRUE(ours.isEmpty()) << ours.join(QLatin1Char(' ')).toStdString();
            return;
        }
        const qint64 id = m_local.value(QStringLiteral("SELECT webtid FROM IBATAELLING")).toLongLong();
        EXPECT_EQ(readFile(localSnapshot(QStringLiteral("%1.bin").arg(id))),
                  QStringLiteral("snapshot %1").arg(m_count));
        EXPECT_EQ(readFile(serverSnapshot(id)), QStringLiteral("snapshot %1").arg(m_count));
        for (const qint64 other : others.value(QStringLiteral("IBATAELLING"))) {
            EXPECT_EQ(readFile(serverSnapshot(other)), QStringLiteral("another client's snapshot"));
        }
        if (others.isEmpty())
            expectSnapshotsNamedByTheServerId();
    }
};

TEST_P(UploadSettleTest, TheRetrySendsWhatTheServerLacksOnceAndLeavesOtherRowsAlone) {
    addRows();
    ServerIds others;
    QStringList othersBefore;
    switch (change()) {
    case Change::ServerRestartedWithOtherRows:
        runCut(Cut::ServerCrashBeforeCommit);
        if (engineCase().commitsBefore == 0) {
            EXPECT_EQ(m_server.value(QString::fromLatin1(engineCase().cutServerRows)), 0);
        }
        others = insertOtherRows();
        othersBefore = rowsOf(others);
        break;
    case Change::ValueEdited:
        runCut(Cut::LostCommitAnswer);
        db().exec(QString::fromLatin1(engineCase().valueEdit));
        break;
    case Change::RowDeleted:
        runCut(Cut::LostCommitAnswer);
        for (const QString& statement : QString::fromLatin1(engineCase().rowDelete).split(QLatin1Char(';')))
            db().exec(statement.trimmed());
        break;
    }

    m_prompts.asked.clear();
    runEngine();
    EXPECT_TRUE(m_prompts.asked.isEmpty()) << m_prompts.texts().join(QLatin1Char('\n')).toStdString();
    expectEachRowOnceAndNamed(others);
    expectIbaFiles(others);
    EXPECT_EQ(rowsOf(others), othersBefore);

    // Once more as the windows start it: an uploaded IBA count is only sent again when ticked.
    const bool iba = engineCase().engine == Engine::IbaCounts || engineCase().engine == Engine::IbaAssessments;
    if (iba)
        runEngine({});
    else
        runEngine();
    expectEachRowOnceAndNamed(others);
    expectIbaFiles(others);
    EXPECT_EQ(rowsOf(others), othersBefore);
    expectNothingLeft();
}

INSTANTIATE_TEST_SUITE_P(Changes, UploadSettleTest,
                         ::testing::Combine(::testing::Range(0, int(EngineCases().size())),
                                            ::testing::Values(Change::ServerRestartedWithOtherRows, Change::ValueEdited,
                                                              Change::RowDeleted)),
                         [](const ::testing::TestParamInfo<std::tuple<int, Change>>& info) {
                             return EngineCaseName(std::get<0>(info.param)) + "_" + changeName(std::get<1>(info.param));
                         });

// An uploaded IBA count or assessment sent again, the answer to its COMMIT lost: the retry settles it
// with nothing ticked, and the local row takes the id of the server row that replaced the old one.
class IbaReuploadTest : public UploadCutFixture, public ::testing::WithParamInterface<Engine> {
protected:
    const EngineCase& engineCase() const override { return EngineCaseOf(GetParam()); }
};

TEST_P(IbaReuploadTest, ACutReuploadIsSettledWithNothingTicked) {
    addRows();
    runEngine();
    const QString webIdSql = GetParam() == Engine::IbaCounts ? QStringLiteral("SELECT webtid FROM IBATAELLING")
                                                             : QStringLiteral("SELECT MIN(web_id) FROM IBAYNGLEPAR");
    const qint64 first = m_local.value(webIdSql).toLongLong();
    ASSERT_GT(first, 0);

    runCut(Cut::LostCommitAnswer);
    runEngine({});
    const qint64 now = m_local.value(webIdSql).toLongLong();
    EXPECT_GT(now, first);
    expectEachRowOnceAndNamed();
    expectNothingLeft();
    if (GetParam() == Engine::IbaCounts) {
        EXPECT_EQ(QDir(snapshotFolder()).entryList(QDir::Files), QStringList{QStringLiteral("%1.bin").arg(now)});
        EXPECT_EQ(readFile(localSnapshot(QStringLiteral("%1.bin").arg(now))),
                  QStringLiteral("snapshot %1").arg(m_count));
        EXPECT_EQ(readFile(serverSnapshot(now)), QStringLiteral("snapshot %1").arg(m_count));
    }
}

INSTANTIATE_TEST_SUITE_P(Iba, IbaReuploadTest, ::testing::Values(Engine::IbaCounts, Engine::IbaAssessments),
                         [](const ::testing::TestParamInfo<Engine>& info) {
                             return std::string(info.param == Engine::IbaCounts ? "IbaCounts" : "IbaAssessments");
                         });

// The COMMIT still on its way when the client gave up reading (held back here by a relay): the retry
// ends the connection that waits for it before it settles, so the COMMIT arriving late cannot add a
// second copy of what the retry sends.
class CommitInFlightTest : public UploadCutFixture {
protected:
    const EngineCase& engineCase() const override { return EngineCases().first(); }
};

TEST_F(CommitInFlightTest, TheRetryEndsTheWaitingConnectionFirst) {
    addRows();
    const auto servers = vaktest::serverSettings();
    m_relay = std::make_unique<AnswerDroppingRelay>(servers.value(QStringLiteral("MYSQL_HOST")),
                                                    servers.value(QStringLiteral("MYSQL_PORT")).toInt());
    ASSERT_GT(m_relay->port(), 0);
    vak::IniFile(m_local.iniFile())
        .WriteString(QStringLiteral("SERVER"), QStringLiteral("PORT"), QString::number(m_relay->port()));
    vak::RemoteConnection& connection = dm().mySQLDatabase1.connection();
    const vak::RemoteConnectOptions options = connection.options();
    vak::RemoteConnectOptions quick = options;
    quick.readTimeoutSeconds = 2;
    connection.setOptions(quick);
    cutAt(UploadTransaction::Step::ServerCommit, [this] { m_relay->holdNextRequest(); });
    try {
        runEngine();
        ADD_FAILURE() << "no error";
    } catch (const std::exception& e) {
        EXPECT_EQ(ExceptionMessage(e), UploadTransaction::lostCommitText());
    }
    UploadTransaction::setCommitHook({});
    connection.setOptions(options);
    ASSERT_TRUE(m_relay->requestHeld());
    EXPECT_EQ(m_server.value(QStringLiteral("SELECT COUNT(*) FROM FUGLEDATA")), 0);

    runEngine();
    // The held COMMIT arrives now; on a connection still open it would commit the first copy.
    m_relay->releaseHeld();
    QTest::qWait(1000);
    expectEachRowOnceAndNamed();
    runEngine();
    expectEachRowOnceAndNamed();
    expectNothingLeft();
}

// The program's start settles what an upload left, without an upload: the web ids arrive; an IBA
// count whose snapshot took its new name before the program stopped gets its web id even with the
// server out of reach, so the count opens.
class StartUpSettleTest : public UploadCutFixture, public ::testing::WithParamInterface<Engine> {
protected:
    const EngineCase& engineCase() const override { return EngineCaseOf(GetParam()); }
};

TEST_P(StartUpSettleTest, TheStartSettlesWhatAnUploadLeft) {
    addRows();
    const bool iba = GetParam() == Engine::IbaCounts;
    runCut(iba ? Cut::KillBetweenCommits : Cut::LostCommitAnswer);
    ASSERT_TRUE(UploadRecord::anySaved(db(), kindOf(GetParam())));
    if (iba)
        crashServer();
    SettleUploadsAtStart(dm());
    if (iba) {
        restartServer();
        const qint64 id = m_local.value(QStringLiteral("SELECT webtid FROM IBATAELLING")).toLongLong();
        EXPECT_GT(id, 0);
        EXPECT_TRUE(QFile::exists(IbaCountSnapshot::FilePath(dm().ProgramFolder, m_count, int(id))));
    }
    expectEachRowOnceAndNamed();
    expectNothingLeft();
    EXPECT_TRUE(m_prompts.asked.isEmpty()) << m_prompts.texts().join(QLatin1Char('\n')).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Start, StartUpSettleTest, ::testing::Values(Engine::Observations, Engine::IbaCounts),
                         [](const ::testing::TestParamInfo<Engine>& info) {
                             return std::string(info.param == Engine::IbaCounts ? "IbaCounts" : "Observations");
                         });

} // namespace
