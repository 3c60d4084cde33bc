#include "X32UI/controls/Accessibility.h"

#include "X32UI/controls/AccessibleButton.h"
#include "X32UI/controls/AccessibleMeter.h"
#include "X32UI/controls/AccessibleSlider.h"
#include "X32UI/controls/AccessibleSymbol.h"
#include "X32UI/controls/ContinuousControl.h"
#include "X32UI/controls/LitButton.h"
#include "X32UI/controls/MeterView.h"
#include "X32UI/controls/ParamSlider.h"
#include "X32UI/controls/SymbolLabel.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QToolButton>

namespace x32::ui {

namespace {

// Asked once per class name along an object's class chain, most derived first; the interface is
// then kept for the object's life.
QAccessibleInterface* interfaceFor(const QString& className, QObject* object) {
    auto* widget = qobject_cast<QWidget*>(object);
    if (!widget) return nullptr;
    if (className == QLatin1String(ContinuousControl::staticMetaObject.className()))
        return new AccessibleSlider(widget);
    if (className == QLatin1String(ParamSlider::staticMetaObject.className()))
        return new AccessibleSlider(widget);
    if (className == QLatin1String(MeterView::staticMetaObject.className()))
        return new AccessibleMeter(static_cast<MeterView*>(widget));
    if (className == QLatin1String(LitButton::staticMetaObject.className()))
        return new AccessibleButton(static_cast<LitButton*>(widget));
    if (className == QLatin1String(SymbolLabel::staticMetaObject.className()))
        return new AccessibleSymbol(static_cast<SymbolLabel*>(widget));
    // Qt's own buttons keep Qt's interface unless all they show is a symbol.
    if (className == QLatin1String("QPushButton") || className == QLatin1String("QToolButton")) {
        auto* button = static_cast<QAbstractButton*>(widget);
        const auto* tool = qobject_cast<QToolButton*>(button);
        if (button->text().isEmpty() && !(tool && tool->menu()))
            return new AccessibleButton(button);
    }
    return nullptr;
}

} // namespace

void installAccessibleInterfaces() {
    // Factories installed later are asked first, so these come before Qt's own.
    QAccessible::installFactory(interfaceFor);
}

QString inContext(const QWidget* control, const QString& name) {
    for (const QWidget* w = control->parentWidget(); w && !w->isWindow(); w = w->parentWidget())
        if (!w->accessibleName().isEmpty()) return w->accessibleName() + u' ' + name;
    return name;
}

void announceValueChange(QWidget* control, float value) {
    QAccessibleValueChangeEvent event(control, double(value));
    QAccessible::updateAccessibility(&event);
}

void announceCheckedChange(QWidget* button, bool) {
    QAccessible::State changed;
    changed.checked = true;
    QAccessibleStateChangeEvent event(button, changed);
    QAccessible::updateAccessibility(&event);
}

} // namespace x32::ui
