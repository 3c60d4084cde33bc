#include "X32UI/views/editor/EQGraph.h"

#include "X32Kit/model/ProcessingState.h"
#include "X32UI/controls/Theme.h"
#include "X32UI/views/editor/StoredOption.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace x32::ui {

namespace {

constexpr double lowHz = 20;
constexpr double decades = 1000; // 20 Hz … 20 kHz
constexpr double scaleDB = 18;   // the graph's top and bottom
constexpr qreal edgeInset = 8;
constexpr double spectrumPeakDB = 12;
constexpr qreal pointRadius = 7;
constexpr qreal draggedPointRadius = 8;
constexpr qreal cornerRadius = 6;

constexpr std::array<double, 8> gridHz{50, 100, 200, 500, 1000, 2000, 5000, 10000};
constexpr std::array<double, 5> gridDB{-12, -6, 0, 6, 12};

QColor rgb(qreal r, qreal g, qreal b) {
    return QColor::fromRgbF(float(r), float(g), float(b));
}

// Shelves, PEQ and Vintage EQ have a gain; cuts and unknown types do not.
bool hasGain(std::optional<int> type) {
    return type && *type >= static_cast<int>(EQBandType::lowShelf) &&
           *type <= static_cast<int>(EQBandType::highShelf);
}

// The text's leading edge's middle at `anchor`.
void drawLabel(QPainter& p, QPointF anchor, const QString& text) {
    const QFontMetricsF m(p.font());
    p.drawText(
        QRectF(anchor.x(), anchor.y() - m.height() / 2, m.horizontalAdvance(text) + 2, m.height()),
        Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
}

} // namespace

const std::array<QColor, 6>& EQGraph::colors() {
    static const std::array<QColor, 6> table{
        rgb(1.0, 0.55, 0.25), rgb(0.98, 0.85, 0.25), rgb(0.4, 0.88, 0.45),
        rgb(0.3, 0.85, 0.95), rgb(0.45, 0.6, 1.0),   rgb(0.85, 0.5, 1.0),
    };
    return table;
}

const QColor& EQGraph::bandColor(int number) {
    const int i = ((number - 1) % 6 + 6) % 6;
    return colors()[std::size_t(i)];
}

const QColor& EQGraph::previewColor() {
    return Theme::party();
}

QString EQGraph::toolTipText() {
    return QStringLiteral("Drag a numbered point: sideways for frequency, up and down for gain.");
}

// Geometry

EQGraph::Geometry::Geometry(QSizeF size, StripKind kind)
    : m_size(size)
    , m_kind(kind) {
    // The catalogue's band lists are built per call; a graph builds its own once per geometry.
    static const std::array<QList<Processing::Band>, allStripKinds.size()> table = [] {
        std::array<QList<Processing::Band>, allStripKinds.size()> out;
        for (StripKind k : allStripKinds)
            out[std::size_t(k)] = Processing::bands(k);
        return out;
    }();
    m_bands = table[std::size_t(kind)];
}

qreal EQGraph::Geometry::x(double hz) const {
    return std::log(hz / lowHz) / std::log(decades) * m_size.width();
}

double EQGraph::Geometry::frequency(qreal x) const {
    double t = x / m_size.width();
    if (t <= 0) t = 0;
    if (t > 1) t = 1;
    return lowHz * std::pow(decades, t);
}

qreal EQGraph::Geometry::y(double dB) const {
    const qreal h = m_size.height();
    return dB / -scaleDB * (h / 2 - edgeInset) + h / 2;
}

double EQGraph::Geometry::gain(qreal y) const {
    const qreal h = m_size.height();
    return (h / 2 - y) / (h / 2 - edgeInset) * scaleDB;
}

QPainterPath EQGraph::Geometry::curve(const EQMath::ValueOf& value) const {
    QPainterPath path;
    const qreal w = m_size.width();
    const qreal h = m_size.height();
    if (!std::isfinite(w)) return path;
    const int n = std::max(2, int(std::floor(w / 2)));
    for (int i = 0; i <= n; ++i) {
        const qreal px = qreal(i) * w / n;
        const double dB = EQMath::total(frequency(px), m_kind, true, true, value);
        const qreal py = std::clamp(y(dB), qreal(-2), h + 2);
        if (i == 0)
            path.moveTo(px, py);
        else
            path.lineTo(px, py);
    }
    return path;
}

QPainterPath EQGraph::Geometry::spectrum(const std::vector<float>& dB) const {
    QPainterPath path;
    float peak = -std::numeric_limits<float>::infinity();
    for (float v : dB)
        if (std::isfinite(v)) peak = std::max(peak, v);
    if (!std::isfinite(peak)) return path;
    const qreal h = m_size.height();
    path.moveTo(0, h);
    for (std::size_t i = 0; i < dB.size(); ++i) {
        if (!std::isfinite(dB[i])) continue;
        const qreal py = std::min(h, y(double(dB[i]) - peak + spectrumPeakDB));
        path.lineTo(x(EQMath::rtaFrequency(int(i))), py);
    }
    path.lineTo(m_size.width(), h);
    path.closeSubpath();
    return path;
}

QPointF EQGraph::Geometry::point(int index, const EQMath::ValueOf& value) const {
    const Processing::Band& band = m_bands[index];
    const double hz = band.freq.real(value(band.freq));
    const double dB =
        hasGain(storedOption(value(band.type))) ? band.gain.real(value(band.gain)) : 0;
    return {x(hz), y(dB)};
}

std::optional<int> EQGraph::Geometry::grab(QPointF press, const EQMath::ValueOf& value) const {
    std::optional<int> best;
    qreal bestDistance = 0;
    for (int i = 0; i < m_bands.size(); ++i) {
        const QPointF d = point(i, value) - press;
        const qreal distance = std::hypot(d.x(), d.y());
        // Strictly nearer only: on a tie the earlier band keeps it.
        if (!best || distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    if (!best || !(bestDistance <= grabRadius)) return std::nullopt;
    return best;
}

std::vector<EQGraph::Edit> EQGraph::Geometry::drag(int index, QPointF target,
                                                   const EQMath::ValueOf& value) const {
    std::vector<Edit> edits;
    if (index < 0 || index >= m_bands.size()) return edits;
    const Processing::Band& band = m_bands[index];
    const float hz = band.freq.quantize(band.freq.wire(float(frequency(target.x()))));
    if (hz != value(band.freq)) edits.push_back({band.freq, hz});
    if (hasGain(storedOption(value(band.type)))) {
        const double dB = std::clamp(gain(target.y()), double(-gainLimit), double(gainLimit));
        const float g = band.gain.quantize(band.gain.wire(float(dB)));
        if (g != value(band.gain)) edits.push_back({band.gain, g});
    }
    return edits;
}

void EQGraph::Geometry::paint(QPainter& p, const EQMath::ValueOf& live, bool isOn,
                              const std::optional<Values>& preview,
                              const std::optional<std::vector<float>>& spectrumDB,
                              std::optional<int> dragging) const {
    paintBackground(p);
    paintContent(p, live, isOn, preview, spectrumDB, dragging);
}

QPainterPath EQGraph::Geometry::frame() const {
    QPainterPath path;
    path.addRoundedRect(QRectF(QPointF(0, 0), m_size), cornerRadius, cornerRadius);
    return path;
}

void EQGraph::Geometry::paintBackground(QPainter& p) const {
    const qreal w = m_size.width();
    const qreal h = m_size.height();
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.fillPath(frame(), Theme::grey(0, 0.45));
    p.setClipPath(frame());

    // Grid lines sit on whole pixels so that they stay one pixel wide.
    const auto crisp = [](qreal v) { return std::floor(v) + 0.5; };
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QPen(Theme::grey(1, 0.08), 1));
    for (double hz : gridHz)
        p.drawLine(QPointF(crisp(x(hz)), 0), QPointF(crisp(x(hz)), h));
    for (double dB : gridDB) {
        p.setPen(QPen(Theme::grey(1, dB == 0 ? 0.22 : 0.08), 1));
        p.drawLine(QPointF(0, crisp(y(dB))), QPointF(w, crisp(y(dB))));
    }
    p.setRenderHint(QPainter::Antialiasing, true);

    p.setFont(Theme::font(8, QFont::Normal, p.device()));
    p.setPen(Theme::grey(1, 0.4));
    drawLabel(p, {x(100) + 3, h - 7}, QStringLiteral("100"));
    drawLabel(p, {x(1000) + 3, h - 7}, QStringLiteral("1k"));
    drawLabel(p, {x(10000) + 3, h - 7}, QStringLiteral("10k"));
    p.setPen(Theme::grey(1, 0.35));
    for (double dB : gridDB)
        if (dB != 0) drawLabel(p, {3, y(dB)}, QString::asprintf("%+.0f", dB));
    p.restore();
}

void EQGraph::Geometry::paintContent(QPainter& p, const EQMath::ValueOf& live, bool isOn,
                                     const std::optional<Values>& preview,
                                     const std::optional<std::vector<float>>& spectrumDB,
                                     std::optional<int> dragging) const {
    const qreal w = m_size.width();
    const qreal h = m_size.height();
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setClipPath(frame());

    if (spectrumDB && !spectrumDB->empty()) p.fillPath(spectrum(*spectrumDB), Theme::grey(1, 0.1));

    const QColor curveColor = isOn ? Theme::sends() : Theme::grey(1, 0.45);
    const QPainterPath response = curve(live);
    if (!response.isEmpty()) {
        QPainterPath area = response;
        area.lineTo(w, h / 2);
        area.lineTo(0, h / 2);
        area.closeSubpath();
        p.fillPath(area, Theme::withOpacity(curveColor, 0.12));
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(Theme::withOpacity(curveColor, preview ? 0.5 : 1.0), 2, Qt::SolidLine,
                      Qt::RoundCap, Qt::RoundJoin));
        p.drawPath(response);
    }

    if (preview) {
        const Values& values = *preview;
        const QPainterPath suggested = curve([&](const ProcParam& param) {
            const auto it = values.constFind(param.key);
            return it != values.cend() ? it.value() : live(param);
        });
        constexpr qreal width = 2.5;
        QPen pen(previewColor(), width, Qt::CustomDashLine, Qt::FlatCap, Qt::MiterJoin);
        pen.setMiterLimit(10);
        // Qt counts dashes in pen widths.
        pen.setDashPattern({6 / width, 4 / width});
        pen.setDashOffset(0);
        p.setBrush(Qt::NoBrush);
        p.setPen(pen);
        p.drawPath(suggested);
    }

    p.setFont(Theme::font(9, QFont::Bold, p.device()));
    for (int i = 0; i < m_bands.size(); ++i) {
        const QPointF c = point(i, live);
        const qreal r = dragging == i ? draggedPointRadius : pointRadius;
        const QColor fill = Theme::withOpacity(bandColor(m_bands[i].number), isOn ? 1.0 : 0.4);
        p.setBrush(fill);
        p.setPen(QPen(Theme::grey(0, 0.5), 1));
        p.drawEllipse(c, r, r);
        p.setPen(Qt::black);
        p.drawText(QRectF(c.x() - r, c.y() - r, 2 * r, 2 * r), Qt::AlignCenter,
                   QString::number(m_bands[i].number));
    }
    p.restore();
}

// Widget

EQGraph::EQGraph(ProcessingState& proc, StripKind kind, Set set, QWidget* parent)
    : QWidget(parent)
    , m_proc(proc)
    , m_kind(kind)
    , m_set(std::move(set)) {
    setFixedHeight(graphHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    setToolTip(toolTipText());
    m_drawn = drawnValues();
    // The strip's other parameters (gate, compressor, trim, delay) change as often while dragged,
    // and the curve costs a great deal more than the comparison.
    connect(&m_proc, &ProcessingState::valuesChanged, this, [this] {
        std::vector<float> now = drawnValues();
        if (now == m_drawn) return;
        m_drawn = std::move(now);
        update();
    });
}

std::vector<float> EQGraph::drawnValues() const {
    std::vector<float> values{m_proc.value(Processing::eqOn())};
    if (m_kind == StripKind::channel)
        for (const ProcParam* param :
             {&Processing::lowCutOn(), &Processing::lowCutSlope(), &Processing::lowCutFreq()})
            values.push_back(m_proc.value(*param));
    const Geometry geometry = graphGeometry();
    for (const Processing::Band& band : geometry.bands())
        for (const ProcParam& param : band.all())
            values.push_back(m_proc.value(param));
    return values;
}

void EQGraph::setPreview(std::optional<Values> preview) {
    if (preview == m_preview) return;
    m_preview = std::move(preview);
    update();
}

void EQGraph::setSpectrum(std::optional<std::vector<float>> spectrum) {
    if (spectrum == m_spectrum) return;
    m_spectrum = std::move(spectrum);
    update();
}

bool EQGraph::isOn() const {
    return m_proc.isOn(Processing::eqOn());
}

EQMath::ValueOf EQGraph::liveValue() const {
    const ProcessingState* proc = &m_proc;
    return [proc](const ProcParam& param) { return proc->value(param); };
}

QSize EQGraph::sizeHint() const {
    return {360, graphHeight};
}

QSize EQGraph::minimumSizeHint() const {
    return {40, graphHeight};
}

void EQGraph::paintEvent(QPaintEvent*) {
    const Geometry g = graphGeometry();
    const qreal ratio = devicePixelRatioF();
    const QSize pixels = (QSizeF(size()) * ratio).toSize();
    if (m_background.size() != pixels || m_background.devicePixelRatio() != ratio) {
        m_background = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        m_background.setDevicePixelRatio(ratio);
        m_background.fill(Qt::transparent);
        QPainter layer(&m_background);
        g.paintBackground(layer);
    }
    QPainter p(this);
    p.drawImage(QPointF(0, 0), m_background);
    g.paintContent(p, liveValue(), isOn(), m_preview, m_spectrum, m_dragging);
}

void EQGraph::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    m_press = event->position();
    m_drag.press(m_press);
}

void EQGraph::mouseMoveEvent(QMouseEvent* event) {
    if (!m_drag.move(event->position())) return;
    const Geometry g = graphGeometry();
    const EQMath::ValueOf value = liveValue();
    if (!m_dragging) {
        const std::optional<int> grabbed = g.grab(m_press, value);
        m_dragging = grabbed.value_or(-1);
        if (grabbed) m_grabOffset = g.point(*grabbed, value) - m_press;
        update();
    }
    if (*m_dragging < 0) return;
    for (const Edit& edit : g.drag(*m_dragging, event->position() + m_grabOffset, value))
        if (m_set) m_set(edit.param, edit.value);
}

void EQGraph::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
    m_drag.release();
    if (m_dragging) {
        m_dragging.reset();
        update();
    }
}

} // namespace x32::ui
