#include "X32UI/views/editor/EditorCard.h"

#include "X32UI/controls/LitButton.h"
#include "X32UI/controls/Theme.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace x32::ui {

namespace {
constexpr int padding = 10;
constexpr qreal cornerRadius = 8;
constexpr int switchWidth = 44;
} // namespace

void setOpacity(QWidget* widget, qreal opacity) {
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(widget->graphicsEffect());
    if (opacity >= 1) {
        if (effect) widget->setGraphicsEffect(nullptr);
        return;
    }
    if (!effect) {
        Q_ASSERT(!widget->graphicsEffect());
        effect = new QGraphicsOpacityEffect(widget);
        widget->setGraphicsEffect(effect);
    }
    effect->setOpacity(opacity);
}

qreal opacity(const QWidget* widget) {
    const auto* effect = qobject_cast<const QGraphicsOpacityEffect*>(widget->graphicsEffect());
    return effect ? effect->opacity() : 1.0;
}

EditorCard::EditorCard(const QString& title, QWidget* parent)
    : QWidget(parent)
    , m_title(title)
    , m_switch(new LitButton(QStringLiteral("OFF"), false, Theme::link(), switchWidth, {}, this))
    , m_content(new QWidget(this))
    , m_rows(new QVBoxLayout(m_content)) {
    setAttribute(Qt::WA_StyledBackground, false);
    setAccessibleName(title);
    // The switch's title is "ON" or "OFF"; its checked state says that.
    m_switch->setAccessibleName(title + QStringLiteral(" on"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(padding, padding, padding, padding);
    column->setSpacing(8);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(0, 0, 0, 0);
    auto* label = new QLabel(title.toUpper(), this);
    QFont font = Theme::font(10, QFont::ExtraBold, label);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
    label->setFont(font);
    Theme::setTextColor(label, Theme::grey(1, 0.8));
    header->addWidget(label);
    header->addStretch(1);
    header->addWidget(m_switch);
    // The header keeps the button's height whether or not the card has a switch.
    label->setMinimumHeight(LitButton::buttonHeight);
    column->addLayout(header);

    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(6);
    column->addWidget(m_content);
    m_switch->setAction([this] {
        if (m_toggle) m_toggle();
    });
    updateSwitch();
}

void EditorCard::setOn(std::optional<bool> isOn) {
    if (isOn == m_isOn) return;
    m_isOn = isOn;
    updateSwitch();
}

void EditorCard::setToggle(std::function<void()> toggle) {
    m_toggle = std::move(toggle);
    updateSwitch();
}

LitButton* EditorCard::switchButton() const {
    return m_switch->isVisibleTo(const_cast<EditorCard*>(this)) ? m_switch : nullptr;
}

void EditorCard::addRow(QWidget* row) {
    m_rows->addWidget(row);
}

void EditorCard::updateSwitch() {
    const bool shown = m_isOn.has_value() && bool(m_toggle);
    m_switch->setVisible(shown);
    if (shown) {
        m_switch->setOn(*m_isOn);
        m_switch->setTitle(*m_isOn ? QStringLiteral("ON") : QStringLiteral("OFF"));
    }
    setOpacity(m_content, m_isOn.value_or(true) ? 1.0 : dimmedOpacity);
}

void EditorCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect());
    p.setPen(Qt::NoPen);
    p.setBrush(Theme::strip());
    p.drawRoundedRect(r, cornerRadius, cornerRadius);
    // A 1-px border inside the edge.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(Theme::stripBorder(), 1));
    p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius - 0.5, cornerRadius - 0.5);
}

} // namespace x32::ui
