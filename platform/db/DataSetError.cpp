/*
 * Builds DataSetError from a message and code, and throws SilentAbort for abortSilently.
 */
#include "platform/db/DataSetError.h"

namespace vak {

DataSetError::DataSetError(const QString& message, int code) : DbError(code, message) {}

void abortSilently() {
    throw SilentAbort();
}

} // namespace vak
