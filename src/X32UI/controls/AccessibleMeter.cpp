#include "X32UI/controls/AccessibleMeter.h"

#include "X32Kit/model/MeterLevel.h"
#include "X32UI/controls/MeterView.h"

#include <cmath>

namespace x32::ui {

AccessibleMeter::AccessibleMeter(MeterView* meter)
    : QAccessibleWidget(meter, QAccessible::ProgressBar) {}

MeterView* AccessibleMeter::meter() const {
    return static_cast<MeterView*>(widget());
}

void* AccessibleMeter::interface_cast(QAccessible::InterfaceType type) {
    if (type == QAccessible::ValueInterface) return static_cast<QAccessibleValueInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
}

QAccessible::State AccessibleMeter::state() const {
    QAccessible::State state = QAccessibleWidget::state();
    state.readOnly = true;
    return state;
}

QString AccessibleMeter::levelText(float position) {
    if (!(position > 0)) return QStringLiteral("silent");
    // Whole dB: the meter's steps are 0.3 dB, finer than anyone listens.
    const long dB = std::lround((std::min(position, 1.0f) - 1) * -MeterLevel::floorDB);
    return (dB < 0 ? QStringLiteral("\u2212") : QString()) + QString::number(std::labs(dB)) +
           QStringLiteral(" dBFS");
}

QString AccessibleMeter::text(QAccessible::Text t) const {
    if (t != QAccessible::Value) return QAccessibleWidget::text(t);
    const MeterLevel* level = meter()->meter();
    if (!level) return {};
    QString text = level->isStereo() ? QStringLiteral("left ") + levelText(level->level()) +
                                           QStringLiteral(", right ") + levelText(level->levelR())
                                     : levelText(level->level());
    if (level->clip()) text += QStringLiteral(", clip");
    return text;
}

QVariant AccessibleMeter::currentValue() const {
    const MeterLevel* level = meter()->meter();
    if (!level) return 0.0;
    // The louder side of a stereo meter.
    return double(level->isStereo() ? std::max(level->level(), level->levelR()) : level->level());
}

} // namespace x32::ui
