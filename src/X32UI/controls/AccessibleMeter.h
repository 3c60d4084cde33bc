#pragma once

#include <QAccessibleWidget>

namespace x32::ui {

class MeterView;

// A level meter as a screen reader sees it: a read-only level indicator named by its owner ("Ch 01
// Kick meter"), whose value is the meter position 0…1 and whose text is the level in dBFS (both
// sides of a stereo meter) with the clip lamp. A meter moves many times a second: it announces
// nothing and is read when asked.
class AccessibleMeter : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit AccessibleMeter(MeterView* meter);

    void* interface_cast(QAccessible::InterfaceType type) override;
    QString text(QAccessible::Text t) const override;
    QAccessible::State state() const override;

    QVariant currentValue() const override;
    void setCurrentValue(const QVariant&) override {}
    QVariant maximumValue() const override { return 1.0; }
    QVariant minimumValue() const override { return 0.0; }
    QVariant minimumStepSize() const override { return 0.0; }

    // "−12 dBFS" for a meter position, "silent" at the bottom.
    static QString levelText(float position);

private:
    MeterView* meter() const;
};

} // namespace x32::ui
