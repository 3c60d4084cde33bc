#include "X32UI/controls/LitButton.h"

#include "X32UI/controls/Accessibility.h"
#include "X32UI/controls/Theme.h"

#include <QFontMetricsF>
#include <QGraphicsDropShadowEffect>
#include <QPainter>

#include <cmath>

namespace x32::ui {

namespace {
constexpr qreal cornerRadius = 4;
constexpr qreal fontSize = 11;
// A glow of radius 4 as Core Animation counts it (a Gaussian of sigma 2, spreading about 4 px)
// takes twice that radius in Qt's blur.
constexpr qreal glowRadius = 8;
constexpr qreal disabledOpacity = 0.45;
} // namespace

LitButton::LitButton(QWidget* parent)
    : QAbstractButton(parent)
    , m_color(Theme::buttonOff())
    , m_glow(new QGraphicsDropShadowEffect(this)) {
    m_glow->setOffset(0, 0);
    m_glow->setBlurRadius(glowRadius);
    setGraphicsEffect(m_glow);
    setFocusPolicy(Qt::NoFocus);
    setFixedHeight(buttonHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (m_action) m_action();
    });
    updateGlow();
}

LitButton::LitButton(const QString& title, bool isOn, const QColor& color, std::optional<int> width,
                     std::function<void()> action, QWidget* parent)
    : LitButton(parent) {
    m_title = title;
    m_isOn = isOn;
    m_color = color;
    m_action = std::move(action);
    setFixedWidthOption(width);
    updateGlow();
}

void LitButton::setTitle(const QString& title) {
    if (title == m_title) return;
    m_title = title;
    updateGeometry();
    update();
}

void LitButton::setOn(bool on) {
    if (on == m_isOn) return;
    m_isOn = on;
    updateGlow();
    update();
    if (m_kind != Kind::action) announceCheckedChange(this, on);
}

void LitButton::setColor(const QColor& color) {
    if (color == m_color) return;
    m_color = color;
    updateGlow();
    update();
}

void LitButton::setFixedWidthOption(std::optional<int> width) {
    m_width = width;
    if (width) {
        setFixedWidth(*width);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    } else {
        setMinimumWidth(0);
        setMaximumWidth(QWIDGETSIZE_MAX);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    updateGeometry();
}

QSize LitButton::sizeHint() const {
    if (m_width) return {*m_width, buttonHeight};
    const QFontMetricsF metrics(Theme::font(fontSize, QFont::Bold, this));
    return {int(std::ceil(metrics.horizontalAdvance(m_title))) + 8, buttonHeight};
}

QSize LitButton::minimumSizeHint() const {
    return {m_width.value_or(0), buttonHeight};
}

void LitButton::updateGlow() {
    m_glow->setEnabled(m_isOn);
    m_glow->setColor(Theme::withOpacity(m_color, 0.6));
}

void LitButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A disabled button (an offline console's mute groups, a party that has to wait) shows it.
    if (!isEnabled()) p.setOpacity(disabledOpacity);
    const QRectF r = rect();
    p.setPen(Qt::NoPen);
    p.setBrush(m_isOn ? m_color : Theme::buttonOff());
    p.drawRoundedRect(r, cornerRadius, cornerRadius);
    // A 1-px line inside the edge: its centre lies half a pixel in.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(Theme::grey(0, 0.35), 1));
    p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius - 0.5, cornerRadius - 0.5);
    p.setFont(Theme::font(fontSize, QFont::Bold, this));
    p.setPen(m_isOn ? QColor(Qt::black) : Theme::grey(1, 0.75));
    p.drawText(r, Qt::AlignCenter | Qt::TextSingleLine, m_title);
}

} // namespace x32::ui
