#pragma once

#include "X32Kit/console/ConnectionState.h"

#include <QColor>
#include <QFont>

#include <array>

class QPaintDevice;
class QWidget;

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

// The platform's system colours in their dark-appearance values, and the grey that stands for a
// disconnected console.
const QColor& statusGrey();
const QColor& yellow();
const QColor& green();
const QColor& orange();
const QColor& red();
const QColor& blue();
// Secondary text (captions, notes, subtitles) on the dark background.
const QColor& secondaryText();
// The platform's regular material in the dark appearance: the fill of floating panels (popovers,
// the offline card) over the mixer.
const QColor& regularMaterial();
// A console's connection state as a colour, the same in the sidebar, the header and the offline
// card: disconnected grey, connecting yellow, connected green, no response orange, failed red.
const QColor& statusColor(const ConnectionState& state);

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

// Gives a label (or any widget drawing text from its palette) its text colour; an unchanged colour
// leaves the palette alone, so a view may set it on every update without repainting.
void setTextColor(QWidget* widget, const QColor& color);

// The system font at a size in device-independent pixels (the unit all geometry here uses),
// whatever the logical DPI of the device it is drawn on.
QFont font(qreal pixels, QFont::Weight weight, const QPaintDevice* device);
QFont sized(QFont f, qreal pixels, QFont::Weight weight, const QPaintDevice* device);
QFont monospaceFont(qreal pixels, QFont::Weight weight, const QPaintDevice* device);

// The platform's named text styles; every screen takes its fonts from here.
enum class TextStyle { title2, title3, headline, body, callout, subheadline, caption, caption2 };
QFont textFont(TextStyle style, const QPaintDevice* device = nullptr);

} // namespace x32::ui::Theme
