#include "X32Kit/console/X32Discovery.h"

#include "X32Kit/osc/NetUtil.h"
#include "X32Kit/osc/OSC.h"
#include "X32Kit/osc/SerialQueue.h"
#include "X32Kit/osc/UDPSocket.h"
#include "support/NetNamespace.h"
#include "support/StalledLookup.h"
#include "support/TestSupport.h"
#include "x32sim/X32Sim.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <atomic>
#include <cerrno>
#include <functional>
#include <memory>
#include <vector>

using namespace x32;
using namespace Qt::Literals::StringLiterals;
using x32::test::EnteredNetNamespace;
using x32::test::joinWithVeth;
using x32::test::NetNamespace;
using x32::test::spin;
using x32::test::waitUntil;

// Every scan here broadcasts, so each one runs in network namespaces the test makes: nothing it
// sends can leave them. The discovery object and the simulators are made while the test thread is
// inside a namespace, so their queues' threads (and the sockets they open) live there.

namespace {

quint32 hostAddress(const QString& dottedQuad) {
    in_addr address{};
    inet_pton(AF_INET, dottedQuad.toLatin1().constData(), &address);
    return ntohl(address.s_addr);
}

// A console stand-in for replies the simulator never gives. It answers each "/xinfo" with the
// datagrams the test scripts, sent from its own socket or from a second one on another port.
class Responder {
public:
    struct Reply {
        QByteArray datagram;
        bool fromOtherPort = false;
    };
    // Called on the responder's queue with the number of the query, from 1.
    using Script = std::function<std::vector<Reply>(int query)>;

    Responder(const QString& address, Script script)
        : m_queue(u"test.discovery.responder"_s) {
        m_queue.sync([&] {
            m_socket = open(address);
            m_other = open(address);
            if (!m_socket || !m_other) return;
            m_socket->setOnReceive([this, script = std::move(script)](const QByteArray& datagram,
                                                                      const sockaddr_in& from) {
                for (const OSCMessage& message : OSCMessage::decode(datagram)) {
                    if (message.address != u"/xinfo"_s) continue;
                    for (const Reply& reply : script(++m_queries))
                        (reply.fromOtherPort ? m_other : m_socket)->send(reply.datagram, from);
                }
            });
            m_socket->start(m_queue);
        });
    }
    ~Responder() {
        m_queue.sync([&] {
            m_socket.reset();
            m_other.reset();
        });
    }

    bool isOpen() const { return m_socket && m_other; }
    quint16 port() const { return m_socket->localPort(); }
    quint16 otherPort() const { return m_other->localPort(); }
    int queries() const { return m_queries; }

    static QByteArray xinfo(std::vector<OSCArgument> arguments) {
        return OSCMessage(u"/xinfo"_s, std::move(arguments)).encoded();
    }

private:
    static std::unique_ptr<UDPSocket> open(const QString& address) {
        auto opened = UDPSocket::open(false, 0, hostAddress(address));
        if (auto* error = std::get_if<SocketError>(&opened)) {
            ADD_FAILURE() << error->description().toStdString();
            return nullptr;
        }
        return std::move(std::get<std::unique_ptr<UDPSocket>>(opened));
    }

    SerialQueue m_queue;
    std::unique_ptr<UDPSocket> m_socket;
    std::unique_ptr<UDPSocket> m_other;
    std::atomic<int> m_queries = 0;
};

std::unique_ptr<X32Sim> startSim(const QString& bindAddress, quint16 port, const QString& name,
                                 double replyDelay = 0) {
    SimOptions options;
    options.bindAddress = bindAddress;
    options.port = port;
    options.name = name;
    options.model = u"M32"_s;
    options.firmware = u"4.11"_s;
    options.faults.replyDelay = replyDelay;
    auto sim = std::make_unique<X32Sim>(options);
    if (!sim->start()) {
        ADD_FAILURE() << sim->errorText().toStdString();
        return nullptr;
    }
    return sim;
}

bool waitForScanEnd(const X32Discovery& discovery, double duration) {
    return waitUntil([&] { return !discovery.isScanning(); }, int(duration * 1000) + 3000);
}

// A discovery object in a private namespace whose only interface is its loopback.
class X32DiscoveryOnLoopback : public ::testing::Test {
protected:
    void SetUp() override {
        X32_NET_NAMESPACE_OR_SKIP(made);
        ns = std::move(made);
        QString error;
        ASSERT_TRUE(ns->execAll({u"ip link set lo up"_s}, &error)) << error.toStdString();
        inside([&] { discovery = std::make_unique<X32Discovery>(); });
    }

