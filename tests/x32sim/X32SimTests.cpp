#include "x32sim/X32Sim.h"

#include "x32sim/SimTestClient.h"

#include <gtest/gtest.h>

#include <QtEndian>

#include <cmath>
#include <cstring>

using namespace x32;
using x32::test::SimTestClient;
using x32::test::spin;
using x32::test::waitUntil;

namespace {

SimOptions testOptions() {
    SimOptions options;
    options.port = 0;
    return options;
}

class X32SimTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(sim.start()) << sim.errorText().toStdString(); }

    X32Sim sim{testOptions()};
};

OSCMessage write(const char* address, OSCArgument value) {
    return OSCMessage(QString::fromUtf8(address), {std::move(value)});
}

} // namespace

TEST_F(X32SimTest, BindsLoopbackOnAnEphemeralPortAndAnswersInformationQueries) {
    EXPECT_EQ(sim.bindAddress(), QStringLiteral("127.0.0.1"));
    ASSERT_NE(sim.port(), 0);
    SimTestClient client(sim.port());

    const auto xinfo = client.ask(QStringLiteral("/xinfo"));
    ASSERT_TRUE(xinfo);
    ASSERT_EQ(xinfo->arguments.size(), 4u);
    EXPECT_EQ(xinfo->arguments[1], OSCArgument(QStringLiteral("X32-Sim")));
    EXPECT_EQ(xinfo->arguments[2], OSCArgument(QStringLiteral("X32")));
    EXPECT_EQ(xinfo->arguments[3], OSCArgument(QStringLiteral("4.06")));

    const auto info = client.ask(QStringLiteral("/info"));
    ASSERT_TRUE(info);
    ASSERT_EQ(info->arguments.size(), 4u);
    EXPECT_EQ(info->arguments[2], OSCArgument(QStringLiteral("X32")));
    EXPECT_EQ(info->arguments[3], OSCArgument(QStringLiteral("4.06")));
    // The reply comes from the console's own port.
    EXPECT_EQ(client.datagrams().front().fromPort, sim.port());
}

TEST_F(X32SimTest, QueriesAnswerTheCurrentValueInTheKindTheApplicationExpects) {
    SimTestClient client(sim.port());
    const struct {
        const char* address;
        OSCArgument::Kind kind;
    } cases[] = {
        {"/ch/01/config/name", OSCArgument::Kind::String},
        {"/ch/01/config/color", OSCArgument::Kind::Int},
        {"/ch/01/mix/fader", OSCArgument::Kind::Float},
        {"/ch/01/mix/on", OSCArgument::Kind::Int},
        {"/ch/01/mix/pan", OSCArgument::Kind::Float},
        {"/ch/03/mix/07/level", OSCArgument::Kind::Float},
        {"/fxrtn/08/mix/16/level", OSCArgument::Kind::Float},
        {"/-stat/solosw/80", OSCArgument::Kind::Int},
        {"/dca/2/fader", OSCArgument::Kind::Float},
        {"/dca/2/on", OSCArgument::Kind::Int},
        {"/main/m/mix/fader", OSCArgument::Kind::Float},
        {"/config/mute/6", OSCArgument::Kind::Int},
        {"/ch/01/gate/thr", OSCArgument::Kind::Float},
        {"/ch/01/gate/mode", OSCArgument::Kind::Int},
        {"/ch/32/dyn/keysrc", OSCArgument::Kind::Int},
        {"/bus/16/eq/6/q", OSCArgument::Kind::Float},
        {"/main/st/dyn/ratio", OSCArgument::Kind::Int},
        {"/fxrtn/01/eq/on", OSCArgument::Kind::Int},
        {"/-ha/00/index", OSCArgument::Kind::Int},
        {"/headamp/127/gain", OSCArgument::Kind::Float},
        {"/headamp/000/phantom", OSCArgument::Kind::Int},
        {"/-stat/selidx", OSCArgument::Kind::Int},
        {"/-show/prepos/current", OSCArgument::Kind::Int},
        {"/-show/showfile/scene/099/name", OSCArgument::Kind::String},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        const auto reply = client.ask(QString::fromUtf8(c.address));
        ASSERT_TRUE(reply);
        ASSERT_EQ(reply->arguments.size(), 1u);
        EXPECT_EQ(reply->arguments[0].kind(), c.kind);
        EXPECT_EQ(reply->arguments[0], *sim.value(reply->address));
    }

    // A screen shows something real: named, coloured channels; some channels have no headamp.
    EXPECT_EQ(client.ask(QStringLiteral("/ch/01/config/name"))->arguments[0],
              OSCArgument(QStringLiteral("Kick")));
    EXPECT_NE(client.ask(QStringLiteral("/ch/16/config/color"))->arguments[0],
              OSCArgument(std::int32_t(0)));
    const auto none = client.ask(QStringLiteral("/-ha/31/index"))->arguments[0].intValue();
    EXPECT_TRUE(*none < 0 || *none > 127);
    // An address the console does not know gets no answer.
    client.clear();
    client.send(OSCMessage(QStringLiteral("/ch/33/mix/fader")));
    spin(100);
    EXPECT_TRUE(client.datagrams().empty());
}

