// The program's start settles what an upload left, without an upload and without holding the start or
// asking anything: the web ids arrive; an IBA count whose snapshot took its new name before the
// program stopped gets its web id even with the server out of reach, so the count opens. A server
// that accepts the connection and never answers, one that refuses it, or an owner without a password
// leaves everything for the next upload: the message loop runs while the connection is tried, and
// nothing is shown.
#include "core/IbaCountSnapshot.h"
#include "exchange/StartUpSettlement.h"
#include "exchange/upload/LeftUploads.h"
#include "platform/settings/IniFile.h"
#include "tests/exchange/upload/UploadCutFixture.h"

#include <QFile>
#include <QTest>

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace exchangetest;

namespace {

// Runs the start's settle until it is done; false when it never ends.
bool settleAtStart(TVakDataModule& dm, const std::function<void()>& whileRunning = {}) {
    bool done = false;
    QObject::connect(StartUpSettlement::start(dm), &StartUpSettlement::finished, [&done] { done = true; });
    if (whileRunning)
        whileRunning();
    return QTest::qWaitFor([&done] { return done; }, 120000);
}

class StartUpSettleTest : public UploadCutFixture, public ::testing::WithParamInterface<Engine> {
protected:
    const EngineCase& engineCase() const override { return EngineCaseOf(GetParam()); }
};

TEST_P(StartUpSettleTest, TheStartSettlesWhatAnUploadLeft) {
    addRows();
    const bool iba = GetParam() == Engine::IbaCounts;
    runCut(iba ? Cut::KillBetweenCommits : Cut::LostCommitAnswer);
    ASSERT_TRUE(UploadRecord::anySaved(db(), KindOf(GetParam())));
    if (iba)
        crashServer();
    ASSERT_TRUE(settleAtStart(dm()));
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
                             return std::string(EngineCaseOf(info.param).name);
                         });

// A loopback port that takes connections and never says anything on them.
class SilentServer {
public:
    SilentServer() {
        m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
            ::listen(m_listener, 8) != 0 ||
            ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &size) != 0)
            return;
        m_port = ntohs(address.sin_port);
    }
    ~SilentServer() {
        for (int connection : m_accepted)
            ::close(connection);
        if (m_listener >= 0)
            ::close(m_listener);
    }
    SilentServer(const SilentServer&) = delete;
    SilentServer& operator=(const SilentServer&) = delete;

    int port() const { return m_port; }
    // Whether a client connected; it is kept waiting.
    bool connected() {
        const int connection = ::accept4(m_listener, nullptr, nullptr, SOCK_NONBLOCK);
        if (connection >= 0)
            m_accepted << connection;
        return !m_accepted.isEmpty();
    }
    // Whether the first client still waits for the server to speak (it has not given up and closed).
    bool clientWaiting() const {
        char byte = 0;
        return !m_accepted.isEmpty() && ::recv(m_accepted.first(), &byte, 1, MSG_PEEK | MSG_DONTWAIT) < 0 &&
               (errno == EAGAIN || errno == EWOULDBLOCK);
    }

private:
    int m_listener = -1;
    int m_port = 0;
    QList<int> m_accepted;
};

enum class OutOfReach { NeverAnswers, Refused, NoPassword };

class StartUpOutOfReachTest : public UploadCutFixture, public ::testing::WithParamInterface<OutOfReach> {
protected:
    const EngineCase& engineCase() const override { return EngineCaseOf(Engine::Observations); }
    void TearDown() override {
        StartUpSettlement::setConnectTimeoutSeconds(10);
        UploadCutFixture::TearDown();
    }
};

TEST_P(StartUpOutOfReachTest, NothingIsHeldOrAskedAndEverythingWaitsForTheNextUpload) {
    addRows();
    runCut(Cut::LostCommitAnswer);
    const ServerIds sent = serverIds();
    vak::IniFile ini(m_local.iniFile());
    const QString port = ini.ReadString(QStringLiteral("SERVER"), QStringLiteral("PORT"), {});
    SilentServer silent;
    ASSERT_GT(silent.port(), 0);
    StartUpSettlement::setConnectTimeoutSeconds(2);
    switch (GetParam()) {
    case OutOfReach::NeverAnswers:
        ini.WriteString(QStringLiteral("SERVER"), QStringLiteral("PORT"), QString::number(silent.port()));
        break;
    case OutOfReach::Refused: {
        // A port nothing listens on.
        const SilentServer closed;
        ini.WriteString(QStringLiteral("SERVER"), QStringLiteral("PORT"), QString::number(closed.port()));
        break;
    }
    case OutOfReach::NoPassword:
        m_local.setOwner(OwnerId, QString());
        ini.WriteString(QStringLiteral("SERVER"), QStringLiteral("PORT"), QString::number(silent.port()));
        break;
    }

    ASSERT_TRUE(settleAtStart(dm(), [&] {
        // The start went on while the server keeps the connection waiting.
        if (GetParam() == OutOfReach::NeverAnswers) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return silent.connected(); }, 60000));
            EXPECT_TRUE(silent.clientWaiting());
        }
    }));
    EXPECT_TRUE(m_prompts.asked.isEmpty()) << m_prompts.texts().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(silent.connected(), GetParam() == OutOfReach::NeverAnswers);
    EXPECT_TRUE(UploadsLeft(db(), UploadKind::Trips));
    EXPECT_EQ(serverIds(), sent);

    // The next upload settles it.
    ini.WriteString(QStringLiteral("SERVER"), QStringLiteral("PORT"), port);
    m_local.setOwner(OwnerId, QStringLiteral("pw"));
    runEngine();
    EXPECT_EQ(serverIds(), sent);
    expectEachRowOnceAndNamed();
    expectNothingLeft();
}

INSTANTIATE_TEST_SUITE_P(Start, StartUpOutOfReachTest,
                         ::testing::Values(OutOfReach::NeverAnswers, OutOfReach::Refused, OutOfReach::NoPassword),
                         [](const ::testing::TestParamInfo<OutOfReach>& info) {
                             switch (info.param) {
                             case OutOfReach::NeverAnswers:
                                 return std::string("NeverAnswers");
                             case OutOfReach::Refused:
                                 return std::string("Refused");
                             case OutOfReach::NoPassword:
                                 return std::string("NoPassword");
                             }
                             return std::string();
                         });

} // namespace
