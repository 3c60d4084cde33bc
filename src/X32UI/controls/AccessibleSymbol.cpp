#include "X32UI/controls/AccessibleSymbol.h"

#include "X32UI/controls/SymbolLabel.h"

namespace x32::ui {

AccessibleSymbol::AccessibleSymbol(SymbolLabel* label)
    : QAccessibleWidget(label, QAccessible::Graphic) {}

QString AccessibleSymbol::text(QAccessible::Text t) const {
    if (t == QAccessible::Name)
        return widget()->accessibleName().isEmpty() ? widget()->toolTip()
                                                    : widget()->accessibleName();
    if (t == QAccessible::Description) return widget()->accessibleDescription();
    return {};
}

QAccessible::State AccessibleSymbol::state() const {
    QAccessible::State state = QAccessibleWidget::state();
    if (text(QAccessible::Name).isEmpty()) state.invisible = true;
    return state;
}

} // namespace x32::ui
