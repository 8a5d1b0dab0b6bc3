#include "platform/remote/RemoteError.h"

#include <errmsg.h>
#include <mysqld_error.h>

namespace vak {

RemoteError::RemoteError(int code, const QString& message, const QString& sqlState, bool atConnect)
    : std::runtime_error(message.toStdString()), m_code(code), m_message(message), m_sqlState(sqlState),
      m_atConnect(atConnect) {}

bool RemoteError::isConnectionLost() const {
    // Over TLS a connection the server dropped shows as a TLS error.
    return m_code == CR_SERVER_GONE_ERROR || m_code == CR_SERVER_LOST || m_code == CR_SERVER_LOST_EXTENDED ||
           m_code == CR_CONNECTION_ERROR || m_code == CR_CONN_HOST_ERROR || m_code == CR_SSL_CONNECTION_ERROR;
}

bool RemoteError::isDuplicateKey() const {
    return m_code == ER_DUP_ENTRY || m_code == ER_DUP_ENTRY_WITH_KEY_NAME;
}

RemoteError::Cause RemoteError::cause() const {
    switch (m_code) {
    case ER_ACCESS_DENIED_ERROR:
    case ER_ACCESS_DENIED_NO_PASSWORD_ERROR:
        return Cause::LoginRefused;
    case CR_UNKNOWN_HOST:
        return Cause::UnknownHost;
    case CR_CONNECTION_ERROR:
    case CR_CONN_HOST_ERROR:
        return Cause::ServerUnreachable;
    case CR_SSL_CONNECTION_ERROR:
        return Cause::Tls;
    case CR_SERVER_LOST:
    case CR_SERVER_LOST_EXTENDED:
        // Lost before the server's greeting or login answer arrived (within the connect timeout).
        return m_atConnect ? Cause::NoHandshake : Cause::Other;
    default:
        return Cause::Other;
    }
}

} // namespace vak
