#include "X32Kit/osc/NetUtil.h"
#include "X32Kit/osc/SerialQueue.h"
#include "X32Kit/osc/UDPSocket.h"
#include "support/NetNamespace.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QMutex>
#include <QSemaphore>

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <vector>

using namespace x32;
using namespace Qt::Literals::StringLiterals;
using x32::test::joinWithVeth;
using x32::test::spin;
using x32::test::waitUntil;

namespace {

std::unique_ptr<UDPSocket> openOrFail(bool broadcast = false, quint16 port = 0) {
    auto opened = UDPSocket::open(broadcast, port);
    if (auto* error = std::get_if<SocketError>(&opened)) {
        ADD_FAILURE() << error->description().toStdString();
        return nullptr;
    }
    return std::move(std::get<std::unique_ptr<UDPSocket>>(opened));
}

sockaddr_in loopback(quint16 port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// What a socket's handler saw, filled on the queue and read by the test thread.
struct Inbox {
    QMutex mutex;
    std::vector<QByteArray> datagrams;
    std::vector<sockaddr_in> senders;

    void add(const QByteArray& datagram, const sockaddr_in& from) {
        QMutexLocker lock(&mutex);
        datagrams.push_back(datagram);
        senders.push_back(from);
    }
    size_t size() {
        QMutexLocker lock(&mutex);
        return datagrams.size();
    }
};

int openDescriptorCount() {
    int count = 0;
    if (DIR* dir = ::opendir("/proc/self/fd")) {
        while (::readdir(dir))
            ++count;
        ::closedir(dir);
    }
    return count;
}

bool isOpen(int fd) {
    return ::fcntl(fd, F_GETFD) != -1;
}

// Bytes the kernel holds for the UDP socket bound to port (all addresses); -1 when not listed.
qint64 kernelQueuedBytes(quint16 port) {
    QFile file(QStringLiteral("/proc/net/udp"));
    if (!file.open(QIODevice::ReadOnly)) return -1;
    file.readLine(); // header
    while (!file.atEnd()) {
        const QList<QByteArray> fields = file.readLine().simplified().split(' ');
        if (fields.size() < 5) continue;
        const QList<QByteArray> local = fields[1].split(':');
        if (local.size() == 2 && local[1].toUInt(nullptr, 16) == port)
            return fields[4].split(':').value(1).toLongLong(nullptr, 16);
    }
    return -1;
}

} // namespace

TEST(UDPSocket, RoundTripOnLoopbackCarriesTheSendersAddress) {
    SerialQueue queue(QStringLiteral("test.udp.roundtrip"));
    auto server = openOrFail();
    auto client = openOrFail();
    ASSERT_TRUE(server && client);
    ASSERT_NE(server->localPort(), 0);
    EXPECT_NE(server->localPort(), client->localPort());

    Inbox atServer, atClient;
    // The server answers every datagram to its sender, as a console does.
    UDPSocket* serverRaw = server.get();
    server->setOnReceive([&, serverRaw](const QByteArray& datagram, const sockaddr_in& from) {
        atServer.add(datagram, from);
        serverRaw->send(datagram + "-reply", from);
    });
    client->setOnReceive(
        [&](const QByteArray& d, const sockaddr_in& from) { atClient.add(d, from); });
    server->start(queue);
    client->start(queue);

    int result = -1;
    queue.sync([&] { result = client->send("ping", loopback(server->localPort())); });
    EXPECT_EQ(result, 0);
    ASSERT_TRUE(waitUntil([&] { return atClient.size() == 1; }));

    queue.sync([&] {
        EXPECT_EQ(atServer.datagrams.at(0), QByteArray("ping"));
        EXPECT_EQ(NetUtil::ipString(atServer.senders.at(0)), QStringLiteral("127.0.0.1"));
        EXPECT_EQ(ntohs(atServer.senders.at(0).sin_port), client->localPort());
        EXPECT_EQ(atClient.datagrams.at(0), QByteArray("ping-reply"));
        EXPECT_EQ(ntohs(atClient.senders.at(0).sin_port), server->localPort());
        server.reset();
        client.reset();
    });
}

TEST(UDPSocket, BindingATakenPortFailsWithoutLeakingTheDescriptor) {
    auto first = openOrFail();
    ASSERT_TRUE(first);
    const int before = openDescriptorCount();
    auto opened = UDPSocket::open(false, first->localPort());
    const int after = openDescriptorCount();

    auto* error = std::get_if<SocketError>(&opened);
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->operation, QStringLiteral("bind"));
    EXPECT_EQ(error->code, EADDRINUSE);
    EXPECT_EQ(error->description(),
              QStringLiteral("bind failed: ") + QString::fromLocal8Bit(std::strerror(EADDRINUSE)));
    EXPECT_EQ(after, before);
}

