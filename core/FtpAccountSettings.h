#pragma once
// Where the update server's FTP tree is and how to log on to it, read from the settings file:
//
//   [SYSTEM]  SERVERHOST  host name of the central server (also the FTP server); empty: no FTP
//   [FTP]     PORT        FTP port, default 21
//             ACCOUNT     FTP account, default vaktavlen_dk
//             PASSWORD    FTP account password (no default)
#include <QString>

namespace vak {
class IniFile;
}

struct TFtpAccountSettings {
    QString host;
    int port = 21;
    QString account;
    QString password;

    static TFtpAccountSettings read(const vak::IniFile& ini);
};
