#pragma once

#include <QAccessibleWidget>

namespace x32::ui {

// A fader, a pan or a parameter slider as a screen reader sees it: a slider named by its owner
// (a strip's fader is "Ch 01 Kick fader"), the value the control shows ("−0.4 dB", "L30",
// "2.50 kHz") as its value text and as its description, and its position as the current value.
// Setting the value is a deliberate change, like a drag: it goes to the control's owner, which
// sets the model, which moves the control.
class AccessibleSlider : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    // A ContinuousControl or a ParamSlider.
    explicit AccessibleSlider(QWidget* control);

    void* interface_cast(QAccessible::InterfaceType type) override;
    QString text(QAccessible::Text t) const override;

    QVariant currentValue() const override;
    void setCurrentValue(const QVariant& value) override;
    QVariant maximumValue() const override;
    QVariant minimumValue() const override;
    QVariant minimumStepSize() const override;

private:
    // The value as the control shows it.
    QString shownValue() const;
};

// The level as the strip shows it, in dB with a true minus sign ("−0.4 dB", "+10.0 dB", "−∞ dB").
QString spokenFaderLevel(float fader);

} // namespace x32::ui
