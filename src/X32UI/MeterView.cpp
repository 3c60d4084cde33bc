#include "X32UI/MeterView.h"

#include "X32Kit/MeterLevel.h"
#include "X32UI/Theme.h"

#include <QHash>
#include <QImage>
#include <QLinearGradient>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>

namespace x32::ui {

namespace {

constexpr qreal cornerRadius = 1;

const QColor& clipColor() {
    static const QColor c = QColor::fromRgbF(0.93f, 0.22f, 0.20f);
    return c;
}

// The lamp and the bar backgrounds change only with the size and the clip state, and most meters
// on screen share a size: they are drawn once per kind into an image that every meter blits.
QImage frameImage(QSize size, bool stereo, bool clip, qreal dpr) {
    static QHash<quint64, QImage> cache; // images: safe to outlive the application object
    const quint64 key = quint64(quint16(size.width())) | quint64(quint16(size.height())) << 16 |
                        quint64(quint16(dpr * 100)) << 32 | quint64(stereo) << 48 |
                        quint64(clip) << 49;
    if (auto it = cache.constFind(key); it != cache.cend()) return *it;
    if (cache.size() > 64) cache.clear();

    QImage image(size * dpr, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const MeterView::Geometry g(size, stereo);
    p.setBrush(clip ? clipColor() : Theme::grey(1, 0.08));
    p.drawRoundedRect(g.lampRect(), cornerRadius, cornerRadius);
    p.setBrush(Theme::grey(0, 0.6));
    for (int i = 0; i < g.barCount(); ++i)
        p.drawRoundedRect(g.barRect(i), cornerRadius, cornerRadius);
    p.end();
    cache.insert(key, image);
    return image;
}

} // namespace

const std::array<MeterView::Stop, 5>& MeterView::gradientStops() {
    static const std::array<Stop, 5> stops{{
        {0.00f, 0.15f, 0.75f, 0.30f},
        {0.68f, 0.30f, 0.90f, 0.35f},
        {0.72f, 0.98f, 0.85f, 0.20f},
        {0.90f, 1.00f, 0.60f, 0.10f},
        {0.97f, 1.00f, 0.20f, 0.15f},
    }};
    return stops;
}

MeterView::Geometry::Geometry(QSizeF size, bool stereo)
    : m_size(size)
    , m_bars(stereo ? 2 : 1)
    , m_barWidth(stereo ? (size.width() - 1) / 2 : size.width())
    , m_barHeight(std::max<qreal>(0, size.height() - lampHeight - lampGap)) {}

QRectF MeterView::Geometry::lampRect() const {
    return {0, 0, m_size.width(), lampHeight};
}

QRectF MeterView::Geometry::barRect(int bar) const {
    return {bar * (m_barWidth + 1), m_size.height() - m_barHeight, m_barWidth, m_barHeight};
}

QRectF MeterView::Geometry::fillRect(int bar, float level) const {
    const qreal h = qreal(std::clamp(level, 0.0f, 1.0f)) * m_barHeight;
    return {bar * (m_barWidth + 1), m_size.height() - h, m_barWidth, h};
}

std::optional<QRectF> MeterView::Geometry::peakRect(int bar, float peak) const {
    if (!(peak > 0.01f)) return std::nullopt;
    const qreal y = m_size.height() - qreal(std::min(peak, 1.0f)) * m_barHeight;
    return QRectF(bar * (m_barWidth + 1), y - peakThickness / 2, m_barWidth, peakThickness);
}

MeterView::MeterView(MeterLevel* meter, QWidget* parent)
    : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    bind(meter);
}

void MeterView::bind(MeterLevel* meter) {
    if (meter == m_meter) return;
    if (m_meter) disconnect(m_meter, nullptr, this, nullptr);
    m_meter = meter;
    if (meter) {
        // update() coalesces: the changes of one meter frame cost one repaint of this widget,
        // in the next turn of the event loop.
        const auto refresh = [this] { update(); };
        connect(meter, &MeterLevel::levelChanged, this, refresh);
        connect(meter, &MeterLevel::peakChanged, this, refresh);
        connect(meter, &MeterLevel::levelRChanged, this, refresh);
        connect(meter, &MeterLevel::peakRChanged, this, refresh);
        connect(meter, &MeterLevel::clipChanged, this, refresh);
    }
    update();
}

MeterView::Geometry MeterView::geometry() const {
    return Geometry(size(), m_meter && m_meter->isStereo());
}

QSize MeterView::sizeHint() const {
    return {m_meter && m_meter->isStereo() ? 11 : 6, 200};
}

void MeterView::paintEvent(QPaintEvent*) {
    if (!m_meter) return;
    const MeterLevel& m = *m_meter;
    const Geometry g = geometry();
    QPainter p(this);
    p.drawImage(0, 0, frameImage(size(), m.isStereo(), m.clip(), devicePixelRatioF()));
    if (g.barHeight() <= 0) return;

    // The scale spans the whole bar; only the part up to the level is shown.
    QLinearGradient scale(0, height(), 0, height() - g.barHeight());
    for (const Stop& s : gradientStops())
        scale.setColorAt(s.position, QColor::fromRgbF(s.r, s.g, s.b));
    const QBrush scaleBrush(scale);
    const QColor peakColor = Theme::grey(1, 0.85);
    const float levels[2] = {m.level(), m.levelR()};
    const float peaks[2] = {m.peak(), m.peakR()};
    for (int i = 0; i < g.barCount(); ++i) {
        const QRectF fill = g.fillRect(i, levels[i]);
        if (!fill.isEmpty()) p.fillRect(fill, scaleBrush);
        if (const auto peak = g.peakRect(i, peaks[i])) p.fillRect(*peak, peakColor);
    }
}

} // namespace x32::ui
