/*
 * Builds the error so that what() yields the user's message, keeping code and detail.
 */
#include "platform/db/DbError.h"

namespace vak {

DbError::DbError(int code, const QString& message, const QString& detail)
    : std::runtime_error(message.toStdString()), m_code(code), m_message(message), m_detail(detail) {}

} // namespace vak
