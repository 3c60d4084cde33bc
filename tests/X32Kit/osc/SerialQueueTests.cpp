#include "X32Kit/osc/SerialQueue.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QMutex>
#include <atomic>
#include <chrono>
#include <unistd.h>
#include <vector>

using namespace x32;
using x32::test::spin;
using x32::test::waitUntil;

namespace {
// Collects values appended from a queue; read on the test thread only after sync().
struct Trace {
    std::vector<int> values;
};
} // namespace

TEST(SerialQueue, RunsAsyncWorkInOrderOnItsOwnThread) {
    SerialQueue queue(QStringLiteral("test.fifo"));
    Trace trace;
    std::atomic<bool> onQueue{true};
    for (int i = 0; i < 200; ++i)
        queue.async([&, i] {
            trace.values.push_back(i);
            onQueue = onQueue && queue.isCurrent();
        });
    queue.sync([] {});
    ASSERT_EQ(trace.values.size(), 200u);
    for (int i = 0; i < 200; ++i)
        EXPECT_EQ(trace.values[i], i);
    EXPECT_TRUE(onQueue);
    EXPECT_FALSE(queue.isCurrent());
}

TEST(SerialQueue, SyncWaitsForEarlierWorkAndRunsInlineOnItsOwnQueue) {
    SerialQueue queue(QStringLiteral("test.sync"));
    Trace trace;
    queue.async([&] {
        QThread::msleep(30);
        trace.values.push_back(1);
    });
    queue.sync([&] { trace.values.push_back(2); });
    EXPECT_EQ(trace.values, (std::vector<int>{1, 2}));

    // A nested sync on the queue itself must not deadlock.
    queue.sync([&] { queue.sync([&] { trace.values.push_back(3); }); });
    EXPECT_EQ(trace.values.back(), 3);
}

TEST(SerialQueue, DelayedWorkRunsInDeadlineOrderAfterImmediateWork) {
    SerialQueue queue(QStringLiteral("test.after"));
    std::vector<int> order;
    QMutex mutex;
    auto push = [&](int v) {
        QMutexLocker lock(&mutex);
        order.push_back(v);
    };
    queue.asyncAfter(0.06, [&] { push(3); });
    queue.asyncAfter(0.02, [&] { push(2); });
    queue.async([&] { push(1); });
    ASSERT_TRUE(waitUntil([&] {
        QMutexLocker lock(&mutex);
        return order.size() == 3;
    }));
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

TEST(SerialQueue, DelayedWorkNeverRunsBeforeItsTime) {
    // The hop to the queue takes part of the delay: what is left of it must not be cut to whole
    // milliseconds downwards, or the work runs early and a pacer waiting for its time spins.
    SerialQueue queue(QStringLiteral("test.early"));
    using Clock = std::chrono::steady_clock;
    std::atomic<int> early{0};
    std::atomic<int> ran{0};
    for (int i = 0; i < 10; ++i) {
        const auto due = Clock::now() + std::chrono::milliseconds(10);
        queue.asyncAfter(0.01, [&early, &ran, due] {
            if (Clock::now() < due) ++early;
            ++ran;
        });
        queue.sync([] {});
    }
    ASSERT_TRUE(waitUntil([&] { return ran == 10; }));
    EXPECT_EQ(early, 0);
}

TEST(SerialQueue, TimerRepeatsAndNeverFiresAfterCancel) {
    SerialQueue queue(QStringLiteral("test.timer"));
    std::atomic<int> fired{0};
    auto timer = queue.makeTimer(0.0, 0.01, [&] { ++fired; });
    ASSERT_TRUE(waitUntil([&] { return fired >= 3; }));
    timer->cancel();
    queue.sync([] {});
    const int atCancel = fired;
    spin(60);
    EXPECT_EQ(fired, atCancel);
    EXPECT_TRUE(timer->isCancelled());
}

TEST(SerialQueue, TimerCancelledFromItsOwnHandlerStops) {
    SerialQueue queue(QStringLiteral("test.timer.self"));
    std::atomic<int> fired{0};
    std::unique_ptr<QueueTimer> timer;
    QueueTimer* raw = nullptr;
    timer = queue.makeTimer(0.0, 0.005, [&] {
        ++fired;
        raw->cancel();
    });
    raw = timer.get();
    ASSERT_TRUE(waitUntil([&] { return fired >= 1; }));
    spin(40);
    EXPECT_EQ(fired, 1);
}

TEST(SerialQueue, ReadSourceDeliversOnQueueAndRunsCancelHandlerOnce) {
    SerialQueue queue(QStringLiteral("test.read"));
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    std::atomic<int> reads{0};
    std::atomic<int> cancels{0};
    auto source = queue.makeReadSource(
        fds[0],
        [&] {
            char buf[64];
            while (::read(fds[0], buf, sizeof buf) == sizeof buf) {
            }
            ++reads;
        },
        [&] { ++cancels; });
    ASSERT_EQ(::write(fds[1], "x", 1), 1);
    ASSERT_TRUE(waitUntil([&] { return reads >= 1; }));
    source->cancel();
    source->cancel();
    source.reset();
    queue.sync([] {});
    EXPECT_EQ(cancels, 1);
    const int before = reads;
    (void)::write(fds[1], "y", 1);
    spin(30);
    EXPECT_EQ(reads, before);
    ::close(fds[0]);
    ::close(fds[1]);
}

TEST(SerialQueue, MainThreadHopsSkipAReleasedOwner) {
    SerialQueue queue(QStringLiteral("test.main"));
    auto* alive = new QObject;
    auto* doomed = new QObject;
    std::atomic<int> ran{0};
    std::atomic<bool> onMainThread{false};
    QPointer<QObject> weakAlive(alive), weakDoomed(doomed);
    queue.sync([&] {
        onMain(weakAlive, [&] {
            ran += 1;
            onMainThread = QThread::currentThread() == QCoreApplication::instance()->thread();
        });
        onMain(weakDoomed, [&] { ran += 100; });
    });
    delete doomed; // released before the main thread gets to the hop
    ASSERT_TRUE(waitUntil([&] { return ran >= 1; }));
    spin(20);
    EXPECT_EQ(ran, 1);
    EXPECT_TRUE(onMainThread);

    delete alive;
}

// A retired queue is not waited for: retire() returns while an item still blocks the queue, then
// everything queued before it runs, scheduled items too, and the thread ends by itself.
TEST(SerialQueue, RetiredQueueEndsByItselfWithoutBeingWaitedFor) {
    auto queue = std::make_unique<SerialQueue>(QStringLiteral("test.retired"));
    std::atomic<bool> release{false};
    std::atomic<int> ran{0};
    queue->async([&] {
        while (!release)
            usleep(1000);
        ++ran;
    });
    queue->async([&] { ++ran; });
    SerialQueue* raw = queue.get();
    queue->asyncAfter(0.05, [&ran, raw] {
        ++ran;
        // Scheduled from a scheduled item: still runs before the thread ends.
        raw->asyncAfter(0.02, [&ran] { ++ran; });
    });
    SerialQueue::retire(std::move(queue)); // returns at once: the first item is still blocking
    EXPECT_EQ(ran.load(), 0);
    EXPECT_GE(SerialQueue::retiredRunning(), 1);
    release = true;
    ASSERT_TRUE(waitUntil([] { return SerialQueue::retiredRunning() == 0; }, 3000));
    EXPECT_EQ(ran.load(), 4);
}
