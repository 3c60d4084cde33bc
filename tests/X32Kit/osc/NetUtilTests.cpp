#include "X32Kit/osc/NetUtil.h"
#include "support/NetNamespace.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <cstring>

using namespace x32;
using x32::test::NetNamespace;
using namespace Qt::Literals::StringLiterals;

TEST(NetUtil, SplitHostPort) {
    struct Row {
        const char* name;
        QString text;
        QString host;
        std::optional<quint16> port;
    };
    const QString dotted = QStringLiteral("192.168.1.20");
    const Row rows[] = {
        {"host and port, blank and tab around", QStringLiteral(" \t192.168.1.20:10023 "), dotted,
         10023},
        {"host alone", dotted, dotted, std::nullopt},
        {"colon and nothing", QStringLiteral("mixer.local:"), QStringLiteral("mixer.local:"),
         std::nullopt},
        {"colon and letters", QStringLiteral("mixer.local:abc"), QStringLiteral("mixer.local:abc"),
         std::nullopt},
        {"port above 65535", QStringLiteral("192.168.1.20:70000"),
         QStringLiteral("192.168.1.20:70000"), std::nullopt},
        {"highest port", QStringLiteral("h:65535"), QStringLiteral("h"), 65535},
        {"port zero", QStringLiteral("h:0"), QStringLiteral("h"), 0},
        {"signed port", QStringLiteral("h:+80"), QStringLiteral("h:+80"), std::nullopt},
        {"IPv6, two colons", QStringLiteral("fe80::1"), QStringLiteral("fe80::1"), std::nullopt},
        {"line breaks are not trimmed", QStringLiteral("h:80\n"), QStringLiteral("h:80\n"),
         std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto [host, port] = NetUtil::splitHostPort(row.text);
        EXPECT_EQ(host, row.host);
        EXPECT_EQ(port, row.port);
    }
}

TEST(NetUtil, ResolveDottedQuadGivesTheAddressWithThePortInNetworkOrder) {
    const auto address = NetUtil::resolve(QStringLiteral("127.0.0.1"), 10023);
    ASSERT_TRUE(address);
    EXPECT_EQ(address->sin_family, AF_INET);
    const auto* port = reinterpret_cast<const unsigned char*>(&address->sin_port);
    EXPECT_EQ(port[0], 10023 >> 8); // 0x27 0x27: big-endian on the wire whatever the host
    EXPECT_EQ(port[1], 10023 & 0xff);
    EXPECT_EQ(address->sin_addr.s_addr, htonl(INADDR_LOOPBACK));
    EXPECT_EQ(NetUtil::ipString(*address), QStringLiteral("127.0.0.1"));
}

TEST(NetUtil, ResolveOfANameThatDoesNotResolveIsAbsent) {
    // Inside an empty namespace no resolver is reachable, so nothing leaves the machine and a
    // slow DNS server cannot stall the test; ".invalid" never resolves anywhere.
    X32_NET_NAMESPACE_OR_SKIP(ns);
    const auto result = ns->runInChild([] {
        return NetUtil::resolve(QStringLiteral("console.nonexistent.invalid"), 10023)
                   ? QByteArray("resolved")
                   : QByteArray("absent");
    });
    ASSERT_TRUE(result);
    EXPECT_EQ(*result, QByteArray("absent"));
}

TEST(NetUtil, IpStringShowsTheAddressOnly) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(10023);
    inet_pton(AF_INET, "10.255.0.7", &address.sin_addr);
    EXPECT_EQ(NetUtil::ipString(address), QStringLiteral("10.255.0.7"));
}

TEST(NetUtil, Ipv4NumberOrdersAddressesAsNumbers) {
    const struct {
        const char* text;
        std::optional<quint32> number;
    } rows[] = {
        {"127.0.0.9", 0x7F000009u},
        {"127.0.0.10", 0x7F00000Au},
        {"10.0.0.1", 0x0A000001u},
        {"255.255.255.255", ~0u},
        {"0.0.0.0", 0u},
        {"192.168.1.256", {}},
        {"192.168.1", {}},
        {"::1", {}},
        {"host.local", {}},
        {"", {}},
        {" 10.0.0.1", {}},
    };
    for (const auto& row : rows)
        EXPECT_EQ(NetUtil::ipv4Number(QString::fromLatin1(row.text)), row.number) << row.text;
    EXPECT_LT(*NetUtil::ipv4Number(QStringLiteral("127.0.0.9")),
              *NetUtil::ipv4Number(QStringLiteral("127.0.0.100")));
}

TEST(NetUtil, DescribeGivesTheSystemText) {
    EXPECT_EQ(NetUtil::describe(EBADF), QString::fromLocal8Bit(std::strerror(EBADF)));
}

TEST(NetUtil, BroadcastAddressesOfUpBroadcastInterfacesOnly) {
    X32_NET_NAMESPACE_OR_SKIP(ns);
    // veth links stand in for network cards: dummy links are missing from some kernels. The peer
    // ends carry no address and stay down.
    QString error;
    ASSERT_TRUE(ns->execAll(
        {
            u"ip link set lo up"_s,
            u"ip link add d0 type veth peer name d0peer"_s,
            u"ip addr add 192.168.1.20/24 dev d0"_s,
            u"ip link set d0 up"_s,
            u"ip link add d1 type veth peer name d1peer"_s,
            u"ip addr add 10.0.0.5/8 dev d1"_s,
            // A second address in the same subnet must not repeat the broadcast address.
            u"ip addr add 10.1.2.3/8 dev d1"_s,
            u"ip link set d1 up"_s,
            // Down interfaces are left out.
            u"ip link add d2 type veth peer name d2peer"_s,
            u"ip addr add 172.16.5.5/16 dev d2"_s,
        },
        &error))
        << error.toStdString();

    const auto result =
        ns->runInChild([] { return NetUtil::broadcastAddresses().join(u',').toUtf8(); });
    ASSERT_TRUE(result);
    EXPECT_EQ(*result, QByteArray("192.168.1.255,10.255.255.255"));
}
