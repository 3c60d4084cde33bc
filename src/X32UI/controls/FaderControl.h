#pragma once

#include "X32UI/controls/ContinuousControl.h"
#include "X32UI/controls/FaderCap.h"

#include <QColor>

#include <array>
#include <optional>

class QPainter;

namespace x32::ui {

// A mixer strip's vertical fader with its dB scale, dragged up and down. It draws the value its
// owner passes in (a position on the console's fader law) and never changes it itself.
class FaderControl : public ContinuousControl {
    Q_OBJECT
public:
    static constexpr int faderWidth = 46;
    static constexpr qreal capHeight = FaderCap::height;
    static constexpr qreal capWidth = FaderCap::width;
    static constexpr qreal trackX = 31;
    static constexpr qreal fineFactor = 0.15;
    static constexpr float defaultValue = 0.75f; // 0 dB
    static constexpr float lineStep = 0.01f;

    struct Mark {
        float dB;
        const char16_t* label;
    };
    // Top to bottom; negative marks carry no minus sign.
    static const std::array<Mark, 11>& marks();

    // Geometry of a fader of a given height, in the control's coordinates (y grows downwards).
    class Geometry {
    public:
        explicit Geometry(qreal height)
            : m_height(height) {}
        qreal travel() const;
        // Centre of the cap for a value (clamped to 0…1) and the value at a cap centre.
        qreal valueToY(float value) const;
        float yToValue(qreal y) const;
        qreal markY(float dB) const;
        QRectF capRect(float value) const;
        QRectF trackRect() const;
        // Scale, track and cap; the hover highlight is the widget's.
        void paint(QPainter& painter, float value, const std::optional<QColor>& tint) const;
        void paintScale(QPainter& painter) const;
        void paintCap(QPainter& painter, float value, const std::optional<QColor>& tint) const;

    private:
        qreal m_height;
    };

    explicit FaderControl(QWidget* parent = nullptr);

    const std::optional<QColor>& tint() const { return m_tint; }
    void setTint(std::optional<QColor> tint);

    // The colour the fader stands on. With one, the control is opaque and paints it itself: the
    // scale, the track and the hover highlight come from an image that every fader of the same
    // height on the same colour shares, so a repaint (a strip coming out of the dim, the cap
    // moving) copies rows instead of drawing eleven labels and a track.
    void setBackdrop(std::optional<QColor> backdrop);

    Geometry faderGeometry() const { return Geometry(height()); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    qreal alongAxis(QPointF translation) const override { return -translation.y(); }
    qreal dragLength() const override { return faderGeometry().travel(); }
    qreal hoverTravel() const override { return faderGeometry().travel(); }
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<QColor> m_tint;
    std::optional<QColor> m_backdrop;
};

} // namespace x32::ui
