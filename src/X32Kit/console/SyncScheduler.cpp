#include "X32Kit/console/SyncScheduler.h"

#include <algorithm>
#include <cmath>

namespace x32 {

namespace {
SyncScheduler::Clock::duration seconds(double s) {
    return std::chrono::duration_cast<SyncScheduler::Clock::duration>(
        std::chrono::duration<double>(s));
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
    QStringList fresh;
    fresh.reserve(addresses.size());
    for (const QString& address : addresses) {
        auto it = m_awaiting.find(address);
        if (it != m_awaiting.end()) {
            // Its query is out or still in the pacer: that ask is the first of the new start.
            *it = 1;
            continue;
        }
        m_awaiting.insert(address, 1);
        fresh << address;
    }
    setSyncing(true);
    if (!fresh.isEmpty() && m_hooks.ask) m_hooks.ask(fresh);
    schedule(fresh.size());
}

void SyncScheduler::schedule(qsizetype queued) {
    const auto now = m_hooks.now();
    const qsizetype chunks = (queued + m_settings.chunk - 1) / m_settings.chunk;
    m_pacerFreeAt = std::max(now, m_pacerFreeAt) + seconds(double(chunks) * m_settings.pacing);
    const auto deadline = m_pacerFreeAt + seconds(m_settings.slack);
    if (m_check.isActive() && deadline <= m_deadline) return;
    m_deadline = deadline;
    const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now);
    m_check.start(int(std::max<std::int64_t>(wait.count() + 1, 0)));
}

void SyncScheduler::check() {
    m_check.stop();
    if (m_awaiting.isEmpty()) {
        setSyncing(false);
        return;
    }
    QStringList reask;
    QStringList gaveUp;
    for (auto it = m_awaiting.begin(); it != m_awaiting.end();) {
        if (*it >= m_settings.maxAsks) {
            gaveUp << it.key();
            it = m_awaiting.erase(it);
            continue;
        }
        *it += 1;
        reask << it.key();
        ++it;
    }
    if (!gaveUp.isEmpty() && m_hooks.log) {
        std::sort(gaveUp.begin(), gaveUp.end());
        m_hooks.log(QStringLiteral("sync: no reply for ") + QString::number(gaveUp.size()) +
                    QStringLiteral(" address(es), e.g. ") +
                    gaveUp.mid(0, 3).join(QStringLiteral(", ")));
    }
    if (reask.isEmpty()) {
        setSyncing(false);
        return;
    }
    std::sort(reask.begin(), reask.end());
    if (m_hooks.ask) m_hooks.ask(reask);
    schedule(reask.size());
}

void SyncScheduler::reset() {
    m_check.stop();
    m_awaiting.clear();
    m_pacerFreeAt = {};
    setSyncing(false);
}

} // namespace x32
