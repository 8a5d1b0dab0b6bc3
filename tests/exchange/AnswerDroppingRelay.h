#pragma once
// A loopback TCP relay in front of the test MariaDB server that can lose one answer: once told to,
// it drops the next bytes the server sends on any connection and closes that connection on both
// sides. The server has then run the statement it answered (a COMMIT is committed), while the client
// sees its connection lost, as when the network fails between the two. It relays bytes as they
// come, so it works the same over TLS.
//
// It can also hold the next request a client sends: the client's side is closed at once, as when the
// network fails after the request left, while the server never sees it and its side of the
// connection stays open until releaseHeld() delivers the request late (a COMMIT delayed in the
// network) and closes the connection.
#include <QString>

#include <atomic>
#include <thread>

namespace exchangetest {

class AnswerDroppingRelay {
public:
    // listenAddress: the loopback address clients connect to (another one than the server's makes the
    // server's certificate name another host).
    AnswerDroppingRelay(const QString& serverHost, int serverPort,
                        const QString& listenAddress = QStringLiteral("127.0.0.1"));
    ~AnswerDroppingRelay();
    AnswerDroppingRelay(const AnswerDroppingRelay&) = delete;
    AnswerDroppingRelay& operator=(const AnswerDroppingRelay&) = delete;

    // The loopback port clients connect to; 0 when the relay could not listen.
    int port() const { return m_port; }
    void loseNextAnswer() { m_armed = true; }
    // Whether an answer was lost since the relay started.
    bool answerLost() const { return m_lost; }
    void holdNextRequest() { m_holdArmed = true; }
    bool requestHeld() const { return m_held; }
    void releaseHeld();

private:
    void run();

    QString m_serverHost;
    int m_serverPort;
    int m_listener = -1;
    int m_wake[2] = {-1, -1};
    int m_port = 0;
    std::atomic<bool> m_armed{false};
    std::atomic<bool> m_lost{false};
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_holdArmed{false};
    std::atomic<bool> m_held{false};
    std::atomic<bool> m_release{false};
    std::thread m_thread;
};

} // namespace exchangetest
