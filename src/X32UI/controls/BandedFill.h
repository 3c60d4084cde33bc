#pragma once

#include <QBrush>
#include <QRectF>

class QPainter;

namespace x32::ui {

// A fill of a tall translucent area that stays on the painting thread. Qt's raster engine hands a
// translucent fill taller than about 100 px to its thread pool, one task per 64 device rows, and
// a mixer screen paints dozens of such areas at once (fader tracks, the offline dim over the
// meters): the hand-offs cost more than the fills. Filled in bands lower than that, each band is
// drawn at once on this thread, with the same pixels.
class BandedFill {
public:
    // The height of a band in the painter's logical pixels.
    static int bandHeight(const QPainter& painter);
    // Fills `rect` with `brush` in bands from its top down.
    static void fill(QPainter& painter, const QRectF& rect, const QBrush& brush);
};

} // namespace x32::ui
