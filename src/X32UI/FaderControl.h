#pragma once

#include "X32UI/HoverControlRouter.h"
#include "X32UI/HoverHighlight.h"
#include "X32UI/RelativeDrag.h"

#include <QColor>
#include <QString>
#include <QWidget>

#include <array>
#include <functional>
#include <optional>

class QPainter;

namespace x32::ui {

// A mixer strip's vertical fader with its dB scale. It draws the value its owner passes in and
// reports every new value through onChange; it never changes its own value.
class FaderControl : public QWidget {
    Q_OBJECT
public:
    static constexpr int faderWidth = 46;
    static constexpr qreal capHeight = 26;
    static constexpr qreal capWidth = 30;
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

    private:
        qreal m_height;
    };

    explicit FaderControl(QWidget* parent = nullptr);
    ~FaderControl() override;

    float value() const { return m_value; }
    void setValue(float value);
    const std::optional<QColor>& tint() const { return m_tint; }
    void setTint(std::optional<QColor> tint);
    const HoverID& hoverID() const { return m_highlight.id(); }
    void setHoverID(const HoverID& id);
    void setRead(std::function<float()> read) { m_read = std::move(read); }
    void setToggleMute(std::function<void()> toggleMute) { m_toggleMute = std::move(toggleMute); }
    void setOnChange(std::function<void(float)> onChange) { m_onChange = std::move(onChange); }

    Geometry geometry() const { return Geometry(height()); }
    // What the hover router acts on while the pointer is over this fader.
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
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void report(float value) const;

    float m_value = 0;
    std::optional<QColor> m_tint;
    std::function<float()> m_read;
    std::function<void()> m_toggleMute;
    std::function<void(float)> m_onChange;
    RelativeDrag m_drag;
    HoverHighlight m_highlight;
};

} // namespace x32::ui
