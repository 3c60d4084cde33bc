#include "X32UI/controls/BandedFill.h"

#include <QPaintDevice>
#include <QPainter>

#include <algorithm>

namespace x32::ui {

namespace {
// Device rows the raster engine still fills on the painting thread.
constexpr int fillBandDeviceRows = 64;
} // namespace

int BandedFill::bandHeight(const QPainter& painter) {
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    return std::max(1, int(fillBandDeviceRows / dpr));
}

void BandedFill::fill(QPainter& painter, const QRectF& rect, const QBrush& brush) {
    const int band = bandHeight(painter);
    const qreal bottom = rect.top() + rect.height();
    for (qreal y = rect.top(); y < bottom; y += band)
        painter.fillRect(QRectF(rect.left(), y, rect.width(), std::min<qreal>(band, bottom - y)),
                         brush);
}

} // namespace x32::ui
