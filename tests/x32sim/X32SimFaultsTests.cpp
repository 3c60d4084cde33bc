#include "x32sim/X32Sim.h"

#include "x32sim/SimTestClient.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>

using namespace x32;
using x32::test::SimTestClient;
using x32::test::spin;
using x32::test::waitUntil;

namespace {

class X32SimFaultsTest : public ::testing::Test {
protected:
    void SetUp() override {
        SimOptions options;
        options.port = 0;
        sim = std::make_unique<X32Sim>(options);
        ASSERT_TRUE(sim->start());
        client = std::make_unique<SimTestClient>(sim->port());
    }
    void setFaults(const std::function<void(SimFaults&)>& change) {
        SimFaults faults = sim->faults();
        change(faults);
        sim->setFaults(faults);
    }

    std::unique_ptr<X32Sim> sim;
    std::unique_ptr<SimTestClient> client;
};

const QString xinfo = QStringLiteral("/xinfo");

} // namespace

TEST_F(X32SimFaultsTest, SilenceAnswersNothingButStillRecordsWhatArrives) {
    setFaults([](SimFaults& f) { f.silent = true; });
    client->send(OSCMessage(xinfo));
    client->send(
        OSCMessage(QStringLiteral("/meters"), {QStringLiteral("/meters/0"), std::int32_t(0),
                                               std::int32_t(0), std::int32_t(1)}));
    ASSERT_TRUE(waitUntil([&] { return sim->receivedCount(xinfo) == 1; }));
    spin(200);
    EXPECT_TRUE(client->datagrams().empty());

    setFaults([](SimFaults& f) { f.silent = false; });
    EXPECT_TRUE(client->ask(xinfo));
}

TEST_F(X32SimFaultsTest, DroppingEverythingLosesBothDirections) {
    setFaults([](SimFaults& f) { f.dropShare = 1.0; });
    client->send(OSCMessage(QStringLiteral("/ch/01/mix/fader"), {0.1f}));
    client->send(OSCMessage(xinfo));
    ASSERT_TRUE(waitUntil([&] { return sim->receivedMessages().size() == 2; }));
    spin(100);
    EXPECT_TRUE(client->datagrams().empty());
    for (const auto& r : sim->receivedMessages())
        EXPECT_TRUE(r.dropped);
    // The write was lost on the way in.
    EXPECT_NE(*sim->value(QStringLiteral("/ch/01/mix/fader")), OSCArgument(0.1f));

    // Half: of 200 queries some are answered and some are not.
    setFaults([](SimFaults& f) { f.dropShare = 0.5; });
    for (int i = 0; i < 200; ++i)
        client->send(OSCMessage(xinfo));
    spin(300);
    const auto answered = client->messages(xinfo).size();
    EXPECT_GT(answered, 10u);
    EXPECT_LT(answered, 150u);
}

TEST_F(X32SimFaultsTest, DelayedRepliesArriveNoSoonerThanTheDelay) {
    setFaults([](SimFaults& f) { f.replyDelay = 0.3; });
    QElapsedTimer timer;
    timer.start();
    client->send(OSCMessage(xinfo));
    ASSERT_TRUE(client->waitFor(xinfo, 3000));
    EXPECT_GE(timer.elapsed(), 290);
}

TEST_F(X32SimFaultsTest, DisagreeingKeepsTheOldValue) {
    const QString fader = QStringLiteral("/ch/01/mix/fader");
    const OSCArgument before = *sim->value(fader);
    setFaults([&](SimFaults& f) { f.disagree.insert(fader); });
    client->send(OSCMessage(fader, {0.2f}));
    client->send(OSCMessage(QStringLiteral("/ch/02/mix/fader"), {0.2f}));
    const auto answer = client->ask(fader);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->arguments[0], before);
    EXPECT_EQ(client->ask(QStringLiteral("/ch/02/mix/fader"))->arguments[0],
              OSCArgument(std::round(0.2f * 1023) / 1023));
}

TEST_F(X32SimFaultsTest, AnswersFromAnotherSourcePort) {
    setFaults([](SimFaults& f) { f.otherSourcePort = true; });
    ASSERT_TRUE(client->ask(xinfo));
    const quint16 from = client->datagrams().front().fromPort;
    EXPECT_NE(from, 0);
    EXPECT_NE(from, sim->port());
}

// Texts of a peer that is no console: every text it sends, however it is asked for.
TEST_F(X32SimFaultsTest, LongTextsRepeatEveryText) {
    setFaults([](SimFaults& f) { f.longTexts = 10000; });
    const auto info = client->ask(xinfo);
    ASSERT_TRUE(info);
    ASSERT_EQ(info->arguments.size(), 4u);
    EXPECT_TRUE(info->arguments[1].stringValue()->startsWith(QStringLiteral("X32-SimX32-Sim")));
    const auto name = client->ask(QStringLiteral("/ch/01/config/name"));
    ASSERT_TRUE(name);
    for (const auto& text :
         {info->arguments[1], info->arguments[2], info->arguments[3], name->arguments[0]})
        EXPECT_EQ(text.stringValue()->size(), 10000);
    // Numbers stay numbers.
    EXPECT_EQ(client->ask(QStringLiteral("/ch/01/mix/fader"))->arguments[0].kind(),
              OSCArgument::Kind::Float);
}

TEST_F(X32SimFaultsTest, GarbageRepliesDoNotDecode) {
    setFaults([](SimFaults& f) { f.garbage = true; });
    client->send(OSCMessage(xinfo));
    ASSERT_TRUE(waitUntil([&] { return !client->datagrams().empty(); }));
    const auto datagram = client->datagrams().front();
    EXPECT_FALSE(datagram.bytes.isEmpty());
    EXPECT_TRUE(datagram.messages.empty());
}
