#include "X32UI/views/ScreenChangePacer.h"

#include <QCoreApplication>
#include <QThread>

#include <algorithm>

namespace x32::ui {

ScreenChangePacer& ScreenChangePacer::instance() {
    // Parented to nothing and never deleted: screens may request while the application ends.
    static ScreenChangePacer* pacer = new ScreenChangePacer;
    return *pacer;
}

ScreenChangePacer::ScreenChangePacer() {
    m_turn.setSingleShot(true);
    m_turn.setInterval(0);
    QObject::connect(&m_turn, &QTimer::timeout, this, &ScreenChangePacer::nextTurn);
}

void ScreenChangePacer::request(QObject* screen, std::function<void()> change, Order order) {
    Q_ASSERT(QThread::currentThread() == QCoreApplication::instance()->thread());
    if (!m_turn.isActive()) {
        m_turn.start();
        change();
        return;
    }
    const auto queued = std::find_if(m_queue.begin(), m_queue.end(),
                                     [screen](const Request& r) { return r.screen == screen; });
    if (queued != m_queue.end()) {
        if (queued->order == Order::beforeOthers || order == Order::inTurn) {
            queued->change = std::move(change);
            return;
        }
        m_queue.erase(queued);
    }
    Request request{screen, std::move(change), order};
    if (order == Order::inTurn) {
        m_queue.push_back(std::move(request));
        return;
    }
    const auto firstInTurn = std::find_if(
        m_queue.begin(), m_queue.end(), [](const Request& r) { return r.order == Order::inTurn; });
    m_queue.insert(firstInTurn, std::move(request));
}

void ScreenChangePacer::nextTurn() {
    while (!m_queue.empty()) {
        Request next = std::move(m_queue.front());
        m_queue.pop_front();
        if (!next.screen) continue;
        m_turn.start();
        next.change();
        return;
    }
}

} // namespace x32::ui
