// The data module's FTP client and its account.
#include "core/DataModuleU.h"
#include "core/FtpAccountSettings.h"

bool TVakDataModule::ApplyFtpAccount() {
    const TFtpAccountSettings settings = TFtpAccountSettings::read(GetIniFile());
    IdFTP1.setHost(settings.host, settings.port);
    IdFTP1.setAccount(settings.account, settings.password);
    return !settings.host.isEmpty();
}
