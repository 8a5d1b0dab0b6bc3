// The data module's FTP client and its account, and the central databases' connection settings.
#include "core/AccountPasswords.h"
#include "core/FtpAccountSettings.h"
#include "core/datamodule/DataModuleU.h"
#include "platform/settings/IniFile.h"

// Host, port, account, password and TLS settings are applied even when the host is empty; only the
// return value reports that case.
bool TVakDataModule::ApplyFtpAccount(vak::FtpClient& client) {
    const TFtpAccountSettings settings = TFtpAccountSettings::read(GetIniFile(), OwnerSecrets());
    client.setHost(settings.host, settings.port);
    client.setAccount(settings.account, settings.password);
    vak::FtpOptions options = client.options();
    options.tlsRequired = settings.tlsRequired;
    options.tlsCaFile = settings.tlsCaFile;
    client.setOptions(options);
    return !settings.host.isEmpty();
}

vak::RemoteServerParams TVakDataModule::CentralServerParams(vak::CentralDatabase database) {
    const vak::IniFile ini = GetIniFile();
    vak::CentralServerSettings settings = vak::CentralServerSettings::read(ini);
    // The settings' password is replaced by the account password built from the settings file and
    // the owner's protected store.
    settings.password = BuildAccountPassword(ini, OwnerSecrets(), akDatabase);
    return settings.params(database);
}
