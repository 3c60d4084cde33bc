#include "X32Kit/osc/NetUtil.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <sys/socket.h>

#include <cstring>
#include <mutex>

namespace x32::NetUtil {

namespace {
std::mutex resolverMutex;
Resolver& testResolver() {
    static Resolver resolver;
    return resolver;
}
} // namespace

void setResolverForTesting(Resolver resolver) {
    const std::lock_guard lock(resolverMutex);
    testResolver() = std::move(resolver);
}

std::optional<sockaddr_in> resolve(const QString& host, quint16 port) {
    Resolver replacement;
    {
        const std::lock_guard lock(resolverMutex);
        replacement = testResolver();
    }
    if (replacement) return replacement(host, port);
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    hints.ai_protocol = 0;
    hints.ai_flags = 0;
    addrinfo* list = nullptr;
    const int status = ::getaddrinfo(host.toUtf8().constData(),
                                     QByteArray::number(port).constData(), &hints, &list);
    std::optional<sockaddr_in> result;
    if (status == 0 && list && list->ai_addr && list->ai_addrlen >= sizeof(sockaddr_in)) {
        sockaddr_in address;
        std::memcpy(&address, list->ai_addr, sizeof address);
        result = address;
    }
    if (list) ::freeaddrinfo(list);
    return result;
}

std::optional<quint32> ipv4Number(const QString& dottedQuad) {
    in_addr address{};
    if (::inet_pton(AF_INET, dottedQuad.toLatin1().constData(), &address) != 1) return std::nullopt;
    return ntohl(address.s_addr);
}

QString ipString(const sockaddr_in& address) {
    char text[INET_ADDRSTRLEN] = {};
    if (!::inet_ntop(AF_INET, &address.sin_addr, text, sizeof text)) return {};
    return QString::fromLatin1(text);
}

QStringList broadcastAddresses() {
    QStringList result;
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) return result;
    for (const ifaddrs* entry = list; entry; entry = entry->ifa_next) {
        const unsigned flags = entry->ifa_flags;
        if (!(flags & IFF_UP) || !(flags & IFF_BROADCAST) || (flags & IFF_LOOPBACK)) continue;
        if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET || !entry->ifa_netmask)
            continue;
        sockaddr_in address;
        sockaddr_in netmask;
        std::memcpy(&address, entry->ifa_addr, sizeof address);
        std::memcpy(&netmask, entry->ifa_netmask, sizeof netmask);
        // Computed rather than read from the interface's broadcast field, which may be unset.
        address.sin_addr.s_addr |= ~netmask.sin_addr.s_addr;
        const QString text = ipString(address);
        if (!result.contains(text)) result.append(text);
    }
    ::freeifaddrs(list);
    return result;
}

namespace {
bool isBlank(QChar c) {
    return c == u' ' || c == u'\t';
}

} // namespace

std::optional<quint16> parsePort(QStringView text) {
    if (text.isEmpty()) return std::nullopt;
    quint32 value = 0;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9') return std::nullopt;
        value = value * 10 + quint32(c.unicode() - u'0');
        if (value > 65535) return std::nullopt;
    }
    return quint16(value);
}

QString trimBlanks(const QString& text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlank(text[begin]))
        ++begin;
    while (end > begin && isBlank(text[end - 1]))
        --end;
    return text.mid(begin, end - begin);
}

std::pair<QString, std::optional<quint16>> splitHostPort(const QString& text) {
    const QString trimmed = trimBlanks(text);

    if (trimmed.count(u':') != 1) return {trimmed, std::nullopt};
    const qsizetype colon = trimmed.indexOf(u':');
    if (const auto port = parsePort(QStringView(trimmed).mid(colon + 1)))
        return {trimmed.left(colon), port};
    return {trimmed, std::nullopt};
}

QString describe(int errorNumber) {
    return QString::fromLocal8Bit(std::strerror(errorNumber));
}

} // namespace x32::NetUtil
