// Writes, confirmations, synchronisation and polling against the console simulator, judged by
// what reaches the simulator's socket.
#include "ConsoleRig.h"
#include "X32Kit/console/X32Console.h"
#include "support/MirrorCheck.h"
#include "support/RawWrite.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace x32;
using x32::test::busiestWindow;
using x32::test::spin;
using x32::test::waitUntil;

namespace {

using Fixture = x32::test::ConsoleRig;

// The console stays connected through a silence of several seconds, so that writes and queries
// to a silent simulator can be counted.
X32Console::Timing outboundTiming() {
    X32Console::Timing t = Fixture::fastTiming();
    t.silenceOnline = 5.0;
    return t;
}

const QString fader1 = QStringLiteral("/ch/01/mix/fader");
const QString gateThr1 = QStringLiteral("/ch/01/gate/thr"); // routed, but polled only once loaded

} // namespace

TEST(X32ConsoleOutbound, ContinuousValuesCoalescePerAddress) {
    Fixture f(outboundTiming());
    f.connectAndSync();
    StripState& ch1 = *f.console->channels()[0];
    f.sim.clearReceived();
    f.console->setFader(ch1, 0.2f);
    f.console->setFader(ch1, 0.3f);
    f.console->setFader(ch1, 0.4f);
    f.console->setOn(*f.console->channels()[1], false); // another address: leaves at once
    ASSERT_TRUE(waitUntil([&] { return !f.writes(fader1).empty(); }));
    spin(60);
    const auto faders = f.writes(fader1);
    ASSERT_EQ(faders.size(), 1u);
    EXPECT_EQ(faders[0].message.arguments.front(), OSCArgument(0.4f));
    const auto ons = f.writes(QStringLiteral("/ch/02/mix/on"));
    ASSERT_EQ(ons.size(), 1u);
    EXPECT_LT(ons[0].time, faders[0].time);
    EXPECT_NEAR(*f.sim.value(fader1)->floatValue(), 0.4f, 1e-3); // on the console's steps
}

TEST(X32ConsoleOutbound, ImmediateWriteSupersedesPendingValue) {
    Fixture f(outboundTiming());
    f.connectAndSync();
    f.sim.clearReceived();
    f.console->setFader(*f.console->channels()[0], 0.3f);
    RawWrite::send(*f.console, OSCMessage(fader1, {OSCArgument(0.9f)}));
    spin(100);
    const auto faders = f.writes(fader1);
    ASSERT_EQ(faders.size(), 1u);
    EXPECT_EQ(faders[0].message.arguments.front(), OSCArgument(0.9f));
}

TEST(X32ConsoleOutbound, ReconnectInsideTheWindowSendsNothing) {
    Fixture f(outboundTiming());
    f.connectAndSync();
    f.sim.clearReceived();
    f.console->setFader(*f.console->channels()[0], 0.3f);
    f.console->connect();
    ASSERT_TRUE(waitUntil([&] { return f.console->state().isOnline(); }));
    spin(100);
    EXPECT_TRUE(f.writes(fader1).empty());
}

// A console that stays connected but answers nothing leaves a write unconfirmed: it is asked
// about every confirmation interval for as long as the silence lasts, never sent again for want
// of an answer, and still shown; the first answer, agreeing, ends the record.
TEST(X32ConsoleOutbound, UnansweredWriteIsAskedUntilTheConsoleAnswers) {
    Fixture f(outboundTiming());
    f.connectAndSync();
    StripState& ch1 = *f.console->channels()[0];
    f.setSilent(true);
    f.sim.clearReceived();
    f.console->setProcessing(ch1, Processing::gateThreshold(), 0.5f);
    // The first query after 0.08 s, then every 0.1 s: more than a given-up write would have had
    // (five, and six of a synchronisation).
    EXPECT_TRUE(waitUntil([&] { return f.queries(gateThr1) >= 15; }, 3000));
    EXPECT_FALSE(f.console->isSyncing());
    EXPECT_EQ(f.writes(gateThr1).size(), 1u);
    EXPECT_EQ(ch1.processing().value(Processing::gateThreshold()), 0.5f);
    EXPECT_TRUE(f.console->state().isOnline());

    f.setSilent(false);
    const auto agreed = [&] {
        const int asked = f.queries(gateThr1);
        spin(300); // three confirmation intervals
        return f.queries(gateThr1) == asked;
    };
    EXPECT_TRUE(waitUntil(agreed, 3000));
    EXPECT_EQ(f.writes(gateThr1).size(), 1u);
    EXPECT_NEAR(*f.sim.value(gateThr1)->floatValue(), 0.5f, 0.006f);
    EXPECT_NEAR(ch1.processing().value(Processing::gateThreshold()), 0.5f, 0.006f);
}

