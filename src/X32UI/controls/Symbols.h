#pragma once

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QString>

class QPainter;
class QPaintDevice;
class QRectF;

namespace x32::ui::Symbols {

// The glyph of the embedded symbol font that stands for a symbol name used on screen
// ("link", "arrow.clockwise", …). An unknown name yields an empty string and draws nothing.
QString glyph(const QString& name);

// The symbol font at a size in device-independent pixels (the font is loaded on first use).
QFont font(qreal pixels, const QPaintDevice* device = nullptr);

// Draws the named symbol centred in `rect` at `pixels` in `color`.
void paint(QPainter& painter, const QRectF& rect, const QString& name, const QColor& color,
           qreal pixels);

// The named symbol as an icon for buttons and labels, in `color`; a disabled
// button draws it at reduced opacity.
QIcon icon(const QString& name, const QColor& color);

} // namespace x32::ui::Symbols
