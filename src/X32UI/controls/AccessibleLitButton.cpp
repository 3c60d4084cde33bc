#include "X32UI/controls/AccessibleLitButton.h"

#include "X32UI/controls/Accessibility.h"
#include "X32UI/controls/LitButton.h"

namespace x32::ui {

AccessibleLitButton::AccessibleLitButton(LitButton* button)
    : QAccessibleWidget(button, QAccessible::Button) {}

QAccessible::Role AccessibleLitButton::role() const {
    // The owner may set the kind after the interface was made. A switch is a check box: this
    // Qt's bridge to the desktop's accessibility bus drops a button's checkable state, so only
    // the role says that it switches.
    switch (button()->kind()) {
    case LitButton::Kind::toggle:
        return QAccessible::CheckBox;
    case LitButton::Kind::option:
        return QAccessible::RadioButton;
    case LitButton::Kind::action:
        break;
    }
    return QAccessible::Button;
}

LitButton* AccessibleLitButton::button() const {
    return static_cast<LitButton*>(widget());
}

QString AccessibleLitButton::text(QAccessible::Text t) const {
    if (t == QAccessible::Name) {
        // A title ("Key Filter") and an option of a row ("Type PEQ") may stand in several
        // sections; a name the owner gave says all.
        const QString& own = widget()->accessibleName();
        if (own.isEmpty()) return inContext(widget(), button()->title());
        return button()->kind() == LitButton::Kind::option ? inContext(widget(), own) : own;
    }
    return QAccessibleWidget::text(t);
}

QAccessible::State AccessibleLitButton::state() const {
    QAccessible::State state = QAccessibleWidget::state();
    if (button()->kind() != LitButton::Kind::action) {
        state.checkable = true;
        state.checked = button()->isOn();
    }
    return state;
}

QStringList AccessibleLitButton::actionNames() const {
    if (!widget()->isEnabled()) return {};
    QStringList names{pressAction()};
    if (button()->kind() == LitButton::Kind::toggle) names << toggleAction();
    return names;
}

void AccessibleLitButton::doAction(const QString& actionName) {
    if (!widget()->isEnabled()) return;
    if (actionName == pressAction() || actionName == toggleAction()) button()->click();
}

} // namespace x32::ui