TEST(X32ConsoleOutbound, DisagreeingConsoleGetsTheValueAgainThenWins) {
    // The console's final answer comes about 0.1 s after the last resend here; the echo window
    // must be shorter to let it through (with the real timings it comes after 0.8 s).
    X32Console::Timing t = outboundTiming();
    t.echoWindow = 0.05;
    Fixture f(t);
    f.connectAndSync();
    StripState& ch1 = *f.console->channels()[0];
    SimFaults faults;
    faults.disagree = {gateThr1};
    f.sim.setFaults(faults);
    const float consoleValue = *f.sim.value(gateThr1)->floatValue();
    f.sim.clearReceived();
    f.log.clear();
    f.console->setProcessing(ch1, Processing::gateThreshold(), 0.5f);
    EXPECT_EQ(ch1.processing().value(Processing::gateThreshold()), 0.5f);
    // The written value goes out again after each contradiction, three times; the fourth
    // contradiction is accepted.
    ASSERT_TRUE(waitUntil(
        [&] { return ch1.processing().value(Processing::gateThreshold()) == consoleValue; }, 3000));
    EXPECT_EQ(f.writes(gateThr1).size(), 4u);
    EXPECT_EQ(f.log.filter(QStringLiteral("resend ")).size(), 3);
    EXPECT_EQ(f.log.filter(QStringLiteral("resend ")).front(),
              QStringLiteral("resend /ch/01/gate/thr ,f 0.5000"));
}

// Fader moves made while the link loses datagrams in the simulator's fixed pattern. Lost queries
// and replies cost a move nothing: it is asked again until the console answers, and sent again
// only when the answer contradicts it, three times at most. So every move is on the console and
// in the mirror within the console's minute, unless the link lost all four of its sends; then, as
// for a move the console refuses, the mirror ends at the console's value.
TEST(X32ConsoleOutbound, FaderMovesUnderLossEndOnTheConsole) {
    const struct {
        double loss;
        bool refuseOne;
    } rows[] = {{0.3, true}, {0.6, false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.loss);
        X32Console::Timing t = outboundTiming();
        t.retrySlack = 0.05;
        // The console's confirmation intervals forty times as fast: its minute is 1.5 s here.
        t.confirmFirst = 0.02;
        t.confirmEvery = 0.025;
        t.echoWindow = 0.01; // a move's last answer comes one first query after its last resend
        const double minute = 60 * t.confirmEvery;
        Fixture f(t);
        f.connectAndSync();
        SimFaults faults;
        faults.dropShare = row.loss;
        if (row.refuseOne) faults.disagree = {x32::test::refusedFader()};
        f.sim.setFaults(faults);
        f.sim.clearReceived();
        struct Move {
            StripState* strip;
            float value;
            std::optional<double> landed; // seconds after the move
        };
        std::vector<Move> moves;
        for (int n = 1; n <= 16; ++n) {
            const float held = *f.sim.value(f.ch(n).paths().fader)->floatValue();
            moves.push_back({&f.ch(n), held > 0.5f ? held - 0.3f : held + 0.3f, {}});
            f.console->setFader(f.ch(n), moves.back().value);
        }
        QElapsedTimer sinceMoves;
        sinceMoves.start();

        const auto near = [](float a, float b) { return std::fabs(a - b) < 1e-3f; };
        // Every send of the move to `address` lost on the way, and the console asked no more.
        const auto allSendsLost = [&](const QString& address) {
            const auto sent = f.writes(address);
            return sent.size() == 4u &&
                   std::all_of(sent.begin(), sent.end(), [](const auto& r) { return r.dropped; });
        };
        const auto settled = [&](Move& move) {
            const QString& address = move.strip->paths().fader;
            const float held = *f.sim.value(address)->floatValue();
            if (near(held, move.value) && near(move.strip->fader(), move.value)) {
                if (!move.landed) move.landed = double(sinceMoves.elapsed()) / 1000.0;
                return true;
            }
            return (faults.disagree.contains(address) || allSendsLost(address)) &&
                   near(move.strip->fader(), held);
        };
        QStringList unsettled;
        waitUntil(
            [&] {
                unsettled.clear();
                for (Move& move : moves)
                    if (!settled(move)) unsettled << move.strip->paths().fader;
                return unsettled.isEmpty();
            },
            ConsoleTiming::milliseconds(2 * minute));
        EXPECT_TRUE(unsettled.isEmpty()) << unsettled.join(u' ').toStdString();
        for (const Move& move : moves) {
            const QString& address = move.strip->paths().fader;
            SCOPED_TRACE(address.toStdString());
            EXPECT_LE(f.writes(address).size(), 4u);
            if (move.landed) {
                EXPECT_LE(*move.landed, minute);
            }
        }
        if (row.refuseOne) {
            EXPECT_EQ(f.writes(x32::test::refusedFader()).size(), 4u);
        }
        EXPECT_TRUE(f.console->state().isOnline());
    }
}

