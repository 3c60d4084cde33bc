#include "X32Kit/osc/SerialQueue.h"

#include <QSocketNotifier>

#include <chrono>
#include <mutex>
#include <vector>

namespace x32 {

namespace {

// How often a retired queue looks again whether its scheduled items have all run. The queue's own
// housekeeping, not a console timing: it only decides how soon after the last item a released
// console's thread ends.
constexpr int retiredPollMs = 5;

int toMs(double seconds) {
    if (!(seconds > 0)) return 0;
    return int(seconds * 1000.0 + 0.5);
}
} // namespace

SerialQueue::SerialQueue(QString label)
    : m_label(std::move(label)) {
    m_thread.setObjectName(m_label);
    m_context = new QObject;
    m_context->moveToThread(&m_thread);
    QObject::connect(&m_thread, &QThread::finished, m_context, &QObject::deleteLater);
    m_thread.start();
}

SerialQueue::~SerialQueue() {
    if (m_retired) {
        // Deleted only once the thread has ended (see retire()): nothing is left to wait for.
        m_thread.wait();
        return;
    }
    // Everything queued before now still runs; then the loop ends. quit() is called from here
    // rather than posted as a last item: QThread::quit() is serialised with the thread's own
    // shutdown, a posted event's wake-up is not.
    sync([] {});
    m_thread.quit();
    // The thread deletes the context (and the timers and notifiers parented to it) on its way out.
    m_thread.wait();
}

namespace {

// Retired queues, kept reachable until their thread has ended. Never destroyed: a queue still
// blocked at exit must not be waited for by a static destructor.
struct Retired {
    std::mutex mutex;
    std::vector<SerialQueue*> queues;
};
Retired& retired() {
    static auto* r = new Retired;
    return *r;
}

} // namespace

int SerialQueue::retiredRunning() {
    Retired& r = retired();
    std::vector<SerialQueue*> ended;
    int running = 0;
    {
        const std::lock_guard lock(r.mutex);
        auto& list = r.queues;
        for (auto it = list.begin(); it != list.end();) {
            if ((*it)->m_thread.isFinished()) {
                ended.push_back(*it);
                it = list.erase(it);
            } else {
                ++running;
                ++it;
            }
        }
    }
    for (SerialQueue* q : ended)
        delete q;
    return running;
}

void SerialQueue::retire(std::unique_ptr<SerialQueue> queue) {
    if (!queue) return;
    SerialQueue* q = queue.release();
    q->m_retired = true;
    {
        Retired& r = retired();
        const std::lock_guard lock(r.mutex);
        r.queues.push_back(q);
    }
    q->async([q] { q->endWhenIdle(); });
    retiredRunning();
}

void SerialQueue::endWhenIdle() {
    if (m_scheduled.load() > 0) {
        QTimer::singleShot(retiredPollMs, Qt::PreciseTimer, m_context, [this] { endWhenIdle(); });
        return;
    }
    // One more round: what the last items queued as they closed things (a read source's cancel,
    // a timer's deletion) runs before the thread ends.
    async([this] { m_thread.quit(); });
}

bool SerialQueue::isCurrent() const {
    return QThread::currentThread() == &m_thread;
}

void SerialQueue::async(std::function<void()> fn) {
    QMetaObject::invokeMethod(m_context, std::move(fn), Qt::QueuedConnection);
}

void SerialQueue::asyncAfter(double seconds, std::function<void()> fn) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(toMs(seconds));
    ++m_scheduled;
    async([this, deadline, fn = std::move(fn)]() mutable {
        // Rounded up: cut downwards, the timer fired up to a millisecond before the deadline.
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        QTimer::singleShot(int(left > 0 ? left : 0), Qt::PreciseTimer, m_context,
                           [this, fn = std::move(fn)] {
                               --m_scheduled;
                               fn();
                           });
    });
}

void SerialQueue::sync(const std::function<void()>& fn) {
    if (isCurrent()) {
        fn();
        return;
    }
    QMetaObject::invokeMethod(
        m_context, [&fn] { fn(); }, Qt::BlockingQueuedConnection);
}

// Timers

struct QueueTimer::State {
    std::atomic<bool> cancelled{false};
    QTimer* timer = nullptr; // queue thread only
    std::function<void()> handler;
};

QueueTimer::QueueTimer(SerialQueue& queue, std::shared_ptr<State> state)
    : m_queue(queue)
    , m_state(std::move(state)) {}

QueueTimer::~QueueTimer() {
    cancel();
}

bool QueueTimer::isCancelled() const {
    return m_state->cancelled.load();
}

void QueueTimer::cancel() {
    if (m_state->cancelled.exchange(true)) return;
    m_queue.async([state = m_state] {
        delete state->timer;
        state->timer = nullptr;
        state->handler = nullptr;
    });
}

std::unique_ptr<QueueTimer> SerialQueue::makeTimer(double firstDelay, double interval,
                                                   std::function<void()> handler) {
    auto state = std::make_shared<QueueTimer::State>();
    state->handler = std::move(handler);
    const int first = toMs(firstDelay);
    const int every = toMs(interval);
    const bool repeats = interval > 0;
    async([this, state, first, every, repeats] {
        if (state->cancelled) return;
        auto* timer = new QTimer(m_context);
        timer->setTimerType(Qt::PreciseTimer);
        timer->setSingleShot(true);
        timer->setInterval(first);
        QObject::connect(timer, &QTimer::timeout, timer, [state, timer, every, repeats] {
            if (state->cancelled) return;
            if (timer->isSingleShot() && repeats) {
                timer->setSingleShot(false);
                timer->start(every);
            }
            // The handler may cancel this very timer; keep it alive for the call.
            auto current = state->handler;
            if (current) current();
        });
        state->timer = timer;
        timer->start();
    });
    return std::unique_ptr<QueueTimer>(new QueueTimer(*this, std::move(state)));
}

// Read sources

struct ReadSource::State {
    std::atomic<bool> cancelled{false};
    QSocketNotifier* notifier = nullptr; // queue thread only
    std::function<void()> onReadable;
    std::function<void()> onCancel;
};

ReadSource::ReadSource(SerialQueue& queue, std::shared_ptr<State> state)
    : m_queue(queue)
    , m_state(std::move(state)) {}

ReadSource::~ReadSource() {
    cancel();
}

bool ReadSource::isCancelled() const {
    return m_state->cancelled.load();
}

void ReadSource::cancel() {
    if (m_state->cancelled.exchange(true)) return;
    m_queue.async([state = m_state] {
        if (state->notifier) {
            state->notifier->setEnabled(false);
            state->notifier->deleteLater();
            state->notifier = nullptr;
        }
        state->onReadable = nullptr;
        auto onCancel = std::move(state->onCancel);
        state->onCancel = nullptr;
        if (onCancel) onCancel();
    });
}

std::unique_ptr<ReadSource> SerialQueue::makeReadSource(int fd, std::function<void()> onReadable,
                                                        std::function<void()> onCancel) {
    auto state = std::make_shared<ReadSource::State>();
    state->onReadable = std::move(onReadable);
    state->onCancel = std::move(onCancel);
    async([this, state, fd] {
        if (state->cancelled) return;
        auto* notifier = new QSocketNotifier(fd, QSocketNotifier::Read, m_context);
        QObject::connect(notifier, &QSocketNotifier::activated, notifier, [state] {
            if (state->cancelled) return;
            auto handler = state->onReadable;
            if (handler) handler();
        });
        state->notifier = notifier;
    });
    return std::unique_ptr<ReadSource>(new ReadSource(*this, std::move(state)));
}

} // namespace x32
