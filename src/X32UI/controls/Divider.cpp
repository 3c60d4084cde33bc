#include "X32UI/controls/Divider.h"

#include <QPainter>

#include <utility>

namespace x32::ui {

Divider::Divider(QColor color, int inset, QWidget* parent)
    : QWidget(parent)
    , m_color(std::move(color))
    , m_inset(inset) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

Divider* Divider::horizontal(const QColor& color, int space, QWidget* parent) {
    auto* line = new Divider(color, space, parent);
    line->setFixedHeight(2 * space + 1);
    return line;
}

Divider* Divider::vertical(const QColor& color, QWidget* parent) {
    auto* line = new Divider(color, 0, parent);
    line->setFixedWidth(1);
    return line;
}

void Divider::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect().adjusted(0, m_inset, 0, -m_inset), m_color);
}

} // namespace x32::ui
