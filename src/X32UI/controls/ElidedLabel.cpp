#include "X32UI/controls/ElidedLabel.h"

#include <QHelpEvent>
#include <QPainter>
#include <QStyle>
#include <QToolTip>

namespace x32::ui {

ElidedLabel::ElidedLabel(const QString& text, QWidget* parent)
    : QLabel(text, parent) {
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
}

QRect ElidedLabel::textRect() const {
    const int m = margin();
    return contentsRect().adjusted(m, m, -m, -m);
}

QString ElidedLabel::shownText() const {
    return fontMetrics().elidedText(text(), Qt::ElideRight, textRect().width());
}

void ElidedLabel::setUncutWidth(int pixels) {
    m_uncutWidth = pixels;
    updateGeometry();
}

void ElidedLabel::setPreferredWidthLimit(int pixels) {
    m_preferredLimit = pixels;
    updateGeometry();
}

QSize ElidedLabel::sizeHint() const {
    QSize size = QLabel::sizeHint();
    if (m_preferredLimit > 0) size.setWidth(std::min(size.width(), m_preferredLimit));
    return size;
}

QSize ElidedLabel::minimumSizeHint() const {
    QSize size = QLabel::minimumSizeHint();
    const QMargins margins = contentsMargins();
    const int text = std::max(fontMetrics().horizontalAdvance(QChar(0x2026)), m_uncutWidth);
    const int least = text + margins.left() + margins.right() + 2 * margin();
    size.setWidth(std::min(sizeHint().width(), least));
    return size;
}

bool ElidedLabel::event(QEvent* event) {
    // A label with a tip of its own keeps it.
    if (event->type() == QEvent::ToolTip && toolTip().isEmpty()) {
        auto* help = static_cast<QHelpEvent*>(event);
        if (isElided()) {
            QToolTip::showText(help->globalPos(), text(), this, rect());
        } else {
            QToolTip::hideText();
            event->ignore();
        }
        return true;
    }
    return QLabel::event(event);
}

void ElidedLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Marks stacked on a letter stay inside the label, off the controls around it.
    painter.setClipRect(rect());
    style()->drawItemText(&painter, textRect(),
                          int(QStyle::visualAlignment(layoutDirection(), alignment())), palette(),
                          isEnabled(), shownText(), foregroundRole());
}

} // namespace x32::ui
