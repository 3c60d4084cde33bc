#include "X32Kit/NetUtil.h"
#include "X32Kit/SerialQueue.h"
#include "X32Kit/UDPSocket.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QMutex>

#include <arpa/inet.h>

#include <vector>

using namespace x32;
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
