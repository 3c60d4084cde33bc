#pragma once

#include <QColor>
#include <QRectF>

#include <array>
#include <optional>

class QPainter;

namespace x32::ui {

// The fader's grey knob with its three grip lines; the middle line takes the tint.
class FaderCap {
public:
    static constexpr qreal width = 30;
    static constexpr qreal height = 26;

    explicit FaderCap(std::optional<QColor> tint = std::nullopt)
        : m_tint(std::move(tint)) {}

    // The three lines, top to bottom, in the cap's own coordinates.
    struct Line {
        QRectF rect;
        QColor color;
    };
    std::array<Line, 3> lines() const;

    // Draws the cap with its shadow in `frame` (width × height).
    void paint(QPainter& painter, const QRectF& frame) const;

private:
    std::optional<QColor> m_tint;
};

} // namespace x32::ui
