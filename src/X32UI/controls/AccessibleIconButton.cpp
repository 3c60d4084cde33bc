#include "X32UI/controls/AccessibleIconButton.h"

#include <QAbstractButton>

namespace x32::ui {

AccessibleIconButton::AccessibleIconButton(QAbstractButton* button)
    : QAccessibleWidget(button, QAccessible::Button) {}

QAbstractButton* AccessibleIconButton::button() const {
    return static_cast<QAbstractButton*>(widget());
}

QString AccessibleIconButton::text(QAccessible::Text t) const {
    if (t == QAccessible::Name) {
        if (!widget()->accessibleName().isEmpty()) return widget()->accessibleName();
        // A text given later is what the button shows.
        if (!button()->text().isEmpty()) return QString(button()->text()).remove(u'&');
        return widget()->toolTip();
    }
    // Where the hover help is the name, it is not said twice.
    if (t == QAccessible::Description && widget()->accessibleName().isEmpty() &&
        widget()->accessibleDescription().isEmpty() && button()->text().isEmpty())
        return {};
    return QAccessibleWidget::text(t);
}

QAccessible::State AccessibleIconButton::state() const {
    QAccessible::State state = QAccessibleWidget::state();
    state.checkable = button()->isCheckable();
    state.checked = button()->isChecked();
    state.pressed = button()->isDown();
    return state;
}

QStringList AccessibleIconButton::actionNames() const {
    if (!widget()->isEnabled()) return {};
    QStringList names{pressAction()};
    if (button()->isCheckable()) names << toggleAction();
    return names;
}

void AccessibleIconButton::doAction(const QString& actionName) {
    if (!widget()->isEnabled()) return;
    if (actionName == pressAction() || actionName == toggleAction()) button()->click();
}

} // namespace x32::ui
