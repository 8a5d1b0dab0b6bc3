#pragma once
// One use of the data module's FTP client: holds the client's lock from before connecting until
// after disconnecting, so one thread uses it at a time, and leaves it without work events.
#include "platform/ftp/FtpClient.h"
#include "platform/ftp/FtpLock.h"

class TVakDataModule;

class TFtpSession {
public:
    // Waits for the client, then sets its host and account from the settings.
    explicit TFtpSession(TVakDataModule& dataModule);
    // Disconnects (errors ignored) and unhooks the work events.
    ~TFtpSession();
    TFtpSession(const TFtpSession&) = delete;
    TFtpSession& operator=(const TFtpSession&) = delete;

    // False when the settings name no FTP host.
    bool HasHost() const { return m_hasHost; }
    // Connects and logs in; throws vak::FtpError, whose text names the settings to check where the
    // cause is known (TLS, an account password kept in another user's store).
    void Connect();
    vak::FtpClient& Client() { return m_ftp; }

private:
    TVakDataModule& m_dm;
    vak::FtpClient& m_ftp;
    vak::FtpLock m_lock;
    bool m_hasHost = false;
};
