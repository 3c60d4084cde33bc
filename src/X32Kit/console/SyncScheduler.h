#pragma once

#include "X32Kit/console/ConsoleTiming.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <chrono>
#include <deque>
#include <functional>
#include <utility>

namespace x32 {

// Which synchronisation queries are outstanding, and when to ask them again.
//
// Every address asked by a synchronisation is counted on its own: it is asked at most `maxAsks`
// times from its own latest start, and falls due again once the pacer will have sent its query
// and the slack has passed. However many synchronisations overlap, there is one pending check, at
// the earliest due time; a start never moves it later. A check re-asks only what has fallen due,
// so a query still waiting in the pacer or on its way is never asked twice, and a steady stream of
// starts cannot hold the check off.
//
// An address given up is not forgotten: it stays lost until the console answers it, and the
// background poll asks the lost addresses a few at a time (`takeLost`), so the mirror converges
// however much is lost.
//
// Main thread only. The scheduler sends nothing itself: `ask` hands addresses to the console's one
// pacer, which lets them leave at most `queryChunk` per `queryPacing` seconds.
class SyncScheduler {
public:
    using Clock = std::chrono::steady_clock;

    // Asks of one address from its latest start.
    static constexpr int maxAsks = 6;

    struct Hooks {
        std::function<void(const QStringList&)> ask; // queries to pace, in order
        std::function<void(bool)> syncingChanged;    // isSyncing rose or fell
        std::function<bool()> mayCheck;              // false: the check does nothing
        std::function<void(const QString&)> log;     // the give-up line, when set
        std::function<Clock::time_point()> now;      // the clock (tests may move it)
    };

    explicit SyncScheduler(Hooks hooks);
    SyncScheduler(const SyncScheduler&) = delete;
    SyncScheduler& operator=(const SyncScheduler&) = delete;

    // Reads queryChunk, queryPacing and retrySlack.
    void setTiming(const ConsoleTiming& timing) { m_timing = timing; }

    // Starts (or restarts) the synchronisation of these addresses. An address whose query is still
    // on its way is not asked twice: that query counts as the first ask of the new start, and
    // neither the pacer's estimate nor the pending check moves. One whose query has gone
    // unanswered past its due time is asked again.
    void start(const QStringList& addresses);
    // A reply arrived for the address.
    void answered(const QString& address) {
        if (!m_awaiting.isEmpty()) m_awaiting.remove(address);
        if (!m_lost.isEmpty()) m_lost.remove(address);
    }
    // Forgets everything (connect, disconnect); isSyncing falls.
    void reset();

    bool isSyncing() const { return m_syncing; }
    int awaitingCount() const { return int(m_awaiting.size()); }
    bool isAwaiting(const QString& address) const { return m_awaiting.contains(address); }
    // The pending check's due time, when one is pending.
    bool checkPending() const { return m_check.isActive(); }
    Clock::time_point checkDue() const { return m_deadline; }
    // More than a chunk of the synchronisation's queries still waits in the pacer (an estimate):
    // the background poll would only delay them.
    bool pacerFull() const;

    // Given up and not yet answered.
    int lostCount() const { return int(m_lost.size()); }
    bool isLost(const QString& address) const { return m_lost.contains(address); }
    // Up to `count` lost addresses, those asked longest ago first; each stays lost until answered.
    QStringList takeLost(int count);

    // The check itself (normally run by the timer).
    void check();

private:
    struct Awaited {
        int asks = 1;            // asks since the address's latest start
        Clock::time_point due{}; // when its latest query should have been answered
    };

    void setSyncing(bool value);
    // Hands the addresses to the pacer; returns when they fall due.
    Clock::time_point ask(const QStringList& addresses, Clock::time_point now);
    void scheduleCheck(Clock::time_point due, Clock::time_point now);
    void addLost(const QStringList& addresses);
    double backlogAt(Clock::time_point now) const;

    Hooks m_hooks;
    ConsoleTiming m_timing;
    QHash<QString, Awaited> m_awaiting;
    bool m_syncing = false;
    QTimer m_check;
    Clock::time_point m_deadline{};
    // Queries handed to the pacer and not yet sent, as estimated here at m_backlogTime: the pacer
    // sends `queryChunk` every `queryPacing` seconds while it has any.
    double m_backlog = 0;
    Clock::time_point m_backlogTime{};
    // Lost addresses with the turn of their latest place in m_lostOrder; a place whose turn is no
    // longer the address's own is stale (answered or asked again since) and is skipped.
    QHash<QString, quint64> m_lost;
    std::deque<std::pair<QString, quint64>> m_lostOrder;
    quint64 m_lostTurn = 0;
};

} // namespace x32
