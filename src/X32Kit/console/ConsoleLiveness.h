#pragma once

#include "X32Kit/console/ConsoleTiming.h"

#include <chrono>
#include <optional>

namespace x32 {

// Whether the console is heard: the I/O side's own view of being connected, and the moment a
// silence has lasted too long.
//
// A console speaks when it is asked for a value (and streams meters while it is subscribed to
// them); a stretch in which it was asked nothing is quiet, not silent. So silence runs from the
// first query sent to the console after the last datagram heard from it: only what it leaves
// unanswered counts against it, and no verdict comes before the console has left a query
// unanswered for the whole limit. The verdict falls at the limit itself, not at the next
// keep-alive tick: the owner runs check() at nextCheck().
//
// Bookkeeping only, on the times the caller gives, so a test can move the clock. I/O queue only.
class ConsoleLiveness {
public:
    using Clock = std::chrono::steady_clock;

    enum class Verdict {
        none,
        fellSilent, // a connected console left what it was sent unanswered for too long
        noAnswer,   // a connect got no answer for too long (told once per connect)
    };

    // Reads silenceOnline and silenceConnecting.
    void setTiming(const ConsoleTiming& timing) { m_timing = timing; }

    // A connect has opened its socket: nothing heard yet.
    void started(Clock::time_point now);
    // A query (a message asking for a value, which the console answers) has left.
    void asked(Clock::time_point now);
    // A datagram came from the console; `decoded`: it held a message. Any datagram is a sign of
    // life, but only a decoded one brings the console online. True when it did so just now (the
    // first reply after the connect or after a silence).
    bool heard(bool decoded);

    bool isOnline() const { return m_online; }
    // When check() could next give a verdict; none while nothing can fall due.
    std::optional<Clock::time_point> nextCheck() const;
    // The verdict at `now`; each is given once (a silence again only after the console was
    // online again). Both limits are strict: exactly the limit does not yet count.
    Verdict check(Clock::time_point now);

private:
    ConsoleTiming m_timing;
    bool m_online = false;
    Clock::time_point m_started{};
    bool m_answerOverdue = false; // noAnswer told for this connect
    // The first query since the console was last heard, while nothing has been heard since.
    std::optional<Clock::time_point> m_unansweredSince;
};

} // namespace x32
