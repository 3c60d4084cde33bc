#pragma once

#include <QColor>
#include <QWidget>

namespace x32::ui {

// A flat filled shape of a fixed size in a colour its owner sets: a status dot (radius half the
// side) or a colour chip. Repaints only when the colour really changes.
class Swatch : public QWidget {
    Q_OBJECT

public:
    Swatch(QSize size, qreal radius, QColor color = Qt::transparent, QWidget* parent = nullptr);

    const QColor& color() const { return m_color; }
    void setColor(const QColor& color);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    qreal m_radius;
    QColor m_color;
};

} // namespace x32::ui
