#pragma once

#include "X32UI/HoverControlRouter.h"
#include "X32UI/HoverHighlight.h"
#include "X32UI/RelativeDrag.h"

#include <QWidget>

#include <functional>

class QPainter;

namespace x32::ui {

// A mixer strip's thin horizontal pan slider. It draws the value its owner passes in (0 hard
// left, 0.5 centre, 1 hard right) and reports every new value through onChange.
//
// The hover highlight reaches 3 px beyond the slider on every side, so the widget carries that
// margin: the slider itself is the inner rectangle, 10 px high, and only it takes the pointer.
class PanControl : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal sliderHeight = 10;
    static constexpr int highlightOutset = 3;
    static constexpr qreal fineFactor = 0.2;
    static constexpr float defaultValue = 0.5f;
    static constexpr float lineStep = 0.02f;
    // Trackpad scrolling is measured against this length, whatever the pan's width.
    static constexpr qreal hoverTravel = 200;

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
    ~PanControl() override;

    float value() const { return m_value; }
    void setValue(float value);
    const HoverID& hoverID() const { return m_highlight.id(); }
    void setHoverID(const HoverID& id);
    void setRead(std::function<float()> read) { m_read = std::move(read); }
    void setToggleMute(std::function<void()> toggleMute) { m_toggleMute = std::move(toggleMute); }
    void setOnChange(std::function<void(float)> onChange) { m_onChange = std::move(onChange); }

    // The slider proper inside the widget.
    QRectF sliderRect() const;
    HoverControlRouter::Target hoverTarget();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void report(float value) const;

    float m_value = 0.5f;
    std::function<float()> m_read;
    std::function<void()> m_toggleMute;
    std::function<void(float)> m_onChange;
    RelativeDrag m_drag;
    HoverHighlight m_highlight;
};

} // namespace x32::ui
