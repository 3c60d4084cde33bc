#pragma once

#include "X32Kit/model/ProcParam.h"
#include "X32UI/controls/RelativeDrag.h"

#include <QColor>
#include <QWidget>

#include <functional>
#include <optional>

class QPainter;

namespace x32::ui {

// The channel editor's one-line control for a continuous processing parameter or a choice such
// as the compressor ratio: caption, track with knob, and the value as text. It keeps no copy of
// the value: it draws the stored wire value its owner passes in and hands every new wire value to
// onChange, which stores it (and snaps it to the parameter's steps).
class ParamSlider : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal captionWidth = 66;
    static constexpr qreal valueWidth = 74;
    static constexpr qreal spacing = 8;
    static constexpr qreal trackHeight = 16;
    static constexpr qreal fineFactor = 0.15;

    // Where the knob stands, 0…1 of the track: the wire value, or for a choice of n options the
    // index ÷ (n − 1); clamped.
    static float knobFraction(const ProcParam& param, float value);
    // Where the unit's 0 lies for a linear scale running from below to above 0, else the left end.
    static float zeroFraction(const ProcParam& param);
    static bool hasZeroTick(const ProcParam& param);
    static QString toolTipText(const ProcParam& param);

    // The track of a slider, in the track area's own coordinates (trackHeight tall).
    class Track {
    public:
        Track(const ProcParam& param, float value, qreal width);
        qreal width() const { return m_width; }
        QRectF grooveRect() const;
        QRectF fillRect() const;
        std::optional<QRectF> zeroTickRect() const;
        QRectF knobRect() const;
        void paint(QPainter& painter, const QColor& tint) const;

    private:
        qreal m_width;
        qreal m_knobX;
        qreal m_zeroX;
        bool m_zeroTick;
    };

    ParamSlider(ProcParam param, float value, QColor tint, std::function<void(float)> onChange,
                QWidget* parent = nullptr);

    const ProcParam& param() const { return m_param; }
    float value() const { return m_value; }
    void setValue(float value);
    void setTint(const QColor& tint);
    void setOnChange(std::function<void(float)> onChange) { m_onChange = std::move(onChange); }
    // Hands a new wire value to onChange as a drag would; assistive technology sets values so.
    void change(float value) const {
        if (m_onChange) m_onChange(value);
    }

    // The track area: the pointer target for drags and double-clicks.
    QRectF trackRect() const;
    Track track() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    ProcParam m_param;
    float m_value;
    QColor m_tint;
    std::function<void(float)> m_onChange;
    RelativeDrag m_drag;
};

} // namespace x32::ui
