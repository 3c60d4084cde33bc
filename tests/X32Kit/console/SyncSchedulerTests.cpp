// The synchronisation scheduler alone, on a clock the test moves: one pending check however many
// starts overlap, which no start moves later; re-asks of what has fallen due only; six asks per
// address from its own latest start; what is given up stays lost until answered.
#include "X32Kit/console/SyncScheduler.h"

#include <gtest/gtest.h>

using namespace x32;
using Clock = SyncScheduler::Clock;

namespace {

struct Rig {
    Clock::time_point start = Clock::time_point{} + std::chrono::hours(1);
    Clock::time_point now = start;
    std::vector<QStringList> asked;
    QStringList log;
    std::vector<bool> syncing;
    SyncScheduler sync{SyncScheduler::Hooks{[this](const QStringList& a) { asked.push_back(a); },
                                            [this](bool s) { syncing.push_back(s); },
                                            {},
                                            [this](const QString& line) { log << line; },
                                            [this] { return now; }}};

    static QStringList addresses(const QString& prefix, int n) {
        QStringList list;
        for (int i = 0; i < n; ++i)
            list << prefix + QString::number(100 + i);
        return list;
    }
    void at(double seconds) {
        now = start +
              std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    }
    double elapsed() const { return std::chrono::duration<double>(now - start).count(); }
    double checkAt() const {
        return std::chrono::duration<double>(sync.checkDue() - start).count();
    }
    void checkNow() {
        now = sync.checkDue();
        sync.check();
    }
    int asksOf(const QString& address) const {
        int n = 0;
        for (const QStringList& batch : asked)
            n += int(batch.count(address));
        return n;
    }
};

QString gain(int h) {
    return QStringLiteral("/headamp/%1/gain").arg(h, 3, 10, QLatin1Char('0'));
}
QString phantom(int h) {
    return QStringLiteral("/headamp/%1/phantom").arg(h, 3, 10, QLatin1Char('0'));
}

} // namespace

TEST(SyncScheduler, OverlappingStartsShareOneCheckThatNoStartMovesLater) {
    Rig r;
    r.sync.start(Rig::addresses(QStringLiteral("/a/"), 80)); // 12 windows of 7: 0.144 s + 0.5 s
    EXPECT_NEAR(r.checkAt(), 0.644, 1e-6);
    EXPECT_TRUE(r.sync.pacerFull());
    // 32 small starts right after, like headamp indexes arriving: each is asked, none adds a check
    // of its own or moves the pending one.
    for (int h = 0; h < 32; ++h)
        r.sync.start({gain(h), phantom(h)});
    EXPECT_NEAR(r.checkAt(), 0.644, 1e-6);
    EXPECT_EQ(r.asked.size(), 33u);
    EXPECT_EQ(r.syncing, std::vector<bool>{true});
    // 144 queries in the pacer, 7 a window (the rest of each is kept for writes): sent after
    // 0.247 s.
    r.at(0.2);
    EXPECT_TRUE(r.sync.pacerFull());
    r.at(0.24);
    EXPECT_FALSE(r.sync.pacerFull());

    // Everything but three of the first start and one phantom answered: the check asks those three
    // once; the phantom, asked later, falls due at the next check.
    for (const QString& a : Rig::addresses(QStringLiteral("/a/"), 80).mid(3))
        r.sync.answered(a);
    for (int h = 0; h < 32; ++h) {
        r.sync.answered(gain(h));
        if (h != 31) r.sync.answered(phantom(h));
    }
    r.asked.clear();
    r.checkNow();
    ASSERT_EQ(r.asked.size(), 1u);
    EXPECT_EQ(r.asked[0], Rig::addresses(QStringLiteral("/a/"), 3));
    EXPECT_NEAR(r.checkAt(), 0.252 + 0.5, 1e-6);
    r.checkNow();
    ASSERT_EQ(r.asked.size(), 2u);
    EXPECT_EQ(r.asked[1], QStringList{phantom(31)});
    EXPECT_TRUE(r.sync.isSyncing());

    for (const QString& a : Rig::addresses(QStringLiteral("/a/"), 3))
        r.sync.answered(a);
    r.sync.answered(phantom(31));
    r.checkNow();
    EXPECT_EQ(r.syncing, (std::vector<bool>{true, false}));
    EXPECT_TRUE(r.log.isEmpty());
}

