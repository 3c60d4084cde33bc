#pragma once

#include <QColor>
#include <QWidget>

namespace x32::ui {

// A flat line or bar of one colour, inset from its top and bottom edge. It takes no clicks.
class Divider : public QWidget {
    Q_OBJECT
public:
    Divider(QColor color, int inset, QWidget* parent = nullptr);

    // A rule 1 px high across the width offered, with `space` above and below.
    static Divider* horizontal(const QColor& color, int space = 0, QWidget* parent = nullptr);
    // A rule 1 px wide down the height offered.
    static Divider* vertical(const QColor& color, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_color;
    int m_inset;
};

} // namespace x32::ui
