#include "X32Kit/console/WriteTracker.h"

#include <cmath>

namespace x32 {

namespace {

WriteTracker::Clock::duration seconds(double s) {
    return std::chrono::duration_cast<WriteTracker::Clock::duration>(
        std::chrono::duration<double>(s));
}

// The first argument agrees with what was written.
bool agrees(const OSCArgument& expected, const OSCArgument& got) {
    switch (expected.kind()) {
    case OSCArgument::Kind::Int: {
        const auto v = got.intValue();
        return v && *v == *expected.intValue();
    }
    case OSCArgument::Kind::Float: {
        const auto v = got.floatValue();
        return v && std::fabs(*v - *expected.floatValue()) <= 0.006f;
    }
    case OSCArgument::Kind::String:
        return got == expected;
    case OSCArgument::Kind::Blob:
        return false;
    }
    return false;
}

} // namespace

WriteTracker::WriteTracker(std::function<Clock::time_point()> now)
    : m_now(now ? std::move(now) : [] { return Clock::now(); }) {}

void WriteTracker::noteSent(const OSCMessage& msg, bool routed, bool persistent) {
    const auto now = m_now();
    m_localChangeTime.insert(msg.address, now);
    if (routed)
        m_confirms.insert(msg.address, Confirm{msg, now + seconds(m_timing.confirmFirst), false, 0,
                                               persistent ? 10 : 3});
}

bool WriteTracker::inEchoWindow(const QString& address) const {
    const auto changed = m_localChangeTime.constFind(address);
    return changed != m_localChangeTime.constEnd() &&
           m_now() - *changed < seconds(m_timing.echoWindow);
}

bool WriteTracker::addPending(const OSCMessage& msg) {
    const bool first = m_pending.isEmpty();
    m_pending.insert(msg.address, msg);
    return first;
}

std::vector<OSCMessage> WriteTracker::takePending() {
    std::vector<OSCMessage> batch;
    batch.reserve(size_t(m_pending.size()));
    for (auto it = m_pending.cbegin(); it != m_pending.cend(); ++it)
        batch.push_back(it.value());
    m_pending.clear();
    return batch;
}

WriteTracker::Due WriteTracker::checkConfirms() {
    Due due;
    if (m_confirms.isEmpty()) return due;
    const auto now = m_now();
    for (auto it = m_confirms.begin(); it != m_confirms.end();) {
        Confirm& record = it.value();
        if (record.due > now) {
            ++it;
            continue;
        }
        if (record.asked) record.attempts += 1;
        if (record.attempts > record.maxAttempts + 1) {
            due.givenUp << it.key();
            it = m_confirms.erase(it);
            continue;
        }
        record.asked = true;
        record.due = now + seconds(m_timing.confirmEvery);
        due.queries << it.key();
        ++it;
    }
    return due;
}

std::optional<OSCMessage> WriteTracker::checkReply(const QString& address,
                                                   const OSCArgument& value) {
    const auto it = m_confirms.find(address);
    if (it == m_confirms.end() || !it->asked) return std::nullopt;
    Confirm& record = *it;
    if ((!record.expected.arguments.empty() && agrees(record.expected.arguments.front(), value)) ||
        record.attempts >= record.maxAttempts) {
        // Confirmed, or the console's value wins.
        m_confirms.erase(it);
        return std::nullopt;
    }
    const auto now = m_now();
    record.attempts += 1;
    record.asked = false;
    record.due = now + seconds(m_timing.confirmFirst);
    m_localChangeTime.insert(address, now);
    return record.expected;
}

} // namespace x32
