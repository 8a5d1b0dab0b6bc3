// Every upload engine cut at the points where its outcome is unknown or half done: the server's answer
// to COMMIT lost, the local commit failing, the program killed between the two commits and killed
// just before COMMIT. After the cut a key field is changed locally (so a natural key no longer finds
// what reached the server) and the upload runs once more: the server then holds every row exactly
// once and every local web id names its own server row; an IBA count's snapshot carries its final
// name here and on the FTP server, with no file left for a count the server never kept.
#include "tests/exchange/upload/UploadCutFixture.h"

using namespace exchangetest;

namespace exchangetest {
void PrintTo(Cut cut, std::ostream* out) {
    *out << CutName(cut);
}
} // namespace exchangetest

namespace {

class UploadCutTest : public UploadCutFixture, public ::testing::WithParamInterface<std::tuple<int, Cut>> {
protected:
    const EngineCase& engineCase() const override { return EngineCases().at(std::get<0>(GetParam())); }
    Cut cut() const { return std::get<1>(GetParam()); }
};

TEST_P(UploadCutTest, TheNextUploadSendsEachRowOnce) {
    addRows();
    runCut(cut());
    // The server kept the cut transaction unless the program died before its commit.
    const int cutRows = m_server.value(QString::fromLatin1(engineCase().cutServerRows)).toInt();
    if (cut() == Cut::KillBeforeCommit)
        EXPECT_EQ(cutRows, 0);
    else
        EXPECT_GT(cutRows, 0);

    if (engineCase().keyEdit)
        db().exec(QString::fromLatin1(engineCase().keyEdit));
    m_prompts.asked.clear();
    runEngine();
    EXPECT_TRUE(m_prompts.asked.isEmpty()) << m_prompts.texts().join(QLatin1Char('\n')).toStdString();
    expectEachRowOnceAndNamed();
    if (engineCase().engine == Engine::IbaCounts)
        expectSnapshotsNamedByTheServerId();

    // Nothing is left over: a further upload keeps it so.
    runEngine();
    expectEachRowOnceAndNamed();
    expectNothingLeft();
}

INSTANTIATE_TEST_SUITE_P(Cuts, UploadCutTest,
                         ::testing::Combine(::testing::Range(0, int(EngineCases().size())),
                                            ::testing::Values(Cut::LostCommitAnswer, Cut::LocalCommitFails,
                                                              Cut::KillBetweenCommits, Cut::KillBeforeCommit)),
                         [](const ::testing::TestParamInfo<std::tuple<int, Cut>>& info) {
                             return EngineCaseName(std::get<0>(info.param)) + "_" + CutName(std::get<1>(info.param));
                         });

} // namespace
