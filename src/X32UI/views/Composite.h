#pragma once

#include <QColor>

namespace x32::ui {

// `top` at its opacity laid over the opaque `below`, as one opaque colour.
//
// The screens paint translucent layers over a known flat colour as this colour instead: Qt hands
// translucent fills taller than about 100 px to its thread pool, one task per 64 rows, and across
// 80 strips those hand-offs cost many times the fills themselves.
inline QColor over(const QColor& top, const QColor& below) {
    const float a = top.alphaF();
    return QColor::fromRgbF(top.redF() * a + below.redF() * (1 - a),
                            top.greenF() * a + below.greenF() * (1 - a),
                            top.blueF() * a + below.blueF() * (1 - a));
}

} // namespace x32::ui
