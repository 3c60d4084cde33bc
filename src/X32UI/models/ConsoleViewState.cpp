#include "X32UI/models/ConsoleViewState.h"

#include <algorithm>

namespace x32::ui {

ConsoleViewState::ConsoleViewState(Clock clock, QObject* parent)
    : QObject(parent) {
    setClock(std::move(clock));
}

void ConsoleViewState::setClock(Clock clock) {
    m_clock = clock ? std::move(clock) : Clock([] { return std::chrono::steady_clock::now(); });
}

void ConsoleViewState::setMixTarget(int target) {
    if (target == m_mixTarget) return;
    m_mixTarget = target;
    emit mixTargetChanged();
}

std::optional<int> ConsoleViewState::sendBus() const {
    if (m_mixTarget == 0) return std::nullopt;
    return m_mixTarget;
}

void ConsoleViewState::setShowScenes(bool shown) {
    if (shown == m_showScenes) return;
    m_showScenes = shown;
    emit showScenesChanged();
}

void ConsoleViewState::setEditing(std::optional<QString> id) {
    if (id == m_editing) return;
    m_editing = std::move(id);
    emit editingChanged();
}

void ConsoleViewState::toggleEditing(const QString& stripId) {
    if (m_editing == stripId)
        setEditing(std::nullopt);
    else
        setEditing(stripId);
}

void ConsoleViewState::setViewportWidth(qreal width) {
    m_viewportWidth = width;
}

void ConsoleViewState::trackSection(const std::map<MixerLayer, QRectF>& frames) {
    if (m_clock() < m_spyPausedUntil || m_viewportWidth <= 0) return;
    // std::map keeps the layers in screen order.
    if (frames.empty()) return;
    const auto& [firstLayer, firstFrame] = *frames.begin();
    const auto& [lastLayer, lastFrame] = *frames.rbegin();
    // Scrolled away from the start with the end of the content in view: the last section, which
    // may never reach the threshold in a wide window.
    if (firstFrame.left() < -1 && lastFrame.right() <= m_viewportWidth + 1) {
        setSection(lastLayer);
        return;
    }
    const qreal threshold = std::min(0.3 * m_viewportWidth, 260.0);
    MixerLayer picked = firstLayer;
    for (const auto& [layer, frame] : frames)
        if (frame.left() <= threshold) picked = layer;
    setSection(picked);
}

void ConsoleViewState::beginJump(MixerLayer layer) {
    setSection(layer);
    m_spyPausedUntil = m_clock() + spyPause;
}

void ConsoleViewState::setSection(MixerLayer layer) {
    if (layer == m_section) return;
    m_section = layer;
    emit sectionChanged();
}

} // namespace x32::ui
