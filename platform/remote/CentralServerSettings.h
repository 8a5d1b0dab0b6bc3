#pragma once
// Where the central server is and how to log on to it, read from the settings file:
//
//   [SYSTEM]  SERVERHOST   host name of the central server (databases, FTP and web site)
//             INSTALLTYPE  which databases: STANDARD (default), TEST, or any other text naming
//                          the database of both connections itself (upper-cased)
//   [SERVER]  PORT         database port, default 3306
//             ACCOUNT      database account, default vaktavlen_lqs
//             PASSWORD     database account password (no default); the program keeps it in its
//                          protected store and the file holds a reference to it
//             COMPRESSION  1: compress the protocol, default 0
//             TLS_REQUIRED 1: refuse a server without TLS or whose certificate does not verify,
//                          default 0 (TLS whenever the server offers it)
//             TLS_CA_FILE  certificate authorities (PEM) the server's certificate is verified
//                          against; empty: the system's
#include "platform/remote/RemoteDatabase.h"

#include <QString>

namespace vak {

class IniFile;

enum class CentralDatabase { Observations, Iba };

struct CentralServerSettings {
    QString host;
    int port = 3306;
    QString account;
    QString password;
    QString installType;
    bool compression = false;
    bool tlsRequired = false;
    QString tlsCaFile;

    static CentralServerSettings read(const IniFile& ini);

    // The database name the install type selects.
    QString databaseName(CentralDatabase database) const;
    RemoteServerParams params(CentralDatabase database) const;
};

} // namespace vak
