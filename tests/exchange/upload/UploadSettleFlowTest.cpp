// A download whose earlier upload is still at work on the server (a copy of the program that froze
// with its connection open) stops before it changes anything and says so; once that connection has
// gone, the same download goes through and the next upload sends every row once. Each download
// settles its kind first, on its own connection, before it counts or lists anything.
#include "core/IntList.h"
#include "core/VakError.h"
#include "exchange/download/AssessmentDownload.h"
#include "exchange/download/DownLoadFormU.h"
#include "exchange/download/ObservationDownload.h"
#include "exchange/pointcount/PointCountDownload.h"
#include "exchange/upload/LeftUploads.h"
#include "platform/db/MemTable.h"
#include "platform/ui/GradientButton.h"
#include "tests/exchange/upload/UploadCutFixture.h"

#include <QCheckBox>
#include <QDir>
#include <QPointer>
#include <QTest>

#include <csignal>
#include <cstdlib>
#include <sys/wait.h>
#include <unistd.h>

using namespace exchangetest;

namespace {

// A copy of the program that froze in the middle of its upload: a child process runs the upload and
// stops itself just before the server's commit, with its record saved and its connection open on the
// server in the middle of the transaction.
class FrozenUpload {
public:
    explicit FrozenUpload(const std::function<void()>& upload) {
        m_pid = ::fork();
        if (m_pid == 0) {
            UploadTransaction::setCommitHook([](UploadTransaction::Step step, vak::RemoteConnection&, vak::Database&) {
                if (step == UploadTransaction::Step::ServerCommit)
                    std::raise(SIGSTOP);
            });
            try {
                upload();
            } catch (...) {
            }
            std::_Exit(0);
        }
        int status = 0;
        m_frozen = m_pid > 0 && ::waitpid(m_pid, &status, WUNTRACED) == m_pid && WIFSTOPPED(status);
    }
    ~FrozenUpload() { end(); }
    FrozenUpload(const FrozenUpload&) = delete;
    FrozenUpload& operator=(const FrozenUpload&) = delete;

    bool frozen() const { return m_frozen; }
    // The copy ended, as the user ends a program that hangs.
    void end() {
        if (m_pid <= 0)
            return;
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
        m_pid = -1;
    }

private:
    pid_t m_pid = -1;
    bool m_frozen = false;
};

const QDate FirstDay(2000, 1, 1), LastDay(2030, 12, 31);
const QString FirstSpecies = QStringLiteral("00000"), LastSpecies = QStringLiteral("ååååå");

// The first thing the download of the kind does with the server, as its window starts it.
void startDownload(Engine engine, TVakDataModule& dm) {
    TDownloadCriteria criteria;
    switch (engine) {
    case Engine::Observations:
        criteria.OwnObservations = true;
        CountDownloadObservations(dm, 0, 999999, FirstDay, LastDay, FirstSpecies, LastSpecies, criteria);
        break;
    case Engine::Assessments:
        criteria.OwnAssessments = true;
        CountDownloadBreedingPairs(dm, 0, 999999, criteria, FirstSpecies, LastSpecies, FirstDay, LastDay);
        break;
    case Engine::IbaCounts: {
        vak::MemTable list;
        ListIbaCounts(dm, &list, FirstDay, LastDay);
        break;
    }
    case Engine::IbaAssessments: {
        vak::MemTable list;
        ListIbaBreedingPairs(dm, 2024, &list);
        break;
    }
    default:
        DownloadPointCounts(dm, false, {}, {});
        break;
    }
    dm.mySQLDatabase1.close();
}

class FrozenUploadTest : public UploadCutFixture, public ::testing::WithParamInterface<Engine> {
protected:
    const EngineCase& engineCase() const override { return EngineCaseOf(GetParam()); }

