// User commands, linked mirroring, the analyser and party mode, against the console simulator.
#include "ConsoleRig.h"
#include "X32Kit/console/ConsoleAddresses.h"
#include "X32Kit/console/ConsoleLinks.h"
#include "X32Kit/console/PartyRunner.h"
#include "X32Kit/console/X32Console.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QSignalSpy>

using namespace x32;
using x32::test::spin;
using x32::test::waitUntil;

namespace {

using Rig = x32::test::ConsoleRig;

OSCArgument i32(int v) {
    return OSCArgument(std::int32_t(v));
}
OSCArgument f32(float v) {
    return OSCArgument(v);
}
QString addr(const char* a) {
    return QString::fromUtf8(a);
}

QString channelAddress(int n, const char* leaf) {
    return QStringLiteral("/ch/%1/").arg(n, 2, 10, QLatin1Char('0')) + QString::fromUtf8(leaf);
}

// Each command is given twice in a row: a continuous one leaves as one coalesced datagram, an
// immediate one as two.
struct CommandCase {
    const char* name;
    std::function<void(X32Console&)> command;
    QString address; // empty: the command is refused
    std::optional<OSCArgument> sent;
    bool continuous = false;
    std::function<void(X32Console&)> check = {};
    // What onUserChange is given for an accepted command.
    std::function<LinkedChange(const X32Console&)> hooked = {};
};

std::vector<CommandCase> commandCases() {
    return {
        {"fader below 0 is clamped", [](X32Console& c) { c.setFader(*c.channels()[0], -0.2f); },
         addr("/ch/01/mix/fader"), f32(0), true,
         [](X32Console& c) { EXPECT_EQ(c.channels()[0]->fader(), 0.0f); },
         [](const X32Console& c) { return LinkedChange::fader(*c.channels()[0], 0); }},
        {"fader above 1 is clamped", [](X32Console& c) { c.setFader(*c.channels()[1], 1.3f); },
         addr("/ch/02/mix/fader"), f32(1), true,
         [](X32Console& c) { EXPECT_EQ(c.channels()[1]->fader(), 1.0f); },
         [](const X32Console& c) { return LinkedChange::fader(*c.channels()[1], 1); }},
        {"send level", [](X32Console& c) { c.setSend(*c.channels()[2], 7, 0.5f); },
         addr("/ch/03/mix/07/level"), f32(0.5f), true,
         [](X32Console& c) { EXPECT_EQ(c.channels()[2]->sends()[6], 0.5f); },
         [](const X32Console& c) { return LinkedChange::send(*c.channels()[2], 7, 0.5f); }},
        {"send of a bus strip", [](X32Console& c) { c.setSend(*c.buses()[0], 1, 0.5f); }, {}, {}},
        {"send to bus 0", [](X32Console& c) { c.setSend(*c.channels()[0], 0, 0.5f); }, {}, {}},
        {"send to bus 17", [](X32Console& c) { c.setSend(*c.channels()[0], 17, 0.5f); }, {}, {}},
        {"pan of main", [](X32Console& c) { c.setPan(*c.main(), 0.25f); }, addr("/main/st/mix/pan"),
         f32(0.25f), true, [](X32Console& c) { EXPECT_EQ(c.main()->pan(), 0.25f); },
         [](const X32Console& c) { return LinkedChange::pan(*c.main(), 0.25f); }},
        {"pan of a matrix", [](X32Console& c) { c.setPan(*c.matrices()[0], 0.2f); }, {}, {}},
        {"pan of mono", [](X32Console& c) { c.setPan(*c.mono(), 0.2f); }, {}, {}},
        {"pan of a DCA", [](X32Console& c) { c.setPan(*c.dcas()[0], 0.2f); }, {}, {}},
        {"on", [](X32Console& c) { c.setOn(*c.channels()[4], false); }, addr("/ch/05/mix/on"),
         i32(0), false, [](X32Console& c) { EXPECT_FALSE(c.channels()[4]->on()); },
         [](const X32Console& c) { return LinkedChange::on(*c.channels()[4], false); }},
        {"solo", [](X32Console& c) { c.setSolo(*c.channels()[4], true); }, addr("/-stat/solosw/05"),
         i32(1), false, [](X32Console& c) { EXPECT_TRUE(c.anySolo()); },
         [](const X32Console& c) { return LinkedChange::solo(*c.channels()[4], true); }},
        {"clear solos", [](X32Console& c) { c.clearSolos(); }, addr("/-action/clearsolo"), i32(1),
         false,
         [](X32Console& c) {
             EXPECT_FALSE(c.anySolo());
             EXPECT_FALSE(c.channels()[4]->solo());
         },
         [](const X32Console&) { return LinkedChange::clearSolos(); }},
        {"mute group 6", [](X32Console& c) { c.setMuteGroup(6, true); }, addr("/config/mute/6"),
         i32(1), false, [](X32Console& c) { EXPECT_TRUE(c.muteGroups()[5]); },
         [](const X32Console&) { return LinkedChange::muteGroup(6, true); }},
        {"mute group 7", [](X32Console& c) { c.setMuteGroup(7, true); }, {}, {}},
        {"scene 100", [](X32Console& c) { c.recallScene(100); }, {}, {}},
        {"scene -1", [](X32Console& c) { c.recallScene(-1); }, {}, {}},
        {"processing value",
         [](X32Console& c) {
             c.setProcessing(*c.channels()[0], Processing::gateThreshold(), 0.502f);
         },
         addr("/ch/01/gate/thr"), f32(Processing::gateThreshold().quantize(0.502f)), true,
         [](X32Console& c) {
             EXPECT_EQ(c.channels()[0]->processing().value(Processing::gateThreshold()),
                       Processing::gateThreshold().quantize(0.502f));
         },
         [](const X32Console& c) {
             return LinkedChange::processing(*c.channels()[0], Processing::gateThreshold(),
                                             Processing::gateThreshold().quantize(0.502f));
         }},
        {"processing NaN",
         [](X32Console& c) {
             c.setProcessing(*c.channels()[0], Processing::band(1, 4).gain, std::nanf(""));
         },
         {},
         {}},
        {"processing choice",
         [](X32Console& c) { c.setProcessing(*c.buses()[1], Processing::dynRatio(), 7.4f); },
         addr("/bus/02/dyn/ratio"),
         i32(7),
         false,
         {},
         [](const X32Console& c) {
             return LinkedChange::processing(*c.buses()[1], Processing::dynRatio(), 7);
         }},
        {"scene 99",
         [](X32Console& c) { c.recallScene(99); },
         addr("/-action/goscene"),
         i32(99),
         false,
         {},
         [](const X32Console&) { return LinkedChange::recallScene(99); }},
    };
}

} // namespace