TEST(X32ConsoleOutbound, RepliesAreComparedWithTheWrittenValue) {
    struct Row {
        const char* name;
        OSCMessage written;
        OSCArgument contradicts;
        OSCArgument agrees;
    };
    const std::vector<Row> rows = {
        {"int", OSCMessage(QStringLiteral("/ch/01/gate/on"), {OSCArgument(std::int32_t(1))}),
         OSCArgument(1.6f), OSCArgument(1.2f)},
        {"float", OSCMessage(gateThr1, {OSCArgument(0.5f)}), OSCArgument(0.52f),
         OSCArgument(0.5055f)},
        {"string",
         OSCMessage(QStringLiteral("/-show/showfile/scene/007/name"),
                    {OSCArgument(QStringLiteral("Kick"))}),
         OSCArgument(QStringLiteral("kick")), OSCArgument(QStringLiteral("Kick"))},
    };
    // Addresses that polling does not ask, so every query seen is the confirmation's.
    Fixture f(outboundTiming());
    f.connectAndSync();
    f.setSilent(true); // replies are handed in below, once the written value has been asked for
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const QString& address = row.written.address;
        f.sim.clearReceived();
        f.log.clear();
        RawWrite::send(*f.console, row.written);
        ASSERT_TRUE(waitUntil([&] { return f.queries(address) >= 1; }));
        f.console->handle(OSCMessage(address, {row.contradicts}));
        EXPECT_EQ(f.log.filter(QStringLiteral("resend ")).size(), 1);
        ASSERT_TRUE(waitUntil([&] { return f.writes(address).size() == 2u; }));
        ASSERT_TRUE(waitUntil([&] { return f.queries(address) >= 2; }));
        f.console->handle(OSCMessage(address, {row.agrees}));
        // Confirmed: a later contradiction is no longer answered.
        f.console->handle(OSCMessage(address, {row.contradicts}));
        EXPECT_EQ(f.log.filter(QStringLiteral("resend ")).size(), 1);
    }
}

TEST(X32ConsoleOutbound, FreshConnectionSynchronisesEverythingPaced) {
    Fixture f(outboundTiming());
    ASSERT_TRUE(
        f.sim.setValue(QStringLiteral("/ch/12/config/name"), OSCArgument(QStringLiteral("Sax"))));
    ASSERT_TRUE(f.sim.setValue(QStringLiteral("/bus/03/mix/fader"), OSCArgument(0.25f)));
    ASSERT_TRUE(f.sim.setValue(QStringLiteral("/config/mute/4"), OSCArgument(std::int32_t(1))));
    f.console->connect();
    ASSERT_TRUE(waitUntil([&] { return f.console->isSyncing(); }, 3000));
    ASSERT_TRUE(waitUntil([&] { return !f.console->isSyncing(); }, 5000));

    // The queries of the synchronisation: 473, no more than 8 per 12 ms.
    std::vector<double> times;
    for (const auto& r : f.sim.receivedMessages())
        if (r.message.arguments.empty() && r.message.address != u"/xinfo" &&
            r.message.address != u"/info" && r.message.address != u"/xremote")
            times.push_back(r.time);
    ASSERT_GE(times.size(), 473u);
    EXPECT_GE(times[472] - times[0], 59 * 0.012 * 0.9);

    for (StripState* s : f.console->allStrips()) {
        SCOPED_TRACE(s->id().toStdString());
        const StripPaths& p = s->paths();
        EXPECT_EQ(f.sim.value(p.name)->stringValue(), s->name());
        EXPECT_EQ(f.sim.value(p.color)->intValue(), s->color());
        EXPECT_EQ(f.sim.value(p.fader)->floatValue(), s->fader());
        EXPECT_EQ(f.sim.value(p.on)->intValue(), s->on() ? 1 : 0);
        EXPECT_EQ(f.sim.value(p.solo)->intValue(), s->solo() ? 1 : 0);
        if (hasPan(s->kind())) {
            EXPECT_EQ(f.sim.value(p.pan)->floatValue(), s->pan());
        }
    }
    EXPECT_EQ(f.console->channels()[11]->name(), QStringLiteral("Sax"));
    EXPECT_NEAR(f.console->buses()[2]->fader(), 0.25f, 1e-3);
    for (int g = 1; g <= 6; ++g)
        EXPECT_EQ(f.console->muteGroups()[g - 1],
                  f.sim.value(QStringLiteral("/config/mute/%1").arg(g))->intValue() == 1);
    const auto scene = f.sim.value(QStringLiteral("/-show/prepos/current"))->intValue();
    EXPECT_EQ(f.console->currentScene(),
              *scene >= 0 ? std::optional<int>(int(*scene)) : std::nullopt);
}

