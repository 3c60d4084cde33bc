#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <chrono>
#include <functional>

namespace x32 {

// Which synchronisation queries are outstanding, and when to ask them again.
//
// Every address asked by a synchronisation is counted on its own: it is asked at most `maxAsks`
// times from its own latest start, then given up. However many synchronisations overlap, there is
// one pending check; a new start moves it to the later deadline (the time the pacer needs for
// everything handed to it so far, plus the slack), so a check never re-asks what is still waiting
// in the pacer, and each check re-asks each missing address once.
//
// Main thread only. The scheduler sends nothing itself: `ask` hands addresses to the console's one
// pacer, which lets them leave at most `chunk` per `pacing` seconds.
class SyncScheduler {
public:
    using Clock = std::chrono::steady_clock;

    struct Settings {
        int chunk = 8;         // queries per pacing interval
        double pacing = 0.012; // seconds between chunks
        double slack = 0.5;    // wait after the last paced chunk before re-asking
        int maxAsks = 6;       // asks of one address from its latest start
    };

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

    void setSettings(const Settings& settings) { m_settings = settings; }

    // Starts (or restarts) the synchronisation of these addresses. An address already awaited is
    // not asked twice: its outstanding query counts as the first ask of the new start.
    void start(const QStringList& addresses);
    // A reply arrived for the address.
    void answered(const QString& address) {
        if (!m_awaiting.isEmpty()) m_awaiting.remove(address);
    }
    // Forgets everything (connect, disconnect); isSyncing falls.
    void reset();

    bool isSyncing() const { return m_syncing; }
    int awaitingCount() const { return int(m_awaiting.size()); }
    bool isAwaiting(const QString& address) const { return m_awaiting.contains(address); }
    // The pending check's due time, when one is pending.
    bool checkPending() const { return m_check.isActive(); }
    Clock::time_point checkDue() const { return m_deadline; }

    // The check itself (normally run by the timer).
    void check();

private:
    void setSyncing(bool value);
    void schedule(qsizetype queued);

    Hooks m_hooks;
    Settings m_settings;
    QHash<QString, int> m_awaiting; // address → asks since its latest start
    bool m_syncing = false;
    QTimer m_check;
    Clock::time_point m_deadline{};
    // When the pacer will have sent everything handed to it (an estimate from the main thread).
    Clock::time_point m_pacerFreeAt{};
};

} // namespace x32
