#pragma once

#include <QColor>
#include <QFont>
#include <QString>

class QLabel;
class QWidget;

namespace x32::ui {

// The screens' labels: plain text (never read as markup) in one font and one colour.
class TextLabel {
public:
    // A label on one line.
    static QLabel* plain(const QString& text, const QFont& font, const QColor& color,
                         QWidget* parent = nullptr);
    // A label that wraps, set at the top left and taking the width it is offered.
    static QLabel* wrapping(const QString& text, const QFont& font, const QColor& color,
                            QWidget* parent = nullptr);
};

} // namespace x32::ui
