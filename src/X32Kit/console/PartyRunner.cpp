#include "X32Kit/console/PartyRunner.h"

#include "X32Kit/model/StripState.h"

#include <QDateTime>

#include <cmath>
#include <numbers>

namespace x32 {

PartyRunner::PartyRunner(std::vector<StripState*> channels, Port port)
    : m_channels(std::move(channels))
    , m_port(std::move(port)) {
    m_channels.resize(16);
}

float PartyRunner::faderValue(PartyMode mode, int i, double t) {
    if (mode == PartyMode::wave)
        return float(std::sin(2.0 * std::numbers::pi * (0.5 * t - 0.0625 * i)) * 0.5 + 0.5);
    const double halfSeconds = std::floor(2.0 * t);
    const bool evenHalf = std::fmod(std::fabs(halfSeconds), 2.0) == 0.0;
    const bool evenChannel = i % 2 == 0;
    return evenHalf == evenChannel ? 1.0f : 0.0f;
}

void PartyRunner::start(PartyMode mode) {
    if (!m_port.connected()) return;
    if (!m_snapshot) {
        Snapshot snapshot;
        for (int i = 0; i < 16; ++i) {
            snapshot.fader[size_t(i)] = m_channels[size_t(i)]->fader();
            snapshot.on[size_t(i)] = m_channels[size_t(i)]->on();
        }
        m_snapshot = snapshot;
        m_frame = 0;
        sendMutes(2);
    }
    if (m_mode != mode) {
        m_mode = mode;
        m_port.modeChanged(m_mode);
    }
    if (m_timer) return;
    m_timer = std::make_unique<QTimer>();
    m_timer->setTimerType(Qt::PreciseTimer);
    m_timer->setInterval(int(std::lround(m_frameInterval * 1000.0)));
    QObject::connect(m_timer.get(), &QTimer::timeout, [this] { tick(); });
    m_timer->start();
    // The first frame comes at once.
    QTimer::singleShot(0, m_timer.get(), [this] { tick(); });
}

void PartyRunner::sendMutes(int copies) {
    std::vector<OSCMessage> group;
    for (StripState* channel : m_channels) {
        if (channel->on()) channel->setOn(false);
        group.emplace_back(channel->paths().on, std::vector<OSCArgument>{std::int32_t(0)});
    }
    m_port.burst({group}, copies);
}

void PartyRunner::tick() {
    if (!m_mode || !m_port.connected()) return;
    m_frame += 1;
    if (m_frame % 25 == 0) sendMutes(1);
    const double t = double(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
    for (int i = 0; i < 16; ++i) {
        const float v = faderValue(*m_mode, i, t);
        StripState* channel = m_channels[size_t(i)];
        if (channel->fader() != v) channel->setFader(v);
        m_port.write(OSCMessage(channel->paths().fader, {OSCArgument(v)}));
    }
}

void PartyRunner::stop(int copies) {
    if (!m_snapshot) return;
    const Snapshot snapshot = *m_snapshot;
    end();
    if (m_port.connected())
        restore(snapshot, copies);
    else
        m_pendingRestore = snapshot;
}

void PartyRunner::end() {
    m_timer.reset();
    m_snapshot.reset();
    if (m_mode) {
        m_mode.reset();
        m_port.modeChanged(m_mode);
    }
}

void PartyRunner::restorePending() {
    if (!m_pendingRestore) return;
    const Snapshot snapshot = *m_pendingRestore;
    m_pendingRestore.reset();
    restore(snapshot, 2);
}

void PartyRunner::restore(const Snapshot& snapshot, int copies) {
    std::vector<OSCMessage> faders;
    std::vector<OSCMessage> ons;
    for (int i = 0; i < 16; ++i) {
        StripState* channel = m_channels[size_t(i)];
        channel->setFader(snapshot.fader[size_t(i)]);
        channel->setOn(snapshot.on[size_t(i)]);
        faders.emplace_back(channel->paths().fader,
                            std::vector<OSCArgument>{OSCArgument(snapshot.fader[size_t(i)])});
        ons.emplace_back(channel->paths().on,
                         std::vector<OSCArgument>{std::int32_t(snapshot.on[size_t(i)] ? 1 : 0)});
    }
    // Faders first, so a channel is unmuted only once its fader is back.
    m_port.burst({faders, ons}, copies);
}

} // namespace x32
