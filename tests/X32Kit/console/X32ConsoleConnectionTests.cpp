// The connection's lifecycle against the console simulator on 127.0.0.1: connecting, silence,
// stray senders, reconnects and send errors. Intervals are shrunk (ticks of 0.1 s) so that every
// wait stays short and bounded.
#include "ConsoleRig.h"
#include "X32Kit/console/MeterBlobs.h"
#include "X32Kit/console/X32Console.h"
#include "X32Kit/osc/SerialQueue.h"
#include "support/StalledLookup.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace x32;
using x32::test::spin;
using x32::test::waitUntil;
using Fixture = x32::test::ConsoleRig;

namespace {

// A datagram from 127.0.0.2 (another address of this machine) to the console's socket.
void sendFromOtherAddress(const SimEndpoint& to, const QByteArray& datagram) {
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(0x7F000002);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local), 0) << errno;
    const sockaddr_in dest = to.toSockaddr();
    EXPECT_GE(::sendto(fd, datagram.constData(), size_t(datagram.size()), 0,
                       reinterpret_cast<const sockaddr*>(&dest), sizeof dest),
              0);
    ::close(fd);
}

OSCMessage xinfoReply() {
    return OSCMessage(QStringLiteral("/xinfo"),
                      {OSCArgument(QStringLiteral("127.0.0.2")),
                       OSCArgument(QStringLiteral("Fake")), OSCArgument(QStringLiteral("M32")),
                       OSCArgument(QStringLiteral("9.9"))});
}

} // namespace

TEST(X32ConsoleConnection, ConnectsAndLearnsTheConsole) {
    Fixture f;
    QSignalSpy states(f.console.get(), &X32Console::stateChanged);
    f.console->connect();
    EXPECT_EQ(f.console->state(), ConnectionState::connecting());
    ASSERT_TRUE(f.waitFor(ConnectionState::Kind::connected));
    ASSERT_TRUE(waitUntil([&] { return !f.console->firmware().isEmpty(); }));
    EXPECT_EQ(f.console->consoleName(), QStringLiteral("X32-Sim"));
    EXPECT_EQ(f.console->model(), QStringLiteral("X32"));
    EXPECT_EQ(f.console->firmware(), QStringLiteral("4.06"));
    EXPECT_EQ(f.console->lastError(), std::nullopt);

    // The connect's opening messages, in order.
    const auto received = f.sim.receivedMessages();
    ASSERT_GE(received.size(), 5u);
    EXPECT_EQ(received[0].message, OSCMessage(QStringLiteral("/xinfo")));
    EXPECT_EQ(received[1].message, OSCMessage(QStringLiteral("/info")));
    EXPECT_EQ(received[2].message, OSCMessage(QStringLiteral("/xremote")));
    EXPECT_EQ(received[3].message,
              OSCMessage(QStringLiteral("/meters"),
                         {OSCArgument(QStringLiteral("/meters/0")), OSCArgument(std::int32_t(0)),
                          OSCArgument(std::int32_t(0)), OSCArgument(std::int32_t(1))}));
    EXPECT_EQ(received[4].message.arguments.front(), OSCArgument(QStringLiteral("/meters/2")));

    // Meters follow the simulator.
    EXPECT_TRUE(waitUntil([&] { return f.console->channels()[0]->meter().level() > 0; }));

    // A change made on the console arrives through the "/xremote" subscription.
    ASSERT_TRUE(
        f.sim.setValue(QStringLiteral("/ch/07/config/name"), OSCArgument(QStringLiteral("Lead"))));
    EXPECT_TRUE(waitUntil([&] { return f.console->channels()[6]->name() == u"Lead"; }));

    f.console->disconnect();
    EXPECT_EQ(f.console->state(), ConnectionState::disconnected());
    for (StripState* strip : f.console->allStrips())
        EXPECT_EQ(strip->meter().level(), 0.0f);
    spin(150); // meters still in flight are dropped by the generation test
    EXPECT_EQ(f.console->channels()[0]->meter().level(), 0.0f);
}

