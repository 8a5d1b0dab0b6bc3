#pragma once
// The one error type of the local database layer, carrying an engine error code.
#include <QString>
#include <stdexcept>

namespace vak {

inline constexpr int KeyViolationCode = 9729; // unique-key violation

// Codes of the other errors; only the key violation keeps its historical number.
namespace DbErrorCode {
inline constexpr int General = 1;
inline constexpr int Unsupported = 2; // a statement or construct the translator does not handle
inline constexpr int Syntax = 3;
inline constexpr int NoSuchTable = 4;
inline constexpr int TableExists = 5;
inline constexpr int Locked = 6;     // held by another process
inline constexpr int NotOurFile = 7; // a file that is no database of this program
inline constexpr int Corrupt = 8;
inline constexpr int RequiredField = 9;
inline constexpr int Constraint = 10; // MIN / MAX and other column rules
inline constexpr int MissingParameter = 11;
inline constexpr int NotOpen = 12;
inline constexpr int Io = 13;
inline constexpr int NoSuchColumn = 14;
inline constexpr int NoSuchIndex = 15;
inline constexpr int Transaction = 16;
inline constexpr int RowNotFound = 17; // the row was changed or deleted by another user
inline constexpr int KeyViolation = KeyViolationCode;
} // namespace DbErrorCode

// message() is the user's text (Danish for what a user can meet: files, locks, keys, missing values);
// detail() the engine's own text and the statement, for the log.
class DbError : public std::runtime_error {
public:
    DbError(int code, const QString& message, const QString& detail = QString());
    int code() const { return m_code; }
    QString message() const { return m_message; }
    QString detail() const { return m_detail; }
    bool isKeyViolation() const { return m_code == KeyViolationCode; }

private:
    int m_code;
    QString m_message;
    QString m_detail;
};

} // namespace vak
