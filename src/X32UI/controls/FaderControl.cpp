#include "X32UI/controls/FaderControl.h"

#include "X32Kit/model/X32Types.h"
#include "X32UI/controls/BandedFill.h"
#include "X32UI/controls/FaderCap.h"
#include "X32UI/controls/SharedImages.h"
#include "X32UI/controls/Theme.h"

#include <QImage>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <limits>

namespace x32::ui {

namespace {
constexpr qreal tickStart = 15;
constexpr qreal tickEnd = 22;
constexpr qreal unityTickEnd = 25;
constexpr qreal labelX = 7;
constexpr qreal labelSize = 8;
constexpr qreal trackRadius = 2;

// The backdrop, hover highlight, scale and track of a fader of one size, drawn once; a screen has
// a handful of kinds (muted strips stand on another colour, one fader at a time is lit).
QImage scaleImage(QSize size, qreal dpr, const QColor& backdrop, bool lit) {
    struct Key {
        int w, h, dpr;
        QRgb backdrop;
        bool lit;
        bool operator==(const Key&) const = default;
    };
    static SharedImages<Key> images(16);
    const Key key{size.width(), size.height(), int(dpr * 100), backdrop.rgba(), lit};
    return images.get(key, [&] {
        QImage image(size * dpr, QImage::Format_RGB32);
        image.setDevicePixelRatio(dpr);
        image.fill(backdrop);
        QPainter p(&image);
        if (lit) HoverHighlight::paintLit(p, QRectF(QPointF(0, 0), size));
        FaderControl::Geometry(size.height()).paintScale(p);
        p.end();
        return image;
    });
}

} // namespace

const std::array<FaderControl::Mark, 11>& FaderControl::marks() {
    static const std::array<Mark, 11> list{{
        {10, u"+10"},
        {5, u"+5"},
        {0, u"0"},
        {-5, u"5"},
        {-10, u"10"},
        {-20, u"20"},
        {-30, u"30"},
        {-40, u"40"},
        {-50, u"50"},
        {-60, u"60"},
        {-std::numeric_limits<float>::infinity(), u"\u221E"},
    }};
    return list;
}

qreal FaderControl::Geometry::travel() const {
    return std::max<qreal>(1, m_height - capHeight);
}

qreal FaderControl::Geometry::valueToY(float value) const {
    const float v = std::clamp(value, 0.0f, 1.0f);
    return (1 - qreal(v)) * travel() + capHeight / 2;
}

float FaderControl::Geometry::yToValue(qreal y) const {
    return float(std::clamp<qreal>(1 - (y - capHeight / 2) / travel(), 0, 1));
}

qreal FaderControl::Geometry::markY(float dB) const {
    return valueToY(X32Level::fader(dB));
}

QRectF FaderControl::Geometry::capRect(float value) const {
    return {trackX - capWidth / 2, valueToY(value) - capHeight / 2, capWidth, capHeight};
}

QRectF FaderControl::Geometry::trackRect() const {
    return {trackX - 2, capHeight / 2 - 2, 4, travel() + 4};
}

void FaderControl::Geometry::paint(QPainter& painter, float value,
                                   const std::optional<QColor>& tint) const {
    paintScale(painter);
    paintCap(painter, value, tint);
}

void FaderControl::Geometry::paintScale(QPainter& painter) const {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QFont regular = Theme::font(labelSize, QFont::Normal, painter.device());
    const QFont bold = Theme::font(labelSize, QFont::Bold, painter.device());
    for (const Mark& mark : marks()) {
        const bool unity = mark.dB == 0;
        const qreal y = markY(mark.dB);
        // A 1-px line centred on y, snapped to a pixel row so it stays crisp at 1x.
        const qreal row = std::round(y - 0.5);
        painter.fillRect(QRectF(tickStart, row, (unity ? unityTickEnd : tickEnd) - tickStart, 1),
                         Theme::grey(1, unity ? 0.7 : 0.3));
        painter.setFont(unity ? bold : regular);
        painter.setPen(Theme::grey(1, unity ? 0.85 : 0.45));
        const QRectF box(labelX - 20, y - 10, 40, 20);
        painter.drawText(box, Qt::AlignCenter | Qt::TextSingleLine, QString::fromUtf16(mark.label));
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(Theme::grey(0, 0.75));
    // The track is tall and translucent: the rounded ends are drawn clipped to their rows and the
    // straight part between them as a banded fill of whole rows, which draws the same track on
    // this thread.
    const QRectF track = trackRect();
    const int trackBand = BandedFill::bandHeight(painter);
    const int endRows = int(std::ceil(trackRadius));
    const int top = int(std::floor(track.top())) + endRows;
    const int bottom = int(std::ceil(track.bottom())) - endRows;
    const QRect columns(int(std::floor(track.left())) - 1, 0, int(std::ceil(track.width())) + 2, 0);
    auto drawRows = [&](int from, int to) {
        painter.save();
        painter.setClipRect(QRect(columns.left(), from, columns.width(), to - from),
                            Qt::IntersectClip);
        painter.drawRoundedRect(track, trackRadius, trackRadius);
        painter.restore();
    };
    if (bottom - top < trackBand) {
        drawRows(top - endRows, bottom + endRows);
    } else {
        drawRows(top - endRows, top);
        drawRows(bottom, bottom + endRows);
        BandedFill::fill(painter, QRectF(track.left(), top, track.width(), bottom - top),
                         painter.brush());
    }
    painter.restore();
}

void FaderControl::Geometry::paintCap(QPainter& painter, float value,
                                      const std::optional<QColor>& tint) const {
    // Whole pixels keep the cap's grip lines crisp at 1x.
    QRectF cap = capRect(value);
    cap.moveTop(std::round(cap.top()));
    FaderCap(tint).paint(painter, cap);
}

FaderControl::FaderControl(QWidget* parent)
    : ContinuousControl({defaultValue, fineFactor, lineStep}, parent) {
    setFixedWidth(faderWidth);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
}

void FaderControl::setTint(std::optional<QColor> tint) {
    if (tint == m_tint) return;
    m_tint = std::move(tint);
    update();
}

QSize FaderControl::sizeHint() const {
    return {faderWidth, 226};
}
QSize FaderControl::minimumSizeHint() const {
    return {faderWidth, int(capHeight) + 1};
}

void FaderControl::setBackdrop(std::optional<QColor> backdrop) {
    if (backdrop == m_backdrop) return;
    m_backdrop = backdrop;
    setAttribute(Qt::WA_OpaquePaintEvent, backdrop.has_value());
    update();
}

void FaderControl::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    const Geometry g = faderGeometry();
    if (!m_backdrop) {
        highlight().paint(painter, rect());
        g.paint(painter, value(), m_tint);
        return;
    }
    const qreal dpr = devicePixelRatioF();
    const QImage scale = scaleImage(size(), dpr, *m_backdrop, highlight().isLit());
    const QRectF r(event->rect());
    painter.drawImage(r, scale, QRectF(r.topLeft() * dpr, r.size() * dpr));
    g.paintCap(painter, value(), m_tint);
}

} // namespace x32::ui