TEST(UDPSocket, SendAfterCloseReturnsEBADFAndUsesNoDescriptor) {
    SerialQueue queue(QStringLiteral("test.udp.closedsend"));
    auto receiver = openOrFail();
    auto closed = openOrFail();
    ASSERT_TRUE(receiver && closed);
    Inbox inbox;
    receiver->setOnReceive(
        [&](const QByteArray& d, const sockaddr_in& from) { inbox.add(d, from); });
    receiver->start(queue);
    const sockaddr_in to = loopback(receiver->localPort());

    // Another socket takes over the closed one's descriptor number: a send through the stale
    // number would reach the receiver ahead of the marker sent through the same socket.
    queue.sync([] {}); // the queue's thread has opened its own descriptors by now
    const int staleFd = closed->fd();
    closed->close();
    const int other = ::socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(other, 0) << std::strerror(errno);
    if (other != staleFd) {
        ASSERT_GE(::dup2(other, staleFd), 0) << std::strerror(errno);
        ::close(other);
    }

    EXPECT_EQ(closed->send("stale", to), EBADF);
    ASSERT_GE(::sendto(staleFd, "marker", 6, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to),
              0);
    ASSERT_TRUE(waitUntil([&] { return inbox.size() == 1; }));
    queue.sync([&] {
        EXPECT_EQ(inbox.datagrams, std::vector<QByteArray>{QByteArray("marker")});
        receiver.reset();
    });
    closed.reset();
    EXPECT_TRUE(isOpen(staleFd)); // destroying the closed socket left the new owner alone
    ::close(staleFd);
}

// The descriptor is closed exactly once, whoever closes it: a second close would hit whatever
// reused the number meanwhile (here /dev/null, put there on purpose).
TEST(UDPSocket, DescriptorIsClosedExactlyOnce) {
    SerialQueue queue(QStringLiteral("test.udp.closeonce"));
    struct Case {
        const char* name;
        bool start;
        bool closeFirst;
    };
    for (const Case c : {Case{"close twice, never read", false, true},
                         Case{"close then destroy, reading", true, true},
                         Case{"destroy only, reading", true, false},
                         Case{"destroy only, never read", false, false}}) {
        SCOPED_TRACE(c.name);
        auto socket = openOrFail();
        ASSERT_TRUE(socket);
        const int fd = socket->fd();
        if (c.start) socket->start(queue);
        queue.sync([&] {
            if (c.closeFirst) {
                socket->close();
                socket->close();
            } else {
                socket.reset();
            }
        });
        queue.sync([] {}); // the cancel handler has run
        EXPECT_FALSE(isOpen(fd));

        const int nullFd = ::open("/dev/null", O_RDONLY);
        ASSERT_GE(::dup2(nullFd, fd), 0);
        if (nullFd != fd) ::close(nullFd);
        queue.sync([&] { socket.reset(); });
        queue.sync([] {});
        EXPECT_TRUE(isOpen(fd));
        ::close(fd);
    }
}

// A receiver whose queue the test holds, so datagrams pile up in the kernel before the read
// source may fire.
class UDPSocketDrain : public ::testing::Test {
protected:
    void SetUp() override {
        receiver = openOrFail();
        sender = openOrFail();
        ASSERT_TRUE(receiver && sender);
    }
    void TearDown() override {
        if (held) release();
        queue.sync([&] {
            receiver.reset();
            sender.reset();
        });
    }

    void hold() {
        queue.async([this] {
            held = true;
            gate.acquire();
        });
        ASSERT_TRUE(waitUntil([&] { return held.load(); }));
    }
    void release() {
        held = false;
        gate.release();
    }