    // Runs fn with the test thread inside the namespace: what it starts lives there.
    void inside(const std::function<void()>& fn) {
        EnteredNetNamespace entered(*ns);
        ASSERT_TRUE(entered.entered());
        fn();
    }

    std::unique_ptr<X32Sim> simOnLoopback(const QString& name) {
        std::unique_ptr<X32Sim> sim;
        inside([&] { sim = startSim(u"127.0.0.1"_s, 0, name); });
        return sim;
    }

    std::unique_ptr<NetNamespace> ns;
    std::unique_ptr<X32Discovery> discovery;
};

} // namespace

// The simulator in one namespace, the scan in another, joined by a veth pair: both the directed
// broadcast of the scan's network and the limited broadcast reach the console, three times each,
// and the console is listed once.
TEST(X32Discovery, FindsAConsoleOnTheNetworkThroughBothBroadcasts) {
    X32_NET_NAMESPACE_OR_SKIP(consoleSide);
    X32_NET_NAMESPACE_OR_SKIP(scanSide);
    QString error;
    ASSERT_TRUE(joinWithVeth(*consoleSide, u"console0"_s, u"10.77.0.1/24"_s, *scanSide, u"scan0"_s,
                             u"10.77.0.2/24"_s, &error))
        << error.toStdString();
    // The limited broadcast needs a route out of the scan's namespace.
    ASSERT_TRUE(scanSide->execAll({u"ip route add default dev scan0"_s}, &error))
        << error.toStdString();

    std::unique_ptr<X32Sim> sim;
    {
        EnteredNetNamespace inside(*consoleSide);
        ASSERT_TRUE(inside.entered());
        sim = startSim(u"0.0.0.0"_s, X32::defaultPort, u"FOH"_s);
    }
    ASSERT_TRUE(sim);
    std::unique_ptr<X32Discovery> discovery;
    {
        EnteredNetNamespace inside(*scanSide);
        ASSERT_TRUE(inside.entered());
        discovery = std::make_unique<X32Discovery>();
    }

    QSignalSpy scanning(discovery.get(), &X32Discovery::isScanningChanged);
    discovery->scan(2.0);
    EXPECT_TRUE(discovery->isScanning());
    ASSERT_TRUE(waitForScanEnd(*discovery, 2.0));
    EXPECT_EQ(scanning.size(), 2);

    const QList<DiscoveredConsole> expected{{u"10.77.0.1"_s, 10023, u"FOH"_s, u"M32"_s, u"4.11"_s}};
    EXPECT_EQ(discovery->results(), expected);
    EXPECT_EQ(discovery->results().value(0).id(), u"10.77.0.1:10023"_s);
    EXPECT_EQ(discovery->lastError(), std::nullopt);

    // 10.77.0.255 and 255.255.255.255, at 0, 0.7 and 1.4 s.
    const auto queries = [&] {
        int count = 0;
        for (const X32Sim::Received& received : sim->receivedMessages())
            if (received.message.address == u"/xinfo"_s &&
                received.from.address == hostAddress(u"10.77.0.2"_s))
                ++count;
        return count;
    };
    EXPECT_TRUE(waitUntil([&] { return queries() == 6; }));
    spin(100);
    EXPECT_EQ(queries(), 6);
}

