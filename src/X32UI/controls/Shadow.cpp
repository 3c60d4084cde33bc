#include "X32UI/controls/Shadow.h"

#include <QPainter>

#include <cmath>
#include <vector>

namespace x32::ui {

namespace {

// Blurs the alpha-premultiplied image in place with a separable Gaussian.
void gaussianBlur(QImage& image, qreal sigma) {
    if (sigma <= 0) return;
    const int r = int(std::ceil(sigma * 3));
    std::vector<float> kernel(size_t(2 * r + 1));
    float sum = 0;
    for (int i = -r; i <= r; ++i) {
        kernel[size_t(i + r)] = float(std::exp(-(i * i) / (2 * sigma * sigma)));
        sum += kernel[size_t(i + r)];
    }
    for (auto& k : kernel)
        k /= sum;

    const int w = image.width();
    const int h = image.height();
    std::vector<float> buffer(size_t(w * h * 4));
    auto pass = [&](bool horizontal) {
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                float acc[4] = {0, 0, 0, 0};
                for (int k = -r; k <= r; ++k) {
                    const int sx = horizontal ? x + k : x;
                    const int sy = horizontal ? y : y + k;
                    if (sx < 0 || sy < 0 || sx >= w || sy >= h) continue;
                    const QRgb p = reinterpret_cast<const QRgb*>(image.constScanLine(sy))[sx];
                    const float f = kernel[size_t(k + r)];
                    acc[0] += f * float(qRed(p));
                    acc[1] += f * float(qGreen(p));
                    acc[2] += f * float(qBlue(p));
                    acc[3] += f * float(qAlpha(p));
                }
                for (int c = 0; c < 4; ++c)
                    buffer[size_t((y * w + x) * 4 + c)] = acc[c];
            }
        }
        for (int y = 0; y < h; ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < w; ++x) {
                const float* b = &buffer[size_t((y * w + x) * 4)];
                line[x] = qRgba(int(std::lround(b[0])), int(std::lround(b[1])),
                                int(std::lround(b[2])), int(std::lround(b[3])));
            }
        }
    };
    pass(true);
    pass(false);
}

} // namespace

Shadow::Shadow(QPainterPath shape, QColor color, qreal blurRadius, QPointF offset)
    : m_shape(std::move(shape))
    , m_color(color)
    , m_radius(blurRadius)
    , m_offset(offset)
    , m_pad(int(std::ceil(blurRadius * 1.5)) + 1) {}

QImage Shadow::render(qreal dpr) const {
    const QRectF bounds = m_shape.boundingRect().adjusted(-m_pad, -m_pad, m_pad, m_pad);
    QImage image((bounds.size() * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(dpr, dpr);
        p.translate(-bounds.topLeft());
        p.fillPath(m_shape, m_color);
    }
    gaussianBlur(image, m_radius / 2 * dpr);
    image.setDevicePixelRatio(dpr);
    return image;
}

void Shadow::paint(QPainter& painter, QPointF origin) const {
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    if (m_image.isNull() || m_imageDpr != dpr) {
        m_image = render(dpr);
        m_imageDpr = dpr;
    }
    const QPointF topLeft =
        origin + m_offset + m_shape.boundingRect().topLeft() - QPointF(m_pad, m_pad);
    painter.drawImage(topLeft, m_image);
}

} // namespace x32::ui