    // Sends equal-sized datagrams and returns once the kernel holds all of them for the receiver.
    void sendAndWaitQueued(const std::vector<QByteArray>& datagrams) {
        const quint16 port = receiver->localPort();
        const qint64 start = kernelQueuedBytes(port);
        ASSERT_GE(start, 0);
        qint64 perDatagram = 0;
        for (size_t i = 0; i < datagrams.size(); ++i) {
            ASSERT_EQ(sender->send(datagrams[i], loopback(port)), 0);
            if (i == 0) {
                ASSERT_TRUE(waitUntil([&] { return kernelQueuedBytes(port) > start; }));
                perDatagram = kernelQueuedBytes(port) - start;
            }
        }
        const qint64 atLeast = start + perDatagram * qint64(datagrams.size() - 1);
        ASSERT_TRUE(waitUntil([&] { return kernelQueuedBytes(port) > atLeast; }));
    }

    SerialQueue queue{QStringLiteral("test.udp.drain")};
    std::unique_ptr<UDPSocket> receiver;
    std::unique_ptr<UDPSocket> sender;
    Inbox inbox;
    QSemaphore gate;
    std::atomic<bool> held{false};
};

TEST_F(UDPSocketDrain, QueuedDatagramsArriveInOrderInOneReadEvent) {
    // Work queued from inside the first delivery can only run after the read event ends, so the
    // marker lands behind every datagram delivered in that same event.
    receiver->setOnReceive([&](const QByteArray& d, const sockaddr_in& from) {
        if (inbox.size() == 0) queue.async([this, from] { inbox.add("marker", from); });
        inbox.add(d, from);
    });
    receiver->start(queue);
    hold();
    sendAndWaitQueued({"one", "two", "thr"});
    release();
    ASSERT_TRUE(waitUntil([&] { return inbox.size() == 4; }));
    queue.sync([&] {
        EXPECT_EQ(inbox.datagrams, (std::vector<QByteArray>{"one", "two", "thr", "marker"}));
    });
}

// The owner hears once per read that its datagrams are all delivered, so it can pass them on
// together; a read that delivered nothing (an empty datagram) says nothing.
TEST_F(UDPSocketDrain, DrainedComesOnceAfterEveryDatagramOfARead) {
    receiver->setOnReceive(
        [&](const QByteArray& d, const sockaddr_in& from) { inbox.add(d, from); });
    receiver->setOnDrained([&] { inbox.add("drained", {}); });
    receiver->start(queue);
    hold();
    sendAndWaitQueued({"one", "two", "thr"});
    release();
    ASSERT_TRUE(waitUntil([&] { return inbox.size() == 4; }));
    ASSERT_EQ(sender->send(QByteArray(), loopback(receiver->localPort())), 0);
    ASSERT_EQ(sender->send("fou", loopback(receiver->localPort())), 0);
    ASSERT_TRUE(waitUntil([&] { return inbox.size() == 6; }));
    spin(30);
    queue.sync([&] {
        EXPECT_EQ(inbox.datagrams,
                  (std::vector<QByteArray>{"one", "two", "thr", "drained", "fou", "drained"}));
    });
}

TEST_F(UDPSocketDrain, WithoutAHandlerQueuedDatagramsAreReadAndDropped) {
    receiver->start(queue);
    hold();
    sendAndWaitQueued({"lost1", "lost2"});
    release();
    const quint16 port = receiver->localPort();
    ASSERT_TRUE(waitUntil([&] { return kernelQueuedBytes(port) == 0; }));

    queue.sync([&] {
        receiver->setOnReceive(
            [&](const QByteArray& d, const sockaddr_in& from) { inbox.add(d, from); });
    });
    ASSERT_EQ(sender->send("kept", loopback(port)), 0);
    ASSERT_TRUE(waitUntil([&] { return inbox.size() == 1; }));
    queue.sync([&] { EXPECT_EQ(inbox.datagrams, std::vector<QByteArray>{"kept"}); });
}