TEST(X32ConsoleConnection, ConnectedConsoleRenewsEveryFifthAndAsksEveryThirdTick) {
    Fixture f;
    f.connectAndSync();
    f.sim.clearReceived();
    spin(1300);
    std::vector<double> xremote;
    std::vector<double> xinfo;
    const auto received = f.sim.receivedMessages();
    for (size_t i = 0; i < received.size(); ++i) {
        const OSCMessage& m = received[i].message;
        if (m.address == u"/xremote") {
            xremote.push_back(received[i].time);
            ASSERT_GE(received.size(), i + 3);
            EXPECT_EQ(received[i + 1].message.address, QStringLiteral("/meters"));
            EXPECT_EQ(received[i + 2].message.address, QStringLiteral("/meters"));
        } else if (m.address == u"/xinfo") {
            xinfo.push_back(received[i].time);
        }
    }
    ASSERT_GE(xremote.size(), 2u);
    ASSERT_GE(xinfo.size(), 3u);
    for (size_t i = 1; i < xremote.size(); ++i)
        EXPECT_NEAR(xremote[i] - xremote[i - 1], 0.5, 0.15);
    for (size_t i = 1; i < xinfo.size(); ++i)
        EXPECT_NEAR(xinfo[i] - xinfo[i - 1], 0.3, 0.15);
}

TEST(X32ConsoleConnection, HostsThatDoNotResolveFail) {
    struct Row {
        QString host;
        QString text;
    };
    // "::1" is refused for IPv4 without asking a name server.
    const std::vector<Row> rows = {
        {QStringLiteral(" \t "), QStringLiteral("Can't find \"\"")},
        {QStringLiteral(" ::1\t"), QStringLiteral("Can't find \"::1\"")},
    };
    for (const Row& row : rows) {
        X32Console c(QUuid::createUuid(), QString(), row.host, 10023, false, false);
        c.connect();
        ASSERT_TRUE(waitUntil([&] { return c.state().kind() == ConnectionState::Kind::failed; }));
        EXPECT_EQ(c.state().label(), row.text);
        EXPECT_FALSE(c.state().isOnline());
    }
}

TEST(X32ConsoleConnection, SilentConsoleGetsNoResponseAndRecovers) {
    SimFaults silent;
    silent.silent = true;
    Fixture f(Fixture::fastTiming(), silent);
    f.console->connect();
    spin(250);
    EXPECT_EQ(f.console->state(), ConnectionState::connecting());
    ASSERT_TRUE(f.waitFor(ConnectionState::Kind::noResponse));
    // After the opening five: "/xinfo" every tick, subscriptions at every fourth.
    ASSERT_TRUE(waitUntil([&] { return f.addressesReceived().size() >= 14; }));
    const QStringList got = f.addressesReceived().mid(5, 9);
    const QStringList expected = {
        QStringLiteral("/xinfo"),  QStringLiteral("/xinfo"),   QStringLiteral("/xinfo"),
        QStringLiteral("/xinfo"),  QStringLiteral("/xremote"), QStringLiteral("/meters"),
        QStringLiteral("/meters"), QStringLiteral("/xinfo"),   QStringLiteral("/xinfo")};
    EXPECT_EQ(got, expected);

    f.sim.setFaults({});
    EXPECT_TRUE(f.waitFor(ConnectionState::Kind::connected));
}

TEST(X32ConsoleConnection, ConnectedConsoleFallingSilent) {
    Fixture f;
    f.console->connect();
    ASSERT_TRUE(f.waitFor(ConnectionState::Kind::connected));
    ASSERT_TRUE(waitUntil([&] { return f.console->channels()[0]->meter().level() > 0; }));
    f.setSilent(true);
    ASSERT_TRUE(f.waitFor(ConnectionState::Kind::noResponse));
    for (StripState* strip : f.console->allStrips())
        EXPECT_EQ(strip->meter().level(), 0.0f) << strip->id().toStdString();
    f.setSilent(false);
    EXPECT_TRUE(f.waitFor(ConnectionState::Kind::connected));
}

