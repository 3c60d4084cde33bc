#include "X32UI/controls/FaderCap.h"

#include "X32UI/controls/Shadow.h"
#include "X32UI/controls/Theme.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace x32::ui {

namespace {

constexpr qreal cornerRadius = 4;
constexpr qreal lineInset = 3;
constexpr qreal lineGap = 3;

QPainterPath capShape() {
    QPainterPath path;
    path.addRoundedRect(QRectF(0, 0, FaderCap::width, FaderCap::height), cornerRadius,
                        cornerRadius);
    return path;
}

const Shadow& capShadow() {
    static const Shadow shadow(capShape(), Theme::grey(0, 0.6), 2, QPointF(0, 1));
    return shadow;
}

} // namespace

std::array<FaderCap::Line, 3> FaderCap::lines() const {
    const qreal middleHeight = m_tint ? 3 : 2;
    const QColor middleColor = m_tint ? *m_tint : Theme::grey(0, 0.85);
    const qreal stack = 1 + lineGap + middleHeight + lineGap + 1;
    const qreal top = std::floor((height - stack) / 2);
    const qreal w = width - 2 * lineInset;
    return {{
        {QRectF(lineInset, top, w, 1), Theme::grey(0, 0.25)},
        {QRectF(lineInset, top + 1 + lineGap, w, middleHeight), middleColor},
        {QRectF(lineInset, top + 1 + lineGap + middleHeight + lineGap, w, 1), Theme::grey(0, 0.25)},
    }};
}

void FaderCap::paint(QPainter& painter, const QRectF& frame) const {
    painter.save();
    capShadow().paint(painter, frame.topLeft());
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(frame.topLeft());
    const QRectF r(0, 0, width, height);
    QLinearGradient gradient(r.topLeft(), r.bottomLeft());
    gradient.setColorAt(0, Theme::grey(0.8));
    gradient.setColorAt(1, Theme::grey(0.46));
    painter.setPen(Qt::NoPen);
    painter.setBrush(gradient);
    painter.drawRoundedRect(r, cornerRadius, cornerRadius);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Theme::grey(0, 0.5), 1));
    painter.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius - 0.5,
                            cornerRadius - 0.5);
    painter.setPen(Qt::NoPen);
    for (const Line& line : lines())
        painter.fillRect(line.rect, line.color);
    painter.restore();
}

} // namespace x32::ui
