#pragma once

#include "X32UI/models/MixerLayer.h"

#include <QObject>
#include <QRectF>
#include <QString>

#include <chrono>
#include <functional>
#include <map>
#include <optional>

namespace x32::ui {

// What one mixer screen shows of its console: the highlighted section and the scroll spy that
// moves it, the mix target on the faders, the scenes popover and the strip open in the channel
// editor. The screen, its control bar and its header read and write it; it lives as long as the
// screen does, so selecting another console starts from a fresh one.
class ConsoleViewState : public QObject {
    Q_OBJECT
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    // `clock` is the time the spy pause is measured against; tests pass their own.
    explicit ConsoleViewState(Clock clock = {}, QObject* parent = nullptr);
    // Replaces the clock of a state the screen made itself (tests).
    void setClock(Clock clock);

    MixerLayer section() const { return m_section; }
    // 0 = Main LR on the faders; 1…16 = the sends to that bus.
    int mixTarget() const { return m_mixTarget; }
    void setMixTarget(int target);
    // None when mixTarget is 0.
    std::optional<int> sendBus() const;
    bool showScenes() const { return m_showScenes; }
    void setShowScenes(bool shown);
    // The strip id ("channel-5") whose editor is open, or none.
    const std::optional<QString>& editing() const { return m_editing; }
    void setEditing(std::optional<QString> id);
    // Selecting the open strip closes its editor; selecting another moves it there.
    void toggleEditing(const QString& stripId);

    qreal viewportWidth() const { return m_viewportWidth; }
    void setViewportWidth(qreal width);

    // The scroll spy, given each section's frame measured from the scroller's visible left edge.
    // Writes `section` only when the pick changes; does nothing while paused after a jump or
    // before the first layout.
    void trackSection(const std::map<MixerLayer, QRectF>& frames);
    // The bookkeeping half of a jump: highlights `layer` at once and pauses the spy for the 0.8 s
    // the scroll animation takes to settle. The screen animates the scroll itself.
    void beginJump(MixerLayer layer);
    std::chrono::steady_clock::time_point spyPausedUntil() const { return m_spyPausedUntil; }

    static constexpr std::chrono::milliseconds spyPause{800};

signals:
    void sectionChanged();
    void mixTargetChanged();
    void showScenesChanged();
    void editingChanged();

private:
    void setSection(MixerLayer layer);

    Clock m_clock;
    MixerLayer m_section = MixerLayer::inputs1;
    std::chrono::steady_clock::time_point m_spyPausedUntil{};
    qreal m_viewportWidth = 0;
    int m_mixTarget = 0;
    bool m_showScenes = false;
    std::optional<QString> m_editing;
};

} // namespace x32::ui
