#include "X32UI/controls/Swatch.h"

#include <QPainter>

namespace x32::ui {

Swatch::Swatch(QSize size, qreal radius, QColor color, QWidget* parent)
    : QWidget(parent)
    , m_radius(radius)
    , m_color(std::move(color)) {
    setFixedSize(size);
}

void Swatch::setColor(const QColor& color) {
    if (color == m_color) return;
    m_color = color;
    update();
}

void Swatch::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(m_color);
    p.drawRoundedRect(QRectF(rect()), m_radius, m_radius);
}

} // namespace x32::ui
