#pragma once

#include <QColor>
#include <QFont>

#include <array>

class QPaintDevice;

namespace x32::ui::Theme {

// The application's named colours, sRGB. Each is built once, on first use.
const QColor& background();
const QColor& bar();
const QColor& strip();
const QColor& stripBorder();
const QColor& mute();
const QColor& solo();
const QColor& sends();
const QColor& link();
const QColor& party();
const QColor& buttonOff();

// The consoles' eight strip colours by colour number: 0 off, 1 red, 2 green, 3 yellow, 4 blue,
// 5 magenta, 6 cyan, 7 white.
const std::array<QColor, 8>& x32Palette();

// Palette entry of a console colour number 0–15: its low three bits (8–15 are the same colours
// drawn inverted); a number below 1 uses entry 0.
const QColor& paletteColor(int colorNumber);

// A grey of the given white level and opacity.
QColor grey(qreal white, qreal opacity = 1.0);
// `color` at the given opacity (multiplied into its own).
QColor withOpacity(const QColor& color, qreal opacity);

// The system font at a size in device-independent pixels (the unit all geometry here uses),
// whatever the logical DPI of the device it is drawn on.
QFont font(qreal pixels, QFont::Weight weight, const QPaintDevice* device);
QFont monospaceFont(qreal pixels, QFont::Weight weight, const QPaintDevice* device);

} // namespace x32::ui::Theme
