#include "X32UI/PanControl.h"

#include "X32Kit/X32Types.h"
#include "X32UI/Theme.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

#include <algorithm>
#include <cmath>

namespace x32::ui {

qreal PanControl::Geometry::fillX(float value) const {
    return qreal(std::clamp(value, 0.0f, 1.0f)) * m_width;
}

QRectF PanControl::Geometry::deflectionRect(float value) const {
    const qreal x = fillX(value);
    const qreal centre = m_width / 2;
    return {std::min(centre, x), 2, std::abs(x - centre), sliderHeight - 4};
}

QRectF PanControl::Geometry::centreLine() const {
    return {m_width / 2, 0, 1, sliderHeight};
}

QRectF PanControl::Geometry::knobRect(float value) const {
    return {fillX(value) - 1.5, 0, 3, sliderHeight};
}

void PanControl::Geometry::paint(QPainter& painter, float value) const {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Theme::grey(0, 0.55));
    painter.drawRoundedRect(QRectF(0, 0, m_width, sliderHeight), sliderHeight / 2,
                            sliderHeight / 2);
    painter.fillRect(deflectionRect(value), Theme::withOpacity(Theme::sends(), 0.85));
    painter.fillRect(centreLine(), Theme::grey(1, 0.35));
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(knobRect(value), 1.5, 1.5);
    painter.restore();
}

QString PanControl::toolTipText(float value) {
    return QStringLiteral("Pan ") + X32Level::formatPan(value) +
           QStringLiteral(" \u2014 drag, double-click to centre");
}

PanControl::PanControl(QWidget* parent)
    : QWidget(parent) {
    setFixedHeight(int(sliderHeight) + 2 * highlightOutset);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setMouseTracking(true);
    setToolTip(toolTipText(m_value));
    m_highlight.follow(this);
}

PanControl::~PanControl() {
    HoverControlRouter::shared().endHover(hoverID());
}

void PanControl::setValue(float value) {
    if (value == m_value) return;
    m_value = value;
    setToolTip(toolTipText(value));
    update();
}

void PanControl::setHoverID(const HoverID& id) {
    HoverControlRouter::shared().endHover(hoverID());
    m_highlight.setID(id);
    update();
}

QRectF PanControl::sliderRect() const {
    return QRectF(rect()).adjusted(highlightOutset, highlightOutset, -highlightOutset,
                                   -highlightOutset);
}

HoverControlRouter::Target PanControl::hoverTarget() {
    const QPointer<PanControl> self(this);
    HoverControlRouter::Target target;
    target.id = hoverID();
    target.window = window()->windowHandle();
    target.read = m_read ? m_read : [self] { return self ? self->m_value : defaultValue; };
    target.write = [self](float v) {
        if (self) self->report(v);
    };
    target.travel = hoverTravel;
    target.lineStep = lineStep;
    target.toggleMute = m_toggleMute;
    return target;
}

QSize PanControl::sizeHint() const {
    return {46 + 2 * highlightOutset, height()};
}
QSize PanControl::minimumSizeHint() const {
    return {2 * highlightOutset + 1, int(sliderHeight) + 2 * highlightOutset};
}

void PanControl::report(float value) const {
    if (m_onChange) m_onChange(value);
}

void PanControl::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    m_highlight.paint(painter, rect());
    const QRectF slider = sliderRect();
    painter.translate(slider.topLeft());
    Geometry(slider.width()).paint(painter, m_value);
}

void PanControl::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !sliderRect().contains(event->position()))
        return QWidget::mousePressEvent(event);
    m_drag.press(event->position());
}

void PanControl::mouseMoveEvent(QMouseEvent* event) {
    if (sliderRect().contains(event->position()))
        HoverControlRouter::shared().hover(hoverTarget());
    else if (!m_drag.isDragging())
        HoverControlRouter::shared().endHover(hoverID());
    const auto translation = m_drag.move(event->position());
    if (!translation) return;
    const qreal factor = fineModifiers(event->modifiers()) ? fineFactor : 1.0;
    report(m_drag.change(translation->x(), m_value, sliderRect().width(), factor));
}

void PanControl::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) m_drag.release();
}

void PanControl::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && sliderRect().contains(event->position()))
        report(defaultValue);
}

void PanControl::leaveEvent(QEvent*) {
    HoverControlRouter::shared().endHover(hoverID());
}

void PanControl::hideEvent(QHideEvent*) {
    HoverControlRouter::shared().endHover(hoverID());
}

} // namespace x32::ui
