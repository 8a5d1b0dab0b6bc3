#pragma once
// What the user can check when the central server could not be reached: a Danish cause naming the
// settings involved, shown before the client's own text.
#include <QString>

#include <exception>

// The cause of a failed connection to a central database; empty where the error does not tell.
QString DatabaseFailureCause(const std::exception& e);

// The cause of a failed connection to the FTP server; empty where the error does not tell.
QString FtpFailureCause(const std::exception& e);