TEST_F(X32SimTest, WritesAreQuantizedAndReportedToOtherRemoteClientsOnly) {
    SimTestClient writer(sim.port()), listener(sim.port()), bystander(sim.port());
    writer.send(OSCMessage(QStringLiteral("/xremote")));
    listener.send(OSCMessage(QStringLiteral("/xremote")));
    ASSERT_TRUE(waitUntil([&] { return sim.remoteClientCount() == 2; }));

    writer.send(write("/ch/05/mix/fader", 0.5004f));
    const auto reported = listener.waitFor(QStringLiteral("/ch/05/mix/fader"));
    ASSERT_TRUE(reported);
    const float step = std::round(0.5004f * 1023.0f) / 1023.0f;
    EXPECT_EQ(reported->arguments[0], OSCArgument(step));

    // Choices take the console's option index: a float rounds, the range clamps.
    writer.send(write("/ch/05/dyn/ratio", 2.6f));
    writer.send(write("/ch/05/preamp/hpslope", std::int32_t(9)));
    ASSERT_TRUE(listener.waitFor(QStringLiteral("/ch/05/preamp/hpslope")));
    EXPECT_EQ(*bystander.ask(QStringLiteral("/ch/05/dyn/ratio")),
              write("/ch/05/dyn/ratio", std::int32_t(3)));
    EXPECT_EQ(*bystander.ask(QStringLiteral("/ch/05/preamp/hpslope")),
              write("/ch/05/preamp/hpslope", std::int32_t(2)));
    EXPECT_EQ(*bystander.ask(QStringLiteral("/ch/05/mix/fader")), *reported);

    // Not echoed to the writer, not sent to a client without "/xremote".
    spin(100);
    EXPECT_TRUE(writer.messages(QStringLiteral("/ch/05/mix/fader")).empty());
    EXPECT_EQ(bystander.messages(QStringLiteral("/ch/05/mix/fader")).size(), 1u); // its own answer

    // Read-only and ill-typed writes change nothing and report nothing.
    listener.clear();
    writer.send(write("/-ha/00/index", std::int32_t(77)));
    writer.send(write("/ch/01/config/name", 0.5f));
    spin(100);
    EXPECT_TRUE(listener.datagrams().empty());
    EXPECT_EQ(*sim.value(QStringLiteral("/-ha/00/index")), OSCArgument(std::int32_t(0)));
}

TEST_F(X32SimTest, ConsoleSideChangesReachEveryRemoteClientAndAtMostFour) {
    std::vector<std::unique_ptr<SimTestClient>> clients;
    for (int i = 0; i < 5; ++i) {
        clients.push_back(std::make_unique<SimTestClient>(sim.port()));
        clients.back()->send(OSCMessage(QStringLiteral("/xremote")));
        ASSERT_TRUE(waitUntil([&] { return sim.remoteClientCount() == std::min(i + 1, 4); }));
        sim.advanceClock(0.1); // subscription times differ; the first is the oldest
    }
    ASSERT_TRUE(sim.setValue(QStringLiteral("/ch/02/config/name"), QStringLiteral("Snare Top")));
    for (int i = 1; i < 5; ++i) {
        const auto got = clients[i]->waitFor(QStringLiteral("/ch/02/config/name"));
        ASSERT_TRUE(got) << "client " << i;
        EXPECT_EQ(got->arguments[0], OSCArgument(QStringLiteral("Snare Top")));
    }
    spin(100);
    EXPECT_TRUE(clients[0]->messages(QStringLiteral("/ch/02/config/name")).empty());
}