TEST(X32ConsoleCommands, EachCommandChangesSendsAndReports) {
    Rig r;
    r.connectAndSync();
    for (const CommandCase& row : commandCases()) {
        SCOPED_TRACE(row.name);
        r.sim.clearReceived();
        r.hooked.clear();
        row.command(*r.console);
        row.command(*r.console);
        if (row.address.isEmpty()) {
            spin(50);
            EXPECT_TRUE(r.hooked.empty());
            continue;
        }
        const size_t expected = row.continuous ? 1u : 2u;
        EXPECT_TRUE(waitUntil([&] { return r.writes(row.address).size() >= expected; }));
        spin(40); // a second datagram of a continuous value would leave by now
        const auto sent = r.writes(row.address);
        ASSERT_EQ(sent.size(), row.continuous ? 1u : 2u);
        EXPECT_EQ(sent.front().message.arguments.front(), *row.sent);
        ASSERT_EQ(r.hooked.size(), 2u);
        EXPECT_EQ(r.hooked.front(), row.hooked(*r.console));
        if (row.check) row.check(*r.console);
    }
}

TEST(X32ConsoleCommands, SolosClearedRightAfterSoloingStayCleared) {
    Rig r;
    r.connectAndSync();
    const QString solo = QStringLiteral("/-stat/solosw/05");
    r.console->setSolo(r.ch(5), true);
    ASSERT_TRUE(waitUntil([&] { return r.sim.value(solo) == i32(1); }));
    r.console->clearSolos(); // before the solo was confirmed
    spin(800);               // past every confirmation of the solo
    EXPECT_EQ(r.sim.value(solo), i32(0));
    EXPECT_EQ(r.writesOf(solo, i32(1)), 1);
    EXPECT_FALSE(r.ch(5).solo());
}

