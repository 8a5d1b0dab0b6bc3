#pragma once
// The update server's FTP account and the program's one FTP client. The host is the central server's
// (SYSTEM/SERVERHOST); the rest are settings:
//
//   [FTP]  PORT      default 21
//          ACCOUNT   default vaktavlen_dk
//          PASSWORD  (no default)
//
// Every user of the client holds its lock from connecting to disconnecting (vak::FtpLock), so the
// background update check and a window never use it at the same time.
#include "platform/ftp/FtpClient.h"

#include <QString>

class TVakDataModule;
namespace vak {
class IniFile;
}

struct UpdateServerSettings {
    QString host;
    int port = 21;
    QString account;
    QString password;

    static UpdateServerSettings read(const vak::IniFile& ini);
};

// The data module's FTP client (one for the whole program).
vak::FtpClient& DataModuleFtpClient();

// Gives the client the update server's host and account from the settings and logs in. The caller
// holds the client's lock.
void ConnectUpdateServer(const TVakDataModule& dataModule, vak::FtpClient& client);
