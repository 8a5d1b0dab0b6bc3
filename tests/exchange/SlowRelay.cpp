/*
 * Runs a delaying TCP relay on threads. A listener thread accepts loopback clients and connects
 * each one to the real server. It then starts two pass threads per connection, one for each
 * direction. Only the server-to-client thread waits m_delay before forwarding each chunk it reads.
 * Every thread also polls the read end of a pipe, so the destructor's single byte on the write end
 * stops them all together.
 */
#include "tests/exchange/SlowRelay.h"

#include "platform/settings/IniFile.h"
#include "tests/exchange/RelaySockets.h"
#include "tests/support/TestSupport.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace exchangetest {

SlowRelay::SlowRelay(const QString& serverHost, int serverPort, int delayMilliseconds)
    : m_serverHost(serverHost), m_serverPort(serverPort), m_delay(delayMilliseconds) {
    m_listener = ListenOn(QStringLiteral("127.0.0.1"), m_port);
    // On failure port is 0 and no thread starts, so the destructor has nothing to join.
    if (m_listener < 0 || ::pipe(m_wake) != 0) {
        m_port = 0;
        return;
    }
    m_threads.emplace_back([this] { listen(); });
}

SlowRelay::~SlowRelay() {
    if (m_wake[1] >= 0) {
        // Nothing reads this byte, so the pipe stays readable and wakes every thread's poll,
        // including threads started later.
        const char byte = 0;
        (void)::write(m_wake[1], &byte, 1);
    }
    std::vector<std::thread> threads;
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        for (int fd : m_sockets)
            ::shutdown(fd, SHUT_RDWR);
        // Threads are joined outside the lock, because the listener takes the same lock to add
        // threads.
        threads.swap(m_threads);
    }
    for (std::thread& thread : threads)
        thread.join();
    // Threads started while the first ones were joined end at once.
    for (std::thread& thread : m_threads)
        thread.join();
    for (int fd : m_sockets)
        ::close(fd);
    for (int fd : {m_listener, m_wake[0], m_wake[1]})
        if (fd >= 0)
            ::close(fd);
}

bool SlowRelay::pause(int milliseconds) {
    pollfd wake{m_wake[0], POLLIN, 0};
    // Returns true when the wait ran out without a stop; a zero or negative delay does not wait at
    // all.
    return milliseconds <= 0 || ::poll(&wake, 1, milliseconds) == 0;
}

void SlowRelay::listen() {
    for (;;) {
        pollfd fds[] = {{m_listener, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0)
            continue;
        if (fds[1].revents & POLLIN)
            return;
        const int client = ::accept(m_listener, nullptr, nullptr);
        if (client < 0)
            continue;
        // The count rises before the server connection is tried, so connections the server refused
        // are counted too.
        ++m_connections;
        const int server = ConnectTo(m_serverHost, m_serverPort);
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_sockets.push_back(client);
        if (server < 0) {
            ::shutdown(client, SHUT_RDWR);
            continue;
        }
        m_sockets.push_back(server);
        m_threads.emplace_back([this, client, server] { pass(client, server, false); });
        m_threads.emplace_back([this, client, server] { pass(server, client, true); });
    }
}

void SlowRelay::pass(int from, int to, bool answers) {
    char buffer[65536];
    for (;;) {
        pollfd fds[] = {{from, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0)
            continue;
        if (fds[1].revents & POLLIN)
            break;
        const ssize_t n = ::recv(from, buffer, sizeof buffer, 0);
        // m_delay is read for every chunk, so setDelayMilliseconds takes effect on connections
        // already open.
        if (n <= 0 || (answers && !pause(m_delay)))
            break;
        if (!SendAll(to, buffer, n))
            break;
    }
    // Either side ending ends the connection on both.
    ::shutdown(from, SHUT_RDWR);
    ::shutdown(to, SHUT_RDWR);
}

std::unique_ptr<SlowRelay> SlowCentralDatabase(const QString& iniFile, int delayMilliseconds) {
    const auto servers = vaktest::serverSettings();
    auto relay = std::make_unique<SlowRelay>(servers.value(QStringLiteral("MYSQL_HOST")),
                                             servers.value(QStringLiteral("MYSQL_PORT")).toInt(), delayMilliseconds);
    // Points the installation's SERVER/PORT setting at the relay's loopback port.
    vak::IniFile(iniFile).WriteString(QStringLiteral("SERVER"), QStringLiteral("PORT"), QString::number(relay->port()));
    return relay;
}

} // namespace exchangetest