TEST(X32ConsoleCommands, NothingHappensUnlessConnected) {
    X32Console c(QUuid::createUuid(), QString(), QStringLiteral(" "), 10023, false, false);
    int hooks = 0;
    c.setOnUserChange([&](X32Console&, const LinkedChange&) { ++hooks; });
    c.connect(); // fails: "Can't find"
    ASSERT_TRUE(waitUntil([&] { return c.state().kind() == ConnectionState::Kind::failed; }));
    for (const CommandCase& row : commandCases())
        row.command(c);
    c.startParty(PartyMode::wave);
    c.startRTA(*c.channels()[0]);
    EXPECT_EQ(hooks, 0);
    EXPECT_EQ(c.channels()[1]->fader(), 0.0f);
    EXPECT_TRUE(c.channels()[4]->on());
    EXPECT_FALSE(c.muteGroups()[5]);
    EXPECT_FALSE(c.channels()[0]->processing().isLoaded());
    EXPECT_EQ(c.partyMode(), std::nullopt);
}

TEST(X32ConsoleCommands, HeadampParametersGoThroughTheHeadamp) {
    Rig r;
    r.connectAndSync();
    StripState& ch1 = r.ch(1);
    // Without the headamp index nothing happens.
    r.console->setProcessing(ch1, Processing::headampGain(), 0.5f);
    EXPECT_TRUE(r.hooked.empty());
    EXPECT_FALSE(ch1.processing().isLoaded());

    ASSERT_TRUE(r.sim.setValue(QStringLiteral("/-ha/00/index"), i32(9)));
    r.console->loadProcessing(ch1);
    ASSERT_TRUE(waitUntil([&] { return ch1.processing().headamp() == 9; }));
    ASSERT_TRUE(waitUntil([&] { return !r.console->isSyncing(); }, 4000));
    r.sim.clearReceived();
    r.console->setProcessing(ch1, Processing::headampGain(), 0.5f);
    r.console->setProcessing(ch1, Processing::phantom(), 1.0f);
    EXPECT_TRUE(
        waitUntil([&] { return r.writes(QStringLiteral("/headamp/009/gain")).size() == 1; }));
    spin(40);
    EXPECT_EQ(r.writes(QStringLiteral("/headamp/009/gain")).size(), 1u);
    EXPECT_EQ(r.writesOf(QStringLiteral("/headamp/009/phantom"), i32(1)), 1);
    EXPECT_EQ(ch1.processing().value(Processing::phantom()), 1.0f);
    ASSERT_EQ(r.hooked.size(), 1u); // phantom power is never mirrored
    EXPECT_EQ(r.hooked.front(),
              LinkedChange::headampGain(ch1, Processing::headampGain().quantize(0.5f)));
}

TEST(X32ConsoleCommands, LinkedConsolesMirrorChanges) {
    Rig a;
    Rig b;
    ASSERT_TRUE(a.sim.setValue(QStringLiteral("/-ha/02/index"), i32(20)));
    ASSERT_TRUE(b.sim.setValue(QStringLiteral("/-ha/02/index"), i32(21)));
    a.connectAndSync();
    b.connectAndSync();
    ConsoleLinks links;
    links.add(*a.console);
    links.add(*b.console);
    a.console->setIsLinked(true);
    b.console->setIsLinked(true);

    a.console->setFader(a.ch(2), 0.6f);
    a.console->setOn(a.ch(3), false);
    a.console->setSolo(a.ch(4), true);
    EXPECT_EQ(b.ch(2).fader(), 0.6f);
    EXPECT_FALSE(b.ch(3).on());
    EXPECT_TRUE(b.console->anySolo());
    a.console->clearSolos();
    EXPECT_FALSE(b.console->anySolo());
    ASSERT_TRUE(
        waitUntil([&] { return b.writes(QStringLiteral("/ch/02/mix/fader")).size() == 1; }));
    EXPECT_EQ(b.writes(QStringLiteral("/ch/02/mix/fader")).front().message.arguments.front(),
              f32(0.6f));
    EXPECT_EQ(b.sim.value(QStringLiteral("/ch/03/mix/on")), i32(0));
    // A mirrored change is not mirrored back: the source sent each value once.
    spin(60);
    EXPECT_EQ(a.writes(QStringLiteral("/ch/02/mix/fader")).size(), 1u);
    EXPECT_EQ(a.writes(QStringLiteral("/ch/03/mix/on")).size(), 1u);
    EXPECT_EQ(a.writes(QStringLiteral("/-action/clearsolo")).size(), 1u);

    // A headamp gain waits on the other console until its headamp index is known.
    a.console->loadProcessing(a.ch(3));
    ASSERT_TRUE(waitUntil([&] { return a.ch(3).processing().headamp() == 20; }));
    EXPECT_EQ(b.ch(3).processing().headamp(), std::nullopt);
    const float gain = Processing::headampGain().quantize(0.75f);
    a.console->setProcessing(a.ch(3), Processing::headampGain(), 0.75f);
    ASSERT_TRUE(waitUntil([&] { return b.ch(3).processing().headamp() == 21; }));
    ASSERT_TRUE(
        waitUntil([&] { return b.sim.value(QStringLiteral("/headamp/021/gain")) == f32(gain); }));
    EXPECT_EQ(b.ch(3).processing().value(Processing::headampGain()), gain);

    // Changes that cannot be applied are ignored: a headamp gain of a strip without a headamp,
    // a strip the console does not have.
    b.sim.clearReceived();
    b.console->applyLinked(LinkedChange::headampGain(*b.console->auxIns()[0], 0.5f));
    LinkedChange beyond = LinkedChange::fader(b.ch(32), 0.5f);
    beyond.number = 33;
    b.console->applyLinked(beyond);
    spin(60);
    for (const auto& rec : b.sim.receivedMessages())
        EXPECT_TRUE(rec.message.arguments.empty() || rec.message.address == u"/meters")
            << rec.message.description().toStdString();
}

