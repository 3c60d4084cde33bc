#include "X32UI/controls/TextLabel.h"

#include "X32UI/controls/Theme.h"

#include <QLabel>

namespace x32::ui {

QLabel* TextLabel::plain(const QString& text, const QFont& font, const QColor& color,
                         QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    Theme::setTextColor(label, color);
    return label;
}

QLabel* TextLabel::wrapping(const QString& text, const QFont& font, const QColor& color,
                            QWidget* parent) {
    QLabel* label = plain(text, font, color, parent);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    return label;
}

} // namespace x32::ui
