#include "X32UI/controls/ProgressSpinner.h"

#include "X32UI/controls/SharedImages.h"
#include "X32UI/controls/Theme.h"

#include <QImage>
#include <QPainter>
#include <QTimerEvent>

#include <algorithm>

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
    p.drawImage(QPointF(0, 0), frame(width(), devicePixelRatioF(), m_angle));
}

QImage ProgressSpinner::frame(int diameter, qreal dpr, int angle) {
    // Each of the twelve positions drawn once per size: the antialiased ring and arc cost a
    // hand-off to Qt's painting threads per repaint, and every offline screen shows a spinner.
    struct Key {
        int diameter, dpr, angle;
        QRgb colour;
        bool operator==(const Key&) const = default;
    };
    static SharedImages<Key> images(64);
    const Key key{diameter, int(dpr * 100), angle, Theme::secondaryText().rgba()};
    return images.get(key, [&] {
        QImage image(QSize(diameter, diameter) * dpr, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(dpr);
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        const qreal pen = std::max(1.5, diameter / 8.0);
        const QRectF r =
            QRectF(0, 0, diameter, diameter).adjusted(pen / 2, pen / 2, -pen / 2, -pen / 2);
        p.setPen(QPen(Theme::withOpacity(Theme::secondaryText(), 0.3), pen));
        p.drawEllipse(r);
        p.setPen(QPen(Theme::secondaryText(), pen, Qt::SolidLine, Qt::RoundCap));
        p.drawArc(r, -angle * 16, 100 * 16);
        p.end();
        return image;
    });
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