TEST(X32ConsoleCommands, AnalyserSelectsTheStripAndGivesTheSelectionBack) {
    Rig r;
    ASSERT_TRUE(r.sim.setValue(QStringLiteral("/-stat/selidx"), i32(5)));
    r.connectAndSync();
    QSignalSpy frames(r.console.get(), &X32Console::rtaFrames);
    r.console->startRTA(r.ch(1));
    r.console->startRTA(*r.console->main());
    ASSERT_TRUE(waitUntil([&] { return frames.count() >= 2; }, 3000));
    EXPECT_EQ(frames.front().front().value<QList<float>>().size(), 100);
    EXPECT_EQ(r.writesOf(QStringLiteral("/-stat/selidx"), i32(0)), 1);
    EXPECT_EQ(r.writesOf(QStringLiteral("/-stat/selidx"), i32(70)), 1);
    EXPECT_GE(r.sim.meterSubscriberCount(QStringLiteral("/meters/15")), 1);
    EXPECT_TRUE(r.hooked.empty());
    // Only frames of exactly 100 bands are published.
    const auto before = frames.count();
    r.console->handle(OSCMessage(QStringLiteral("/meters/15"), {OSCArgument(QByteArray(202, 0))}));
    EXPECT_EQ(frames.count(), before);
    r.console->handle(OSCMessage(QStringLiteral("/meters/15"), {OSCArgument(QByteArray(404, 0))}));
    EXPECT_EQ(frames.count(), before + 1);

    r.console->stopRTA();
    ASSERT_TRUE(
        waitUntil([&] { return r.writesOf(QStringLiteral("/-stat/selidx"), i32(5)) == 1; }));
    spin(100);
    frames.clear();
    spin(200);
    EXPECT_EQ(frames.count(), 0);
}

TEST(X32ConsolePartyMath, WaveAndAlternatePatterns) {
    const double t = 2.0 * 880000000; // a whole multiple of 2 s
    EXPECT_NEAR(PartyRunner::faderValue(PartyMode::wave, 0, t), 0.5f, 1e-4);
    EXPECT_NEAR(PartyRunner::faderValue(PartyMode::wave, 4, t), 0.0f, 1e-4);
    EXPECT_NEAR(PartyRunner::faderValue(PartyMode::wave, 0, t + 0.5), 1.0f, 1e-4);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(PartyRunner::faderValue(PartyMode::alternate, i, t + 0.1), i % 2 == 0 ? 1 : 0);
        EXPECT_EQ(PartyRunner::faderValue(PartyMode::alternate, i, t + 0.6), i % 2 == 0 ? 0 : 1);
    }
    EXPECT_EQ(identifier(PartyMode::alternate), QStringLiteral("alternate"));
    EXPECT_EQ(parsePartyMode(QStringLiteral("wave")), PartyMode::wave);
    EXPECT_EQ(parsePartyMode(QStringLiteral("Wave")), std::nullopt);
}

