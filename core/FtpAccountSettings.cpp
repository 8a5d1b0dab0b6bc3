/*
 * Builds the FTP connection settings from the settings file: the host from the SYSTEM section's
 * SERVERHOST, port, account and TLS options from the FTP section with their defaults, and the
 * password through BuildAccountPassword for the FTP account kind.
 */
#include "core/FtpAccountSettings.h"

#include "core/AccountPasswords.h"
#include "platform/settings/IniFile.h"

TFtpAccountSettings TFtpAccountSettings::read(const vak::IniFile& ini, vak::SecretStore& secrets) {
    const QString section = QStringLiteral("FTP");
    TFtpAccountSettings s;
    // Trimmed, so a host of only spaces counts as empty.
    s.host = ini.ReadString(QStringLiteral("SYSTEM"), QStringLiteral("SERVERHOST"), QString()).trimmed();
    s.port = ini.ReadInteger(section, QStringLiteral("PORT"), 21);
    s.account = ini.ReadString(section, QStringLiteral("ACCOUNT"), QStringLiteral("vaktavlen_dk"));
    s.password = BuildAccountPassword(ini, secrets, akFtp);
    s.tlsRequired = ini.ReadBool(section, QStringLiteral("TLS_REQUIRED"), false);
    s.tlsCaFile = ini.ReadString(section, QStringLiteral("TLS_CA_FILE"), QString()).trimmed();
    return s;
}
