#include "exchange/update/BackgroundUpdateCheck.h"

#include "core/AccountPasswords.h"
#include "core/datamodule/DataModuleU.h"
#include "exchange/update/UpdateDescription.h"
#include "platform/ftp/FtpLock.h"
#include "platform/settings/IniDocument.h"

#include <stdexcept>

namespace {

// Far above any update description.
constexpr qint64 MaxDescriptionBytes = 1024 * 1024;

} // namespace

TBackgroundUpdateCheck::TBackgroundUpdateCheck(TVakDataModule& dataModule)
    : m_programVersion(dataModule.ProgramVersion), m_allowTestVersions(dataModule.AllowTestVersions) {
    // An account password this user's store cannot give back is not sent.
    if (!AccountPasswordProblem(dataModule.GetIniFile(), dataModule.OwnerSecrets(), akFtp).isEmpty())
        return;
    const vak::FtpLock lock(m_ftp);
    m_usable = dataModule.ApplyFtpAccount(m_ftp);
}

bool TBackgroundUpdateCheck::Run() {
    if (!m_usable)
        return false;
    const vak::FtpLock lock(m_ftp);
    QByteArray text;
    try {
        m_ftp.connect();
        m_ftp.changeDir(QStringLiteral("web"));
        m_ftp.changeDir(QStringLiteral("download"));
        text = m_ftp.getData(QStringLiteral("Version.inf"), MaxDescriptionBytes);
    } catch (const vak::FtpError&) {
        // The check reports nothing but a newer program.
    }
    // Closed before the check counts as ended: nothing of the connection outlives it.
    m_ftp.disconnect();
    if (text.isEmpty())
        return false;
    const bool testChannel = TUpdateDescription::UsesTestChannel(m_programVersion, m_allowTestVersions);
    try {
        return TUpdateDescription::Read(vak::IniDocument::fromBytes(text), testChannel).IsNewerThan(m_programVersion);
    } catch (const std::invalid_argument&) {
        return false; // a malformed version
    }
}