TEST(SyncScheduler, RestartAsksAgainOnlyWhatWentUnanswered) {
    Rig r;
    r.sync.start({QStringLiteral("/a")});
    EXPECT_NEAR(r.checkAt(), 0.512, 1e-6);
    // Its query is on its way: restarting it any number of times asks nothing, moves nothing and
    // costs the pacer nothing.
    r.at(0.2);
    for (int i = 0; i < 50; ++i)
        r.sync.start({QStringLiteral("/a")});
    EXPECT_EQ(r.asked.size(), 1u);
    EXPECT_NEAR(r.checkAt(), 0.512, 1e-6);
    r.sync.start({QStringLiteral("/b")}); // a fresh one: one chunk, from now
    EXPECT_EQ(r.asked.back(), QStringList{QStringLiteral("/b")});
    EXPECT_NEAR(r.checkAt(), 0.512, 1e-6);
    r.sync.answered(QStringLiteral("/b"));

    // The check is held back (the console was not connected when it fired): /a's query has gone
    // unanswered past its due time, so a restart asks it again at once.
    r.at(0.9);
    r.sync.start({QStringLiteral("/a")});
    EXPECT_EQ(r.asksOf(QStringLiteral("/a")), 2);
    EXPECT_NEAR(r.checkAt(), 0.512, 1e-6); // the pending check stays where it was
    r.checkNow(); // nothing due yet: it only moves on to the re-ask's due time
    EXPECT_EQ(r.asksOf(QStringLiteral("/a")), 2);
    EXPECT_NEAR(r.checkAt(), 0.9 + 0.512, 1e-6);
    // That re-ask was the first of the new start: five more follow, then /a is given up.
    for (int i = 0; i < 6; ++i)
        r.checkNow();
    EXPECT_EQ(r.asksOf(QStringLiteral("/a")), 7);
    EXPECT_EQ(r.log.size(), 1);
    EXPECT_FALSE(r.sync.isSyncing());
}

TEST(SyncScheduler, EachAddressIsAskedSixTimesFromItsOwnLatestStart) {
    Rig r;
    r.sync.start({QStringLiteral("/a"), QStringLiteral("/b")});
    r.checkNow();
    r.checkNow(); // /a and /b asked three times
    // /b is started again: it is not asked twice at once, and counts its asks afresh.
    r.sync.start({QStringLiteral("/b")});
    EXPECT_EQ(r.asked.size(), 3u);
    r.checkNow();
    r.checkNow();
    r.checkNow(); // /a has been asked six times
    r.checkNow(); // /a given up alone
    ASSERT_EQ(r.log.size(), 1);
    EXPECT_EQ(r.log[0], QStringLiteral("sync: no reply for 1 address(es), e.g. /a"));
    EXPECT_TRUE(r.sync.isSyncing());
    EXPECT_TRUE(r.sync.isAwaiting(QStringLiteral("/b")));
    r.checkNow();
    r.checkNow();
    EXPECT_EQ(r.log.size(), 2);
    EXPECT_EQ(r.log[1], QStringLiteral("sync: no reply for 1 address(es), e.g. /b"));
    EXPECT_FALSE(r.sync.isSyncing());
    EXPECT_EQ(r.asksOf(QStringLiteral("/a")), 6);
    EXPECT_EQ(r.asksOf(QStringLiteral("/b")), 3 + 5); // two before the restart's own, then six
}

