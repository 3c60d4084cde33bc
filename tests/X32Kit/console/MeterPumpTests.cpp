// The meter pump: datagrams put from other threads reach the main thread together, in order, on
// one clock that stops when nothing comes and starts again with the next datagram.
#include "X32Kit/console/MeterPump.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <thread>

using namespace x32;
using x32::test::spin;
using x32::test::waitUntil;

namespace {

// What the takes were given: a box's name and the frame numbers of its datagrams, one row per
// take.
using Takes = std::vector<std::pair<char, std::vector<int>>>;

MeterPump::Take recordInto(Takes& takes, char name) {
    return [&takes, name](const std::vector<MeterPump::Datagram>& datagrams) {
        std::vector<int> frames;
        for (const MeterPump::Datagram& d : datagrams)
            frames.push_back(d.message.arguments.front().intValue().value_or(-1) * 10 +
                             d.generation);
        takes.emplace_back(name, frames);
    };
}

OSCMessage frame(int n) {
    return OSCMessage(QStringLiteral("/meters/0"), {OSCArgument(std::int32_t(n))});
}

// Puts from a thread of its own, as an I/O queue does, and returns once they are in.
void putFromAnotherThread(MeterPump::Box& box, std::vector<std::pair<int, int>> framesAndGens) {
    std::thread([&box, framesAndGens] {
        for (const auto& [n, gen] : framesAndGens)
            box.put(gen, frame(n));
    }).join();
}

} // namespace

TEST(MeterPump, EveryBoxIsTakenOnOneTickInOrder) {
    MeterPump pump(10);
    Takes takes;
    const auto a = pump.open(recordInto(takes, 'a'));
    const auto b = pump.open(recordInto(takes, 'b'));
    EXPECT_FALSE(pump.isTicking());

    putFromAnotherThread(*b, {{1, 1}, {2, 1}});
    putFromAnotherThread(*a, {{1, 3}, {2, 3}, {3, 4}});
    EXPECT_TRUE(takes.empty()); // nothing reaches the main thread outside its event loop
    ASSERT_TRUE(waitUntil([&] { return !takes.empty(); }));
    // The first put's post started the clock, and that turn took both boxes.
    EXPECT_EQ(takes, (Takes{{'a', {13, 23, 34}}, {'b', {11, 21}}}));
    EXPECT_TRUE(pump.isTicking());

    takes.clear();
    putFromAnotherThread(*b, {{3, 1}});
    ASSERT_TRUE(waitUntil([&] { return !takes.empty(); }));
    EXPECT_EQ(takes, (Takes{{'b', {31}}}));
}

TEST(MeterPump, ClockStopsWhenIdleAndTheNextDatagramStartsIt) {
    MeterPump pump(5);
    Takes takes;
    const auto box = pump.open(recordInto(takes, 'a'));
    putFromAnotherThread(*box, {{1, 0}});
    ASSERT_TRUE(waitUntil([&] { return !takes.empty(); }));
    // A few empty ticks later it stops.
    ASSERT_TRUE(waitUntil([&] { return !pump.isTicking(); }, 1000));

    putFromAnotherThread(*box, {{2, 0}});
    ASSERT_TRUE(waitUntil([&] { return takes.size() == 2; }));
    EXPECT_EQ(takes.back(), (std::pair<char, std::vector<int>>{'a', {20}}));
    EXPECT_TRUE(pump.isTicking());
}

TEST(MeterPump, ClosedBoxesAndAGonePumpTakeNothing) {
    Takes takes;
    std::shared_ptr<MeterPump::Box> kept;
    {
        MeterPump pump(5);
        const auto closed = pump.open(recordInto(takes, 'a'));
        kept = pump.open(recordInto(takes, 'b'));
        pump.close(closed);
        putFromAnotherThread(*closed, {{1, 0}});
        spin(50);
        EXPECT_TRUE(takes.empty());
        EXPECT_FALSE(pump.isTicking()); // a closed box posts nothing
    }
    // The I/O side may outlive the pump: its puts are dropped, and nothing runs.
    putFromAnotherThread(*kept, {{1, 0}});
    spin(50);
    EXPECT_TRUE(takes.empty());
}
