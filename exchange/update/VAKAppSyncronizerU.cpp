/*
 * Runs the silent update check on a detached std::thread that holds a shared Run, so the Run
 * outlives this QObject when the thread is still busy. The destructor cancels the check, clears
 * the target under the mutex and waits up to StopWaitMs. The worker posts its message only while a
 * target is set, then marks itself ended. A worker that has not ended in time is counted in a
 * process-wide counter that CheckLeftRunning reports.
 */
#include "exchange/update/VAKAppSyncronizerU.h"

#include "core/VakMessages.h"
#include "exchange/update/BackgroundUpdateCheck.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

// Counts objects freed while their check still ran; it is never lowered.
std::atomic<int> g_checksLeftRunning{0};

} // namespace

// What the worker shares with the object; the worker keeps it alive for as long as it runs.
struct TVAKAppSyncronizer::Run {
    explicit Run(TVakDataModule& dataModule) : check(dataModule) {}

    TBackgroundUpdateCheck check;
    std::mutex mutex;
    std::condition_variable endedChanged;
    bool ended = false;
    QObject* target = nullptr; // none once the object is freed
    qintptr message = 0;       // the message's first parameter: the object
};

TVAKAppSyncronizer::TVAKAppSyncronizer(TVakDataModule& dataModule, QObject* target, QObject* parent)
    : QObject(parent), m_run(std::make_shared<Run>(dataModule)) {
    setObjectName(QStringLiteral("VAKAppSyncronizer"));
    m_run->target = target;
    // The object's address is only an identifier for the window; the worker never dereferences it.
    m_run->message = reinterpret_cast<qintptr>(static_cast<QObject*>(this));
}

TVAKAppSyncronizer::~TVAKAppSyncronizer() {
    if (!m_started)
        return;
    m_run->check.Cancel();
    std::unique_lock lock(m_run->mutex);
    // Cleared under the lock the worker posts under, so no message can name this object once the
    // destructor has run.
    m_run->target = nullptr;
    if (!m_run->endedChanged.wait_for(lock, std::chrono::milliseconds(StopWaitMs), [this] { return m_run->ended; }))
        ++g_checksLeftRunning;
}

void TVAKAppSyncronizer::start() {
    if (m_started)
        return;
    m_started = true;
    // The thread takes its own copy of the shared pointer, which keeps the Run alive after this
    // object is gone.
    std::thread(&TVAKAppSyncronizer::Execute, m_run).detach();
}

bool TVAKAppSyncronizer::wait(int ms) {
    std::unique_lock lock(m_run->mutex);
    return !m_started ||
           m_run->endedChanged.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_run->ended; });
}

bool TVAKAppSyncronizer::CheckLeftRunning() {
    return g_checksLeftRunning > 0;
}

void TVAKAppSyncronizer::Execute(const std::shared_ptr<Run>& run) {
    const bool newer = run->check.Run();
    const std::lock_guard lock(run->mutex);
    if (newer && run->target)
        vak::PostMessage(run->target, WM_VAK_UPDATE_AVAILABLE, run->message, 0);
    run->ended = true;
    run->endedChanged.notify_all();
}
