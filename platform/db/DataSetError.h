#pragma once
// Errors of the dataset layer, and the silent abort that stops an operation without a message.
#include "platform/db/DbError.h"

#include <QString>

#include <exception>

namespace vak {

// A refused dataset operation; the message is meant for the user. A DbError, so that callers
// catch the local database layer's failures as one type.
class DataSetError : public DbError {
public:
    explicit DataSetError(const QString& message, int code = DbErrorCode::General);
};

// Thrown by event handlers to stop the operation in progress quietly: the caller undoes nothing
// more than the operation itself and shows no message.
class SilentAbort : public std::exception {
public:
    const char* what() const noexcept override { return "Handlingen blev afbrudt."; }
};

[[noreturn]] void abortSilently();

} // namespace vak
