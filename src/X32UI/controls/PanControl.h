#pragma once

#include "X32UI/controls/ContinuousControl.h"

class QPainter;

namespace x32::ui {

// A mixer strip's thin horizontal pan slider. It draws the value its owner passes in (0 hard
// left, 0.5 centre, 1 hard right) and reports every new value through onChange.
//
// The hover highlight reaches 3 px beyond the slider on every side, so the widget carries that
// margin: the slider itself is the inner rectangle, 10 px high, and only it takes the pointer.
class PanControl : public ContinuousControl {
    Q_OBJECT
public:
    static constexpr qreal sliderHeight = 10;
    static constexpr int highlightOutset = 3;
    static constexpr qreal fineFactor = 0.2;
    static constexpr float defaultValue = 0.5f;
    static constexpr float lineStep = 0.02f;

    // Geometry of a pan `width` wide, in the slider's own coordinates (the inner rectangle).
    class Geometry {
    public:
        explicit Geometry(qreal width)
            : m_width(width) {}
        qreal fillX(float value) const;
        // The deflection bar runs from the centre to the value.
        QRectF deflectionRect(float value) const;
        QRectF centreLine() const;
        QRectF knobRect(float value) const;
        void paint(QPainter& painter, float value) const;

    private:
        qreal m_width;
    };

    static QString toolTipText(float value);

    explicit PanControl(QWidget* parent = nullptr);

    // The slider proper inside the widget.
    QRectF sliderRect() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    QRectF pointerRect() const override { return sliderRect(); }
    qreal alongAxis(QPointF translation) const override { return translation.x(); }
    qreal dragLength() const override { return sliderRect().width(); }
    qreal hoverTravel() const override { return 200; }
    void valueChanged() override;
    void paintEvent(QPaintEvent* event) override;
};

} // namespace x32::ui
