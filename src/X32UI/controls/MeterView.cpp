#include "X32UI/controls/MeterView.h"

#include "X32Kit/model/MeterLevel.h"
#include "X32UI/controls/SharedImages.h"
#include "X32UI/controls/Theme.h"

#include <QImage>
#include <QLinearGradient>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <span>
#include <utility>

namespace x32::ui {

namespace {

constexpr qreal cornerRadius = 1;

// The rows of a meter to repaint: each changed part's, widened to whole bands of 16, those that
// meet merged. So meters side by side share the edges of the rows they repaint, and the window's
// dirty region holds one rectangle per meter and band. Rows of every height would cut it into a
// band at each meter's edge, with a rectangle per meter in each, and every rectangle is one more
// copy and one more image sent to the display server.
class RowBands {
public:
    static constexpr int band = 16;
    using Span = std::pair<int, int>; // first row, row past the last

    // The part's rows, with a row more on each side for its half pixels (the peak line's and
    // the snapped level's).
    void add(const QRectF& part) {
        if (part.isEmpty() || m_count == m_spans.size()) return;
        const QRect r = part.toAlignedRect().adjusted(0, -1, 0, 1);
        m_spans[m_count++] = {std::max(0, r.top()) / band * band, (r.bottom() / band + 1) * band};
    }