// Consoles on loopback addresses of a private namespace, reached as extra targets: the list is
// ordered by address with digit runs read as numbers, the first reply per address and port wins,
// and a reply that only names its address still counts.
TEST_F(X32DiscoveryOnLoopback, KeepsTheFirstReplyPerAddressAndPortSortedByAddress) {
    std::unique_ptr<X32Sim> ten, nine;
    std::unique_ptr<Responder> renaming, twoPorts, bare;
    inside([&] {
        ten = startSim(u"127.0.0.10"_s, 0, u"Ten"_s);
        if (!ten) return;
        // Answers after 127.0.0.10 although it is asked first.
        nine = startSim(u"127.0.0.9"_s, ten->port(), u"Nine"_s, 0.15);
        renaming = std::make_unique<Responder>(u"127.0.0.100"_s, [](int query) {
            // Other traffic and undecodable bytes come first and are ignored.
            return std::vector<Responder::Reply>{
                {OSCMessage(u"/info"_s, {u"V2.07"_s, u"Info"_s, u"X32"_s, u"4.06"_s}).encoded()},
                {QByteArray("\xff\xfe not osc")},
                {Responder::xinfo(
                    {u"127.0.0.100"_s, u"Name %1"_s.arg(query), u"X32"_s, u"4.06"_s})}};
        });
        twoPorts = std::make_unique<Responder>(u"127.0.0.20"_s, [](int) {
            return std::vector<Responder::Reply>{
                {Responder::xinfo({u"a"_s, u"Own"_s, u"X32"_s, u"1"_s})},
                {Responder::xinfo({u"a"_s, u"Other"_s, u"X32"_s, u"2"_s}), true}};
        });
        bare = std::make_unique<Responder>(u"127.0.0.3"_s, [](int) {
            return std::vector<Responder::Reply>{{Responder::xinfo({u"127.0.0.3"_s})}};
        });
    });
    ASSERT_TRUE(ten);
    ASSERT_TRUE(nine && renaming->isOpen() && twoPorts->isOpen() && bare->isOpen());
    const quint16 port = ten->port();
    ASSERT_TRUE(nine->port() == port);
    // The stand-ins listen on ephemeral ports; a scan asks one port, so each gets its own scan.
    discovery->scan(1.0, port, {u"127.0.0.10"_s, u"127.0.0.9"_s, u"no-such-host.invalid"_s});
    ASSERT_TRUE(waitForScanEnd(*discovery, 1.0));
    const QList<DiscoveredConsole> consoles{{u"127.0.0.9"_s, port, u"Nine"_s, u"M32"_s, u"4.11"_s},
                                            {u"127.0.0.10"_s, port, u"Ten"_s, u"M32"_s, u"4.11"_s}};
    EXPECT_EQ(discovery->results(), consoles);
    // The limited broadcast cannot leave this namespace, but consoles were found: no error.
    EXPECT_EQ(discovery->lastError(), std::nullopt);

    discovery->scan(1.6, renaming->port(), {u"127.0.0.100"_s});
    ASSERT_TRUE(waitUntil([&] { return renaming->queries() == 3; }, 4000));
    ASSERT_TRUE(waitForScanEnd(*discovery, 1.6));
    EXPECT_EQ(discovery->results(), (QList<DiscoveredConsole>{{u"127.0.0.100"_s, renaming->port(),
                                                               u"Name 1"_s, u"X32"_s, u"4.06"_s}}));

    discovery->scan(1.0, twoPorts->port(), {u"127.0.0.20"_s});
    ASSERT_TRUE(waitForScanEnd(*discovery, 1.0));
    EXPECT_EQ(discovery->results(),
              (QList<DiscoveredConsole>{
                  {u"127.0.0.20"_s, twoPorts->port(), u"Own"_s, u"X32"_s, u"1"_s},
                  {u"127.0.0.20"_s, twoPorts->otherPort(), u"Other"_s, u"X32"_s, u"2"_s}}));

    discovery->scan(1.0, bare->port(), {u"127.0.0.3"_s});
    ASSERT_TRUE(waitUntil([&] { return !discovery->results().isEmpty(); }));
    // A scan asked for while one runs changes nothing.
    QSignalSpy changed(discovery.get(), &X32Discovery::resultsChanged);
    discovery->scan(1.0, port, {u"127.0.0.10"_s});
    EXPECT_EQ(changed.size(), 0);
    ASSERT_TRUE(waitForScanEnd(*discovery, 1.0));
    EXPECT_EQ(discovery->results(),
              (QList<DiscoveredConsole>{{u"127.0.0.3"_s, bare->port(), {}, {}, {}}}));
    EXPECT_EQ(changed.size(), 0);
    EXPECT_EQ(discovery->results().value(0).id(), u"127.0.0.3:%1"_s.arg(bare->port()));
}