TEST_F(X32SimTest, SubscriptionsLapseTenSecondsAfterTheirLastRenewal) {
    SimTestClient renewing(sim.port()), lapsing(sim.port());
    for (SimTestClient* c : {&renewing, &lapsing}) {
        c->send(OSCMessage(QStringLiteral("/xremote")));
        c->send(OSCMessage(QStringLiteral("/meters"), {QStringLiteral("/meters/0"), std::int32_t(0),
                                                       std::int32_t(0), std::int32_t(1)}));
    }
    ASSERT_TRUE(
        waitUntil([&] { return sim.meterSubscriberCount(QStringLiteral("/meters/0")) == 2; }));
    ASSERT_TRUE(lapsing.waitFor(QStringLiteral("/meters/0")));

    sim.advanceClock(9.0);
    renewing.send(OSCMessage(QStringLiteral("/xremote")));
    renewing.send(
        OSCMessage(QStringLiteral("/meters"), {QStringLiteral("/meters/0"), std::int32_t(0),
                                               std::int32_t(0), std::int32_t(1)}));
    ASSERT_TRUE(waitUntil([&] { return sim.receivedCount(QStringLiteral("/meters")) == 3; }));
    EXPECT_EQ(sim.remoteClientCount(), 2);

    sim.advanceClock(1.5); // 10.5 s after the first subscription, 1.5 s after the renewal
    EXPECT_EQ(sim.remoteClientCount(), 1);
    EXPECT_EQ(sim.meterSubscriberCount(QStringLiteral("/meters/0")), 1);

    lapsing.clear();
    renewing.clear();
    sim.setValue(QStringLiteral("/ch/01/mix/on"), std::int32_t(0));
    ASSERT_TRUE(renewing.waitFor(QStringLiteral("/ch/01/mix/on")));
    ASSERT_TRUE(renewing.waitFor(QStringLiteral("/meters/0")));
    spin(150);
    EXPECT_TRUE(lapsing.datagrams().empty());
}

TEST_F(X32SimTest, MetersAndAnalyserStreamInTheConsoleBlobLayouts) {
    SimTestClient client(sim.port());
    for (const char* which : {"/meters/0", "/meters/2", "/meters/15"})
        client.send(
            OSCMessage(QStringLiteral("/meters"), {QString::fromUtf8(which), std::int32_t(0),
                                                   std::int32_t(0), std::int32_t(1)}));
    // Select the kick drum for the analyser.
    client.send(write("/-stat/selidx", std::int32_t(0)));
    ASSERT_TRUE(
        waitUntil([&] { return client.messages(QStringLiteral("/meters/15")).size() >= 3; }));

    auto word = [](const QByteArray& blob, int i) {
        return qFromLittleEndian<quint32>(blob.constData() + 4 * i);
    };
    auto floatAt = [&](const QByteArray& blob, int i) {
        const quint32 bits = word(blob, i + 1);
        float f;
        std::memcpy(&f, &bits, 4);
        return f;
    };

    const auto m0 = client.messages(QStringLiteral("/meters/0"));
    const auto m2 = client.messages(QStringLiteral("/meters/2"));
    ASSERT_GE(m0.size(), 2u);
    ASSERT_FALSE(m2.empty());
    for (const auto& [messages, count] : {std::pair{m0, 70}, std::pair{m2, 49}}) {
        const QByteArray blob = messages.back().arguments.at(0).blobValue()->toByteArray();
        ASSERT_EQ(blob.size(), 4 + 4 * count);
        EXPECT_EQ(word(blob, 0), quint32(count));
        for (int i = 0; i < count; ++i) {
            const float v = floatAt(blob, i);
            EXPECT_TRUE(std::isfinite(v) && v >= 0.0f && v <= 1.5f) << i << ": " << v;
        }
    }
    const QByteArray mains = m2.back().arguments[0].blobValue()->toByteArray();
    EXPECT_GT(floatAt(mains, 22), 0.001f); // main left
    EXPECT_GT(floatAt(mains, 23), 0.001f); // main right
    EXPECT_GT(floatAt(mains, 24), 0.0f);   // mono
    // Levels move from frame to frame.
    EXPECT_NE(m0.front().arguments[0], m0.back().arguments[0]);

    const auto rta = client.messages(QStringLiteral("/meters/15"));
    const QByteArray bands = rta.back().arguments[0].blobValue()->toByteArray();
    ASSERT_EQ(bands.size(), 4 + 2 * 100);
    EXPECT_EQ(word(bands, 0), 50u);
    std::vector<float> dB;
    for (int i = 0; i < 100; ++i)
        dB.push_back(qFromLittleEndian<qint16>(bands.constData() + 4 + 2 * i) / 256.0f);
    for (float v : dB)
        EXPECT_TRUE(v >= -128.0f && v <= 20.0f) << v;
    // A kick drum: far more energy around 60 Hz (band ~18) than at 15 kHz (band ~95).
    EXPECT_GT(dB[18], dB[95] + 10.0f);
}

