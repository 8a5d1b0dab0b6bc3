#pragma once
// The silent update check of the background thread. What it needs of the program (the FTP account, the
// program's version and channel) is copied when it is made, and it has an FTP client of its own, so that
// a check still on the network when the program ends can be left to end alone: it touches nothing of the
// program and writes no file (the update description "Version.inf" is read in memory).
#include "platform/ftp/FtpClient.h"

#include <QString>

class TVakDataModule;

class TBackgroundUpdateCheck {
public:
    // Copies what the check needs from the data module, on the thread that owns it. Without an FTP
    // host, or with an account password that this user's store cannot give back, the check finds
    // nothing.
    explicit TBackgroundUpdateCheck(TVakDataModule& dataModule);

    // True when the server offers a newer program on the program's channel. Errors (the network, the
    // server, a malformed description, a cancel) count as no newer program.
    bool Run();
    // Cuts the check short from any thread: the request on the network ends at once, a name lookup
    // in flight is not waited for, and no further request is made.
    void Cancel() { m_ftp.cancel(); }

private:
    vak::FtpClient m_ftp;
    bool m_usable = false;
    QString m_programVersion;
    bool m_allowTestVersions = false;
};