// Without any usable interface only 255.255.255.255 is tried; when that cannot be sent and nothing
// answers, the scan says why. The next scan clears the error first.
TEST(X32Discovery, ScanWithoutAnInterfaceSaysWhyItFailed) {
    X32_NET_NAMESPACE_OR_SKIP(ns);
    std::unique_ptr<X32Discovery> discovery;
    {
        EnteredNetNamespace inside(*ns);
        ASSERT_TRUE(inside.entered());
        EXPECT_TRUE(NetUtil::broadcastAddresses().isEmpty());
        discovery = std::make_unique<X32Discovery>();
    }
    const QString expected = u"Scan failed: "_s + NetUtil::describe(ENETUNREACH) +
                             u". Check that the firewall allows the local network."_s;
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        QSignalSpy errors(discovery.get(), &X32Discovery::lastErrorChanged);
        discovery->scan(0.5);
        EXPECT_EQ(discovery->lastError(), std::nullopt);
        ASSERT_TRUE(waitForScanEnd(*discovery, 0.5));
        EXPECT_EQ(discovery->lastError(), std::optional<QString>(expected));
        EXPECT_EQ(errors.size(), 2);
        EXPECT_TRUE(discovery->results().isEmpty());
    }
}

// A scan shorter than the passes ends before the later ones, which then send nothing.
TEST_F(X32DiscoveryOnLoopback, ShortScanSendsOnlyTheFirstPass) {
    std::unique_ptr<X32Sim> sim = simOnLoopback(u"Short"_s);
    ASSERT_TRUE(sim);
    discovery->scan(0.3, sim->port(), {u"127.0.0.1"_s});
    ASSERT_TRUE(waitForScanEnd(*discovery, 0.3));
    EXPECT_EQ(discovery->results().size(), 1);
    spin(1500);
    EXPECT_EQ(sim->receivedCount(u"/xinfo"_s), 1);
}

// A console's name reaches the list made safe to draw: one line, no reordering of what follows.
TEST_F(X32DiscoveryOnLoopback, ReplyTextsAreMadeSafeToDraw) {
    std::unique_ptr<X32Sim> sim = simOnLoopback(u"FOH\nLeft\u202E"_s);
    ASSERT_TRUE(sim);
    discovery->scan(0.3, sim->port(), {u"127.0.0.1"_s});
    ASSERT_TRUE(waitForScanEnd(*discovery, 0.3));
    ASSERT_EQ(discovery->results().size(), 1);
    EXPECT_EQ(discovery->results().front().name, u"FOH Left\uFFFD"_s);
}

// The object may go while its scan still runs: nothing of the scan reaches it afterwards, and the
// later passes are not sent.
TEST_F(X32DiscoveryOnLoopback, ReleasedWhileScanning) {
    std::unique_ptr<X32Sim> sim = simOnLoopback(u"Gone"_s);
    ASSERT_TRUE(sim);
    discovery->scan(1.0, sim->port(), {u"127.0.0.1"_s});
    ASSERT_TRUE(waitUntil([&] { return !discovery->results().isEmpty(); }));
    discovery.reset();
    spin(1500);
    EXPECT_EQ(sim->receivedCount(u"/xinfo"_s), 1);
}

// Released while a target's host lookup hangs: the release returns at once, and once the lookup
// answers the scan sends nothing, its socket is closed and its queue ends.
TEST_F(X32DiscoveryOnLoopback, ReleasedWhileLookingUpATarget) {
    std::unique_ptr<X32Sim> sim = simOnLoopback(u"Late"_s);
    ASSERT_TRUE(sim);
    x32::test::StalledLookup lookup(u"late.invalid"_s, x32::test::loopback(sim->port()));
    const int sockets = x32::test::openSocketCount();
    discovery->scan(1.0, sim->port(), {u"late.invalid"_s});
    ASSERT_TRUE(lookup.waitEntered(3000));
    EXPECT_EQ(x32::test::openSocketCount(), sockets + 1); // the scan's socket
    discovery.reset();
    EXPECT_FALSE(lookup.timedOut());

    lookup.release();
    ASSERT_TRUE(waitUntil([] { return SerialQueue::retiredRunning() == 0; }, 3000));
    spin(300);
    EXPECT_EQ(sim->receivedCount(u"/xinfo"_s), 0);
    EXPECT_EQ(x32::test::openSocketCount(), sockets);
}