TEST(X32ConsoleConnection, AMeterFrameAloneBringsTheConsoleOnline) {
    // A console that, so far, has sent nothing but one meter frame: a socket in its place.
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof local;
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local), 0) << errno;
    ASSERT_EQ(::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length), 0);
    X32Console console(QUuid::createUuid(), QStringLiteral("Quiet"), QStringLiteral("127.0.0.1"),
                       ntohs(local.sin_port), false, false);
    console.setTiming(Fixture::fastTiming());
    console.connect();
    sockaddr_in from{};
    socklen_t fromLength = sizeof from;
    char first[512];
    ASSERT_GT(
        ::recvfrom(fd, first, sizeof first, 0, reinterpret_cast<sockaddr*>(&from), &fromLength), 0);
    const QByteArray meters =
        OSCMessage(QStringLiteral("/meters/0"),
                   {OSCArgument(MeterBlobs::writeLevels(std::vector<float>(70, 0.5f)))})
            .encoded();
    ASSERT_EQ(::sendto(fd, meters.constData(), size_t(meters.size()), 0,
                       reinterpret_cast<const sockaddr*>(&from), fromLength),
              meters.size());
    EXPECT_TRUE(waitUntil(
        [&] { return console.state().kind() == ConnectionState::Kind::connected; }, 1000));
    EXPECT_TRUE(waitUntil([&] { return console.channels()[0]->meter().level() > 0; }, 1000));
    ::close(fd);
}

TEST(X32ConsoleConnection, OnlyTheConsoleItselfIsListenedTo) {
    SimFaults otherPort;
    otherPort.otherSourcePort = true;
    Fixture f(Fixture::fastTiming(), otherPort);
    f.console->connect();
    ASSERT_TRUE(f.waitFor(ConnectionState::Kind::noResponse));
    EXPECT_TRUE(f.console->consoleName().isEmpty());

    // Another address of this machine answering in the console's place is ignored too.
    f.setSilent(true);
    ASSERT_TRUE(waitUntil([&] { return !f.sim.receivedMessages().empty(); }));
    sendFromOtherAddress(f.sim.receivedMessages().front().from, xinfoReply().encoded());
    spin(200);
    EXPECT_EQ(f.console->state(), ConnectionState::noResponse());
    EXPECT_TRUE(f.console->consoleName().isEmpty());
}

TEST(X32ConsoleConnection, GarbageKeepsAliveButNeverConnects) {
    SimFaults garbage;
    garbage.garbage = true;
    Fixture f(Fixture::fastTiming(), garbage);
    f.console->connect();
    ASSERT_TRUE(f.waitFor(ConnectionState::Kind::noResponse));

    // Once connected, undecodable datagrams still count as signs of life.
    f.sim.setFaults({});
    ASSERT_TRUE(f.waitFor(ConnectionState::Kind::connected));
    f.sim.setFaults(garbage);
    spin(900); // well past the 0.5 s silence limit, with meter frames still arriving
    EXPECT_EQ(f.console->state(), ConnectionState::connected());
}

TEST(X32ConsoleConnection, ReconnectDropsEveryResultOfTheOlderAttempt) {
    Fixture f;
    QStringList labels;
    QObject::connect(f.console.get(), &X32Console::stateChanged,
                     [&] { labels << f.console->state().label(); });
    f.console->setHost(QStringLiteral(" "));
    f.console->connect(); // fails on the I/O queue...
    f.console->setHost(QStringLiteral("127.0.0.1"));
    f.console->connect(); // ...but is superseded before its report arrives
    ASSERT_TRUE(f.waitFor(ConnectionState::Kind::connected));
    spin(100);
    EXPECT_EQ(labels,
              (QStringList{QStringLiteral("Connecting\u2026"), QStringLiteral("Connecting\u2026"),
                           QStringLiteral("Connected")}));
}

