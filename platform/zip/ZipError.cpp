/*
 * Stores the message as UTF-8 exception text and keeps the flag that marks a stop by the progress
 * callback.
 */
#include "platform/zip/ZipError.h"

namespace vak {

ZipError::ZipError(const QString& message, bool cancelled)
    : std::runtime_error(message.toStdString()), m_cancelled(cancelled) {}

} // namespace vak