TEST(X32ConsoleParty, StartSwitchAndStopRestoresTheSnapshot) {
    Rig r;
    r.connectAndSync();
    r.console->setFader(r.ch(1), 0.3f);
    r.console->setOn(r.ch(2), false);
    spin(60);
    r.sim.clearReceived();
    r.console->startParty(PartyMode::wave);
    r.console->startParty(PartyMode::wave);
    r.console->startParty(PartyMode::alternate);
    EXPECT_EQ(r.console->partyMode(), PartyMode::alternate);
    EXPECT_FALSE(r.ch(1).on());
    // One mute burst of two copies; frames move the faders.
    EXPECT_TRUE(waitUntil([&] { return r.writes(channelAddress(1, "mix/fader")).size() >= 2; }));
    EXPECT_EQ(r.writesOf(channelAddress(16, "mix/on"), i32(0)), 2);
    EXPECT_TRUE(r.ch(1).fader() == 0.0f || r.ch(1).fader() == 1.0f);
    EXPECT_TRUE(r.hooked.size() == 2u); // only the two commands before the party

    r.sim.clearReceived();
    r.console->stopParty();
    EXPECT_EQ(r.console->partyMode(), std::nullopt);
    EXPECT_EQ(r.ch(1).fader(), 0.3f);
    EXPECT_TRUE(r.ch(1).on());
    EXPECT_FALSE(r.ch(2).on());
    ASSERT_TRUE(waitUntil([&] { return r.writesOf(channelAddress(16, "mix/on"), i32(1)) == 3; }));
    EXPECT_EQ(r.writesOf(channelAddress(1, "mix/fader"), f32(0.3f)), 3);
    EXPECT_EQ(r.writesOf(channelAddress(2, "mix/on"), i32(0)), 3);
    EXPECT_NEAR(*r.sim.value(channelAddress(1, "mix/fader"))->floatValue(), 0.3f, 1e-3);
    EXPECT_EQ(r.sim.value(channelAddress(1, "mix/on")), i32(1));
    EXPECT_EQ(r.sim.value(channelAddress(2, "mix/on")), i32(0));

    // Stopping again sends nothing.
    spin(100);
    r.sim.clearReceived();
    r.console->stopParty();
    spin(60);
    EXPECT_TRUE(r.writes(channelAddress(1, "mix/fader")).empty());
}

TEST(X32ConsoleParty, StoppedWhileSilentIsRestoredAtTheNextAnswer) {
    Rig r;
    r.connectAndSync();
    const float before = r.ch(5).fader();
    r.console->startParty(PartyMode::wave);
    spin(100);
    r.setSilent(true);
    ASSERT_TRUE(waitUntil([&] { return r.console->state() == ConnectionState::noResponse(); }));
    r.console->stopParty();
    EXPECT_EQ(r.console->partyMode(), std::nullopt);
    r.sim.clearReceived();
    r.setSilent(false);
    ASSERT_TRUE(waitUntil([&] { return r.console->state().isOnline(); }));
    ASSERT_TRUE(
        waitUntil([&] { return r.writesOf(channelAddress(5, "mix/fader"), f32(before)) == 2; }));
    EXPECT_EQ(r.ch(5).fader(), before);
}

TEST(X32ConsoleParty, SceneRecallEndsThePartyWithoutRestoring) {
    Rig r;
    r.connectAndSync();
    r.console->startParty(PartyMode::alternate);
    spin(100);
    r.sim.clearReceived();
    r.console->recallScene(1);
    EXPECT_EQ(r.console->partyMode(), std::nullopt);
    spin(200);
    EXPECT_EQ(r.writesOf(channelAddress(1, "mix/on"), i32(1)), 0);
    EXPECT_LE(r.writes(channelAddress(1, "mix/fader")).size(), 1u); // a frame already queued
}

