#include "X32UI/controls/HoverHighlight.h"

#include "X32UI/controls/Theme.h"

#include <QPainter>
#include <QWidget>

namespace x32::ui {

namespace {
constexpr qreal cornerRadius = 5;
} // namespace

void HoverHighlight::paint(QPainter& painter, const QRectF& rect) const {
    if (isLit()) paintLit(painter, rect);
}

void HoverHighlight::paintLit(QPainter& painter, const QRectF& rect) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Theme::grey(1, 0.07));
    painter.drawRoundedRect(rect, cornerRadius, cornerRadius);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Theme::grey(1, 0.18), 1));
    painter.drawRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius - 0.5,
                            cornerRadius - 0.5);
    painter.restore();
}

void HoverHighlight::follow(QWidget* widget) {
    m_control = widget;
    // Only the control that was or becomes hovered repaints, not every control on screen.
    auto lit = std::make_shared<bool>(isLit());
    QObject::connect(&HoverControlRouter::shared(), &HoverControlRouter::hoveredIDChanged, widget,
                     [this, widget, lit] {
                         const bool now = isLit();
                         if (now != *lit) {
                             *lit = now;
                             widget->update();
                         }
                     });
}

} // namespace x32::ui
