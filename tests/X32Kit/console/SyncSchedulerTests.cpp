// The synchronisation scheduler alone, on a clock the test moves: one pending check however many
// starts overlap, re-asks once per check, six asks per address from its own latest start.
#include "X32Kit/console/SyncScheduler.h"

#include <gtest/gtest.h>

using namespace x32;
using Clock = SyncScheduler::Clock;

namespace {

struct Rig {
    Clock::time_point now = Clock::time_point{} + std::chrono::hours(1);
    std::vector<QStringList> asked;
    QStringList log;
    std::vector<bool> syncing;
    SyncScheduler sync{SyncScheduler::Hooks{[this](const QStringList& a) { asked.push_back(a); },
                                            [this](bool s) { syncing.push_back(s); },
                                            {},
                                            [this](const QString& line) { log << line; },
                                            [this] { return now; }}};

    QStringList addresses(const QString& prefix, int n) {
        QStringList list;
        for (int i = 0; i < n; ++i)
            list << prefix + QString::number(100 + i);
        return list;
    }
    double dueIn() const { return std::chrono::duration<double>(sync.checkDue() - now).count(); }
};

} // namespace

TEST(SyncScheduler, OverlappingStartsShareOneCheckAtTheLaterDeadline) {
    Rig r;
    r.sync.start(r.addresses(QStringLiteral("/a/"), 80)); // 10 chunks: 0.12 s + 0.5 s
    EXPECT_NEAR(r.dueIn(), 0.62, 1e-6);
    // 32 small starts right after, like headamp indexes arriving: each adds to the pacer's work
    // and moves the one check later; none adds a check of its own.
    for (int h = 0; h < 32; ++h)
        r.sync.start({QStringLiteral("/h/%1/gain").arg(h), QStringLiteral("/h/%1/phantom").arg(h)});
    EXPECT_NEAR(r.dueIn(), 0.12 + 32 * 0.012 + 0.5, 1e-6);
    EXPECT_EQ(r.asked.size(), 33u);
    EXPECT_EQ(r.syncing, std::vector<bool>{true});

    // Everything but three answered: the check asks those three once.
    for (const QString& a : r.addresses(QStringLiteral("/a/"), 80).mid(3))
        r.sync.answered(a);
    for (int h = 0; h < 32; ++h) {
        r.sync.answered(QStringLiteral("/h/%1/gain").arg(h));
        r.sync.answered(QStringLiteral("/h/%1/phantom").arg(h));
    }
    r.asked.clear();
    r.now = r.sync.checkDue();
    r.sync.check();
    ASSERT_EQ(r.asked.size(), 1u);
    EXPECT_EQ(r.asked[0], r.addresses(QStringLiteral("/a/"), 3));
    EXPECT_TRUE(r.sync.isSyncing());

    r.sync.answered(QStringLiteral("/a/100"));
    r.sync.answered(QStringLiteral("/a/101"));
    r.sync.answered(QStringLiteral("/a/102"));
    r.now = r.sync.checkDue();
    r.sync.check();
    EXPECT_EQ(r.syncing, (std::vector<bool>{true, false}));
    EXPECT_TRUE(r.log.isEmpty());
}

TEST(SyncScheduler, EachAddressIsAskedSixTimesFromItsOwnLatestStart) {
    Rig r;
    r.sync.start({QStringLiteral("/a"), QStringLiteral("/b")});
    int checks = 0;
    auto checkNow = [&] {
        r.now = r.sync.checkDue();
        r.sync.check();
        ++checks;
    };
    checkNow();
    checkNow(); // /a and /b asked three times
    // /b is started again: it is not asked twice at once, and counts its asks afresh.
    r.sync.start({QStringLiteral("/b")});
    EXPECT_EQ(r.asked.size(), 3u);
    checkNow();
    checkNow();
    checkNow(); // /a has been asked six times
    checkNow(); // /a given up alone
    ASSERT_EQ(r.log.size(), 1);
    EXPECT_EQ(r.log[0], QStringLiteral("sync: no reply for 1 address(es), e.g. /a"));
    EXPECT_TRUE(r.sync.isSyncing());
    EXPECT_TRUE(r.sync.isAwaiting(QStringLiteral("/b")));
    checkNow();
    checkNow();
    EXPECT_EQ(r.log.size(), 2);
    EXPECT_EQ(r.log[1], QStringLiteral("sync: no reply for 1 address(es), e.g. /b"));
    EXPECT_FALSE(r.sync.isSyncing());
    int asksOfA = 0, asksOfB = 0;
    for (const QStringList& batch : r.asked) {
        asksOfA += int(batch.count(QStringLiteral("/a")));
        asksOfB += int(batch.count(QStringLiteral("/b")));
    }
    EXPECT_EQ(asksOfA, 6);
    EXPECT_EQ(asksOfB, 3 + 5); // two before the restart's own, then six from it
}

TEST(SyncScheduler, ResetForgetsEverything) {
    Rig r;
    r.sync.start({QStringLiteral("/a")});
    r.sync.reset();
    EXPECT_FALSE(r.sync.isSyncing());
    EXPECT_FALSE(r.sync.checkPending());
    EXPECT_EQ(r.sync.awaitingCount(), 0);
    r.sync.start({});
    EXPECT_FALSE(r.sync.isSyncing());
}
