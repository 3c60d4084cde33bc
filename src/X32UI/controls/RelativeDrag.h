#pragma once

#include <QPointF>
#include <Qt>

#include <optional>

namespace x32::ui {

// The relative drag law shared by the fader, the pan and the parameter slider: the value follows
// the pointer's movement from where it stood, never jumps to the pointer, and a drag only starts
// once the pointer has moved a minimum distance from the press.
class RelativeDrag {
public:
    static constexpr qreal minimumDistance = 1;

    void press(QPointF pos);
    // The translation since the press, once the pointer has moved at least minimumDistance from
    // it (and from then on until release); absent before that and without a press.
    std::optional<QPointF> move(QPointF pos);
    // One change event at `translation` along the axis, counted in the direction that raises the
    // value. The first event of a drag seeds the working value with `start` and moves nothing;
    // each later one adds the movement since the previous event ÷ length × factor. The result is
    // clamped to 0…1, so reversing after passing an end moves back at once.
    float change(qreal translation, float start, qreal length, qreal factor);
    // Ends the drag; the working value stays until the next drag seeds it again.
    void release();

    bool isDragging() const { return m_started; }

private:
    std::optional<QPointF> m_press;
    bool m_started = false;
    std::optional<qreal> m_last;
    float m_working = 0;
};

// True while a drag moves at its fine factor: Shift or Alt (the Option key) is held.
bool fineModifiers(Qt::KeyboardModifiers modifiers);

} // namespace x32::ui
