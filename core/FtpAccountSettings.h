#pragma once
// Where the update server's FTP tree is and how to log on to it, read from the settings file:
//
//   [SYSTEM]  SERVERHOST  host name of the central server (also the FTP server); empty: no FTP
//   [FTP]     PORT        FTP port, default 21
//             ACCOUNT     FTP account, default vaktavlen_dk
//             PASSWORD    FTP account password (no default), kept in the protected store
//                         (core/AccountPasswords.h)
//             TLS_REQUIRED 1: refuse a server without TLS or whose certificate does not verify,
//                         default 0 (TLS whenever the server offers it)
//             TLS_CA_FILE certificate authorities (PEM) to verify against; empty: the system's
#include <QString>

namespace vak {
class IniFile;
class SecretStore;
} // namespace vak

struct TFtpAccountSettings {
    QString host;
    int port = 21;
    QString account;
    QString password;
    bool tlsRequired = false;
    QString tlsCaFile;

    static TFtpAccountSettings read(const vak::IniFile& ini, vak::SecretStore& secrets);
};