// A console that reports headamp index changes without pause: every report starts the
// synchronisation of a headamp's gain and phantom. Checks keep coming while the stream lasts, and
// the synchronisation ends within a few seconds of the last report.
TEST(SyncScheduler, SteadyStreamOfStartsEndsSoonAfterTheLast) {
    struct Row {
        const char* name;
        double every;  // seconds between reports
        int lostInTen; // asks in every ten that get no reply
    };
    for (const Row& row :
         {Row{"200 per second, nothing lost", 0.005, 0}, Row{"5 per second, 30 % lost", 0.2, 3}}) {
        SCOPED_TRACE(row.name);
        Rig r;
        int asks = 0, checks = 0, checksInStream = 0;
        double lastCheck = 0;
        size_t answeredBatches = 0;
        auto deliver = [&] {
            for (; answeredBatches < r.asked.size(); ++answeredBatches)
                for (const QString& a : r.asked[answeredBatches])
                    if (asks++ % 10 >= row.lostInTen) r.sync.answered(a);
        };
        auto runChecksUntil = [&](double t) {
            while (r.sync.checkPending() && r.checkAt() <= t) {
                r.checkNow();
                ++checks;
                lastCheck = r.elapsed();
                deliver();
            }
            r.at(t);
        };
        const double streamEnd = 10.0;
        int h = 0;
        for (double t = 0; t < streamEnd; t += row.every) {
            runChecksUntil(t);
            r.sync.start({gain(h), phantom(h)});
            h = (h + 1) % 128;
            deliver();
        }
        checksInStream = checks;
        runChecksUntil(streamEnd + 60);
        EXPECT_GE(checksInStream, int(streamEnd / 0.6)) << "the stream held the check off";
        EXPECT_FALSE(r.sync.isSyncing());
        ASSERT_FALSE(r.syncing.empty());
        EXPECT_FALSE(r.syncing.back());
        // The last check: at most five re-asks of 0.512 s after the last report's own.
        EXPECT_LE(lastCheck - streamEnd, 6 * 0.512 + 0.1);
    }
}

TEST(SyncScheduler, GivenUpAddressesStayLostUntilAnswered) {
    Rig r;
    r.sync.start({QStringLiteral("/a"), QStringLiteral("/b"), QStringLiteral("/c")});
    for (int i = 0; i < 6; ++i)
        r.checkNow();
    EXPECT_FALSE(r.sync.isSyncing());
    EXPECT_EQ(r.sync.lostCount(), 3);
    EXPECT_EQ(r.asked.size(), 6u); // the scheduler itself asks no more
    // Taken a few at a time, those asked longest ago first, round and round.
    EXPECT_EQ(r.sync.takeLost(2), (QStringList{QStringLiteral("/a"), QStringLiteral("/b")}));
    EXPECT_EQ(r.sync.takeLost(2), (QStringList{QStringLiteral("/c"), QStringLiteral("/a")}));
    r.sync.answered(QStringLiteral("/a"));
    EXPECT_EQ(r.sync.takeLost(5), (QStringList{QStringLiteral("/b"), QStringLiteral("/c")}));
    // Started again, an address is the synchronisation's once more.
    r.sync.start({QStringLiteral("/b")});
    EXPECT_FALSE(r.sync.isLost(QStringLiteral("/b")));
    EXPECT_TRUE(r.sync.isAwaiting(QStringLiteral("/b")));
    EXPECT_EQ(r.sync.takeLost(5), QStringList{QStringLiteral("/c")});
    r.sync.answered(QStringLiteral("/c"));
    EXPECT_TRUE(r.sync.takeLost(5).isEmpty());
}

TEST(SyncScheduler, ResetForgetsEverything) {
    Rig r;
    r.sync.start({QStringLiteral("/a")});
    for (int i = 0; i < 6; ++i)
        r.checkNow();
    r.sync.start({QStringLiteral("/b")});
    ASSERT_EQ(r.sync.lostCount(), 1);
    r.sync.reset();
    EXPECT_FALSE(r.sync.isSyncing());
    EXPECT_FALSE(r.sync.checkPending());
    EXPECT_FALSE(r.sync.pacerFull());
    EXPECT_EQ(r.sync.awaitingCount(), 0);
    EXPECT_EQ(r.sync.lostCount(), 0);
    EXPECT_TRUE(r.sync.takeLost(8).isEmpty());
    r.sync.start({});
    EXPECT_FALSE(r.sync.isSyncing());
}
