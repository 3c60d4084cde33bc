#include "X32UI/controls/ParamSlider.h"

#include "X32UI/controls/Accessibility.h"
#include "X32UI/controls/Shadow.h"
#include "X32UI/controls/Theme.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace x32::ui {

namespace {

constexpr qreal grooveHeight = 5;
constexpr qreal tickHeight = 11;
constexpr qreal knobSize = 11;
constexpr qreal textSize = 11;

// Steps between the first and the last option of a choice (at least 1).
float choiceSpan(const ProcParam& param) {
    return float(std::max<qsizetype>(1, param.choices().size() - 1));
}

QRectF centred(qreal x, qreal width, qreal height) {
    return {x, (ParamSlider::trackHeight - height) / 2, width, height};
}

const Shadow& knobShadow() {
    static const Shadow shadow(
        [] {
            QPainterPath path;
            path.addEllipse(QRectF(0, 0, knobSize, knobSize));
            return path;
        }(),
        Theme::grey(0, 0.6), 1, QPointF(0, 1));
    return shadow;
}

// The platform's secondary label colour on a dark background.
QColor secondaryText() {
    return QColor::fromRgbF(0.92f, 0.92f, 0.96f, 0.6f);
}

} // namespace

float ParamSlider::knobFraction(const ProcParam& param, float value) {
    const float f = param.isChoice() ? value / choiceSpan(param) : value;
    return std::clamp(f, 0.0f, 1.0f);
}

bool ParamSlider::hasZeroTick(const ProcParam& param) {
    return param.scale.kind() == ParamScale::Kind::linear && param.scale.min() < 0 &&
           param.scale.max() > 0;
}

float ParamSlider::zeroFraction(const ProcParam& param) {
    if (!hasZeroTick(param)) return 0;
    return -param.scale.min() / (param.scale.max() - param.scale.min());
}

QString ParamSlider::toolTipText(const ProcParam& param) {
#ifdef Q_OS_MACOS
    return param.label +
           QStringLiteral(": drag to change, hold \u2325 for fine control, double-click to reset");
#else
    // Many X11 window managers take an Alt-drag to move the window; Shift gives the same fine
    // control.
    return param.label +
           QStringLiteral(": drag to change, hold Shift for fine control, double-click to reset");
#endif
}

ParamSlider::Track::Track(const ProcParam& param, float value, qreal width)
    : m_width(std::max<qreal>(1, width))
    , m_knobX(qreal(knobFraction(param, value)) * m_width)
    , m_zeroX(qreal(zeroFraction(param)) * m_width)
    , m_zeroTick(hasZeroTick(param)) {}

QRectF ParamSlider::Track::grooveRect() const {
    return centred(0, m_width, grooveHeight);
}

QRectF ParamSlider::Track::fillRect() const {
    return centred(std::min(m_zeroX, m_knobX), std::abs(m_knobX - m_zeroX), grooveHeight);
}

std::optional<QRectF> ParamSlider::Track::zeroTickRect() const {
    if (!m_zeroTick) return std::nullopt;
    return centred(m_zeroX, 1, tickHeight);
}

QRectF ParamSlider::Track::knobRect() const {
    return centred(m_knobX - knobSize / 2, knobSize, knobSize);
}

void ParamSlider::Track::paint(QPainter& painter, const QColor& tint) const {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const qreal r = grooveHeight / 2;
    painter.setBrush(Theme::grey(0, 0.55));
    painter.drawRoundedRect(grooveRect(), r, r);
    const QRectF fill = fillRect();
    if (fill.width() > 0) {
        painter.setBrush(Theme::withOpacity(tint, 0.85));
        painter.drawRoundedRect(fill, std::min(r, fill.width() / 2), r);
    }
    if (const auto tick = zeroTickRect()) painter.fillRect(*tick, Theme::grey(1, 0.35));
    const QRectF knob = knobRect();
    knobShadow().paint(painter, knob.topLeft());
    painter.setBrush(Theme::grey(0.9));
    painter.drawEllipse(knob);
    painter.restore();
}

ParamSlider::ParamSlider(ProcParam param, float value, QColor tint,
                         std::function<void(float)> onChange, QWidget* parent)
    : QWidget(parent)
    , m_param(std::move(param))
    , m_value(value)
    , m_tint(tint)
    , m_onChange(std::move(onChange)) {
    setFixedHeight(int(trackHeight));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setToolTip(toolTipText(m_param));
}

void ParamSlider::setValue(float value) {
    if (value == m_value) return;
    m_value = value;
    update();
    announceValueChange(this, value);
}

void ParamSlider::setTint(const QColor& tint) {
    if (tint == m_tint) return;
    m_tint = tint;
    update();
}

QRectF ParamSlider::trackRect() const {
    const qreal left = captionWidth + spacing;
    const qreal w = width() - left - spacing - valueWidth;
    return {left, (height() - trackHeight) / 2, std::max<qreal>(0, w), trackHeight};
}

ParamSlider::Track ParamSlider::track() const {
    return Track(m_param, m_value, trackRect().width());
}

QSize ParamSlider::sizeHint() const {
    return {int(captionWidth + valueWidth + 2 * spacing) + 120, int(trackHeight)};
}

QSize ParamSlider::minimumSizeHint() const {
    return {int(captionWidth + valueWidth + 2 * spacing) + 1, int(trackHeight)};
}

void ParamSlider::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QFont captionFont = Theme::font(textSize, QFont::Normal, this);
    p.setFont(captionFont);
    p.setPen(secondaryText());
    const QRectF caption(0, 0, captionWidth, height());
    p.drawText(caption, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
               QFontMetricsF(captionFont).elidedText(m_param.label, Qt::ElideRight, captionWidth));

    const QRectF area = trackRect();
    p.save();
    p.translate(area.topLeft());
    track().paint(p, m_tint);
    p.restore();

    const QFont valueFont = Theme::monospaceFont(textSize, QFont::Medium, this);
    p.setFont(valueFont);
    p.setPen(Theme::grey(1, 0.85));
    const QRectF valueBox(width() - valueWidth, 0, valueWidth, height());
    p.drawText(
        valueBox, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine,
        QFontMetricsF(valueFont).elidedText(m_param.format(m_value), Qt::ElideRight, valueWidth));
}

void ParamSlider::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !trackRect().contains(event->position()))
        return QWidget::mousePressEvent(event);
    m_drag.press(event->position());
}

void ParamSlider::mouseMoveEvent(QMouseEvent* event) {
    const auto translation = m_drag.move(event->position());
    if (!translation) return;
    const qreal factor = fineModifiers(event->modifiers()) ? fineFactor : 1.0;
    const float start = m_param.isChoice() ? m_value / choiceSpan(m_param) : m_value;
    const float working =
        m_drag.change(translation->x(), start, std::max<qreal>(1, trackRect().width()), factor);
    const float next = m_param.isChoice() ? std::round(working * choiceSpan(m_param)) : working;
    if (next != m_value && m_onChange) m_onChange(next);
}

void ParamSlider::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) m_drag.release();
}

void ParamSlider::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && trackRect().contains(event->position()) && m_onChange)
        m_onChange(m_param.defaultValue);
}

} // namespace x32::ui
