#include "X32Kit/model/MeterLevel.h"

#include <QMetaMethod>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <limits>

namespace x32 {

namespace {

constexpr double distantPast = -std::numeric_limits<double>::infinity();
// A peak holds this long before it starts to fall.
constexpr double peakHoldSeconds = 1.2;
// Fall per update: the speed follows the rate of meter frames.
constexpr float peakFallPerUpdate = 0.015f;
constexpr double clipHoldSeconds = 1.5;
constexpr float clipThreshold = 0.999f;
constexpr float positionSteps = 200;

} // namespace

MeterLevel::MeterLevel(bool stereo, QObject* parent)
    : QObject(parent)
    , m_isStereo(stereo)
    , m_peakTime(distantPast)
    , m_peakTimeR(distantPast)
    , m_clipTime(distantPast) {}

float MeterLevel::position(float linear) {
    if (!(linear > 0.00001f)) // NaN included
        return 0;
    const float p = (20 * std::log10(linear) - floorDB) / -floorDB;
    if (!(p > 0)) return 0;
    return std::round(std::min(p, 1.0f) * positionSteps) / positionSteps;
}

bool MeterLevel::updateChannel(float linear, double now, float& level, float& peak,
                               double& peakTime, Signal levelSignal, Signal peakSignal) {
    bool changedAny = false;
    const float p = position(linear);
    if (level != p) {
        level = p;
        changedAny = true;
        if (m_valuesWatched) emit(this->*levelSignal)();
    }
    if (p >= peak) {
        if (peak != p) {
            peak = p;
            changedAny = true;
            if (m_valuesWatched) emit(this->*peakSignal)();
        }
        peakTime = now;
    } else if (now - peakTime > peakHoldSeconds) {
        const float fallen = std::max(p, peak - peakFallPerUpdate);
        if (fallen != peak) {
            peak = fallen;
            changedAny = true;
            if (m_valuesWatched) emit(this->*peakSignal)();
        }
    }
    return changedAny;
}

void MeterLevel::update(float linear, std::optional<float> right, double now) {
    Q_ASSERT(QThread::currentThread() == thread());
    refreshListeners();
    bool changedAny = updateChannel(linear, now, m_level, m_peak, m_peakTime,
                                    &MeterLevel::levelChanged, &MeterLevel::peakChanged);
    if (right)
        changedAny |= updateChannel(*right, now, m_levelR, m_peakR, m_peakTimeR,
                                    &MeterLevel::levelRChanged, &MeterLevel::peakRChanged);
    if (linear >= clipThreshold || (right && *right >= clipThreshold)) m_clipTime = now;
    const bool clipping = now - m_clipTime < clipHoldSeconds;
    if (clipping != m_clip) {
        m_clip = clipping;
        changedAny = true;
        if (m_valuesWatched) emit clipChanged();
    }
    if (!changedAny) return;
    tellWatchers();
    if (m_changedWatched) emit changed();
}

void MeterLevel::tellWatchers() {
    if (m_watchers.isEmpty()) return;
    // A watcher may remove itself, or another, when told. The copy stays on the stack.
    const QVarLengthArray<Watcher*, 8> watchers(m_watchers.begin(), m_watchers.end());
    for (Watcher* watcher : watchers)
        if (m_watchers.contains(watcher)) watcher->meterChanged(*this);
}

void MeterLevel::addWatcher(Watcher* watcher) {
    Q_ASSERT(QThread::currentThread() == thread());
    if (!m_watchers.contains(watcher)) m_watchers.append(watcher);
}

void MeterLevel::removeWatcher(Watcher* watcher) {
    Q_ASSERT(QThread::currentThread() == thread());
    m_watchers.removeAll(watcher);
}

void MeterLevel::connectNotify(const QMetaMethod&) {
    m_listenersStale.store(true, std::memory_order_relaxed);
}

void MeterLevel::disconnectNotify(const QMetaMethod&) {
    // Sometimes called before the connection is gone: read again at the next update, not now.
    m_listenersStale.store(true, std::memory_order_relaxed);
}

void MeterLevel::refreshListeners() {
    if (!m_listenersStale.load(std::memory_order_relaxed) ||
        !m_listenersStale.exchange(false, std::memory_order_relaxed))
        return;
    const auto watched = [this](Signal signal) {
        return isSignalConnected(QMetaMethod::fromSignal(signal));
    };
    m_changedWatched = watched(&MeterLevel::changed);
    m_valuesWatched = watched(&MeterLevel::levelChanged) || watched(&MeterLevel::peakChanged) ||
                      watched(&MeterLevel::levelRChanged) || watched(&MeterLevel::peakRChanged) ||
                      watched(&MeterLevel::clipChanged);
}

void MeterLevel::reset() {
    Q_ASSERT(QThread::currentThread() == thread());
    m_level = 0;
    emit levelChanged();
    m_peak = 0;
    emit peakChanged();
    m_levelR = 0;
    emit levelRChanged();
    m_peakR = 0;
    emit peakRChanged();
    m_clip = false;
    emit clipChanged();
    tellWatchers();
    emit changed();
}

} // namespace x32
