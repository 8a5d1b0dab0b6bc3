/*
 * Connects the data module's FTP client while holding its lock. It refuses before any network call
 * when the account password cannot be read back, and puts a settings hint in front of TLS
 * failures.
 */
#include "exchange/server/FtpSession.h"

#include "core/AccountPasswords.h"
#include "core/datamodule/DataModuleU.h"
#include "exchange/server/ServerFailureCauses.h"

TFtpSession::TFtpSession(TVakDataModule& dataModule) : m_dm(dataModule), m_ftp(dataModule.IdFTP1), m_lock(m_ftp) {
    m_hasHost = dataModule.ApplyFtpAccount();
}

TFtpSession::~TFtpSession() {
    try {
        if (m_ftp.isConnected())
            m_ftp.disconnect();
    } catch (...) {
        // Disconnecting only drops the connection; nothing to report.
    }
    // Clearing the work events last means a later user of the client gets none of this session's
    // progress callbacks.
    m_ftp.setWorkEvents({}, {});
}

void TFtpSession::Connect() {
    // An account password this user's store cannot give back is not sent.
    const QString problem = AccountPasswordProblem(m_dm.GetIniFile(), m_dm.OwnerSecrets(), akFtp);
    if (!problem.isEmpty())
        throw vak::FtpError(vak::FtpError::Kind::LoginRefused, problem);
    try {
        m_ftp.connect();
    } catch (const vak::FtpError& e) {
        const QString cause = FtpFailureCause(e);
        // Errors without a known cause pass through unchanged; otherwise the cause comes first and
        // the client's text follows in parentheses, keeping the kind and both codes.
        if (cause.isEmpty())
            throw;
        throw vak::FtpError(e.kind(), cause + QStringLiteral("\r(") + e.message() + QLatin1Char(')'), e.curlCode(),
                            e.replyCode());
    }
}
