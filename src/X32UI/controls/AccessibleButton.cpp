#include "X32UI/controls/AccessibleButton.h"

#include "X32UI/controls/Accessibility.h"
#include "X32UI/controls/LitButton.h"

#include <QAbstractButton>

namespace x32::ui {

AccessibleButton::AccessibleButton(QAbstractButton* button)
    : QAccessibleWidget(button, QAccessible::Button) {}

QAbstractButton* AccessibleButton::button() const {
    return static_cast<QAbstractButton*>(widget());
}

const LitButton* AccessibleButton::lit() const {
    return qobject_cast<const LitButton*>(widget());
}

bool AccessibleButton::isSwitch() const {
    if (const LitButton* b = lit()) return b->kind() == LitButton::Kind::toggle;
    return button()->isCheckable();
}

bool AccessibleButton::isOption() const {
    const LitButton* b = lit();
    return b && b->kind() == LitButton::Kind::option;
}

bool AccessibleButton::isOn() const {
    if (const LitButton* b = lit()) return b->isOn();
    return button()->isChecked();
}

QAccessible::Role AccessibleButton::role() const {
    // Asked anew each time: owners set a lit button's kind after making it. A switch is a check
    // box because this Qt's bridge to the desktop's accessibility bus drops a button's checkable
    // state; only the role says that it switches.
    if (isOption()) return QAccessible::RadioButton;
    return isSwitch() ? QAccessible::CheckBox : QAccessible::Button;
}

QString AccessibleButton::text(QAccessible::Text t) const {
    const QString& own = widget()->accessibleName();
    if (t == QAccessible::Name) {
        // A title ("Key Filter") and an option of a row ("Type PEQ") may stand in several
        // sections; a name the owner gave says all.
        if (const LitButton* b = lit()) {
            if (own.isEmpty()) return inContext(widget(), b->title());
            return isOption() ? inContext(widget(), own) : own;
        }
        if (!own.isEmpty()) return own;
        // A text given later is what the button shows.
        if (!button()->text().isEmpty()) return QString(button()->text()).remove(u'&');
        return widget()->toolTip();
    }
    // Where the hover help is the name, it is not said twice.
    if (t == QAccessible::Description && !lit() && own.isEmpty() &&
        widget()->accessibleDescription().isEmpty() && button()->text().isEmpty())
        return {};
    return QAccessibleWidget::text(t);
}

QAccessible::State AccessibleButton::state() const {
    QAccessible::State state = QAccessibleWidget::state();
    state.checkable = isSwitch() || isOption();
    state.checked = state.checkable && isOn();
    state.pressed = button()->isDown();
    return state;
}

QStringList AccessibleButton::actionNames() const {
    if (!widget()->isEnabled()) return {};
    QStringList names{pressAction()};
    if (isSwitch()) names << toggleAction();
    return names;
}

void AccessibleButton::doAction(const QString& actionName) {
    if (!widget()->isEnabled()) return;
    if (actionName == pressAction() || actionName == toggleAction()) button()->click();
}

} // namespace x32::ui
