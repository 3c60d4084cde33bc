#pragma once

#include <QColor>
#include <QImage>
#include <QPainterPath>
#include <QPointF>

class QPainter;

namespace x32::ui {

// A soft shadow of a shape, blurred once and drawn as an image afterwards: the controls that cast
// one (fader cap, slider knob) draw the same small shape many times a second.
class Shadow {
public:
    // blurRadius is the extent of the blur in pixels (a Gaussian of sigma blurRadius / 2).
    Shadow(QPainterPath shape, QColor color, qreal blurRadius, QPointF offset);

    // Draws the shadow of the shape placed at `origin` in the painter's coordinates.
    void paint(QPainter& painter, QPointF origin) const;

private:
    QImage render(qreal dpr) const;

    QPainterPath m_shape;
    QColor m_color;
    qreal m_radius;
    QPointF m_offset;
    int m_pad;
    mutable QImage m_image; // for m_imageDpr
    mutable qreal m_imageDpr = 0;
};

} // namespace x32::ui
