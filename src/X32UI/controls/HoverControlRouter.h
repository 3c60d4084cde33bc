#pragma once

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QString>
#include <QWindow>

#include <functional>
#include <optional>

class QKeyEvent;
class QWheelEvent;

namespace x32::ui {

// Identity of a hoverable control, compared by value.
using HoverID = QString;

// Routes the scroll wheel, two-finger trackpad scrolling and the space bar to the fader or pan
// control under the pointer. The controls report hovering; an application-wide event filter sees
// every wheel and key-press event before any widget does, acts only on the hovered control in the
// window under the pointer, and lets everything else pass unchanged. One instance, shared().
class HoverControlRouter : public QObject {
    Q_OBJECT
public:
    enum class Axis { vertical, horizontal };

    // What a control hands over while the pointer is over it.
    struct Target {
        HoverID id;
        // The control itself: one strip shown in two windows has two controls with one id.
        QPointer<const QObject> control;
        // The window the control was hovered in; events of other windows pass untouched.
        QPointer<QWindow> window;
        // The model's current value, 0…1.
        std::function<float()> read;
        // Sets a new value (the control's onChange).
        std::function<void(float)> write;
        // Trackpad scrolling of travel ÷ 1.5 points covers the whole range.
        qreal travel = 200;
        // Value change per wheel line.
        float lineStep = 0.01f;
        std::function<void()> toggleMute;
    };

    static HoverControlRouter& shared();

    const std::optional<HoverID>& hoveredID() const { return m_hoveredID; }
    // Whether `control`, known by `id`, is the hovered one (not merely a control with its id).
    bool isHovered(const HoverID& id, const QObject* control) const {
        return m_hoveredID == id && m_hoveredControl && m_hoveredControl == control;
    }

    // Stores the target (always, so closures and window stay current); announces hoveredID only
    // when the hovered control changes.
    void hover(Target target);
    // Drops the hover if `control`, known by `id`, is the one that began it; a control left after
    // another one was entered does not clear the new one, nor does the same strip's control in
    // another window.
    void endHover(const HoverID& id, const QObject* control);
    // Installs the event filter on the application once; it stays for the application's life.
    void installIfNeeded();
    bool isInstalled() const { return m_installed; }

    // The scroll as the user made it: in points where the device is precise, otherwise in wheel
    // lines. X11 turns a scroll made with Alt held into a sideways one (the desktop's habit for
    // horizontal scrolling); where altTurnsSideways, that turn is taken back, as Alt asks for fine
    // steps here.
    static QPointF wheelDelta(const QWheelEvent& e, bool altTurnsSideways);

signals:
    void hoveredIDChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    HoverControlRouter() = default;

    // Each returns true when it acted on the event: the event is consumed.
    bool scroll(const QWheelEvent& e, const QWindow* window);
    bool key(const QKeyEvent& e, const QWindow* window);
    void keyReleased(const QKeyEvent& e);
    // Whether a space press is the held key repeating; forgets the release it followed.
    bool isSpaceRepeat(const QKeyEvent& press);
    void clear();

    std::optional<HoverID> m_hoveredID;
    QPointer<const QObject> m_hoveredControl;
    std::optional<Target> m_target;
    bool m_installed = false;
    // The axis the current trackpad gesture locked to, and the control it captured when it began.
    std::optional<Axis> m_gestureAxis;
    std::optional<Target> m_gestureTarget;
    // The timestamp of the last space release that no press has followed yet.
    std::optional<quint64> m_spaceReleasedAt;
};

} // namespace x32::ui
