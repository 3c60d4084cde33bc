#include "X32UI/views/editor/ProgressSpinner.h"

#include "X32UI/controls/Theme.h"

#include <QPainter>
#include <QTimer>

namespace x32::ui {

namespace {
constexpr int spokes = 8;
constexpr int frameMs = 100;
} // namespace

ProgressSpinner::ProgressSpinner(QWidget* parent)
    : QWidget(parent)
    , m_timer(new QTimer(this)) {
    setFixedSize(diameter, diameter);
    m_timer->setInterval(frameMs);
    connect(m_timer, &QTimer::timeout, this, [this] {
        m_phase = (m_phase + 1) % spokes;
        update();
    });
}

void ProgressSpinner::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    m_timer->start();
}

void ProgressSpinner::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    m_timer->stop();
}

void ProgressSpinner::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(width() / 2.0, height() / 2.0);
    const qreal r = diameter / 2.0;
    for (int i = 0; i < spokes; ++i) {
        // The spoke at the phase is brightest; the others fade behind it.
        const int age = (m_phase - i + spokes) % spokes;
        p.setPen(QPen(Theme::grey(1, 0.9 - 0.1 * age), 1.6, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(0, -r * 0.45), QPointF(0, -r * 0.9));
        p.rotate(360.0 / spokes);
    }
}

} // namespace x32::ui
