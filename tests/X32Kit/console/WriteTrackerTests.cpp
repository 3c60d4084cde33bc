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

    void advance(double seconds) {
        now += std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    }
    // One poll tick with the console's budget of queries.
    QStringList tick() { return writes.checkConfirms(8); }
    // Polls every 0.25 s (as the console does) for `seconds`; returns the time of each query
    // relative to the start.
    std::vector<double> pollFor(double seconds) {
        std::vector<double> asked;
        const auto start = now;
        for (double t = 0; t <= seconds; t += 0.25) {
            now = start +
                  std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(t));
            for (const QString& q : tick()) {
                EXPECT_EQ(q, address);
                asked.push_back(t);
            }
        }
        return asked;
    }
    // The next query of the record goes out, and the console contradicts the write with `reply`.
    std::optional<OSCMessage> contradict(float reply) {
        advance(1);
        EXPECT_EQ(tick(), QStringList{address});
        return writes.checkReply(address, OSCArgument(reply));
    }
};

} // namespace

// A lost query or reply says nothing about the console's value: the write is asked again every
// second for as long as it goes unanswered, and only contradictions use up its attempts.
TEST(WriteTracker, UnansweredWritesAreAskedUntilAnswered) {
    for (const bool persistent : {false, true}) {
        SCOPED_TRACE(persistent ? "burst write" : "ordinary write");
        Rig r;
        r.writes.noteSent(r.write(0.5f), true, persistent);
        // First at the first poll at least 0.8 s after the write, then at least 1.0 s apart.
        std::vector<double> expected;
        for (int k = 1; k <= 30; ++k)
            expected.push_back(k);
        EXPECT_EQ(r.pollFor(30), expected);
        EXPECT_TRUE(r.writes.hasConfirm(r.address));

        // Unanswered queries between contradictions leave the attempts as they were.
        const int attempts = persistent ? 10 : 3;
        for (int attempt = 1; attempt <= attempts; ++attempt) {
            SCOPED_TRACE(attempt);
            EXPECT_EQ(r.contradict(0.1f), r.write(0.5f));
            EXPECT_TRUE(r.writes.inEchoWindow(r.address)); // the resend counts as a write
            for (int unanswered = 0; unanswered < 4; ++unanswered) {
                r.advance(1);
                EXPECT_EQ(r.tick(), QStringList{r.address});
            }
        }
        // No attempts left: the console's value wins, and the record ends.
        EXPECT_EQ(r.contradict(0.1f), std::nullopt);
        EXPECT_FALSE(r.writes.hasConfirm(r.address));
    }
}

TEST(WriteTracker, RepliesConfirmOrAreAnsweredWithTheWriteAgain) {
    Rig r;
    r.writes.noteSent(r.write(0.5f), true, false);
    // Not asked yet: a reply is no confirmation either way.
    EXPECT_EQ(r.writes.checkReply(r.address, OSCArgument(0.1f)), std::nullopt);
    EXPECT_TRUE(r.writes.hasConfirm(r.address));
    EXPECT_EQ(r.contradict(0.1f), r.write(0.5f));
    // The resend is not asked about yet: a late reply to an earlier query is no contradiction.
    EXPECT_EQ(r.writes.checkReply(r.address, OSCArgument(0.1f)), std::nullopt);
    EXPECT_TRUE(r.writes.hasConfirm(r.address));
    // A reply within the float tolerance confirms.
    EXPECT_EQ(r.contradict(0.505f), std::nullopt);
    EXPECT_FALSE(r.writes.hasConfirm(r.address));

    // A newer write replaces the record and its count of attempts.
    r.writes.noteSent(r.write(0.5f), true, false);
    EXPECT_EQ(r.contradict(0.1f), r.write(0.5f));
    EXPECT_EQ(r.contradict(0.1f), r.write(0.5f));
    r.writes.noteSent(r.write(0.6f), true, false);
    for (int attempt = 1; attempt <= 3; ++attempt)
        EXPECT_EQ(r.contradict(0.1f), r.write(0.6f));
    EXPECT_EQ(r.contradict(0.1f), std::nullopt);

    // An unrouted write is remembered for the echo window only.
    r.writes.noteSent(OSCMessage(QStringLiteral("/-action/goscene"), {OSCArgument(3)}), false,
                      false);
    EXPECT_FALSE(r.writes.hasConfirm(QStringLiteral("/-action/goscene")));
}

// Many writes due at once are asked a poll chunk at a time, those waiting longest first, and each
// again a second after its own query.
TEST(WriteTracker, DueConfirmationsShareThePollBudget) {
    Rig r;
    QStringList written;
    for (int n = 1; n <= 20; ++n) {
        written << QStringLiteral("/ch/%1/mix/fader").arg(n, 2, 10, QLatin1Char('0'));
        r.writes.noteSent(OSCMessage(written.back(), {OSCArgument(0.5f)}), true, false);
    }
    r.advance(1);
    const QStringList first = r.tick(), second = r.tick(), third = r.tick(), fourth = r.tick();
    EXPECT_EQ(first.size(), 8);
    EXPECT_EQ(second.size(), 8);
    EXPECT_EQ(third.size(), 4);
    EXPECT_TRUE(fourth.isEmpty());
    QStringList all = first + second + third;
    all.sort();
    EXPECT_EQ(all, written);
    r.advance(0.99);
    EXPECT_TRUE(r.tick().isEmpty());
    r.advance(0.01);
    EXPECT_EQ(r.tick(), first);
    EXPECT_EQ(r.tick(), second);
    EXPECT_EQ(r.tick(), third);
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
