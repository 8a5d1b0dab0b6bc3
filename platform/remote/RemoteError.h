#pragma once
// An error of the central-server layer: the server's (or client library's) error code and text,
// or code 0 for a mistake the layer itself found (a parameter without a value, an unknown column).
#include <QString>

#include <stdexcept>

namespace vak {

class RemoteError : public std::runtime_error {
public:
    // atConnect: raised while the connection was being made (the handshake and login).
    RemoteError(int code, const QString& message, const QString& sqlState = QString(), bool atConnect = false);

    int code() const { return m_code; }
    QString message() const { return m_message; }
    QString sqlState() const { return m_sqlState; }

    // True when the error means the connection to the server is gone.
    bool isConnectionLost() const;
    // True when a unique key refused the statement's row (the transaction goes on without it).
    bool isDuplicateKey() const;

    // Why a connection could not be made, where the code tells.
    enum class Cause {
        Other,
        LoginRefused,      // the server refused the account or its password
        UnknownHost,       // the host name does not resolve
        ServerUnreachable, // nothing answers at the host and port
        NoHandshake,       // the host and port take the connection but no database server answers on it
        Tls,               // no TLS connection: none offered, or a certificate that does not verify
    };
    Cause cause() const;

private:
    int m_code;
    QString m_message;
    QString m_sqlState;
    bool m_atConnect;
};

} // namespace vak
