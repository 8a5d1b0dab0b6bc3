/*
 * Thin wrappers over POSIX sockets for IPv4 TCP: listening on a port the system picks, connecting
 * as a client, and writing a buffer completely. ListenOn and ConnectTo close their own socket
 * before returning -1.
 */
#include "tests/exchange/RelaySockets.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace exchangetest {

int ListenOn(const QString& address, int& port) {
    // Reset first so that any failure leaves port at 0.
    port = 0;
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in where{};
    where.sin_family = AF_INET;
    socklen_t length = sizeof where;
    // sin_port stays 0, so bind lets the system choose a free port, which getsockname then reads
    // back into where.
    if (fd < 0 || ::inet_pton(AF_INET, address.toLatin1().constData(), &where.sin_addr) != 1 ||
        ::bind(fd, reinterpret_cast<sockaddr*>(&where), sizeof where) != 0 || ::listen(fd, 8) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&where), &length) != 0) {
        if (fd >= 0)
            ::close(fd);
        return -1;
    }
    port = ntohs(where.sin_port);
    return fd;
}

int ConnectTo(const QString& host, int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in where{};
    where.sin_family = AF_INET;
    where.sin_port = htons(quint16(port));
    ::inet_pton(AF_INET, host.toLatin1().constData(), &where.sin_addr);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&where), sizeof where) == 0)
        return fd;
    if (fd >= 0)
        ::close(fd);
    return -1;
}

bool SendAll(int fd, const char* data, ssize_t size) {
    while (size > 0) {
        // MSG_NOSIGNAL turns a closed peer into an error return instead of a SIGPIPE. Short writes
        // loop until everything is sent, and a zero-byte write counts as failure.
        const ssize_t written = ::send(fd, data, size_t(size), MSG_NOSIGNAL);
        if (written <= 0)
            return false;
        data += written;
        size -= written;
    }
    return true;
}

} // namespace exchangetest
