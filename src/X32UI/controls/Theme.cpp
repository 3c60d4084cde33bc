#include "X32UI/controls/Theme.h"

#include <QFontDatabase>
#include <QPaintDevice>
#include <QWidget>

namespace x32::ui::Theme {

namespace {

QColor rgb(qreal r, qreal g, qreal b) {
    return QColor::fromRgbF(float(r), float(g), float(b));
}

} // namespace

QFont sized(QFont f, qreal pixels, QFont::Weight weight, const QPaintDevice* device) {
    const int dpi = device && device->logicalDpiY() > 0 ? device->logicalDpiY() : 96;
    f.setPointSizeF(pixels * 72.0 / dpi);
    f.setWeight(weight);
    return f;
}

const QColor& background() {
    static const QColor c = rgb(0.085, 0.09, 0.10);
    return c;
}
const QColor& bar() {
    static const QColor c = rgb(0.12, 0.125, 0.14);
    return c;
}
const QColor& strip() {
    static const QColor c = rgb(0.155, 0.16, 0.175);
    return c;
}
const QColor& stripBorder() {
    static const QColor c = grey(1.0, 0.06);
    return c;
}
const QColor& mute() {
    static const QColor c = rgb(0.93, 0.22, 0.20);
    return c;
}
const QColor& solo() {
    static const QColor c = rgb(1.0, 0.78, 0.10);
    return c;
}
const QColor& sends() {
    static const QColor c = rgb(0.22, 0.72, 0.98);
    return c;
}
const QColor& link() {
    static const QColor c = rgb(0.35, 0.85, 0.55);
    return c;
}
const QColor& party() {
    static const QColor c = rgb(0.78, 0.42, 1.0);
    return c;
}
const QColor& buttonOff() {
    static const QColor c = grey(0.24);
    return c;
}

const QColor& statusGrey() {
    static const QColor c = grey(0.45);
    return c;
}
const QColor& yellow() {
    static const QColor c(255, 214, 10);
    return c;
}
const QColor& green() {
    static const QColor c(50, 215, 75);
    return c;
}
const QColor& orange() {
    static const QColor c(255, 159, 10);
    return c;
}
const QColor& red() {
    static const QColor c(255, 69, 58);
    return c;
}
const QColor& blue() {
    static const QColor c(10, 132, 255);
    return c;
}
const QColor& secondaryText() {
    static const QColor c = grey(1.0, 0.55);
    return c;
}

const QColor& regularMaterial() {
    static const QColor c = grey(0.17, 0.96);
    return c;
}

const QColor& statusColor(const ConnectionState& state) {
    switch (state.kind()) {
    case ConnectionState::Kind::disconnected:
        return statusGrey();
    case ConnectionState::Kind::connecting:
        return yellow();
    case ConnectionState::Kind::connected:
        return green();
    case ConnectionState::Kind::noResponse:
        return orange();
    case ConnectionState::Kind::failed:
        break;
    }
    return red();
}

const std::array<QColor, 8>& x32Palette() {
    static const std::array<QColor, 8> palette{
        grey(0.42),           rgb(0.95, 0.25, 0.25), rgb(0.30, 0.85, 0.35), rgb(0.98, 0.88, 0.25),
        rgb(0.30, 0.50, 1.0), rgb(0.92, 0.35, 0.92), rgb(0.25, 0.88, 0.95), grey(0.95),
    };
    return palette;
}

const QColor& paletteColor(int colorNumber) {
    return x32Palette()[colorNumber < 1 ? 0 : colorNumber & 7];
}

QColor grey(qreal white, qreal opacity) {
    return QColor::fromRgbF(float(white), float(white), float(white), float(opacity));
}

QColor withOpacity(const QColor& color, qreal opacity) {
    QColor c = color;
    c.setAlphaF(float(color.alphaF() * opacity));
    return c;
}

void setTextColor(QWidget* widget, const QColor& color) {
    QPalette palette = widget->palette();
    if (palette.color(QPalette::WindowText) == color && palette.color(QPalette::Text) == color)
        return;
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::Text, color);
    widget->setPalette(palette);
}

QFont font(qreal pixels, QFont::Weight weight, const QPaintDevice* device) {
    return sized(QFont(), pixels, weight, device);
}

QFont monospaceFont(qreal pixels, QFont::Weight weight, const QPaintDevice* device) {
    return sized(QFontDatabase::systemFont(QFontDatabase::FixedFont), pixels, weight, device);
}

QFont textFont(TextStyle style, const QPaintDevice* device) {
    struct Metrics {
        qreal pixels;
        QFont::Weight weight;
    };
    static constexpr Metrics table[] = {
        {17, QFont::Normal}, // title2
        {15, QFont::Normal}, // title3
        {13, QFont::Bold},   // headline
        {13, QFont::Normal}, // body
        {12, QFont::Normal}, // callout
        {11, QFont::Normal}, // subheadline
        {10, QFont::Normal}, // caption
        {10, QFont::Normal}, // caption2
    };
    const Metrics& m = table[static_cast<int>(style)];
    return font(m.pixels, m.weight, device);
}

} // namespace x32::ui::Theme
