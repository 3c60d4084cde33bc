#include "X32UI/controls/RelativeDrag.h"

#include <QLineF>

#include <algorithm>

namespace x32::ui {

void RelativeDrag::press(QPointF pos) {
    m_press = pos;
    m_started = false;
    m_last.reset();
}

std::optional<QPointF> RelativeDrag::move(QPointF pos) {
    if (!m_press) return std::nullopt;
    if (!m_started && QLineF(*m_press, pos).length() < minimumDistance) return std::nullopt;
    m_started = true;
    return pos - *m_press;
}

float RelativeDrag::change(qreal translation, float start, qreal length, qreal factor) {
    if (!m_last) {
        m_last = translation;
        m_working = start;
    }
    const qreal delta = translation - *m_last;
    m_last = translation;
    const qreal next = qreal(m_working) + delta / std::max<qreal>(1, length) * factor;
    m_working = float(std::clamp<qreal>(next, 0, 1));
    return m_working;
}

void RelativeDrag::release() {
    m_press.reset();
    m_started = false;
    m_last.reset();
}

bool fineModifiers(Qt::KeyboardModifiers modifiers) {
    return modifiers & (Qt::ShiftModifier | Qt::AltModifier);
}

} // namespace x32::ui
