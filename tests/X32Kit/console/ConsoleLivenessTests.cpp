// The console's liveness on a clock the test moves, with a console and a program played out a
// millisecond at a time: the program asks "/xinfo" on its keep-alive ticks and polls, the console
// answers what it is asked and streams meters, and falls silent for a while. Whatever the phase
// of the keep-alive ticks, a silence never shows before the console has left a query unanswered
// for the whole limit, and it shows at that limit.
#include "X32Kit/console/ConsoleLiveness.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

using namespace x32;
using Clock = ConsoleLiveness::Clock;
using Verdict = ConsoleLiveness::Verdict;

namespace {

constexpr int forever = 1 << 30;

struct Console {
    bool meters = false; // streams a meter frame every 50 ms while it speaks
    int silentFrom = 0;  // ms; sends nothing in [silentFrom, silentFrom + silentFor)
    int silentFor = 0;
    bool speaks(int t) const { return t < silentFrom || t >= silentFrom + silentFor; }
};

struct Outcome {
    std::optional<int> silentAt;   // ms of the fellSilent verdict
    std::optional<int> noAnswerAt; // ms of the noAnswer verdict
    std::vector<int> queries;      // ms of every query sent
    int verdicts = 0;
};

// The program connects at 0 and asks "/xinfo" and "/info"; keep-alive ticks at tickPhase + k s
// ask "/xinfo" every third tick while the console is online and every tick otherwise; with
// `poll`, 8 queries every 0.25 s from 3 s after the first reply. The console answers each query
// 1 ms later when it speaks at both moments. The liveness is checked when it asks to be, and on
// every tick besides.
Outcome play(const Console& console, bool poll, int tickPhase, int until) {
    ConsoleLiveness live;
    const auto at = [](int ms) {
        return Clock::time_point{} + std::chrono::hours(1) + std::chrono::milliseconds(ms);
    };
    Outcome out;
    std::vector<int> replies; // due times of answers on their way
    std::optional<int> pollFrom;
    const auto ask = [&](int t) {
        live.asked(at(t));
        out.queries.push_back(t);
        if (console.speaks(t)) replies.push_back(t + 1);
    };
    const auto judge = [&](int t) {
        switch (live.check(at(t))) {
        case Verdict::fellSilent:
            if (!out.silentAt) out.silentAt = t;
            ++out.verdicts;
            break;
        case Verdict::noAnswer:
            if (!out.noAnswerAt) out.noAnswerAt = t;
            ++out.verdicts;
            break;
        case Verdict::none:
            break;
        }
    };
    live.started(at(0));
    ask(0);
    ask(0);
    int tick = 0;
    for (int t = 1; t <= until; ++t) {
        // What the console sends arrives first.
        bool heard = console.meters && console.speaks(t) && t % 50 == 0;
        for (auto it = replies.begin(); it != replies.end();) {
            if (*it == t) {
                heard = heard || console.speaks(t);
                it = replies.erase(it);
            } else {
                ++it;
            }
        }
        if (heard && live.heard(true) && !pollFrom) pollFrom = t + 3000;
        if (t >= tickPhase && (t - tickPhase) % 1000 == 0 && t > 0) {
            ++tick;
            if (!live.isOnline() || tick % 3 == 0) ask(t);
            judge(t);
        }
        if (poll && pollFrom && t >= *pollFrom && (t - *pollFrom) % 250 == 0)
            for (int i = 0; i < 8; ++i)
                ask(t);
        if (const auto due = live.nextCheck(); due && *due <= at(t)) judge(t);
    }
    return out;
}

int firstQueryFrom(const Outcome& o, int t) {
    for (int q : o.queries)
        if (q >= t) return q;
    return forever;
}

const int tickPhases[] = {1, 13, 250, 500, 650, 987, 1000};

} // namespace

TEST(ConsoleLiveness, SilenceShowsOnlyOnceAQueryWentUnansweredForTheWholeLimit) {
    const struct {
        const char* name;
        Console console;
        bool poll;
        bool shows;
        int latest; // ms after the silence began by which it shows
    } rows[] = {
        {"streaming, silent for just under the limit", {true, 10040, 4990}, true, false, 0},
        {"streaming without a poll, silent for just under the limit",
         {true, 10040, 4990},
         false,
         false,
         0},
        {"answering only when asked, silent for less than the limit less a poll period",
         {false, 10040, 4700},
         true,
         false,
         0},
        {"streaming, silent for good", {true, 10040, forever}, true, true, 5250 + 1},
        {"answering only when asked and polled, silent for good",
         {false, 10040, forever},
         true,
         true,
         5250 + 1},
        // Asked nothing but the keep-alive: the console stays quiet for up to three seconds
        // before it falls silent, and that quiet is not counted.
        {"answering only the keep-alive, silent for good",
         {false, 10350, forever},
         false,
         true,
         8000 + 1},
    };
    for (const auto& row : rows) {
        for (int phase : tickPhases) {
            SCOPED_TRACE(testing::Message() << row.name << ", ticks at " << phase << " ms");
            const Console& c = row.console;
            const Outcome o = play(c, row.poll, phase, c.silentFrom + 12000);
            EXPECT_FALSE(o.noAnswerAt);
            if (!row.shows) {
                EXPECT_FALSE(o.silentAt) << *o.silentAt - c.silentFrom;
                continue;
            }
            ASSERT_TRUE(o.silentAt);
            EXPECT_EQ(o.verdicts, 1);
            // The first query the console left unanswered, the whole limit, and the next
            // millisecond (the limit is strict).
            EXPECT_EQ(*o.silentAt, firstQueryFrom(o, c.silentFrom) + 5000 + 1);
            EXPECT_GE(*o.silentAt - c.silentFrom, 5000);
            EXPECT_LE(*o.silentAt - c.silentFrom, row.latest);
        }
    }
}

TEST(ConsoleLiveness, AConnectWithoutAnswerIsToldOnceAtItsLimit) {
    for (int phase : tickPhases) {
        SCOPED_TRACE(testing::Message() << "ticks at " << phase << " ms");
        const Outcome o = play({false, 0, forever}, true, phase, 12000);
        EXPECT_EQ(o.noAnswerAt, 4000 + 1);
        EXPECT_FALSE(o.silentAt);
        EXPECT_EQ(o.verdicts, 1);
    }
}
