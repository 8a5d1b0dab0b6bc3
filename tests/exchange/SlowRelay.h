#pragma once
// A loopback TCP relay in front of the test MariaDB server that holds every answer back for a set time
// before passing it on, as a slow server or network would, and counts the connections it took. The
// delay can change while connections are open.
#include <QString>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace exchangetest {

class SlowRelay {
public:
    SlowRelay(const QString& serverHost, int serverPort, int delayMilliseconds);
    ~SlowRelay();
    SlowRelay(const SlowRelay&) = delete;
    SlowRelay& operator=(const SlowRelay&) = delete;

    // The loopback port clients connect to; 0 when the relay could not listen.
    int port() const { return m_port; }
    void setDelayMilliseconds(int milliseconds) { m_delay = milliseconds; }
    // The connections clients made through the relay so far.
    int connections() const { return m_connections; }

private:
    void listen();
    // Passes what comes from one side to the other; answers wait for the delay first.
    void pass(int from, int to, bool answers);
    // Waits up to the time for the relay to stop; false when it stopped.
    bool pause(int milliseconds);

    QString m_serverHost;
    int m_serverPort;
    int m_listener = -1;
    int m_wake[2] = {-1, -1}; // readable once the relay stops
    int m_port = 0;
    std::atomic<int> m_delay;
    std::atomic<int> m_connections{0};
    std::mutex m_mutex; // guards the lists below
    std::vector<int> m_sockets;
    std::vector<std::thread> m_threads;
};

// A relay in front of the test servers' MariaDB, with the installation's settings file pointing the
// program at it.
std::unique_ptr<SlowRelay> SlowCentralDatabase(const QString& iniFile, int delayMilliseconds);

} // namespace exchangetest
