#pragma once

#include "X32Kit/console/ConsoleTiming.h"
#include "X32Kit/osc/OSC.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <optional>
#include <vector>

namespace x32 {

// What became of the application's own writes: continuous values gathered per address until the
// next flush, the time of each address's latest write (inbound values for it are ignored for the
// echo window), and the confirmation of every routed write, asked of the console until it agrees
// or has contradicted it more often than the write's attempts allow.
//
// Main thread only. No timers and no I/O: the console flushes, polls and sends; the clock is
// injectable, so the tracker's rules are tested without waiting.
class WriteTracker {
public:
    using Clock = std::chrono::steady_clock;

    explicit WriteTracker(std::function<Clock::time_point()> now = {});

    // Reads echoWindow, confirmFirst and confirmEvery.
    void setTiming(const ConsoleTiming& timing) { m_timing = timing; }

    // Records a write leaving now. A routed address gets a confirmation record (replacing an
    // earlier one): 3 attempts for an ordinary write, 10 for a persistent one (a burst's).
    void noteSent(const OSCMessage& msg, bool routed, bool persistent);
    // The address was written less than the echo window ago.
    bool inEchoWindow(const QString& address) const;

    // Coalescing: true when this is the first value of a new window (the caller schedules the
    // flush). A later value for the same address replaces the earlier.
    bool addPending(const OSCMessage& msg);
    // An immediate write supersedes a value still waiting for the flush.
    void dropPending(const QString& address) { m_pending.remove(address); }
    // Ends the window: every pending value, in no defined order.
    std::vector<OSCMessage> takePending();
    void clearPending() { m_pending.clear(); }

    // Addresses whose confirmation query is due now: at most `budget` of them, those waiting
    // longest first; the rest stay due for the next call. Silence is no answer: a write that is
    // never answered is asked again for as long as its record lives, since a lost query or reply
    // says nothing about what the console holds.
    QStringList checkConfirms(int budget);

    // A reply for an address whose confirmation query has gone out. Returns the write to send
    // again when the reply contradicts it and attempts are left (the reply is then to be dropped);
    // otherwise the record ends (agreed, or the console's value wins) and nothing is returned.
    // Only such a contradiction uses up an attempt.
    std::optional<OSCMessage> checkReply(const QString& address, const OSCArgument& value);

    void forgetConfirm(const QString& address) { m_confirms.remove(address); }
    void clearConfirms() { m_confirms.clear(); }
    bool hasConfirm(const QString& address) const { return m_confirms.contains(address); }

private:
    // A written value that the console has yet to confirm.
    struct Confirm {
        OSCMessage expected;
        Clock::time_point due;
        bool asked = false; // a query has gone out since the write (or the last resend)
        int attempts = 0;   // contradictions answered by sending the write again
        int maxAttempts = 3;
    };

    std::function<Clock::time_point()> m_now;
    ConsoleTiming m_timing;
    QHash<QString, OSCMessage> m_pending;
    QHash<QString, Confirm> m_confirms;
    // Entries are never removed: an entry older than the echo window has no effect.
    QHash<QString, Clock::time_point> m_localChangeTime;
};

} // namespace x32
