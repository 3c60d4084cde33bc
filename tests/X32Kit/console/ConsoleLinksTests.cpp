// Linked consoles against the console simulator: a change reaches a linked console that is still
// connecting once it has answered, and never one that is disconnected or failed.
#include "ConsoleRig.h"
#include "X32Kit/console/ConsoleLinks.h"
#include "X32Kit/console/X32Console.h"
#include "X32Kit/model/X32Types.h"

#include <gtest/gtest.h>

using namespace x32;
using x32::test::spin;
using x32::test::waitUntil;

using Rig = x32::test::ConsoleRig;

TEST(ConsoleLinks, ConnectingConsoleTakesTheLatestValuesAtItsFirstReply) {
    const QString fader = QStringLiteral("/ch/02/mix/fader");
    const QString on = QStringLiteral("/ch/03/mix/on");
    const QString group = QStringLiteral("/config/mute/2");
    Rig source;
    SimFaults late;
    late.replyDelay = 0.3; // still connecting when the changes are made
    Rig connecting(Rig::fastTiming(), late);
    Rig disconnected;
    X32Console failed(QUuid::createUuid(), QString(), QStringLiteral(" "), 10023, true, false);
    source.connectAndSync();
    ConsoleLinks links;
    for (X32Console* console :
         {source.console.get(), connecting.console.get(), disconnected.console.get(), &failed}) {
        links.add(*console);
        console->setIsLinked(true);
    }
    failed.connect();
    ASSERT_TRUE(waitUntil([&] { return failed.state().kind() == ConnectionState::Kind::failed; }));
    connecting.console->connect();

    const float level = X32Level::quantize(0.6f);
    const float earlier = X32Level::quantize(0.3f);
    source.console->setFader(source.ch(2), earlier);
    source.console->setFader(source.ch(2), level);
    source.console->setOn(source.ch(3), false);
    source.console->setMuteGroup(2, true);
    ASSERT_EQ(connecting.console->state().kind(), ConnectionState::Kind::connecting);

    // The values arrive with the first reply and stay through the synchronisation that follows.
    ASSERT_TRUE(connecting.waitFor(ConnectionState::Kind::connected));
    ASSERT_TRUE(waitUntil([&] { return !connecting.console->isSyncing(); }, 5000));
    ASSERT_TRUE(waitUntil([&] {
        return connecting.sim.value(fader) == OSCArgument(level) &&
               connecting.sim.value(on) == OSCArgument(std::int32_t(0)) &&
               connecting.sim.value(group) == OSCArgument(std::int32_t(1));
    }));
    EXPECT_EQ(connecting.writesOf(fader, OSCArgument(earlier)), 0); // the latest value only
    EXPECT_EQ(connecting.ch(2).fader(), level);
    EXPECT_FALSE(connecting.ch(3).on());
    EXPECT_TRUE(connecting.console->muteGroups()[1]);

    // A console that was disconnected or failed then missed the changes for good.
    EXPECT_EQ(failed.state().kind(), ConnectionState::Kind::failed);
    EXPECT_NE(failed.channels()[1]->fader(), level);
    disconnected.connectAndSync();
    spin(100);
    EXPECT_TRUE(disconnected.writes(fader).empty());
    EXPECT_TRUE(disconnected.writes(on).empty());
    EXPECT_TRUE(disconnected.writes(group).empty());
    EXPECT_NE(disconnected.ch(2).fader(), level);
}

// The linked consoles' own windows are far longer than the wait: their values can only have left
// with the source's window.
TEST(ConsoleLinks, LinkedConsolesSendAMovingFaderWithTheSourcesWindow) {
    const QString fader = QStringLiteral("/ch/02/mix/fader");
    X32Console::Timing slow = Rig::fastTiming();
    slow.coalesce = 30;
    Rig source;
    Rig first(slow);
    Rig second(slow);
    ConsoleLinks links;
    for (Rig* rig : {&source, &first, &second}) {
        rig->connectAndSync();
        links.add(*rig->console);
        rig->console->setIsLinked(true);
    }

    // Two windows in turn: a target's window ended early opens again with the next value.
    for (const float value : {0.6f, 0.8f}) {
        const float level = X32Level::quantize(value);
        const float earlier = X32Level::quantize(value - 0.1f);
        source.console->setFader(source.ch(2), earlier);
        source.console->setFader(source.ch(2), level);
        for (Rig* rig : {&first, &second})
            EXPECT_TRUE(rig->console->isCoalescing());
        for (Rig* rig : {&source, &first, &second}) {
            ASSERT_TRUE(waitUntil([&] { return rig->writesOf(fader, OSCArgument(level)) == 1; }))
                << "console on port " << rig->sim.port() << ", value " << value;
            // Still one write per window: the value before it in the same window never left.
            EXPECT_EQ(rig->writesOf(fader, OSCArgument(earlier)), 0);
            EXPECT_FALSE(rig->console->isCoalescing());
        }
    }
}
