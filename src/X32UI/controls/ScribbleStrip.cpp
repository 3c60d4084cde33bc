#include "X32UI/controls/ScribbleStrip.h"

#include "X32UI/controls/Theme.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>

namespace x32::ui {

namespace {
constexpr qreal cornerRadius = 3;
constexpr qreal padding = 2;
} // namespace

ScribbleStrip::Look ScribbleStrip::look(int n) {
    const QColor& c = Theme::paletteColor(n);
    if (n < 8) {
        const bool off = n < 1 || (n & 7) == 0;
        return {Theme::withOpacity(c, off ? 0.35 : 0.9),
                off ? QColor(Qt::white) : QColor(Qt::black), Theme::grey(0, 0.3)};
    }
    return {Theme::grey(0, 0.6), c, Theme::withOpacity(c, 0.9)};
}

QString ScribbleStrip::toolTipText(const QString& name, const std::optional<QString>& hint) {
    return hint ? name + QStringLiteral(" \u2014 ") + *hint : name;
}

ScribbleStrip::ScribbleStrip(QWidget* parent)
    : QWidget(parent) {
    setFixedHeight(stripHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    updateToolTip();
}

ScribbleStrip::ScribbleStrip(const QString& name, int color, std::optional<QString> hint,
                             QWidget* parent)
    : ScribbleStrip(parent) {
    m_name = name;
    m_color = color;
    m_hint = std::move(hint);
    updateToolTip();
}

void ScribbleStrip::setName(const QString& name) {
    if (name == m_name) return;
    m_name = name;
    updateToolTip();
    update();
}

void ScribbleStrip::setColor(int color) {
    if (color == m_color) return;
    m_color = color;
    update();
}

void ScribbleStrip::setHint(std::optional<QString> hint) {
    if (hint == m_hint) return;
    m_hint = std::move(hint);
    updateToolTip();
}

void ScribbleStrip::updateToolTip() {
    setToolTip(toolTipText(m_name, m_hint));
    setAccessibleName(m_name);
}

QFont ScribbleStrip::fittedFont(qreal width) const {
    const qreal available = std::max<qreal>(0, width - 2 * padding);
    const qreal smallest = fontSize * minimumScale;
    qreal pixels = fontSize;
    QFont font = Theme::font(pixels, QFont::DemiBold, this);
    qreal drawn = QFontMetricsF(font, this).horizontalAdvance(m_name);
    // Glyph advances are rounded at the size the text is drawn in, so a linearly scaled width is
    // only a first guess: each try measures the font that will draw, and shrinks further while the
    // text still does not fit.
    for (int tries = 0; drawn > available && pixels > smallest && tries < 24; ++tries) {
        const qreal guess = drawn > 0 ? pixels * available / drawn : smallest;
        pixels = std::max(smallest, std::min(guess, pixels - 0.25));
        font = Theme::font(pixels, QFont::DemiBold, this);
        drawn = QFontMetricsF(font, this).horizontalAdvance(m_name);
    }
    return font;
}

QString ScribbleStrip::drawnText(qreal width) const {
    return drawnText(fittedFont(width), width);
}

QString ScribbleStrip::drawnText(const QFont& font, qreal width) const {
    const qreal available = std::max<qreal>(0, width - 2 * padding);
    // Below 35 % the name no longer shrinks: it is cut off on its single line.
    return QFontMetricsF(font, this).elidedText(m_name, Qt::ElideRight, available);
}

QSize ScribbleStrip::sizeHint() const {
    return {60, stripHeight};
}
QSize ScribbleStrip::minimumSizeHint() const {
    return {0, stripHeight};
}

void ScribbleStrip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Look colours = look(m_color);
    const QRectF r = rect();
    p.setPen(Qt::NoPen);
    p.setBrush(colours.background);
    p.drawRoundedRect(r, cornerRadius, cornerRadius);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(colours.outline, 1));
    p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius - 0.5, cornerRadius - 0.5);

    const QRectF textRect = r.adjusted(padding, 0, -padding, 0);
    // Fitting measures the name up to a few dozen times: once per paint.
    const QFont font = fittedFont(r.width());
    p.setFont(font);
    p.setPen(colours.letters);
    p.drawText(textRect, Qt::AlignCenter | Qt::TextSingleLine, drawnText(font, r.width()));
}

} // namespace x32::ui