TEST_F(X32SimTest, SceneRecallChangesTheStripsAndReportsToEveryRemoteClient) {
    SimTestClient client(sim.port()), other(sim.port());
    client.send(OSCMessage(QStringLiteral("/xremote")));
    other.send(OSCMessage(QStringLiteral("/xremote")));
    ASSERT_TRUE(waitUntil([&] { return sim.remoteClientCount() == 2; }));

    EXPECT_EQ(client.ask(QStringLiteral("/-show/showfile/scene/005/name"))->arguments[0],
              OSCArgument(QStringLiteral("Acoustic Set")));
    client.send(write("/-action/goscene", std::int32_t(5)));
    for (SimTestClient* c : {&client, &other}) {
        ASSERT_TRUE(c->waitFor(QStringLiteral("/-show/prepos/current")));
        EXPECT_EQ(c->messages(QStringLiteral("/-show/prepos/current")).back().arguments[0],
                  OSCArgument(std::int32_t(5)));
        EXPECT_EQ(c->messages(QStringLiteral("/ch/11/config/name")).back().arguments[0],
                  OSCArgument(QStringLiteral("Nylon Gtr")));
        EXPECT_EQ(c->messages(QStringLiteral("/ch/01/mix/on")).back().arguments[0],
                  OSCArgument(std::int32_t(0)));
        EXPECT_FALSE(c->messages(QStringLiteral("/ch/16/mix/fader")).empty());
    }
    EXPECT_EQ(*sim.value(QStringLiteral("/ch/11/config/name")),
              OSCArgument(QStringLiteral("Nylon Gtr")));

    // Back to the soundcheck scene: the names come back. An empty slot recalls nothing.
    client.clear();
    client.send(write("/-action/goscene", std::int32_t(0)));
    ASSERT_TRUE(client.waitFor(QStringLiteral("/ch/11/config/name")));
    EXPECT_EQ(*sim.value(QStringLiteral("/ch/11/config/name")),
              OSCArgument(QStringLiteral("Gtr 1")));
    client.settle();
    client.clear();
    client.send(write("/-action/goscene", std::int32_t(42)));
    spin(100);
    EXPECT_TRUE(client.datagrams().empty());
    EXPECT_EQ(*sim.value(QStringLiteral("/-show/prepos/current")), OSCArgument(std::int32_t(0)));
}

TEST_F(X32SimTest, ClearSoloUnsolosEveryStrip) {
    SimTestClient writer(sim.port()), listener(sim.port());
    listener.send(OSCMessage(QStringLiteral("/xremote")));
    ASSERT_TRUE(waitUntil([&] { return sim.remoteClientCount() == 1; }));
    writer.send(write("/-stat/solosw/05", std::int32_t(1)));
    writer.send(write("/-stat/solosw/71", std::int32_t(1)));
    ASSERT_TRUE(listener.waitFor(QStringLiteral("/-stat/solosw/71")));

    listener.clear();
    writer.send(write("/-action/clearsolo", std::int32_t(1)));
    ASSERT_TRUE(listener.waitFor(QStringLiteral("/-stat/solosw/05")));
    ASSERT_TRUE(listener.waitFor(QStringLiteral("/-stat/solosw/71")));
    EXPECT_EQ(*sim.value(QStringLiteral("/-stat/solosw/05")), OSCArgument(std::int32_t(0)));
    EXPECT_EQ(*sim.value(QStringLiteral("/-stat/solosw/71")), OSCArgument(std::int32_t(0)));
}

TEST_F(X32SimTest, RecordsEveryReceivedMessageWithItsSender) {
    SimTestClient client(sim.port());
    client.send(OSCMessage(QStringLiteral("/xinfo")));
    client.send(write("/ch/01/mix/fader", 0.25f));
    ASSERT_TRUE(waitUntil([&] { return sim.receivedMessages().size() == 2; }));
    const auto received = sim.receivedMessages();
    EXPECT_EQ(received[0].message, OSCMessage(QStringLiteral("/xinfo")));
    EXPECT_EQ(received[1].message, write("/ch/01/mix/fader", 0.25f));
    EXPECT_LE(received[0].time, received[1].time);
    EXPECT_EQ(received[0].from.address, quint32(INADDR_LOOPBACK));
    EXPECT_EQ(sim.receivedCount(QStringLiteral("/ch/01/mix/fader")), 1);
    sim.clearReceived();
    EXPECT_TRUE(sim.receivedMessages().empty());
}