TEST_F(UDPSocketDrain, AnEmptyDatagramEndsTheDrainButLaterOnesStillArrive) {
    receiver->setOnReceive(
        [&](const QByteArray& d, const sockaddr_in& from) { inbox.add(d, from); });
    receiver->start(queue);
    hold();
    const quint16 port = receiver->localPort();
    ASSERT_EQ(sender->send("a", loopback(port)), 0);
    ASSERT_EQ(sender->send(QByteArray(), loopback(port)), 0);
    ASSERT_EQ(sender->send("b", loopback(port)), 0);
    release();
    ASSERT_TRUE(waitUntil([&] { return inbox.size() == 2; }));
    queue.sync([&] { EXPECT_EQ(inbox.datagrams, (std::vector<QByteArray>{"a", "b"})); });
}

// Closing the socket from its own handler ends the drain; so does destroying it, which must not
// touch the freed socket.
TEST_F(UDPSocketDrain, AHandlerThatClosesOrDestroysTheSocketEndsTheDrain) {
    for (const bool destroy : {false, true}) {
        SCOPED_TRACE(destroy ? "destroy" : "close");
        if (!receiver) {
            receiver = openOrFail();
            ASSERT_TRUE(receiver);
        }
        inbox.datagrams.clear();
        inbox.senders.clear();
        const int fd = receiver->fd();
        receiver->setOnReceive([&, destroy](const QByteArray& d, const sockaddr_in& from) {
            inbox.add(d, from);
            if (destroy)
                receiver.reset();
            else
                receiver->close();
        });
        receiver->start(queue);
        hold();
        sendAndWaitQueued({"1", "2", "3"});
        release();
        ASSERT_TRUE(waitUntil([&] { return inbox.size() == 1; }));
        spin(30);
        queue.sync([&] {
            EXPECT_EQ(inbox.datagrams, std::vector<QByteArray>{"1"});
            EXPECT_TRUE(destroy ? !receiver : receiver->isClosed());
            receiver.reset();
        });
        queue.sync([] {}); // the cancel handler has run
        EXPECT_FALSE(isOpen(fd));
    }
}

// Two private namespaces joined by a veth pair: the scan's broadcast leaves through the socket
// opened for broadcasting and reaches the other side; a console socket may not broadcast.
TEST(UDPSocket, BroadcastNeedsTheBroadcastSocket) {
    X32_NET_NAMESPACE_OR_SKIP(scanSide);
    X32_NET_NAMESPACE_OR_SKIP(consoleSide);
    QString error;
    ASSERT_TRUE(joinWithVeth(*scanSide, u"scan0"_s, u"10.77.0.1/24"_s, *consoleSide, u"console0"_s,
                             u"10.77.0.2/24"_s, &error))
        << error.toStdString();

    SerialQueue scanQueue(u"test.udp.scan"_s);
    SerialQueue consoleQueue(u"test.udp.console"_s);
    bool entered = false;
    scanQueue.sync([&] { entered = scanSide->enterOnThisThread(); });
    ASSERT_TRUE(entered);
    consoleQueue.sync([&] { entered = consoleSide->enterOnThisThread(); });
    ASSERT_TRUE(entered);

    std::unique_ptr<UDPSocket> console, scan, plain;
    Inbox inbox;
    consoleQueue.sync([&] {
        console = openOrFail();
        console->setOnReceive([&](const QByteArray& d, const sockaddr_in& f) { inbox.add(d, f); });
        console->start(consoleQueue);
    });
    ASSERT_TRUE(console);
    const quint16 port = console->localPort();

    int plainResult = -1;
    int scanResult = -1;
    scanQueue.sync([&] {
        const auto broadcast = NetUtil::resolve(u"10.77.0.255"_s, port);
        ASSERT_TRUE(broadcast);
        plain = openOrFail(false);
        scan = openOrFail(true);
        ASSERT_TRUE(plain && scan);
        plainResult = plain->send("plain", *broadcast);
        scanResult = scan->send("scan", *broadcast);
    });
    EXPECT_EQ(plainResult, EACCES);
    EXPECT_EQ(scanResult, 0);
    ASSERT_TRUE(waitUntil([&] { return inbox.size() == 1; }));
    consoleQueue.sync([&] {
        EXPECT_EQ(inbox.datagrams.at(0), QByteArray("scan"));
        EXPECT_EQ(NetUtil::ipString(inbox.senders.at(0)), u"10.77.0.1"_s);
        console.reset();
    });
    scanQueue.sync([&] {
        scan.reset();
        plain.reset();
    });
}
