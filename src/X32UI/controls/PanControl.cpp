#include "X32UI/controls/PanControl.h"

#include "X32Kit/model/X32Types.h"
#include "X32UI/controls/Theme.h"

#include <QPainter>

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
    : ContinuousControl({defaultValue, fineFactor, lineStep}, parent) {
    setFixedHeight(int(sliderHeight) + 2 * highlightOutset);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setToolTip(toolTipText(value()));
}

void PanControl::valueChanged() {
    setToolTip(toolTipText(value()));
}

QRectF PanControl::sliderRect() const {
    return QRectF(rect()).adjusted(highlightOutset, highlightOutset, -highlightOutset,
                                   -highlightOutset);
}

QSize PanControl::sizeHint() const {
    return {46 + 2 * highlightOutset, height()};
}
QSize PanControl::minimumSizeHint() const {
    return {2 * highlightOutset + 1, int(sliderHeight) + 2 * highlightOutset};
}

void PanControl::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    highlight().paint(painter, rect());
    const QRectF slider = sliderRect();
    painter.translate(slider.topLeft());
    Geometry(slider.width()).paint(painter, value());
}

} // namespace x32::ui
