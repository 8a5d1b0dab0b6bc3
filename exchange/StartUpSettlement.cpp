#include "exchange/StartUpSettlement.h"

#include "core/datamodule/DataModuleU.h"
#include "exchange/iba/IbaExchange.h"
#include "exchange/server/OwnerLogin.h"
#include "exchange/server/WebDatabase.h"
#include "exchange/upload/LeftUploads.h"
#include "exchange/upload/UploadSettlement.h"
#include "platform/remote/RemoteConnection.h"
#include "platform/remote/RemoteDatabase.h"

#include <QElapsedTimer>
#include <QTimer>

#include <atomic>
#include <thread>

namespace {

int connectTimeoutSeconds = 10;
constexpr int PollMilliseconds = 50;
// A name lookup that never ends is given up this long after the connection's own timeout.
constexpr int GiveUpAfterSeconds = 30;

// The kinds settled with the database server alone.
const UploadKind ServerKinds[] = {UploadKind::Trips, UploadKind::Assessments, UploadKind::PointCounts,
                                  UploadKind::IbaAssessments};

template <typename Work> void quietly(Work work) {
    try {
        work();
    } catch (const std::exception&) {
        // Left for the next upload or download of the kind.
    }
}

} // namespace

// The connection made on a thread of its own: handed over once done is set.
struct StartUpSettlement::Connecting {
    std::atomic<bool> done{false};
    std::unique_ptr<vak::RemoteConnection> connection;
};

void StartUpSettlement::setConnectTimeoutSeconds(int seconds) {
    connectTimeoutSeconds = seconds;
}

StartUpSettlement::StartUpSettlement(TVakDataModule& dataModule) : m_dm(dataModule) {}

StartUpSettlement* StartUpSettlement::start(TVakDataModule& dataModule) {
    auto* settlement = new StartUpSettlement(dataModule);
    quietly([&] { SettleIbaSnapshotNames(dataModule); });

    bool left = false;
    for (const UploadKind kind : ServerKinds)
        quietly([&] { left = left || UploadsLeft(dataModule.LocalDatabase, kind); });
    // Without an owner and a password nothing logs in, and nothing is asked for here.
    bool ready = false;
    vak::RemoteServerParams params;
    if (left)
        quietly([&] {
            ready = dataModule.GetUserId() > 0 && OwnerLogin::read(dataModule).isComplete();
            if (ready)
                params = dataModule.CentralServerParams(vak::CentralDatabase::Observations);
        });
    if (!ready) {
        QTimer::singleShot(0, settlement, &StartUpSettlement::finish);
        return settlement;
    }

    settlement->m_connecting = std::make_shared<Connecting>();
    vak::RemoteConnectOptions options;
    options.connectTimeoutSeconds = connectTimeoutSeconds;
    options.readTimeoutSeconds = connectTimeoutSeconds;
    options.writeTimeoutSeconds = connectTimeoutSeconds;
    // The thread owns what it uses; when the program ends first, it ends with the process.
    std::thread([connecting = settlement->m_connecting, params, options] {
        auto connection = std::make_unique<vak::RemoteConnection>();
        connection->setOptions(options);
        try {
            vak::ConnectWith(*connection, params);
            connecting->connection = std::move(connection);
        } catch (const std::exception&) {
            // Out of reach or refused: left for the next upload.
        }
        connecting->done.store(true, std::memory_order_release);
    }).detach();

    auto* poll = new QTimer(settlement);
    QElapsedTimer waited;
    waited.start();
    connect(poll, &QTimer::timeout, settlement, [settlement, poll, waited] {
        if (!settlement->m_connecting->done.load(std::memory_order_acquire)) {
            if (waited.elapsed() < qint64(connectTimeoutSeconds + GiveUpAfterSeconds) * 1000)
                return;
        } else {
            settlement->settle();
        }
        poll->stop();
        settlement->finish();
    });
    poll->start(PollMilliseconds);
    return settlement;
}

void StartUpSettlement::settle() {
    if (!m_connecting->connection)
        return;
    vak::RemoteConnection& server = *m_connecting->connection;
    bool allowed = false;
    quietly([&] { allowed = OwnerMayUse(m_dm, server, wfUpload); });
    for (const UploadKind kind : ServerKinds) {
        if (!allowed || !server.isConnected())
            break;
        quietly([&] {
            UploadSettlement(m_dm.LocalDatabase, server, kind, m_dm.DatabaseSettings.Name())
                .run(UploadSettlement::Busy::Leave);
        });
    }
    m_connecting->connection.reset();
}

void StartUpSettlement::finish() {
    emit finished();
    deleteLater();
}

void SettleUploadsAtStart(TVakDataModule& dataModule) {
    StartUpSettlement::start(dataModule);
}
