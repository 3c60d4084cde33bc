#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <netinet/in.h>

#include <functional>
#include <optional>
#include <utility>

namespace x32 {

// IPv4 helpers. Stateless; resolve() blocks, so callers run it on their I/O queue.
namespace NetUtil {

// The first IPv4 address of host (a name or a dotted quad) with port, both in network byte
// order; absent when the host does not resolve.
std::optional<sockaddr_in> resolve(const QString& host, quint16 port);

// Tests only: replaces the system's host lookup for every later resolve() (an empty function
// restores it), so a lookup that never answers can be staged without a network.
using Resolver = std::function<std::optional<sockaddr_in>(const QString& host, quint16 port)>;
void setResolverForTesting(Resolver resolver);

// "192.168.1.20" (the port is not shown); empty when the address cannot be converted.
QString ipString(const sockaddr_in& address);

// The address of a dotted quad ("192.168.1.20") as one number in host byte order, so that
// addresses order as numbers; absent for any other text.
std::optional<quint32> ipv4Number(const QString& dottedQuad);

// The directed broadcast address (address | ~netmask) of every interface that is up, can
// broadcast and is not a loopback, as dotted quads without repeats, in interface order.
QStringList broadcastAddresses();

// The text without the blanks and tabs at either end (other white space, such as a line break,
// stays: it makes the text unusable as an address).
QString trimBlanks(const QString& text);

// Decimal digits only, 0–65535; anything else (signs and blanks included) is no port.
std::optional<quint16> parsePort(QStringView text);

// " 192.168.1.20:10023 " → ("192.168.1.20", 10023). Text with no colon or with several colons
// (an IPv6 address), or whose part after the one colon is not a decimal number 0–65535, comes
// back whole (trimmed of blanks and tabs) with no port.
std::pair<QString, std::optional<quint16>> splitHostPort(const QString& text);

// The system's text for an error number.
QString describe(int errorNumber);

} // namespace NetUtil
} // namespace x32
