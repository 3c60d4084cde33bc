#include "X32UI/controls/ProgressSpinner.h"

#include "X32UI/controls/Theme.h"

#include <QPainter>
#include <QTimerEvent>

namespace x32::ui {

namespace {
constexpr int frameMs = 50;
constexpr int stepDegrees = 30;
} // namespace

ProgressSpinner::ProgressSpinner(int diameter, QWidget* parent)
    : QWidget(parent) {
    setFixedSize(diameter, diameter);
}

void ProgressSpinner::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal pen = std::max(1.5, width() / 8.0);
    const QRectF r = QRectF(rect()).adjusted(pen / 2, pen / 2, -pen / 2, -pen / 2);
    p.setPen(QPen(Theme::withOpacity(Theme::secondaryText(), 0.3), pen));
    p.drawEllipse(r);
    p.setPen(QPen(Theme::secondaryText(), pen, Qt::SolidLine, Qt::RoundCap));
    p.drawArc(r, -m_angle * 16, 100 * 16);
}

void ProgressSpinner::timerEvent(QTimerEvent* event) {
    if (event->timerId() != m_timer.timerId()) return QWidget::timerEvent(event);
    m_angle = (m_angle + stepDegrees) % 360;
    update();
}

void ProgressSpinner::showEvent(QShowEvent*) {
    m_timer.start(frameMs, this);
}

void ProgressSpinner::hideEvent(QHideEvent*) {
    m_timer.stop();
}

} // namespace x32::ui