TEST(X32ConsoleParty, RecalledSceneKeepsItsFadersAndMutes) {
    Rig r;
    r.connectAndSync();
    std::vector<std::optional<OSCArgument>> sceneOn; // scene 20 keeps the on states
    for (int n = 1; n <= 16; ++n)
        sceneOn.push_back(r.sim.value(channelAddress(n, "mix/on")));
    r.console->startParty(PartyMode::wave);
    spin(60);                   // frames on their way, the mutes not yet confirmed
    r.console->recallScene(20); // changeover: every fader down
    spin(1000);                 // past the re-read and every confirmation
    for (int n = 1; n <= 16; ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(r.sim.value(channelAddress(n, "mix/fader")), f32(0));
        EXPECT_EQ(r.sim.value(channelAddress(n, "mix/on")), sceneOn[size_t(n - 1)]);
    }
    EXPECT_TRUE(waitUntil([&] { return r.ch(16).fader() == 0.0f; }, 10000)); // read back
}

TEST(X32ConsoleParty, QuitAndDisconnectRestoreFiveTimesFirst) {
    for (const bool quit : {true, false}) {
        SCOPED_TRACE(quit ? "quit" : "disconnect");
        Rig r;
        r.connectAndSync();
        const float before = r.ch(1).fader();
        r.console->startParty(PartyMode::wave);
        spin(100);
        r.sim.clearReceived();
        QElapsedTimer took;
        took.start();
        if (quit) {
            r.console->stopPartyBeforeQuit();
            EXPECT_GE(took.elapsed(), 90); // 5 copies × 2 groups × 10 ms, sent before returning
        } else {
            r.console->disconnect();
            EXPECT_EQ(r.console->state(), ConnectionState::disconnected());
        }
        EXPECT_EQ(r.console->partyMode(), std::nullopt);
        ASSERT_TRUE(
            waitUntil([&] { return r.writesOf(channelAddress(16, "mix/on"), i32(1)) == 5; }, 1000));
        EXPECT_EQ(r.writesOf(channelAddress(1, "mix/fader"), f32(before)), 5);
    }
}

// The restore burst's writes to a console that stays connected but answers nothing are asked
// about every confirmation interval, past the twelve queries a given-up write had, and never sent
// beyond the burst's copies for want of an answer; the first answers, agreeing, end them.
TEST(X32ConsoleParty, UnansweredBurstWriteIsAskedUntilTheConsoleAnswers) {
    X32Console::Timing t = Rig::fastTiming();
    t.silenceOnline = 8.0;
    Rig r(t);
    r.connectAndSync();
    r.console->startParty(PartyMode::wave);
    spin(100);
    r.setSilent(true);
    r.sim.clearReceived();
    r.console->stopParty();
    const QString ch7On = channelAddress(7, "mix/on"), ch7Fader = channelAddress(7, "mix/fader");
    // The first query after 0.08 s, then every 0.1 s (the 32 records of the burst take four poll
    // ticks of eight).
    EXPECT_TRUE(
        waitUntil([&] { return r.queries(ch7On) >= 24 && r.queries(ch7Fader) >= 24; }, 5000));
    EXPECT_EQ(r.writes(ch7On).size(), 3u);
    EXPECT_EQ(r.writes(ch7Fader).size(), 3u);
    EXPECT_TRUE(r.console->state().isOnline());

    r.setSilent(false);
    // Confirmed: only the background poll asks again, once a pass (1.5 s here).
    const auto agreed = [&] {
        const int asked = r.queries(ch7On) + r.queries(ch7Fader);
        spin(300);
        return r.queries(ch7On) + r.queries(ch7Fader) <= asked + 1;
    };
    EXPECT_TRUE(waitUntil(agreed, 3000));
    EXPECT_EQ(r.writes(ch7On).size(), 3u);
}

// The pauses of a burst are timers, not sleeps on the I/O queue: a write given while the restore
// burst is under way leaves before the burst ends.
TEST(X32ConsoleParty, BurstLeavesRoomForOtherWork) {
    Rig r;
    r.connectAndSync();
    r.console->startParty(PartyMode::wave);
    spin(100);
    r.sim.clearReceived();
    r.console->stopParty(); // 3 copies of 2 groups, 10 ms after each group
    r.console->setOn(r.ch(20), false);
    ASSERT_TRUE(waitUntil([&] { return r.writesOf(channelAddress(16, "mix/on"), i32(1)) == 3; }));
    const auto burst = r.writes(channelAddress(16, "mix/on"));
    const auto write = r.writes(channelAddress(20, "mix/on"));
    ASSERT_EQ(write.size(), 1u);
    EXPECT_LT(write[0].time, burst.back().time);
}
