// Downloads between a lost answer and the retry: a download settles what uploads of its kind left
// before it merges (one with "Overskriv eksisterende ture" replaces the trips it finds with new local
// rows; an IBA download replaces the local copy of the same count or assessment). The server keeps
// every row, each sent once, and nothing is left to settle.
#include "core/IntList.h"
#include "exchange/download/ObservationDownload.h"
#include "exchange/iba/IbaExchange.h"
#include "platform/db/MemTable.h"
#include "tests/exchange/upload/UploadCutFixture.h"

using namespace exchangetest;

namespace {

class SettleBeforeDownloadTest : public UploadCutFixture, public ::testing::WithParamInterface<Engine> {
protected:
    const EngineCase& engineCase() const override { return EngineCaseOf(GetParam()); }

    // The owner's own data, as the download window fetches it, over what is there locally.
    void download() {
        switch (GetParam()) {
        case Engine::Observations: {
            // Trips are found at localities of a county group only.
            m_server.sql().exec(
                QStringLiteral("INSERT INTO LOKALITETER (loknr, loknavn, VIS) VALUES (:L, 'Ørestad Sø', "
                               "0)"),
                {{QStringLiteral("L"), Locality1}});
            m_server.sql().exec(QStringLiteral("INSERT INTO LOKGRP (navn, grptype) VALUES ('Amt', 7)"));
            m_server.sql().exec(
                QStringLiteral("INSERT INTO LOKGRPLINK (grpid, loknr) VALUES (:G, :L)"),
                {{QStringLiteral("G"), qint64(m_server.sql().lastInsertId())}, {QStringLiteral("L"), Locality1}});
            TDownloadCriteria criteria;
            criteria.OwnObservations = true;
            criteria.OverWrite = true;
            DownloadObservations(dm(), 0, 999999, QDate(2000, 1, 1), QDate(2030, 12, 31), QStringLiteral("00000"),
                                 QStringLiteral("ååååå"), criteria, [](const QString&, int) {});
            dm().mySQLDatabase1.close();
            break;
        }
        case Engine::IbaCounts: {
            vak::MemTable list;
            ASSERT_TRUE(ListIbaCounts(dm(), &list, QDate(2024, 1, 1), QDate(2024, 12, 31)));
            ASSERT_TRUE(DownloadIbaCounts(dm(), idsOf(list), list, {}));
            break;
        }
        default: {
            vak::MemTable list;
            ASSERT_TRUE(ListIbaBreedingPairs(dm(), 2024, &list));
            ASSERT_TRUE(DownloadIbaBreedingPairs(dm(), idsOf(list), {}));
            break;
        }
        }
    }

    static TIntlist idsOf(vak::MemTable& list) {
        TIntlist ids;
        for (list.first(); !list.eof(); list.next())
            ids.Add(list.fieldByName(QStringLiteral("id"))->asInteger());
        EXPECT_GT(ids.Count(), 0);
        return ids;
    }
};

TEST_P(SettleBeforeDownloadTest, TheServerKeepsEveryRowEachSentOnce) {
    addRows();
    runCut(Cut::LostCommitAnswer);
    const ServerIds sent = serverIds();

    m_prompts.asked.clear();
    download();
    EXPECT_TRUE(m_prompts.asked.isEmpty()) << m_prompts.texts().join(QLatin1Char('\n')).toStdString();
    // The retry, as the window starts it: the IBA rows not uploaded yet ticked (the cut upload of
    // assessments ended before the second one).
    if (GetParam() == Engine::Observations) {
        runEngine();
    } else {
        QList<int> notUploaded;
        const QString sql = GetParam() == Engine::IbaCounts
                                ? QStringLiteral("SELECT id FROM IBATAELLING WHERE webtid = 0")
                                : QStringLiteral("SELECT id FROM IBAYNGLEPAR WHERE web_id = 0");
        for (const QString& id : m_local.rows(sql))
            notUploaded << id.toInt();
        runEngine(notUploaded);
    }
    const ServerIds now = serverIds();
    for (auto it = sent.cbegin(); it != sent.cend(); ++it)
        EXPECT_TRUE(now.value(it.key()).contains(it.value())) << it.key().toStdString();
    expectEachRowOnceAndNamed();
    if (GetParam() == Engine::IbaCounts)
        expectSnapshotsNamedByTheServerId();
    expectNothingLeft();
}

INSTANTIATE_TEST_SUITE_P(Downloads, SettleBeforeDownloadTest,
                         ::testing::Values(Engine::Observations, Engine::IbaCounts, Engine::IbaAssessments),
                         [](const ::testing::TestParamInfo<Engine>& info) {
                             return std::string(EngineCaseOf(info.param).name);
                         });

} // namespace
