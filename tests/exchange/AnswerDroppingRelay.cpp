/*
 * Runs a relay thread that accepts clients on a loopback listener, opens one server connection for
 * each and copies bytes both ways through a single poll loop. The test thread steers it only
 * through atomic flags (arm a loss, arm a hold, release, stop) that the loop reads each round, and
 * each flag that must act at once is followed by a byte on a self-pipe so the blocking poll
 * returns. The constructor starts the thread only after the listener and the pipe exist, and the
 * destructor stops, wakes and joins it before closing them.
 */
#include "tests/exchange/AnswerDroppingRelay.h"

#include "tests/exchange/RelaySockets.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace exchangetest {

AnswerDroppingRelay::AnswerDroppingRelay(const QString& serverHost, int serverPort, const QString& listenAddress)
    : m_serverHost(serverHost), m_serverPort(serverPort) {
    m_listener = ListenOn(listenAddress, m_port);
    if (m_listener < 0 || ::pipe(m_wake) != 0) {
        m_port = 0;
        return;
    }
    // The thread is started last because run() uses the listener and the pipe from its first poll.
    m_thread = std::thread([this] { run(); });
}

AnswerDroppingRelay::~AnswerDroppingRelay() {
    // The stop flag is set before the wake byte, so the loop sees it as soon as poll returns.
    m_stop = true;
    if (m_thread.joinable()) {
        // One byte on the pipe is enough to make the blocked poll return; its contents are never
        // read as data.
        const char byte = 0;
        (void)::write(m_wake[1], &byte, 1);
        m_thread.join();
    }
    // Descriptors still at -1 (the listener or pipe was never made) are skipped.
    for (int fd : {m_listener, m_wake[0], m_wake[1]})
        if (fd >= 0)
            ::close(fd);
}

void AnswerDroppingRelay::releaseHeld() {
    // The flag is set before the wake byte so the woken round already sees it; run() takes it with
    // exchange, so one call releases once.
    m_release = true;
    const char byte = 0;
    (void)::write(m_wake[1], &byte, 1);
}

// The poll list is rebuilt every round: index 0 is the listener, index 1 the wake pipe, then each
// pair's client (only while still open) and server.
void AnswerDroppingRelay::run() {
    struct Pair {
        int client, server;
        bool holding = false;
        std::string held{};
    };
    std::vector<Pair> pairs;
    // One 64 KiB buffer serves the pipe drain and every recv; each chunk is forwarded or stored
    // before the next recv reuses it.
    char buffer[65536];
    while (!m_stop) {
        std::vector<pollfd> fds{{m_listener, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
        std::vector<int> clientAt, serverAt; // each pair's place in fds; -1 when not watched
        for (const Pair& p : pairs) {
            clientAt.push_back(p.client >= 0 ? int(fds.size()) : -1);
            if (p.client >= 0)
                fds.push_back({p.client, POLLIN, 0});
            serverAt.push_back(int(fds.size()));
            fds.push_back({p.server, POLLIN, 0});
        }
        // An infinite timeout waits for traffic or a wake byte; on a poll error the round is
        // skipped and the loop checks the stop flag again.
        if (::poll(fds.data(), nfds_t(fds.size()), -1) < 0)
            continue;
        // Draining the pipe keeps it from waking every later poll.
        if (fds[1].revents & POLLIN)
            (void)::read(m_wake[0], buffer, sizeof buffer);
        if (fds[0].revents & POLLIN) {
            // A new pair gets -1 indexes because it is not in this round's poll list, so both of
            // its event masks read as 0 until the next round.
            const int client = ::accept(m_listener, nullptr, nullptr);
            // The server is only dialled for an accepted client; if either side fails, both are
            // closed and no pair is kept.
            const int server = client >= 0 ? ConnectTo(m_serverHost, m_serverPort) : -1;
            if (client >= 0 && server >= 0) {
                pairs.push_back({client, server});
                clientAt.push_back(-1);
                serverAt.push_back(-1);
            } else {
                for (int fd : {client, server})
                    if (fd >= 0)
                        ::close(fd);
            }
        }
        // The release request is taken once per round, and every holding pair gets it in the same
        // round.
        const bool release = m_release.exchange(false);
        std::vector<Pair> open;
        for (size_t i = 0; i < pairs.size(); ++i) {
            // A copy is worked on; only pairs still alive go into the next list, which drops
            // closed pairs without erasing in place.
            Pair p = pairs[i];
            bool alive = true;
            const short fromClient = clientAt[i] >= 0 ? fds[size_t(clientAt[i])].revents : 0;
            const short fromServer = serverAt[i] >= 0 ? fds[size_t(serverAt[i])].revents : 0;
            // Hang-up and error events also lead to a recv, so a closed peer shows up as n <= 0.
            if (fromClient & (POLLIN | POLLHUP | POLLERR)) {
                const ssize_t n = ::recv(p.client, buffer, sizeof buffer, 0);
                // The first data after holdNextRequest() makes this pair hold; exchange lets only
                // one pair catch the armed hold, and later data on a holding pair is appended too.
                if (n > 0 && (p.holding || m_holdArmed.exchange(false))) {
                    p.holding = true;
                    p.held.append(buffer, size_t(n));
                    m_held = true;
                    // The client sees its connection end at once; the rest of its request is still held.
                    ::shutdown(p.client, SHUT_WR);
                } else if (n <= 0 && p.holding) {
                    // The client gave up; the server's side waits for the held request.
                    ::close(p.client);
                    // With the client at -1 it is left out of later polls, while the server side
                    // stays open and waits for the release.
                    p.client = -1;
                } else {
                    // Normal forwarding: an end of stream, a recv error or a failed send ends the
                    // whole pair.
                    alive = n > 0 && SendAll(p.server, buffer, n);
                }
            }
            if (alive && (fromServer & (POLLIN | POLLHUP | POLLERR))) {
                const ssize_t n = ::recv(p.server, buffer, sizeof buffer, 0);
                // An armed loss swallows this chunk of the server's answer and ends the pair, so
                // both sides are closed below; exchange limits this to one chunk on one pair.
                if (n > 0 && m_armed.exchange(false)) {
                    m_lost = true;
                    alive = false;
                } else {
                    // Once the client has given up, server bytes are dropped but the pair stays
                    // open for a later release.
                    alive = n > 0 && (p.client < 0 || SendAll(p.client, buffer, n));
                }
            }
            // A released request goes to the server late and the pair closes at once, without
            // waiting for an answer; a failed send is ignored.
            if (alive && release && p.holding) {
                SendAll(p.server, p.held.data(), ssize_t(p.held.size()));
                alive = false;
            }
            if (alive) {
                open.push_back(p);
            } else {
                // The client may already be -1 after giving up; the server socket is always open
                // here.
                if (p.client >= 0)
                    ::close(p.client);
                ::close(p.server);
            }
        }
        pairs = open;
    }
    // After a stop, every remaining connection is closed on both sides before the thread ends.
    for (const Pair& p : pairs) {
        if (p.client >= 0)
            ::close(p.client);
        ::close(p.server);
    }
}

} // namespace exchangetest
