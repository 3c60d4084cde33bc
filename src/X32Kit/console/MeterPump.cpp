#include "X32Kit/console/MeterPump.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>

#include <algorithm>
#include <utility>

namespace x32 {

namespace {

// Empty ticks before the clock stops: a few frames' time, so that a console streaming at its
// usual rate never lets the clock stop between two of its frames. A count of the pump's own ticks,
// not a console timing: it only decides when the main thread stops waking for meters.
constexpr int idleTicks = 8;

} // namespace

struct MeterPump::Shared {
    // Set by the pump when its clock stops; the put that finds it set starts the clock again.
    std::atomic<bool> idle{true};
    // Main thread only; none once the pump has gone.
    MeterPump* pump = nullptr;
};

MeterPump::MeterPump(int intervalMs, QObject* parent)
    : QObject(parent)
    , m_shared(std::make_shared<Shared>()) {
    m_shared->pump = this;
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setInterval(intervalMs);
    connect(&m_timer, &QTimer::timeout, this, &MeterPump::tick);
}

MeterPump::~MeterPump() {
    m_shared->pump = nullptr;
    // Nothing takes what an I/O side would put from now on.
    for (const Opened& opened : m_boxes)
        opened.box->markClosed();
}

MeterPump& MeterPump::shared() {
    static QPointer<MeterPump> pump;
    if (!pump) pump = new MeterPump(sharedIntervalMs, QCoreApplication::instance());
    Q_ASSERT(QThread::currentThread() == pump->thread());
    return *pump;
}

std::shared_ptr<MeterPump::Box> MeterPump::open(Take take) {
    auto box = std::make_shared<Box>(m_shared);
    m_boxes.push_back({box, std::move(take)});
    return box;
}

void MeterPump::close(const std::shared_ptr<Box>& box) {
    if (!box) return;
    box->markClosed();
    std::erase_if(m_boxes, [&box](const Opened& opened) { return opened.box == box; });
}

void MeterPump::start() {
    if (m_timer.isActive()) return;
    m_emptyTicks = 0;
    m_timer.start();
    // The post that started the clock has already woken this thread: what woke it is applied now.
    tick();
}

void MeterPump::tick() {
    bool took = false;
    // By index, with the take copied: a take may open or close boxes.
    for (std::size_t i = 0; i < m_boxes.size(); ++i) {
        const std::vector<Datagram> datagrams = m_boxes[i].box->takeAll();
        if (datagrams.empty()) continue;
        took = true;
        const Take take = m_boxes[i].take;
        take(datagrams);
    }
    if (took) {
        m_emptyTicks = 0;
        return;
    }
    if (++m_emptyTicks < idleTicks) return;
    m_timer.stop();
    m_shared->idle.store(true);
    // A datagram put before the store found the clock running and posted nothing.
    for (const Opened& opened : m_boxes) {
        if (opened.box->isEmpty()) continue;
        if (m_shared->idle.exchange(false)) start();
        return;
    }
}

MeterPump::Box::Box(std::shared_ptr<Shared> pump)
    : m_pump(std::move(pump)) {}

void MeterPump::Box::put(int generation, OSCMessage message) {
    {
        std::lock_guard guard(m_lock);
        if (m_closed) return;
        m_datagrams.push_back({generation, std::move(message)});
    }
    if (!m_pump->idle.load(std::memory_order_relaxed) || !m_pump->idle.exchange(false)) return;
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return;
    QMetaObject::invokeMethod(
        app,
        [weak = std::weak_ptr<Shared>(m_pump)] {
            if (const auto shared = weak.lock(); shared && shared->pump) shared->pump->start();
        },
        Qt::QueuedConnection);
}

std::vector<MeterPump::Datagram> MeterPump::Box::takeAll() {
    std::lock_guard guard(m_lock);
    return std::exchange(m_datagrams, {});
}

bool MeterPump::Box::isEmpty() {
    std::lock_guard guard(m_lock);
    return m_datagrams.empty();
}

void MeterPump::Box::markClosed() {
    std::lock_guard guard(m_lock);
    m_closed = true;
    m_datagrams.clear();
}

} // namespace x32
