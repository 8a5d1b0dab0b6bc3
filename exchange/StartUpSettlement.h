#pragma once
// What uploads with an unknown outcome left, settled when the program starts without holding it up or
// asking anything: IBA count snapshots that took their new names get their web ids at once (locally);
// the rest is settled with the server on one connection for all kinds, made off the user-interface
// thread (the server's name looked up there too) with short timeouts for what follows. No owner or
// password, a server out of reach, a refused login or version, or a connection still at work leaves
// it for the next upload or download of the kind; so do IBA counts, whose settle may need the FTP
// server.
#include <QObject>

#include <memory>

class TVakDataModule;

class StartUpSettlement : public QObject {
    Q_OBJECT

public:
    // Starts the settle and returns at once; the object emits finished() and deletes itself when done.
    static StartUpSettlement* start(TVakDataModule& dataModule);

    // The longest wait for the server's connection (on its own thread), and for one statement after it.
    static void setConnectTimeoutSeconds(int seconds);

signals:
    void finished();

private:
    struct Connecting;

    explicit StartUpSettlement(TVakDataModule& dataModule);
    // Settles every kind it can on the connection; errors leave a kind for later.
    void settle();
    void finish();

    TVakDataModule& m_dm;
    std::shared_ptr<Connecting> m_connecting;
};

// StartUpSettlement::start, as the program's start calls it once the main window shows.
void SettleUploadsAtStart(TVakDataModule& dataModule);
