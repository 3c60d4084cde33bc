#include "X32UI/controls/AccessibleSymbol.h"

#include <QLabel>

namespace x32::ui {

AccessibleSymbol::AccessibleSymbol(QLabel* label)
    : QAccessibleWidget(label, QAccessible::Graphic) {}

bool AccessibleSymbol::isSymbolText(const QString& text) {
    if (text.isEmpty()) return false;
    for (QChar c : text)
        if (c.category() != QChar::Other_PrivateUse) return false;
    return true;
}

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
