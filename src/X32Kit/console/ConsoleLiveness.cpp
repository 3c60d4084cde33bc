#include "X32Kit/console/ConsoleLiveness.h"

namespace x32 {

namespace {

using Clock = ConsoleLiveness::Clock;

Clock::duration seconds(double s) {
    return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(s));
}

} // namespace

void ConsoleLiveness::started(Clock::time_point now) {
    m_online = false;
    m_started = now;
    m_answerOverdue = false;
    m_unansweredSince.reset();
}

void ConsoleLiveness::asked(Clock::time_point now) {
    if (!m_unansweredSince) m_unansweredSince = now;
}

bool ConsoleLiveness::heard(bool decoded) {
    m_unansweredSince.reset();
    if (!decoded || m_online) return false;
    m_online = true;
    return true;
}

std::optional<Clock::time_point> ConsoleLiveness::nextCheck() const {
    if (m_online) {
        if (!m_unansweredSince) return std::nullopt;
        return *m_unansweredSince + seconds(m_timing.silenceOnline);
    }
    if (m_answerOverdue) return std::nullopt;
    return m_started + seconds(m_timing.silenceConnecting);
}

ConsoleLiveness::Verdict ConsoleLiveness::check(Clock::time_point now) {
    if (m_online) {
        if (!m_unansweredSince || now - *m_unansweredSince <= seconds(m_timing.silenceOnline))
            return Verdict::none;
        m_online = false;
        // Told already: the connect was answered once.
        m_answerOverdue = true;
        return Verdict::fellSilent;
    }
    if (m_answerOverdue || now - m_started <= seconds(m_timing.silenceConnecting))
        return Verdict::none;
    m_answerOverdue = true;
    return Verdict::noAnswer;
}

} // namespace x32