    // Sorted, and apart.
    std::span<const Span> merged() {
        // At most seven: sorted by insertion.
        for (std::size_t i = 1; i < m_count; ++i)
            for (std::size_t j = i; j > 0 && m_spans[j] < m_spans[j - 1]; --j)
                std::swap(m_spans[j], m_spans[j - 1]);
        std::size_t kept = 0;
        for (std::size_t i = 0; i < m_count; ++i) {
            if (kept > 0 && m_spans[i].first <= m_spans[kept - 1].second)
                m_spans[kept - 1].second = std::max(m_spans[kept - 1].second, m_spans[i].second);
            else
                m_spans[kept++] = m_spans[i];
        }
        return {m_spans.data(), kept};
    }

private:
    // The clip lamp, and each of two bars' level and old and new peak line.
    std::array<Span, 7> m_spans{};
    std::size_t m_count = 0;
};

const QColor& peakColor() {
    static const QColor c = Theme::grey(1, 0.85);
    return c;
}

const QColor& clipColor() {
    static const QColor c = QColor::fromRgbF(0.93f, 0.22f, 0.20f);
    return c;
}

// A meter's looks, each drawn once into an image that every meter of the same size, clip state and
// backdrop shares (a mixer screen has a handful of kinds): the frame (lamp and empty bars), the
// same frame with the bars full of the colour scale, and both lit by the peak line's colour. A
// repaint copies rows from them: above the level from the frame, below it from the full one, the
// peak line's rows from the lit ones. On a backdrop the images are opaque and copying them is a
// plain row copy.
QImage meterImage(QSize size, bool stereo, bool clip, bool full, bool lit, qreal dpr,
                  const std::optional<QColor>& backdrop) {
    struct Key {
        int w, h, dpr;
        bool stereo, clip, full, lit;
        QRgb backdrop;
        bool operator==(const Key&) const = default;
    };
    static SharedImages<Key> images(64);
    const Key key{size.width(),
                  size.height(),
                  int(dpr * 100),
                  stereo,
                  clip,
                  full,
                  lit,
                  backdrop ? backdrop->rgba() : 0};
    return images.get(key, [&] {
        QImage image(size * dpr,
                     backdrop ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(dpr);
        image.fill(backdrop ? *backdrop : QColor(Qt::transparent));
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        const MeterView::Geometry g(size, stereo);
        p.setBrush(clip ? clipColor() : Theme::grey(1, 0.08));
        p.drawRoundedRect(g.lampRect(), cornerRadius, cornerRadius);
        p.setBrush(Theme::grey(0, 0.6));
        for (int i = 0; i < g.barCount(); ++i)
            p.drawRoundedRect(g.barRect(i), cornerRadius, cornerRadius);
        if (full && g.barHeight() > 0) {
            // The scale spans the whole bar, green at the bottom to red at the top.
            QLinearGradient scale(0, size.height(), 0, size.height() - g.barHeight());
            for (const MeterView::Stop& s : MeterView::gradientStops())
                scale.setColorAt(s.position, QColor::fromRgbF(s.r, s.g, s.b));
            for (int i = 0; i < g.barCount(); ++i)
                p.fillRect(g.barRect(i), scale);
        }
        if (lit) {
            p.setRenderHint(QPainter::Antialiasing, false);
            p.fillRect(QRect(QPoint(), size), peakColor());
        }
        p.end();
        return image;
    });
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
    : QWidget(parent)
    , m_dpr(devicePixelRatioF()) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    bind(meter);
}

MeterView::~MeterView() {
    if (m_meter) m_meter->removeWatcher(this);
    if (m_layer) m_layer->leave(this);
}

void MeterView::paintThrough(MeterLayer* layer) {
    if (m_layer) m_layer->leave(this);
    m_layer = layer;
    // What lies beneath shows where this widget stands; the layer paints over it.
    setAttribute(Qt::WA_OpaquePaintEvent, m_backdrop.has_value() && !m_layer);
    update();
}

void MeterView::setBackdrop(std::optional<QColor> backdrop) {
    if (backdrop == m_backdrop) return;
    m_backdrop = backdrop;
    setAttribute(Qt::WA_OpaquePaintEvent, backdrop.has_value() && !m_layer);
    repaintAll();
}

MeterView::Shown MeterView::shownOf(const MeterLevel& m) {
    return {{m.level(), m.levelR()}, {m.peak(), m.peakR()}, m.clip()};
}

void MeterView::repaintAll() {
    if (m_meter) m_shown = shownOf(*m_meter);
    requestRepaint(rect());
}

void MeterView::requestRepaint(const QRect& area) {
    if (m_layer)
        m_layer->requestRepaint(this, area);
    else
        update(area);
}

bool MeterView::event(QEvent* event) {
    switch (event->type()) {
    case QEvent::Show:
    case QEvent::ParentChange:
    case QEvent::ScreenChangeInternal:
        if (const qreal dpr = devicePixelRatioF(); dpr != m_dpr) {
            m_dpr = dpr;
            repaintAll();
        }
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

void MeterView::resizeEvent(QResizeEvent*) {
    m_dpr = devicePixelRatioF();
    repaintAll();
}

void MeterView::bind(MeterLevel* meter) {
    if (meter == m_meter) return;
    if (m_meter) m_meter->removeWatcher(this);
    m_meter = meter;
    listen();
    repaintAll();
}

void MeterView::listen() {
    if (!m_meter) return;
    // Told once per meter frame, however many values it moved; not at all out of view, where
    // three quarters of a screen's meters are.
    if (m_inView)
        m_meter->addWatcher(this);
    else
        m_meter->removeWatcher(this);
}

void MeterView::meterChanged(const MeterLevel& meter) {
    const Shown now = shownOf(meter);
    const Shown before = std::exchange(m_shown, now);
    // Only the rows that change: the repaint copies, and the flush sends, those alone. The
    // level's moved rows and each peak line's old and new rows are asked for apart: a level far
    // below its peak line would otherwise repaint every row between them. update() coalesces: the
    // changes of one turn of the event loop cost one repaint of this widget.
    const Geometry g(size(), meter.isStereo());
    const qreal dpr = m_dpr;
    const auto rows = [dpr](qreal y) { return std::round(y * dpr) / dpr; };
    RowBands bands;
    if (now.clip != before.clip) bands.add(g.lampRect());
    for (int i = 0; i < g.barCount(); ++i) {
        if (now.level[i] != before.level[i]) {
            const qreal a = rows(g.fillRect(i, before.level[i]).top());
            const qreal b = rows(g.fillRect(i, now.level[i]).top());
            const QRectF bar = g.barRect(i);
            bands.add(QRectF(bar.left(), std::min(a, b), bar.width(), std::abs(a - b)));
        }
        if (now.peak[i] != before.peak[i]) {
            if (const auto r = g.peakRect(i, before.peak[i])) bands.add(*r);
            if (const auto r = g.peakRect(i, now.peak[i])) bands.add(*r);
        }
    }
    for (const auto& [top, bottom] : bands.merged())
        requestRepaint(QRect(0, top, width(), bottom - top) & rect());
}

void MeterView::setInView(bool inView) {
    if (inView == m_inView) return;
    m_inView = inView;
    listen();
    if (inView && m_meter && shownOf(*m_meter) != m_shown) repaintAll();
}

MeterView::Geometry MeterView::meterGeometry() const {
    return Geometry(size(), m_meter && m_meter->isStereo());
}

QSize MeterView::sizeHint() const {
    return {m_meter && m_meter->isStereo() ? 11 : 6, 200};
}

void MeterView::paintEvent(QPaintEvent* event) {
    if (m_layer) return;
    QPoint redirection;
    QPaintDevice* device = sharedPainter() ? nullptr : redirected(&redirection);
    if (const auto pixels = DirectPixels::of(device, redirection)) {
        // The region alone: what lies outside it may belong to a widget above this one.
        bool copied = true;
        for (const QRect& r : event->region())
            copied = copied && copyMeter(*pixels, QPoint(0, 0), r);
        if (copied) return;
    }
    QPainter p(this);
    paintMeter(p);
}

const MeterView::Looks& MeterView::looks(bool stereo, bool clip) const {
    Looks& l = m_looks;
    if (l.size != size() || l.dpr != m_dpr || l.stereo != stereo || l.clip != clip ||
        l.backdrop != m_backdrop || l.frame.isNull()) {
        const auto image = [&](bool full, bool lit) {
            return meterImage(size(), stereo, clip, full, lit, m_dpr, m_backdrop);
        };
        l = {size(),
             m_dpr,
             stereo,
             clip,
             m_backdrop,
             image(false, false),
             image(true, false),
             image(false, true),
             image(true, true)};
    }
    return l;
}

MeterView::Copies MeterView::copies() const {
    Copies out;
    if (!m_meter) return out;
    const MeterLevel& m = *m_meter;
    const Geometry g = meterGeometry();
    const Looks& looks = this->looks(m.isStereo(), m.clip());
    const qreal dpr = m_dpr;
    // Device pixels, rounded as Qt fills a rectangle: every piece is a plain copy of whole pixels.
    const auto device = [dpr](qreal left, qreal top, qreal right, qreal bottom) {
        return QRect(QPoint(qRound(left * dpr), qRound(top * dpr)),
                     QPoint(qRound(right * dpr) - 1, qRound(bottom * dpr) - 1));
    };
    const auto add = [&out](const QImage& from, const QRect& r, bool peak = false) {
        if (!r.isEmpty()) out.push_back({&from, r, peak});
    };
    const qreal h = height();
    const float levels[2] = {m.level(), m.levelR()};
    const float peaks[2] = {m.peak(), m.peakR()};
    qreal tops[2] = {h, h};
    qreal highest = h; // the top of the higher level
    for (int i = 0; i < g.barCount(); ++i) {
        tops[i] = std::round(g.fillRect(i, levels[i]).top() * dpr) / dpr;
        highest = std::min(highest, tops[i]);
    }
    // Above both levels the frame; beside each bar's level the frame, below it the full scale.
    add(looks.frame, device(0, 0, width(), highest));
    for (int i = 0; i < g.barCount(); ++i) {
        const QRectF bar = g.barRect(i);
        add(looks.frame, device(bar.left(), highest, bar.right(), tops[i]));
        add(looks.full, device(bar.left(), tops[i], bar.right(), h));
    }
    if (g.barCount() == 2) add(looks.frame, device(g.barWidth(), highest, g.barWidth() + 1, h));
    // The peak lines over both.
    for (int i = 0; i < g.barCount(); ++i) {
        const auto peak = g.peakRect(i, peaks[i]);
        if (!peak) continue;
        const QRect line = device(peak->left(), peak->top(), peak->right(), peak->bottom());
        const int fullFrom = qRound(tops[i] * dpr);
        add(looks.litFrame,
            line & QRect(line.left(), line.top(), line.width(), fullFrom - line.top()), true);
        add(looks.litFull,
            line & QRect(line.left(), fullFrom, line.width(), line.bottom() + 1 - fullFrom), true);
    }
    return out;
}

void MeterView::paintMeter(QPainter& p) const {
    const qreal dpr = m_dpr;
    for (const Copy& c : copies()) {
        const QRectF target(QPointF(c.rect.topLeft()) / dpr, QSizeF(c.rect.size()) / dpr);
        // Without a backdrop the images are translucent: the line is laid over what the copies
        // left, as lighting the image first and laying it over would round differently.
        if (c.peak && !m_backdrop)
            p.fillRect(target, peakColor());
        else
            p.drawImage(target, *c.from, QRectF(c.rect));
    }
}

bool MeterView::copyMeter(const DirectPixels& target, QPoint at, const QRect& part) const {
    if (!m_backdrop || target.dpr != m_dpr) return false;
    const int dpr = int(target.dpr);
    const QPoint origin = target.origin + at * dpr;
    const QRect area(target.origin + part.topLeft() * dpr, part.size() * dpr);
    for (const Copy& c : copies()) {
        const QRect r = c.rect.translated(origin) & area;
        if (r.isEmpty()) continue;
        const QImage& from = *c.from; // opaque on a backdrop: 32-bit pixels of the target's kind
        const qsizetype bytes = qsizetype(r.width()) * 4;
        for (int y = r.top(); y <= r.bottom(); ++y)
            std::memcpy(target.bits + y * target.bytesPerLine + qsizetype(r.left()) * 4,
                        from.constScanLine(y - origin.y()) + qsizetype(r.left() - origin.x()) * 4,
                        size_t(bytes));
    }
    return true;
}

std::optional<MeterView::DirectPixels> MeterView::DirectPixels::of(QPaintDevice* device,
                                                                   QPoint redirection) {
    if (!device || device->devType() != QInternal::Image) return std::nullopt;
    auto* image = static_cast<QImage*>(device);
    if (image->format() != QImage::Format_RGB32 &&
        image->format() != QImage::Format_ARGB32_Premultiplied)
        return std::nullopt;
    // Shared, writing its bits would write a copy of them.
    if (!image->isDetached()) return std::nullopt;
    // Whole-number ratios only: at others Qt's rounding of logical to device pixels decides which
    // pixels belong to which widget.
    const qreal dpr = image->devicePixelRatio();
    if (dpr != std::round(dpr)) return std::nullopt;
    return DirectPixels{image->bits(), image->bytesPerLine(), dpr, -redirection * int(dpr)};
}

} // namespace x32::ui
