#pragma once

#include <QColor>
#include <QFont>
#include <QString>

class QLabel;
class QWidget;

namespace x32::ui {

class ElidedLabel;

// The screens' labels: plain text (never read as markup) in one font and one colour.
class TextLabel {
public:
    // A label on one line.
    static QLabel* plain(const QString& text, const QFont& font, const QColor& color,
                         QWidget* parent = nullptr);
    // A label on one line for text the program does not choose: cut with an ellipsis to the
    // width it is given.
    static ElidedLabel* elided(const QString& text, const QFont& font, const QColor& color,
                               QWidget* parent = nullptr);
    // `text` cut with an ellipsis to `width` pixels in the font of `shownIn`, for a name inside a
    // sentence (a dialog's question): a sentence only wraps between words.
    static QString elidedText(const QString& text, const QWidget* shownIn, int width = 280);
    // A label that wraps, set at the top left and taking the width it is offered.
    static QLabel* wrapping(const QString& text, const QFont& font, const QColor& color,
                            QWidget* parent = nullptr);
};

} // namespace x32::ui
