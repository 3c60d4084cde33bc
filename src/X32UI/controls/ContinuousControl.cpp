#include "X32UI/controls/ContinuousControl.h"

#include "X32UI/controls/Accessibility.h"

#include <QCursor>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QPointer>

namespace x32::ui {

ContinuousControl::ContinuousControl(Behaviour behaviour, QWidget* parent)
    : QWidget(parent)
    , m_behaviour(behaviour)
    , m_value(behaviour.defaultValue) {
    setMouseTracking(true);
    m_highlight.follow(this);
}

ContinuousControl::~ContinuousControl() {
    HoverControlRouter::shared().endHover(hoverID(), this);
}

void ContinuousControl::setValue(float value) {
    if (value == m_value) return;
    m_value = value;
    valueChanged();
    update();
    announceValueChange(this, value);
}

void ContinuousControl::setHoverID(const HoverID& id) {
    HoverControlRouter::shared().endHover(hoverID(), this);
    m_highlight.setID(id);
    update();
    // Under a pointer at rest (a fader turning to a bus's send) it stays the hovered control.
    hoverIfStillOver();
}

HoverControlRouter::Target ContinuousControl::hoverTarget() {
    // The router may keep the target of a trackpad gesture past this control's life, and the
    // owner's read closure may reach into an owner that went with it.
    const QPointer<ContinuousControl> self(this);
    HoverControlRouter::Target target;
    target.id = hoverID();
    target.control = this;
    target.window = window()->windowHandle();
    target.read = [self] {
        if (!self) return 0.0f;
        return self->m_read ? self->m_read() : self->m_value;
    };
    target.write = [self](float v) {
        if (self) self->report(v);
    };
    target.travel = hoverTravel();
    target.lineStep = m_behaviour.lineStep;
    target.toggleMute = m_toggleMute;
    return target;
}

void ContinuousControl::report(float value) const {
    if (m_onChange) m_onChange(value);
}

void ContinuousControl::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !pointerRect().contains(event->position()))
        return QWidget::mousePressEvent(event);
    m_drag.press(event->position());
}

void ContinuousControl::mouseMoveEvent(QMouseEvent* event) {
    if (pointerRect().contains(event->position()))
        HoverControlRouter::shared().hover(hoverTarget());
    else if (!m_drag.isDragging())
        HoverControlRouter::shared().endHover(hoverID(), this);
    const auto translation = m_drag.move(event->position());
    if (!translation) return;
    // The modifiers are read anew at every event: pressing one mid-drag makes only the rest fine.
    const qreal factor = fineModifiers(event->modifiers()) ? m_behaviour.fineFactor : 1.0;
    report(m_drag.change(alongAxis(*translation), m_value, dragLength(), factor));
}

void ContinuousControl::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) m_drag.release();
}

void ContinuousControl::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && pointerRect().contains(event->position()))
        report(m_behaviour.defaultValue);
}

// Qt hands a control pointer moves only while it is enabled, but keeps its enter, leave and
// under-mouse bookkeeping while it is not, and tells a control shown under a pointer at rest by an
// enter alone. A control dimmed, hidden or given another identity and back in use under a still
// pointer gets no move to take the hover with: it takes it from the bookkeeping, so the wheel and
// the space bar reach it without the pointer moving first.
void ContinuousControl::enterEvent(QEnterEvent* event) {
    hoverIfOver(event->position());
}

void ContinuousControl::leaveEvent(QEvent*) {
    HoverControlRouter::shared().endHover(hoverID(), this);
}

void ContinuousControl::changeEvent(QEvent* event) {
    if (event->type() == QEvent::EnabledChange) {
        // A disabled control takes no input: neither may the wheel or the space bar work it.
        if (!isEnabled())
            HoverControlRouter::shared().endHover(hoverID(), this);
        else
            hoverIfStillOver();
    }
    QWidget::changeEvent(event);
}

void ContinuousControl::hoverIfOver(QPointF at) {
    if (isEnabled() && isVisible() && pointerRect().contains(at))
        HoverControlRouter::shared().hover(hoverTarget());
}

void ContinuousControl::hoverIfStillOver() {
    // underMouse() first: of a screen's controls only the one under the pointer asks the window
    // system where the pointer is.
    if (underMouse() && isEnabled() && isVisible()) hoverIfOver(mapFromGlobal(QCursor::pos()));
}

// Wheel and space bar reach a control only through the router, whichever control shows first.
void ContinuousControl::showEvent(QShowEvent*) {
    HoverControlRouter::shared().installIfNeeded();
}

void ContinuousControl::hideEvent(QHideEvent*) {
    HoverControlRouter::shared().endHover(hoverID(), this);
}

} // namespace x32::ui
