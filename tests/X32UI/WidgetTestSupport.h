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
#include <initializer_list>
#include <map>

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

// Counts the paint events each watched widget receives.
class PaintCounter : public QObject {
public:
    std::map<const QObject*, int> paints;
    explicit PaintCounter(std::initializer_list<QWidget*> widgets = {}) {
        for (QWidget* w : widgets)
            watch(w);
    }
    void watch(QWidget* widget) { widget->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints[watched];
        return false;
    }
};

// A widget that counts the presses it receives, to lie beneath what should let them through.
class PressedWidget : public QWidget {
public:
    int presses = 0;

protected:
    void mousePressEvent(QMouseEvent*) override { ++presses; }
};

// The linear amplitude a meter shows at position p (0 to 1 of its bar).
inline float linearFor(float p) {
    return std::pow(10.0f, (p * 60 - 60) / 20);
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
