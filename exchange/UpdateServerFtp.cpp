/*
 * Reads the update server's FTP settings and logs the program's one shared FTP client in with
 * them.
 */
#include "exchange/UpdateServerFtp.h"

#include "core/DataModuleU.h"
#include "platform/remote/CentralServerSettings.h"
#include "platform/settings/IniFile.h"

UpdateServerSettings UpdateServerSettings::read(const vak::IniFile& ini) {
    UpdateServerSettings s;
    s.host = vak::CentralServerSettings::read(ini).host;
    const QString section = QStringLiteral("FTP");
    s.port = ini.ReadInteger(section, QStringLiteral("PORT"), 21);
    s.account = ini.ReadString(section, QStringLiteral("ACCOUNT"), QStringLiteral("vaktavlen_dk"));
    s.password = ini.ReadString(section, QStringLiteral("PASSWORD"), QString());
    return s;
}

vak::FtpClient& DataModuleFtpClient() {
    // A function-local static: created on the first call and the same object on every call after.
    static vak::FtpClient client;
    return client;
}

void ConnectUpdateServer(const TVakDataModule& dataModule, vak::FtpClient& client) {
    // The settings are read again on each connect, so a changed settings file takes effect at the
    // next login.
    const UpdateServerSettings s = UpdateServerSettings::read(dataModule.GetIniFile());
    client.connect(s.host, s.port, s.account, s.password);
}
