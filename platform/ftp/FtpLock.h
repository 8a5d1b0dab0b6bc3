#pragma once
// Holds an FtpClient's lock for the lifetime of the object (waiting until it is free).
#include "platform/ftp/FtpClient.h"

namespace vak {

class FtpLock {
public:
    explicit FtpLock(FtpClient& client) : m_client(client) { m_client.lock(); }
    ~FtpLock() { m_client.unlock(); }
    FtpLock(const FtpLock&) = delete;
    FtpLock& operator=(const FtpLock&) = delete;

private:
    FtpClient& m_client;
};

} // namespace vak
