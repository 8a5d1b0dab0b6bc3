#pragma once
// The socket work the test relays share: a listening socket on a loopback address, a connection to the
// server behind it, and sending a buffer whole.
#include <QString>

#include <sys/types.h>

namespace exchangetest {

// A socket listening on the address at a port the system picks (port); -1 when it cannot listen.
int ListenOn(const QString& address, int& port);
// A socket connected to host:port; -1 when the connection fails.
int ConnectTo(const QString& host, int port);
// Sends all of data; false when the connection ends first.
bool SendAll(int fd, const char* data, ssize_t size);

} // namespace exchangetest
