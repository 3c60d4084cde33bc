#include "x32sim/SimEndpoint.h"

#include <arpa/inet.h>

#include <cstring>

namespace x32 {

SimEndpoint SimEndpoint::fromSockaddr(const sockaddr_in& addr) {
    return SimEndpoint{ntohl(addr.sin_addr.s_addr), ntohs(addr.sin_port)};
}

sockaddr_in SimEndpoint::toSockaddr() const {
    sockaddr_in addr;
    std::memset(&addr, 0, sizeof addr);
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(address);
    addr.sin_port = htons(port);
    return addr;
}

QString SimEndpoint::text() const {
    return QStringLiteral("%1.%2.%3.%4:%5")
        .arg((address >> 24) & 0xff)
        .arg((address >> 16) & 0xff)
        .arg((address >> 8) & 0xff)
        .arg(address & 0xff)
        .arg(port);
}

} // namespace x32
