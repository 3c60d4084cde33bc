#include "X32Kit/console/SyncScheduler.h"

#include <algorithm>
#include <cmath>

namespace x32 {

namespace {

SyncScheduler::Clock::duration seconds(double s) {
    return std::chrono::duration_cast<SyncScheduler::Clock::duration>(
        std::chrono::duration<double>(s));
}

double secondsBetween(SyncScheduler::Clock::time_point from, SyncScheduler::Clock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

} // namespace

SyncScheduler::SyncScheduler(Hooks hooks)
    : m_hooks(std::move(hooks)) {
    if (!m_hooks.now) m_hooks.now = [] { return Clock::now(); };
    m_check.setSingleShot(true);
    m_check.setTimerType(Qt::PreciseTimer);
    QObject::connect(&m_check, &QTimer::timeout, [this] {
        if (!m_hooks.mayCheck || m_hooks.mayCheck()) check();
    });
}

void SyncScheduler::setSyncing(bool value) {
    if (m_syncing == value) return;
    m_syncing = value;
    if (m_hooks.syncingChanged) m_hooks.syncingChanged(value);
}

void SyncScheduler::start(const QStringList& addresses) {
    if (addresses.isEmpty()) return;
    const auto now = m_hooks.now();
    QStringList asked;
    asked.reserve(addresses.size());
    for (const QString& address : addresses) {
        if (!m_lost.isEmpty()) m_lost.remove(address);
        const auto it = m_awaiting.find(address);
        if (it != m_awaiting.end() && it->due > now) {
            // Its query is in the pacer or on its way: that ask is the first of the new start.
            it->asks = 1;
            continue;
        }
        // New, or its query went unanswered past its due time. Marked as on its way at once, so
        // an address listed twice is asked once.
        m_awaiting.insert(address, Awaited{1, Clock::time_point::max()});
        asked << address;
    }
    setSyncing(true);
    if (asked.isEmpty()) return;
    const auto due = ask(asked, now);
    for (const QString& address : asked)
        m_awaiting[address].due = due;
    scheduleCheck(due, now);
}

double SyncScheduler::backlogAt(Clock::time_point now) const {
    const double sent = std::max(0.0, secondsBetween(m_backlogTime, now)) *
                        double(ConsoleTiming::queriesPerWindow) / m_timing.queryPacing;
    return std::max(0.0, m_backlog - sent);
}

bool SyncScheduler::pacerFull() const {
    return backlogAt(m_hooks.now()) > double(ConsoleTiming::queriesPerWindow);
}

SyncScheduler::Clock::time_point SyncScheduler::ask(const QStringList& addresses,
                                                    Clock::time_point now) {
    m_backlog = backlogAt(now) + double(addresses.size());
    m_backlogTime = now;
    const double chunks = std::ceil(m_backlog / double(ConsoleTiming::queriesPerWindow));
    if (m_hooks.ask) m_hooks.ask(addresses);
    return now + seconds(chunks * m_timing.queryPacing + m_timing.retrySlack);
}

void SyncScheduler::scheduleCheck(Clock::time_point due, Clock::time_point now) {
    if (m_check.isActive() && m_deadline <= due) return;
    m_deadline = due;
    const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(due - now);
    m_check.start(int(std::max<std::int64_t>(wait.count() + 1, 0)));
}

void SyncScheduler::check() {
    m_check.stop();
    if (m_awaiting.isEmpty()) {
        setSyncing(false);
        return;
    }
    const auto now = m_hooks.now();
    // What falls due within one pacing interval is taken now rather than by a check of its own.
    const auto horizon = now + seconds(m_timing.queryPacing);
    QStringList reask;
    QStringList gaveUp;
    for (auto it = m_awaiting.begin(); it != m_awaiting.end();) {
        if (it->due > horizon) {
            ++it;
            continue;
        }
        if (it->asks >= maxAsks) {
            gaveUp << it.key();
            it = m_awaiting.erase(it);
            continue;
        }
        it->asks += 1;
        reask << it.key();
        ++it;
    }
    if (!gaveUp.isEmpty()) {
        std::sort(gaveUp.begin(), gaveUp.end());
        if (m_hooks.log)
            m_hooks.log(QStringLiteral("sync: no reply for ") + QString::number(gaveUp.size()) +
                        QStringLiteral(" address(es), e.g. ") +
                        gaveUp.mid(0, 3).join(QStringLiteral(", ")));
        addLost(gaveUp);
    }
    if (!reask.isEmpty()) {
        std::sort(reask.begin(), reask.end());
        const auto due = ask(reask, now);
        for (const QString& address : reask)
            m_awaiting[address].due = due;
    }
    if (m_awaiting.isEmpty()) {
        setSyncing(false);
        return;
    }
    auto earliest = Clock::time_point::max();
    for (const Awaited& a : std::as_const(m_awaiting))
        earliest = std::min(earliest, a.due);
    scheduleCheck(earliest, now);
}

void SyncScheduler::addLost(const QStringList& addresses) {
    for (const QString& address : addresses) {
        if (m_lost.contains(address)) continue;
        m_lost.insert(address, ++m_lostTurn);
        m_lostOrder.emplace_back(address, m_lostTurn);
    }
}

QStringList SyncScheduler::takeLost(int count) {
    QStringList taken;
    if (m_lost.isEmpty()) {
        m_lostOrder.clear();
        return taken;
    }
    for (size_t seen = 0, places = m_lostOrder.size(); seen < places && taken.size() < count;
         ++seen) {
        auto [address, turn] = std::move(m_lostOrder.front());
        m_lostOrder.pop_front();
        const auto it = m_lost.find(address);
        if (it == m_lost.end() || *it != turn) continue; // answered or started again since
        *it = ++m_lostTurn;
        m_lostOrder.emplace_back(address, m_lostTurn);
        taken << std::move(address);
    }
    return taken;
}

void SyncScheduler::reset() {
    m_check.stop();
    m_awaiting.clear();
    m_backlog = 0;
    m_backlogTime = {};
    m_lost.clear();
    m_lostOrder.clear();
    setSyncing(false);
}

} // namespace x32
