#include "X32UI/controls/TextLabel.h"

#include "X32UI/controls/ElidedLabel.h"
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

ElidedLabel* TextLabel::elided(const QString& text, const QFont& font, const QColor& color,
                               QWidget* parent) {
    auto* label = new ElidedLabel(text, parent);
    label->setFont(font);
    Theme::setTextColor(label, color);
    return label;
}

QString TextLabel::elidedText(const QString& text, const QWidget* shownIn, int width) {
    return shownIn->fontMetrics().elidedText(text, Qt::ElideRight, width);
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