TEST(X32ConsoleOutbound, UnansweredQueriesAreAskedSixTimesThenGivenUp) {
    X32Console::Timing t = outboundTiming();
    t.retrySlack = 0.05;
    Fixture f(t);
    f.connectAndSync();
    f.setSilent(true);
    f.sim.clearReceived();
    f.log.clear();
    const QString name42 = QStringLiteral("/-show/showfile/scene/042/name");
    const QString current = QStringLiteral("/-show/prepos/current");
    // Counted when the synchronisation gives up: the poll asks on after that.
    int name42Queries = -1, currentQueries = -1;
    QObject::connect(f.console.get(), &X32Console::isSyncingChanged, [&] {
        if (f.console->isSyncing()) return;
        name42Queries = f.queries(name42);
        currentQueries = f.queries(current);
    });
    f.console->loadSceneNames();
    EXPECT_TRUE(f.console->isSyncing());
    ASSERT_TRUE(waitUntil([&] { return !f.console->isSyncing(); }, 4000));
    EXPECT_EQ(name42Queries, 6);
    EXPECT_EQ(currentQueries, 6);
    const QStringList gaveUp = f.log.filter(QStringLiteral("sync: "));
    ASSERT_EQ(gaveUp.size(), 1);
    EXPECT_EQ(gaveUp.front(),
              QStringLiteral("sync: no reply for 101 address(es), e.g. /-show/prepos/current, "
                             "/-show/showfile/scene/000/name, /-show/showfile/scene/001/name"));
    // Given up, they are still asked, a poll's worth at a time, until the console answers.
    EXPECT_TRUE(waitUntil([&] { return f.queries(name42) >= 8 && f.queries(current) >= 8; }, 3000));
}

TEST(X32ConsoleOutbound, LoadedSendsAndProcessingJoinTheFullList) {
    Fixture f(outboundTiming());
    f.connectAndSync();
    StripState& ch1 = *f.console->channels()[0];
    ASSERT_TRUE(f.sim.setValue(QStringLiteral("/auxin/02/mix/03/level"), OSCArgument(0.625f)));
    f.console->requestSends(0);
    f.console->requestSends(17);
    EXPECT_FALSE(f.console->isSyncing());
    f.console->requestSends(3);
    f.console->loadProcessing(ch1);
    ASSERT_TRUE(waitUntil([&] { return !f.console->isSyncing(); }, 4000));
    EXPECT_EQ(f.console->auxIns()[1]->sends()[2], 0.625f);
    EXPECT_TRUE(ch1.processing().isLoaded());
    const auto index = f.sim.value(QStringLiteral("/-ha/00/index"))->intValue();
    ASSERT_TRUE(index.has_value());
    EXPECT_EQ(ch1.processing().headamp(), std::optional<int>(int(*index)));
    const QString gainAddress =
        QStringLiteral("/headamp/%1/gain").arg(*index, 3, 10, QLatin1Char('0'));
    EXPECT_EQ(ch1.processing().value(Processing::headampGain()),
              *f.sim.value(gainAddress)->floatValue());
    EXPECT_EQ(ch1.processing().value(Processing::gateThreshold()),
              *f.sim.value(gateThr1)->floatValue());

    f.sim.clearReceived();
    f.console->refresh();
    ASSERT_TRUE(waitUntil([&] { return !f.console->isSyncing(); }, 4000));
    EXPECT_GE(f.queries(QStringLiteral("/fxrtn/08/mix/03/level")), 1);
    EXPECT_GE(f.queries(gateThr1), 1);
    EXPECT_GE(f.queries(gainAddress), 1);
    EXPECT_EQ(f.queries(QStringLiteral("/ch/01/mix/04/level")), 0);

    // A new connect forgets what was loaded.
    f.console->connect();
    ASSERT_TRUE(waitUntil([&] { return f.console->state().isOnline(); }));
    f.sim.clearReceived();
    ASSERT_TRUE(waitUntil([&] { return !f.console->isSyncing(); }, 4000));
    f.console->refresh();
    ASSERT_TRUE(waitUntil([&] { return !f.console->isSyncing(); }, 4000));
    EXPECT_EQ(f.queries(QStringLiteral("/fxrtn/08/mix/03/level")), 0);
}

