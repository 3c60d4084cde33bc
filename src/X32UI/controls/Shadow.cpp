#include "X32UI/controls/Shadow.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace x32::ui {

namespace {

// Blurs a w × h plane of values in place with a separable Gaussian; outside the plane counts as
// zero. A shadow is one colour, so its coverage is the only plane worth blurring.
void gaussianBlur(std::vector<float>& plane, int w, int h, qreal sigma) {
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

    std::vector<float> out(plane.size());
    // One pass along lines of `length` values, `step` apart, the lines `stride` apart.
    auto pass = [&](int lines, int length, int step, int stride) {
        for (int line = 0; line < lines; ++line) {
            const float* in = plane.data() + size_t(line) * size_t(stride);
            float* to = out.data() + size_t(line) * size_t(stride);
            for (int x = 0; x < length; ++x) {
                const int from = std::max(-r, -x), until = std::min(r, length - 1 - x);
                float acc = 0;
                for (int k = from; k <= until; ++k)
                    acc += kernel[size_t(k + r)] * in[ptrdiff_t(x + k) * step];
                to[ptrdiff_t(x) * step] = acc;
            }
        }
        plane.swap(out);
    };
    pass(h, w, 1, w);
    pass(w, h, w, 1);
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
    const int w = image.width(), h = image.height();
    std::vector<float> alpha(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < w; ++x)
            alpha[size_t(y) * size_t(w) + size_t(x)] = float(qAlpha(line[x]));
    }
    gaussianBlur(alpha, w, h, m_radius / 2 * dpr);
    // Premultiplied, the colour scales with the blurred coverage.
    const float red = float(m_color.redF()), green = float(m_color.greenF()),
                blue = float(m_color.blueF());
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const float a = alpha[size_t(y) * size_t(w) + size_t(x)];
            line[x] = qRgba(int(std::lround(red * a)), int(std::lround(green * a)),
                            int(std::lround(blue * a)), int(std::lround(a)));
        }
    }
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
