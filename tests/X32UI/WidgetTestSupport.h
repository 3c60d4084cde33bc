#pragma once

#include <QApplication>
#include <QColor>
#include <QDir>
#include <QImage>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QWheelEvent>
#include <QWidget>
#include <QtTest/qtestspontaneevent.h>

#include <cmath>

namespace x32::test {

// Keeps a rendering in the build tree (rendered/<name>.png beside the test program) for a person
// to look at.
inline void saveRendering(const QImage& image, const QString& name) {
    const QDir dir(QCoreApplication::applicationDirPath());
    dir.mkpath(QStringLiteral("rendered"));
    image.save(dir.filePath(QStringLiteral("rendered/") + name + QStringLiteral(".png")));
}

// Fills the widget with a flat colour (the strip's, as the controls stand on in the mixer).
inline void fillBackground(QWidget& widget, const QColor& color) {
    widget.setAutoFillBackground(true);
    QPalette palette = widget.palette();
    palette.setColor(QPalette::Window, color);
    widget.setPalette(palette);
}

// A mouse event with a sub-pixel position and explicit modifiers, delivered as the window would.
inline void sendMouse(QWidget* widget, QEvent::Type type, QPointF pos,
                      Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons buttons =
        type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(Qt::LeftButton);
    QMouseEvent event(type, pos, widget->mapToGlobal(pos), button, buttons, modifiers,
                      QPointingDevice::primaryPointingDevice());
    QApplication::sendEvent(widget, &event);
}

// Wheel notches over the centre of `widget` as the platform delivers them: spontaneous, so an
// ignored one climbs to the parents (negative notches turn the wheel towards the user).
inline void wheel(QWidget* widget, int notches) {
    const QPointF pos = QRectF(widget->rect()).center();
    QWheelEvent e(pos, widget->mapToGlobal(pos), QPoint(), QPoint(0, 120 * notches), Qt::NoButton,
                  Qt::NoModifier, Qt::NoScrollPhase, false);
    QSpontaneKeyEvent::setSpontaneous(&e);
    // notify() itself: sendEvent() would mark the event as the program's own.
    qApp->notify(widget, &e);
}

// Distance of two colours in 0…255 per channel.
inline int colorDistance(const QColor& a, const QColor& b) {
    return std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()),
                     std::abs(a.blue() - b.blue())});
}

// `over` at its alpha composited onto the opaque `under`.
inline QColor composite(const QColor& over, const QColor& under) {
    const double a = over.alphaF();
    auto mix = [a](double o, double u) { return o * a + u * (1 - a); };
    return QColor::fromRgbF(float(mix(over.redF(), under.redF())),
                            float(mix(over.greenF(), under.greenF())),
                            float(mix(over.blueF(), under.blueF())));
}

} // namespace x32::test