    // The upload frozen before its commit, by a copy of its own that uses connections of its own.
    std::unique_ptr<FrozenUpload> freeze() {
        addRows();
        dm().mySQLDatabase1.close();
        dm().mySQLDatabase2.close();
        auto frozen = std::make_unique<FrozenUpload>([this] { runEngine(); });
        EXPECT_TRUE(frozen->frozen());
        const QList<UploadRecord> saved = UploadRecord::loadSaved(db(), KindOf(GetParam()));
        EXPECT_EQ(saved.size(), 1);
        if (!saved.isEmpty())
            m_frozenConnection = saved.first().server().connectionId;
        return frozen;
    }

    // The local rows the kind's links read, and the records saved.
    QStringList localState() {
        QStringList state;
        for (const Link& link : engineCase().links)
            state << m_local.rows(QString::fromLatin1(link.local));
        state << m_local.rows(QStringLiteral("SELECT COUNT(*) FROM UPLOADRECORD"));
        if (GetParam() == Engine::IbaCounts)
            state << QDir(snapshotFolder()).entryList(QDir::Files);
        return state;
    }

    // The frozen copy's connection gone from the server (the download ended it).
    bool frozenConnectionGone() {
        return QTest::qWaitFor(
            [this] {
                return m_server
                           .value(QStringLiteral("SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE ID = :I"),
                                  {{QStringLiteral("I"), m_frozenConnection}})
                           .toInt() == 0;
            },
            120000);
    }

    qint64 m_frozenConnection = 0;
};

TEST_P(FrozenUploadTest, TheDownloadStopsBeforeItChangesAnythingAndGoesThroughOnceTheUploadHasGone) {
    const std::unique_ptr<FrozenUpload> frozen = freeze();
    if (HasFailure())
        return;
    const QStringList before = localState();

    try {
        startDownload(GetParam(), dm());
        ADD_FAILURE() << "no error";
    } catch (const std::exception& e) {
        EXPECT_EQ(ExceptionMessage(e), DownloadWaitsText());
    }
    EXPECT_EQ(localState(), before);
    EXPECT_TRUE(m_prompts.asked.isEmpty()) << m_prompts.texts().join(QLatin1Char('\n')).toStdString();

    // Tried again once the copy that hung has gone: the settle finds its transaction rolled back.
    frozen->end();
    ASSERT_TRUE(frozenConnectionGone());
    startDownload(GetParam(), dm());
    runEngine();
    expectEachRowOnceAndNamed();
    if (GetParam() == Engine::IbaCounts)
        expectSnapshotsNamedByTheServerId();
    expectNothingLeft();
}

INSTANTIATE_TEST_SUITE_P(Downloads, FrozenUploadTest,
                         ::testing::Values(Engine::Observations, Engine::Assessments, Engine::PointCountRoute,
                                           Engine::IbaCounts, Engine::IbaAssessments),
                         [](const ::testing::TestParamInfo<Engine>& info) {
                             return std::string(EngineCaseOf(info.param).name);
                         });

class FrozenTripUploadTest : public FrozenUploadTest {};

TEST_P(FrozenTripUploadTest, TheDownloadWindowSaysWhyAndAsksNothingMore) {
    const std::unique_ptr<FrozenUpload> frozen = freeze();
    if (HasFailure())
        return;
    const QStringList before = localState();

    const QPointer<TDownloadForm> form = new TDownloadForm(dm());
    form->show();
    QTest::mouseClick(form->cbPrivate, Qt::LeftButton);
    QTest::mouseClick(form->btnDownload, Qt::LeftButton);
    ASSERT_EQ(m_prompts.asked.size(), 1) << m_prompts.texts().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(m_prompts.asked.first().type, vak::DialogType::Error);
    EXPECT_EQ(m_prompts.asked.first().text, DownloadWaitsText());
    ASSERT_FALSE(form.isNull());
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(localState(), before);
    delete form.data();
}

INSTANTIATE_TEST_SUITE_P(Window, FrozenTripUploadTest, ::testing::Values(Engine::Observations),
                         [](const ::testing::TestParamInfo<Engine>& info) {
                             return std::string(EngineCaseOf(info.param).name);
                         });

} // namespace
