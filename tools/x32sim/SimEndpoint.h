#pragma once

#include <QString>
#include <QtGlobal>

#include <netinet/in.h>

#include <cstddef>
#include <functional>

namespace x32 {

// One client of the simulator: an IPv4 address and a UDP port, both in host byte order, so they
// compare and hash as plain numbers.
struct SimEndpoint {
    quint32 address = 0;
    quint16 port = 0;

    static SimEndpoint fromSockaddr(const sockaddr_in& addr);
    sockaddr_in toSockaddr() const;
    // "127.0.0.1:50123"
    QString text() const;

    friend bool operator==(const SimEndpoint&, const SimEndpoint&) = default;
};

} // namespace x32

template <>
struct std::hash<x32::SimEndpoint> {
    std::size_t operator()(const x32::SimEndpoint& e) const noexcept {
        return std::hash<quint64>()((quint64(e.address) << 16) | e.port);
    }
};
