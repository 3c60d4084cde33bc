#pragma once

#include <QComboBox>
#include <QStringList>

namespace x32::ui {

// The application's pop-up picker. It changes only on a deliberate choice: the wheel passes on to
// the view beneath (a scrolling editor column, the strip page), and Return or Enter belongs to the
// picker while it has the focus, so confirming a choice with the keyboard never also triggers a
// window-wide shortcut. Its width comes from the font it draws with, and an item longer than the
// room it is given is elided rather than widening what holds the picker.
class PopUpPicker : public QComboBox {
    Q_OBJECT
public:
    explicit PopUpPicker(QWidget* parent = nullptr);

    // The picker asks for `width`, or for more where one of `texts` needs it in the picker's font.
    // Without texts it asks only for `width` and elides what does not fit.
    void setFit(int width, const QStringList& texts = {});
    // The current item's text as drawn: elided when the picker is narrower than it.
    QString shownText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // The list opens as wide as the picker, or wider where its items need it up to
    // popupWidthLimit(); longer items are elided there too.
    void showPopup() override;
    int popupWidthLimit() const;

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void changeEvent(QEvent* event) override;
    void initStyleOption(QStyleOptionComboBox* option) const override;

private:
    int widthFor(const QString& text) const;
    int fittedWidth() const;

    int m_width = 0;
    QStringList m_texts;
};

} // namespace x32::ui