TEST(X32ConsoleOutbound, PollingWalksTheListEightAtATimeAfterTheSync) {
    Fixture f(outboundTiming());
    f.console->connect();
    ASSERT_TRUE(waitUntil([&] { return f.console->isSyncing(); }, 3000));
    ASSERT_TRUE(waitUntil([&] { return !f.console->isSyncing(); }, 5000));
    // The poll timer has been due for a second, but it stood back while the synchronisation's
    // queries filled the pacer.
    EXPECT_EQ(f.queries(QStringLiteral("/dca/8/config/name")), 1);
    spin(200);
    QStringList queried;
    for (const auto& r : f.sim.receivedMessages())
        if (r.message.arguments.empty() && r.message.address != u"/xinfo" &&
            r.message.address != u"/info")
            queried << r.message.address;
    // The poll starts at the top of the list once the synchronisation has asked it all.
    const auto pollStart = queried.indexOf(QStringLiteral("/ch/01/config/name"), 1);
    ASSERT_GT(pollStart, 0);
    const QStringList polled = queried.mid(pollStart);
    ASSERT_GE(polled.size(), 16);
    const QStringList expected = {
        QStringLiteral("/ch/01/config/name"), QStringLiteral("/ch/01/config/color"),
        QStringLiteral("/ch/01/mix/fader"),   QStringLiteral("/ch/01/mix/on"),
        QStringLiteral("/-stat/solosw/01"),   QStringLiteral("/ch/01/mix/pan"),
        QStringLiteral("/ch/02/config/name"), QStringLiteral("/ch/02/config/color"),
        QStringLiteral("/ch/02/mix/fader"),   QStringLiteral("/ch/02/mix/on"),
        QStringLiteral("/-stat/solosw/02"),   QStringLiteral("/ch/02/mix/pan"),
        QStringLiteral("/ch/03/config/name"), QStringLiteral("/ch/03/config/color"),
        QStringLiteral("/ch/03/mix/fader"),   QStringLiteral("/ch/03/mix/on")};
    EXPECT_EQ(polled.mid(0, 16), expected);
}

// Every datagram to the console counts against the one pacing window, whatever sent it: the
// connect's own queries and subscriptions with the first synchronisation behind them, keep-alives
// (every 0.1 s here) beside full chunks of the poll (every 25 ms here), party frames, and the
// bursts that start and end a party.
TEST(X32ConsoleOutbound, NoTwelveMillisecondsCarryMoreThanEightDatagrams) {
    Fixture f;
    f.connectAndSync();
    f.console->startParty(PartyMode::wave);
    spin(500);
    f.console->stopParty();
    // The restore burst (three copies of two groups of 16), then the poll and keep-alives alone.
    const QString ch16On = QStringLiteral("/ch/16/mix/on");
    ASSERT_TRUE(waitUntil([&] { return f.writes(ch16On).size() >= 5; }));
    spin(300);

    std::vector<double> times;
    for (const auto& r : f.sim.receivedMessages())
        times.push_back(r.time);
    std::sort(times.begin(), times.end());
    ASSERT_GT(times.size(), 1000u);
    EXPECT_LE(busiestWindow(times), 8);
}

TEST(X32ConsoleOutbound, AWriteNeverWaitsBehindQueries) {
    // The poll held back, so the pacer carries only the queries asked here.
    X32Console::Timing timing = outboundTiming();
    timing.pollFirst = 600;
    timing.ioTick = 1.0;
    Fixture f(timing);
    f.connectAndSync();
    spin(100);
    f.sim.clearReceived();
    // A channel's processing asks for dozens of values; the mute is handed over right behind them.
    f.console->loadProcessing(f.ch(5));
    f.console->setOn(f.ch(1), false);
    const QString on1 = QStringLiteral("/ch/01/mix/on");
    ASSERT_TRUE(waitUntil([&] { return !f.writes(on1).empty(); }));
    int queriesFirst = 0;
    for (const auto& r : f.sim.receivedMessages()) {
        if (r.message.address == on1) break;
        queriesFirst += r.message.arguments.empty() && r.message.address.startsWith(u"/ch/05/");
    }
    // The first window's queries leave it a place: the mute goes in it, not a window later.
    EXPECT_GT(queriesFirst, 0);
    EXPECT_LT(queriesFirst, ConsoleTiming::queryChunk);
}
