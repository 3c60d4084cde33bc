#pragma once

#include <QLabel>

namespace x32::ui {

// A one-line label for text the program does not choose (a console's name, model and firmware,
// strip and scene names): it asks for the width of its whole text but takes whatever it is given
// down to the width of an ellipsis, and draws the text cut with one where it does not fit. So no
// such text sets the least width of a row, a panel or a window. text() and a screen reader keep
// the whole text; a pointer resting on a cut text shows it whole.
class ElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit ElidedLabel(const QString& text = QString(), QWidget* parent = nullptr);

    // A text up to `pixels` wide is never cut (the label's least width is then its text's); a
    // longer one gives way down to that width. 0, the default: any text gives way.
    void setUncutWidth(int pixels);

    // The label asks for no more than `pixels` however long its text (0, the default: for its
    // whole text), so labels side by side share the room they are short of instead of the longest
    // text taking it all.
    void setPreferredWidthLimit(int pixels);

    // The text as drawn at the label's present width.
    QString shownText() const;
    bool isElided() const { return shownText() != text(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QRect textRect() const;

    int m_uncutWidth = 0;
    int m_preferredLimit = 0;
};

} // namespace x32::ui
