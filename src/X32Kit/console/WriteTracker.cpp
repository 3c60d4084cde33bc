#include "X32Kit/console/WriteTracker.h"

#include <algorithm>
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

QStringList WriteTracker::checkConfirms(int budget) {
    QStringList queries;
    if (m_confirms.isEmpty() || budget <= 0) return queries;
    const auto now = m_now();
    std::vector<QHash<QString, Confirm>::iterator> due;
    for (auto it = m_confirms.begin(); it != m_confirms.end(); ++it)
        if (it->due <= now) due.push_back(it);
    // Longest waiting first, so that no record waits behind others for good.
    std::sort(due.begin(), due.end(), [](const auto& a, const auto& b) {
        return a->due != b->due ? a->due < b->due : a.key() < b.key();
    });
    if (due.size() > size_t(budget)) due.resize(size_t(budget));
    for (auto& it : due) {
        it->asked = true;
        it->due = now + seconds(m_timing.confirmEvery);
        queries << it.key();
    }
    return queries;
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
