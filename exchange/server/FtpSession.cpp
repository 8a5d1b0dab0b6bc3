#include "exchange/server/FtpSession.h"

#include "core/datamodule/DataModuleU.h"

TFtpSession::TFtpSession(TVakDataModule& dataModule) : m_ftp(dataModule.IdFTP1), m_lock(m_ftp) {
    m_hasHost = dataModule.ApplyFtpAccount();
}

TFtpSession::~TFtpSession() {
    try {
        if (m_ftp.isConnected())
            m_ftp.disconnect();
    } catch (...) {
        // Disconnecting only drops the connection; nothing to report.
    }
    m_ftp.setWorkEvents({}, {});
}

void TFtpSession::Connect() {
    m_ftp.connect();
}
