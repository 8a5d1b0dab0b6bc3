// Downloads between a cut upload and the retry: a download settles what uploads of its kind left
// before it merges, so the rows it finds carry their web ids as after a finished upload (one with
// "Overskriv eksisterende ture" replaces the trips it finds with new local rows; an IBA download
// replaces the local copy of the same count or assessment, a point-count download the uploaded rows).
// The server keeps every row, each once, no local row is doubled, and nothing is left to settle.
#include "tests/exchange/upload/UploadCutFixture.h"

using namespace exchangetest;

namespace {

class SettleBeforeDownloadTest : public UploadCutFixture, public ::testing::WithParamInterface<Engine> {
protected:
    const EngineCase& engineCase() const override { return EngineCaseOf(GetParam()); }
};

TEST_P(SettleBeforeDownloadTest, TheServerKeepsEveryRowEachSentOnce) {
    addDownloadGroups();
    addRows();
    runCut(Cut::LostCommitAnswer);
    const ServerIds sent = serverIds();

    m_prompts.asked.clear();
    downloadOwnData(true);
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

// How the download goes: trips with or without "Overskriv"; the answer to an IBA download's question
// whether to replace a local row never uploaded (the settle gives the row its id first, so the question
// does not come); the one way of the other kinds.
enum class Way { Overwrite, Add, Yes, No, Plain };

struct EditCase {
    Engine engine;
    Cut cut;
    Way way;
};

std::string editCaseName(const ::testing::TestParamInfo<EditCase>& info) {
    static const char* const ways[] = {"Overskriv", "Tilfoej", "Ja", "Nej", ""};
    return std::string(EngineCaseOf(info.param.engine).name) + "_" + CutName(info.param.cut) +
           (info.param.way == Way::Plain ? "" : "_") + ways[int(info.param.way)];
}

QList<EditCase> editCases() {
    QList<EditCase> cases;
    for (const Cut cut : {Cut::LostCommitAnswer, Cut::KillBetweenCommits}) {
        for (const Engine engine : {Engine::Observations, Engine::BreedingRecords})
            for (const Way way : {Way::Overwrite, Way::Add})
                cases.append({engine, cut, way});
        for (const Engine engine : {Engine::IbaCounts, Engine::IbaAssessments})
            for (const Way way : {Way::Yes, Way::No})
                cases.append({engine, cut, way});
        for (const Engine engine : {Engine::Assessments, Engine::PointCountRoute, Engine::PointCountCount})
            cases.append({engine, cut, Way::Plain});
    }
    return cases;
}

// The table of the cut uploads, each with a local edit of a row it sent (and of the trip) before a
// download of the same kind, then the retry as the window starts it: every row is on the server once
// and named by one local row, no local row is doubled, nothing waits, and the edited row is as after
// a finished upload: the download gave it the server's copy, or (breeding records, whose trips come
// down only with observations) it keeps the change with its web id, to be sent when the user does.
class EditThenDownloadTest : public UploadCutFixture, public ::testing::WithParamInterface<EditCase> {
protected:
    const EngineCase& engineCase() const override { return EngineCaseOf(GetParam().engine); }

    // The rows of the local tables the links read.
    QList<int> localRowCounts() {
        QList<int> counts;
        for (const Link& link : engineCase().links)
            counts << int(m_local.rows(QString::fromLatin1(link.local)).size());
        return counts;
    }
};

TEST_P(EditThenDownloadTest, TheRetryLeavesEachRowOnceAndTheEditAsAfterAFinishedUpload) {
    const EditCase& c = GetParam();
    const bool trips = c.engine == Engine::Observations || c.engine == Engine::BreedingRecords;
    const bool iba = c.engine == Engine::IbaCounts || c.engine == Engine::IbaAssessments;
    addDownloadGroups();
    addRows();
    const QList<int> before = localRowCounts();
    runCut(c.cut);
    db().exec(QString::fromLatin1(engineCase().valueEdit));
    if (trips)
        db().exec(QStringLiteral("UPDATE turdata_Data SET NOTER = 'Rettet lokalt'"));

    m_prompts.asked.clear();
    downloadOwnData(c.way == Way::Overwrite, c.way == Way::No ? vak::mrNo : vak::mrYes);
    EXPECT_TRUE(m_prompts.asked.isEmpty()) << m_prompts.texts().join(QLatin1Char('\n')).toStdString();
    expectNothingLeft();

    if (iba) {
        QList<int> notUploaded;
        const QString sql = c.engine == Engine::IbaCounts
                                ? QStringLiteral("SELECT id FROM IBATAELLING WHERE webtid = 0")
                                : QStringLiteral("SELECT id FROM IBAYNGLEPAR WHERE web_id = 0");
        for (const QString& id : m_local.rows(sql))
            notUploaded << id.toInt();
        runEngine(notUploaded);
    } else {
        runEngine();
    }
    EXPECT_TRUE(m_prompts.asked.isEmpty()) << m_prompts.texts().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(localRowCounts(), before);
    expectNothingLeft();
    if (c.engine == Engine::BreedingRecords) {
        // No observation brings the trip down: the edited record keeps its change and its web id.
        expectEachRowOnceAndNamed({}, true);
        EXPECT_EQ(m_local.value(QStringLiteral("SELECT COUNT(*) FROM yngledata_Data WHERE (ypmax = 17) AND "
                                               "(YNGLEWEB_ID > 0)")),
                  1);
        EXPECT_EQ(m_server.value(QStringLiteral("SELECT COUNT(*) FROM YNGLEDATA WHERE ypmax = 17")), 0);
        return;
    }
    expectEachRowOnceAndNamed();
    if (c.engine == Engine::Observations) {
        EXPECT_EQ(m_local.value(QStringLiteral("SELECT COUNT(*) FROM fugledata_Data WHERE MARKERING = 'UPL'")), 0);
        // The download gave the trip the server's values, as it gives any uploaded trip.
        EXPECT_EQ(m_local.value(QStringLiteral("SELECT COUNT(*) FROM turdata_Data WHERE NOTER = 'Rettet lokalt'")), 0);
        EXPECT_EQ(m_server.value(QStringLiteral("SELECT COUNT(*) FROM TURDATA WHERE turnoter = 'Rettet lokalt'")), 0);
    }
    if (c.engine == Engine::IbaCounts)
        expectSnapshotsNamedByTheServerId();
}

INSTANTIATE_TEST_SUITE_P(Table, EditThenDownloadTest, ::testing::ValuesIn(editCases()), editCaseName);

} // namespace
