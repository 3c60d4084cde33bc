// The write tracker on a clock the test moves: confirmation schedules, resends, the echo window
// and coalescing, without waiting a second of real time.
#include "X32Kit/console/WriteTracker.h"

#include <gtest/gtest.h>

using namespace x32;
using Clock = WriteTracker::Clock;
using namespace std::chrono_literals;

namespace {

struct Rig {
    Clock::time_point now = Clock::time_point{} + 1h;
    WriteTracker writes{[this] { return now; }};
    const QString address = QStringLiteral("/ch/01/mix/fader");
    OSCMessage write(float v) const { return OSCMessage(address, {OSCArgument(v)}); }

    // Polls every 0.25 s (as the console does) for `seconds`; returns the time of each query and
    // of the give-up, relative to the start.
    std::vector<double> pollFor(double seconds, std::optional<double>& gaveUpAt) {
        std::vector<double> asked;
        const auto start = now;
        for (double t = 0; t <= seconds; t += 0.25) {
            now = start +
                  std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(t));
            const WriteTracker::Due due = writes.checkConfirms();
            for (const QString& q : due.queries) {
                EXPECT_EQ(q, address);
                asked.push_back(t);
            }
            if (!due.givenUp.isEmpty() && !gaveUpAt) gaveUpAt = t;
        }
        return asked;
    }
};

} // namespace

TEST(WriteTracker, UnansweredWritesAreAskedThenGivenUp) {
    const struct {
        const char* name;
        bool persistent;
        std::vector<double> queries;
        double gaveUp;
    } rows[] = {
        {"ordinary write", false, {1.0, 2.0, 3.0, 4.0, 5.0}, 6.0},
        {"burst write",
         true,
         {1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0, 8.0, 9.0, 10.0, 11.0, 12.0},
         13.0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Rig r;
        r.writes.noteSent(r.write(0.5f), true, row.persistent);
        std::optional<double> gaveUp;
        // First at the first poll at least 0.8 s after the write, then at least 1.0 s apart.
        EXPECT_EQ(r.pollFor(15, gaveUp), row.queries);
        EXPECT_EQ(gaveUp, row.gaveUp);
        EXPECT_FALSE(r.writes.hasConfirm(r.address));
    }
}

TEST(WriteTracker, RepliesConfirmOrAreAnsweredWithTheWriteAgain) {
    Rig r;
    r.writes.noteSent(r.write(0.5f), true, false);
    // Not asked yet: a reply is no confirmation either way.
    EXPECT_EQ(r.writes.checkReply(r.address, OSCArgument(0.1f)), std::nullopt);
    EXPECT_TRUE(r.writes.hasConfirm(r.address));
    for (int attempt = 1; attempt <= 3; ++attempt) {
        SCOPED_TRACE(attempt);
        r.now += 1s;
        ASSERT_EQ(r.writes.checkConfirms().queries.size(), 1u);
        EXPECT_EQ(r.writes.checkReply(r.address, OSCArgument(0.1f)), r.write(0.5f));
        EXPECT_TRUE(r.writes.inEchoWindow(r.address)); // the resend counts as a write
    }
    r.now += 1s;
    ASSERT_EQ(r.writes.checkConfirms().queries.size(), 1u);
    // No attempts left: the console's value wins, and the record ends.
    EXPECT_EQ(r.writes.checkReply(r.address, OSCArgument(0.1f)), std::nullopt);
    EXPECT_FALSE(r.writes.hasConfirm(r.address));

    // A reply within the float tolerance confirms.
    r.writes.noteSent(r.write(0.5f), true, false);
    r.now += 1s;
    r.writes.checkConfirms();
    EXPECT_EQ(r.writes.checkReply(r.address, OSCArgument(0.505f)), std::nullopt);
    EXPECT_FALSE(r.writes.hasConfirm(r.address));

    // An unrouted write is remembered for the echo window only.
    r.writes.noteSent(OSCMessage(QStringLiteral("/-action/goscene"), {OSCArgument(3)}), false,
                      false);
    EXPECT_FALSE(r.writes.hasConfirm(QStringLiteral("/-action/goscene")));
}

TEST(WriteTracker, EchoWindowAndCoalescing) {
    Rig r;
    EXPECT_FALSE(r.writes.inEchoWindow(r.address));
    r.writes.noteSent(r.write(0.5f), true, false);
    r.now += 599ms;
    EXPECT_TRUE(r.writes.inEchoWindow(r.address));
    r.now += 1ms;
    EXPECT_FALSE(r.writes.inEchoWindow(r.address)); // exactly 0.6 s no longer counts

    EXPECT_TRUE(r.writes.addPending(r.write(0.1f)));
    EXPECT_FALSE(r.writes.addPending(r.write(0.2f)));
    EXPECT_FALSE(r.writes.addPending(OSCMessage(QStringLiteral("/ch/02/mix/pan"), {0.3f})));
    r.writes.dropPending(QStringLiteral("/ch/02/mix/pan"));
    EXPECT_EQ(r.writes.takePending(), std::vector<OSCMessage>{r.write(0.2f)});
    EXPECT_TRUE(r.writes.takePending().empty());
}
