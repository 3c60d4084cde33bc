#include "X32UI/controls/HoverControlRouter.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QStyleHints>
#include <QWheelEvent>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <utility>

namespace x32::ui {

namespace {

constexpr float fineFactor = 0.2f;

// A widget that takes typed text has input methods enabled (line edits, editable text views, the
// editor inside a spin box or an editable combo box); there a space must reach the text.
bool editsText(const QWidget* focus) {
    return focus && focus->isEnabled() && focus->testAttribute(Qt::WA_InputMethodEnabled);
}

float clamp01(float v) {
    return std::clamp(v, 0.0f, 1.0f);
}

} // namespace

HoverControlRouter& HoverControlRouter::shared() {
    static HoverControlRouter router;
    return router;
}

void HoverControlRouter::hover(Target target) {
    const HoverID id = target.id;
    const QPointer<const QObject> control = target.control;
    m_target = std::move(target);
    if (m_hoveredID != id || m_hoveredControl != control) {
        m_hoveredID = id;
        m_hoveredControl = control;
        emit hoveredIDChanged();
    }
}

void HoverControlRouter::endHover(const HoverID& id, const QObject* control) {
    if (m_target && m_target->id == id && m_target->control == control) clear();
}

void HoverControlRouter::clear() {
    m_target.reset();
    m_hoveredControl.clear();
    if (m_hoveredID) {
        m_hoveredID.reset();
        emit hoveredIDChanged();
    }
}

void HoverControlRouter::installIfNeeded() {
    if (m_installed || !QCoreApplication::instance()) return;
    QCoreApplication::instance()->installEventFilter(this);
    m_installed = true;
}

bool HoverControlRouter::eventFilter(QObject* watched, QEvent* event) {
    // The platform delivers input to the window first; the window then hands it to its widgets,
    // and an ignored event climbs up the parents. Acting only at the window keeps it to one look
    // per event, before any widget, in the window the event belongs to.
    if (!watched->isWindowType()) return false;
    const auto* window = static_cast<const QWindow*>(watched);
    switch (event->type()) {
    case QEvent::Wheel:
        return scroll(*static_cast<QWheelEvent*>(event), window);
    case QEvent::KeyPress:
        return key(*static_cast<QKeyEvent*>(event), window);
    case QEvent::KeyRelease:
        keyReleased(*static_cast<QKeyEvent*>(event));
        return false;
    default:
        return false;
    }
}

QPointF HoverControlRouter::wheelDelta(const QWheelEvent& e, bool altTurnsSideways) {
    const bool precise = !e.pixelDelta().isNull();
    const QPointF delta = precise ? QPointF(e.pixelDelta()) : QPointF(e.angleDelta()) / 120.0;
    if (altTurnsSideways && e.modifiers().testFlag(Qt::AltModifier)) return delta.transposed();
    return delta;
}

// What a wheel event tells the routing:
// - Qt::ScrollBegin starts a touchpad gesture; Qt::ScrollMomentum follows once the fingers
//   have left the pad; Qt::NoScrollPhase is a mouse wheel.
// - pixelDelta() in points where the device is precise, otherwise angleDelta() ÷ 120, i.e.
//   wheel lines. Both count positive for a wheel turned away from the user.
// - inverted() marks natural scrolling.
bool HoverControlRouter::scroll(const QWheelEvent& e, const QWindow* window) {
    const bool precise = !e.pixelDelta().isNull();
    static const bool altTurnsSideways = QGuiApplication::platformName() == QLatin1String("xcb");
    const QPointF delta = wheelDelta(e, altTurnsSideways);
    const qreal dx = delta.x();
    const qreal dy = delta.y();
    const Qt::KeyboardModifiers modifiers = e.modifiers();
    const float factor = modifiers.testFlag(Qt::AltModifier) ? fineFactor : 1.0f;

    if (e.phase() != Qt::NoScrollPhase) {
        if (e.phase() == Qt::ScrollBegin) {
            m_gestureAxis.reset();
            if (m_target && m_target->window == window)
                m_gestureTarget = m_target;
            else
                m_gestureTarget.reset();
        }
        // Momentum never moves a value; after a vertical gesture on a control it is swallowed so
        // the page beneath does not scroll on.
        if (e.phase() == Qt::ScrollMomentum)
            return m_gestureAxis == Axis::vertical && m_gestureTarget;
        if (!m_gestureAxis) {
            if (dx == 0 && dy == 0) return false;
            m_gestureAxis = std::abs(dy) > std::abs(dx) ? Axis::vertical : Axis::horizontal;
            if (m_gestureAxis == Axis::horizontal) clear();
        }
        if (m_gestureAxis != Axis::vertical || !m_gestureTarget) return false;
        // A copy: write() may end the hover and with it the stored target.
        const Target target = *m_gestureTarget;
        if (!target.read || !target.write) return false;
        qreal d = e.inverted() ? -dy : dy;
        d = d * 1.5 / std::max<qreal>(1, target.travel);
        target.write(clamp01(target.read() + float(d) * factor));
        return true;
    }

    // Shift turns a wheel into sideways scrolling: it is meant for the page, not the control.
    if (std::abs(dx) > std::abs(dy) || modifiers.testFlag(Qt::ShiftModifier)) {
        clear();
        return false;
    }
    if (dy == 0) return false;
    if (!m_target || m_target->window != window) return false;
    const Target target = *m_target;
    if (!target.read || !target.write) return false;
    qreal d = e.inverted() ? -dy : dy;
    if (precise) d /= 10; // points, not lines
    target.write(clamp01(target.read() + target.lineStep * float(d) * factor));
    return true;
}

void HoverControlRouter::keyReleased(const QKeyEvent& e) {
    if (e.key() == Qt::Key_Space) m_spaceReleasedAt = e.timestamp();
}

bool HoverControlRouter::isSpaceRepeat(const QKeyEvent& press) {
    const std::optional<quint64> releasedAt = std::exchange(m_spaceReleasedAt, std::nullopt);
    if (press.isAutoRepeat()) return true;
    if (!releasedAt) return false;
    // X11 repeats a held key as a release and a press with the same timestamp. Qt flags the pair
    // as a repeat only when the press is already queued when it handles the release, so on a busy
    // machine the pair arrives as a real release and a new press: the timestamps tell it apart. A
    // press within one repeat interval of a release is no human's second tap either.
    const int rate = QGuiApplication::styleHints()->keyboardAutoRepeatRate();
    const quint64 interval = quint64(1000 / std::max(rate, 1));
    return press.timestamp() >= *releasedAt && press.timestamp() - *releasedAt <= interval;
}

// keyCode 49 → Qt::Key_Space; Command, Control, Option, Shift → Qt's Control, Meta, Alt, Shift
// modifiers (Qt swaps Command and Control on macOS, so testing all four covers both);
// isARepeat → isAutoRepeat(), or a press that follows its release as a repeat does.
bool HoverControlRouter::key(const QKeyEvent& e, const QWindow* window) {
    constexpr Qt::KeyboardModifiers blocking =
        Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
    if (e.key() != Qt::Key_Space) return false;
    const bool repeat = isSpaceRepeat(e);
    if (e.modifiers() & blocking) return false;
    // The window's own focus widget: the window need not be the active one.
    if (editsText(qobject_cast<const QWidget*>(window->focusObject()))) return false;
    if (!m_target || m_target->window != window) return false;
    // Held down, the space bar toggles once: repeats are swallowed without acting.
    const auto toggleMute = m_target->toggleMute;
    if (!repeat && toggleMute) toggleMute();
    return true;
}

} // namespace x32::ui
