#include "X32UI/controls/AccessibleSlider.h"

#include "X32Kit/model/X32Types.h"
#include "X32UI/controls/Accessibility.h"
#include "X32UI/controls/FaderControl.h"
#include "X32UI/controls/PanControl.h"
#include "X32UI/controls/ParamSlider.h"

#include <algorithm>
#include <cmath>

namespace x32::ui {

namespace {

// Reads "-12.5" as "minus 12.5", not as a dash.
QString trueMinus(QString text) {
    if (text.startsWith(u'-')) text[0] = QChar(0x2212);
    return text;
}

float optionSpan(const ProcParam& param) {
    return float(std::max<qsizetype>(1, param.choices().size() - 1));
}

} // namespace

QString spokenFaderLevel(float fader) {
    return trueMinus(X32Level::formatFader(fader)) + QStringLiteral(" dB");
}

AccessibleSlider::AccessibleSlider(QWidget* control)
    : QAccessibleWidget(control, QAccessible::Slider) {}

void* AccessibleSlider::interface_cast(QAccessible::InterfaceType type) {
    if (type == QAccessible::ValueInterface) return static_cast<QAccessibleValueInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
}

QString AccessibleSlider::shownValue() const {
    if (auto* fader = qobject_cast<FaderControl*>(widget()))
        return spokenFaderLevel(fader->value());
    if (auto* pan = qobject_cast<PanControl*>(widget())) return X32Level::formatPan(pan->value());
    if (auto* slider = qobject_cast<ParamSlider*>(widget()))
        return trueMinus(slider->param().format(slider->value()));
    return {};
}

QString AccessibleSlider::text(QAccessible::Text t) const {
    if (t == QAccessible::Value) return shownValue();
    // The desktop's accessibility bus carries a slider's value only as a number (the position
    // 0…1 says nothing of decibels), but it does carry the description.
    if (t == QAccessible::Description && widget()->accessibleDescription().isEmpty())
        return shownValue();
    if (t == QAccessible::Name && widget()->accessibleName().isEmpty()) {
        // Unnamed by its owner, a parameter slider goes by its caption in its section.
        if (auto* slider = qobject_cast<ParamSlider*>(widget()))
            return inContext(slider, slider->param().label);
    }
    return QAccessibleWidget::text(t);
}

QVariant AccessibleSlider::currentValue() const {
    if (auto* control = qobject_cast<ContinuousControl*>(widget())) return double(control->value());
    if (auto* slider = qobject_cast<ParamSlider*>(widget())) return double(slider->value());
    return {};
}

void AccessibleSlider::setCurrentValue(const QVariant& value) {
    const double v =
        std::clamp(value.toDouble(), minimumValue().toDouble(), maximumValue().toDouble());
    if (auto* control = qobject_cast<ContinuousControl*>(widget()))
        control->hoverTarget().write(float(v));
    else if (auto* slider = qobject_cast<ParamSlider*>(widget()))
        slider->change(float(slider->param().isChoice() ? std::round(v) : v));
}

QVariant AccessibleSlider::maximumValue() const {
    if (auto* slider = qobject_cast<ParamSlider*>(widget()))
        return slider->param().isChoice() ? double(optionSpan(slider->param())) : 1.0;
    return 1.0;
}

QVariant AccessibleSlider::minimumValue() const {
    return 0.0;
}

QVariant AccessibleSlider::minimumStepSize() const {
    if (qobject_cast<FaderControl*>(widget())) return double(FaderControl::lineStep);
    if (qobject_cast<PanControl*>(widget())) return double(PanControl::lineStep);
    if (auto* slider = qobject_cast<ParamSlider*>(widget())) {
        const ProcParam& param = slider->param();
        if (param.isChoice()) return 1.0;
        return param.steps > 1 ? 1.0 / (param.steps - 1) : 0.0;
    }
    return {};
}

} // namespace x32::ui
