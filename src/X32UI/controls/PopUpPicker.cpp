#include "X32UI/controls/PopUpPicker.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace x32::ui {

namespace {

bool isReturn(const QKeyEvent& e) {
    const Qt::KeyboardModifiers modifiers = e.modifiers() & ~Qt::KeypadModifier;
    return (e.key() == Qt::Key_Return || e.key() == Qt::Key_Enter) && modifiers == Qt::NoModifier;
}

} // namespace

PopUpPicker::PopUpPicker(QWidget* parent)
    : QComboBox(parent) {
    // Not WheelFocus: a scroll passing over the picker takes neither its value nor the focus.
    setFocusPolicy(Qt::StrongFocus);
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    setMinimumContentsLength(1);
}

void PopUpPicker::setFit(int width, const QStringList& texts) {
    m_width = width;
    m_texts = texts;
    updateGeometry();
}

int PopUpPicker::widthFor(const QString& text) const {
    QStyleOptionComboBox option;
    QComboBox::initStyleOption(&option);
    const QFontMetricsF metrics(font());
    // One pixel either side, as the style draws the label inside its field.
    const QSize contents(int(std::ceil(metrics.horizontalAdvance(text))) + 2,
                         int(std::ceil(metrics.height())));
    return style()->sizeFromContents(QStyle::CT_ComboBox, &option, contents, this).width();
}

int PopUpPicker::fittedWidth() const {
    int width = m_width;
    for (const QString& text : m_texts)
        width = std::max(width, widthFor(text));
    return width;
}

QSize PopUpPicker::sizeHint() const {
    QSize size = QComboBox::sizeHint();
    if (m_width > 0 || !m_texts.isEmpty()) size.setWidth(fittedWidth());
    return size;
}

QSize PopUpPicker::minimumSizeHint() const {
    QSize size = QComboBox::minimumSizeHint();
    // Texts to fit are never cut; a picker without them may narrow to its minimum contents.
    if (!m_texts.isEmpty()) size.setWidth(fittedWidth());
    return size;
}

int PopUpPicker::popupWidthLimit() const {
    // About 48 characters: every item the program makes, and a console's names as it sends them.
    return std::max(width(), fontMetrics().averageCharWidth() * 48);
}

void PopUpPicker::showPopup() {
    view()->setTextElideMode(Qt::ElideRight);
    QComboBox::showPopup();
    // Qt opens the list as wide as its widest item, up to the whole screen.
    QWidget* popup = view()->window();
    const int limit = popupWidthLimit();
    if (popup == window() || popup->width() <= limit) return;
    QRect frame = popup->geometry();
    if (layoutDirection() == Qt::RightToLeft) {
        frame.setLeft(frame.right() - limit + 1);
    } else {
        frame.setWidth(limit);
    }
    popup->setGeometry(frame);
}

QString PopUpPicker::shownText() const {
    QStyleOptionComboBox option;
    initStyleOption(&option);
    return option.currentText;
}

void PopUpPicker::initStyleOption(QStyleOptionComboBox* option) const {
    QComboBox::initStyleOption(option);
    if (option->currentText.isEmpty()) return;
    const QRect field =
        style()->subControlRect(QStyle::CC_ComboBox, option, QStyle::SC_ComboBoxEditField, this);
    int room = field.width() - 2;
    if (!option->currentIcon.isNull()) room -= option->iconSize.width() + 4;
    option->currentText =
        QFontMetricsF(font()).elidedText(option->currentText, Qt::ElideRight, std::max(room, 0));
}

bool PopUpPicker::event(QEvent* event) {
    // Return and Enter confirm the picker's choice; taken here, they reach no shortcut.
    if (event->type() == QEvent::ShortcutOverride && isReturn(*static_cast<QKeyEvent*>(event))) {
        event->accept();
        return true;
    }
    return QComboBox::event(event);
}

void PopUpPicker::keyPressEvent(QKeyEvent* event) {
    // Handed on, a Return would climb to the window and press its default button.
    if (isReturn(*event)) {
        event->accept();
        return;
    }
    QComboBox::keyPressEvent(event);
}

void PopUpPicker::wheelEvent(QWheelEvent* event) {
    // Ignored, the wheel climbs to the parents: the scroll view beneath scrolls.
    event->ignore();
}

void PopUpPicker::changeEvent(QEvent* event) {
    QComboBox::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        updateGeometry();
}

} // namespace x32::ui
