/*
 * Keeps the message both as the std::runtime_error text and as a QString, together with both
 * codes.
 */
#include "platform/ftp/FtpError.h"

namespace vak {

FtpError::FtpError(Kind kind, const QString& message, int curlCode, long replyCode)
    : std::runtime_error(message.toStdString()), m_kind(kind), m_message(message), m_curlCode(curlCode),
      m_replyCode(replyCode) {}

} // namespace vak