TEST(X32ConsoleConnection, SendErrorsBecomeLastError) {
    // Sending to the limited broadcast address without the broadcast option is refused locally
    // (EACCES, or ENETUNREACH in the test's own network namespace, where no route leaves the
    // machine): nothing is sent.
    X32Console c(QUuid::createUuid(), QString(), QStringLiteral("255.255.255.255"), 10023, false,
                 false);
    c.setTiming(Fixture::fastTiming());
    QSignalSpy errors(&c, &X32Console::lastErrorChanged);
    c.connect();
    ASSERT_TRUE(waitUntil([&] { return c.lastError().has_value(); }));
    spin(250);                    // more failing sends with the same number change nothing
    EXPECT_EQ(errors.count(), 2); // cleared by connect(), set once
    EXPECT_TRUE(
        *c.lastError() == X32Console::sendErrorText(EACCES, QStringLiteral("255.255.255.255")) ||
        *c.lastError() == X32Console::sendErrorText(ENETUNREACH, QStringLiteral("255.255.255.255")))
        << c.lastError()->toStdString();

    EXPECT_TRUE(X32Console::sendErrorText(EHOSTUNREACH, QStringLiteral("10.0.0.9"))
                    .startsWith(QStringLiteral("Can't send to 10.0.0.9: ")));
    EXPECT_TRUE(X32Console::sendErrorText(EHOSTUNREACH, QStringLiteral("10.0.0.9"))
                    .endsWith(QStringLiteral(" Check this computer is on the console's network, "
                                             "and that X32 Fadermesh is allowed through the "
                                             "firewall.")));
    EXPECT_TRUE(
        X32Console::sendErrorText(ENOBUFS, QStringLiteral("10.0.0.9")).endsWith(QLatin1Char('.')));
    EXPECT_FALSE(X32Console::sendErrorText(ENOBUFS, QStringLiteral("10.0.0.9"))
                     .contains(QStringLiteral("Check")));
}

TEST(X32ConsoleConnection, ReleaseWhileConnectedStopsEverything) {
    Fixture f;
    f.console->connect();
    ASSERT_TRUE(f.waitFor(ConnectionState::Kind::connected));
    f.console.reset();
    spin(50); // datagrams already on their way
    f.sim.clearReceived();
    spin(350); // three ticks: nothing more arrives from the released console
    EXPECT_TRUE(f.sim.receivedMessages().empty());
}

// Removing a console whose host name lookup hangs returns at once: the window never waits for a
// console's I/O queue. When the lookup answers later, nothing of the released console runs: no
// socket is opened, nothing is sent, and its queue ends by itself.
TEST(X32ConsoleConnection, ReleaseNeverWaitsForAHostLookup) {
    X32Sim sim(Fixture::options({}));
    ASSERT_TRUE(sim.start());
    x32::test::StalledLookup lookup(QStringLiteral("console.invalid"),
                                    x32::test::loopback(sim.port()));
    const int sockets = x32::test::openSocketCount();
    auto console =
        std::make_unique<X32Console>(QUuid::createUuid(), QStringLiteral("Slow"),
                                     QStringLiteral("console.invalid"), sim.port(), false, false);
    console->connect();
    ASSERT_TRUE(lookup.waitEntered(3000));
    console.reset();
    // Had the release waited for the queue, only the safety net would have ended the lookup.
    EXPECT_FALSE(lookup.timedOut());

    lookup.release();
    ASSERT_TRUE(waitUntil([] { return SerialQueue::retiredRunning() == 0; }, 3000));
    spin(300);
    EXPECT_TRUE(sim.receivedMessages().empty());
    EXPECT_EQ(x32::test::openSocketCount(), sockets);
}

// The production intervals are the console protocol's; tests shrink them, so nothing else would
// notice a changed default.
TEST(X32ConsoleConnection, ProductionTimingIsTheProtocols) {
    const X32Console::Timing t;
    const struct {
        const char* name;
        double value;
        double expected;
    } rows[] = {
        {"I/O tick", t.ioTick, 1.0},
        {"silence while connected", t.silenceOnline, 5.0},
        {"silence while connecting", t.silenceConnecting, 4.0},
        {"echo window", t.echoWindow, 0.6},
        {"coalescing window", t.coalesce, 0.02},
        {"first confirmation query", t.confirmFirst, 0.8},
        {"later confirmation queries", t.confirmEvery, 1.0},
        {"first poll", t.pollFirst, 3.0},
        {"poll period", t.pollEvery, 0.25},
        {"pacing window (8 datagrams)", t.queryPacing, 0.012},
        {"re-ask slack", t.retrySlack, 0.5},
        {"re-read after a scene recall", t.sceneResync, 0.6},
        {"party frame", t.partyFrame, 0.04},
        {"burst pause", t.burstPause, 0.01},
        {"longest wait for the restore at quit", t.quitWait, 3.0},
    };
    for (const auto& row : rows)
        EXPECT_EQ(row.value, row.expected) << row.name;
}
