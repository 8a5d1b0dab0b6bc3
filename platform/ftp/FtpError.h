#pragma once
// An error of the FTP client: what failed, with libcurl's code and the server's last reply code.
#include <QString>

#include <stdexcept>

namespace vak {

class FtpError : public std::runtime_error {
public:
    enum class Kind {
        Failed,       // any other failure
        LoginRefused, // wrong user name or password
        Unreachable,  // no connection to the server
        Tls,          // no TLS connection: none offered where required, or a certificate that does not verify
        NotFound,     // file or folder missing on the server
        LocalFile,    // the local file could not be read or written
        Cancelled,    // abort() ended the transfer
        NotLocked,    // used without holding the client's lock
    };

    FtpError(Kind kind, const QString& message, int curlCode = 0, long replyCode = 0);

    Kind kind() const { return m_kind; }
    QString message() const { return m_message; }
    int curlCode() const { return m_curlCode; }
    long replyCode() const { return m_replyCode; }
    bool cancelled() const { return m_kind == Kind::Cancelled; }

private:
    Kind m_kind;
    QString m_message;
    int m_curlCode;
    long m_replyCode;
};

} // namespace vak
