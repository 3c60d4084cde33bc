#pragma once

#include <QAccessibleWidget>

namespace x32::ui {

class SymbolLabel;

// A label that shows only a symbol of the symbol font, as a screen reader sees it: a graphic named
// by its hover help, or, without one, a decoration beside the words that say the same, left out.
// Read as text, the symbol would be a private-use character that means nothing.
class AccessibleSymbol : public QAccessibleWidget {
public:
    explicit AccessibleSymbol(SymbolLabel* label);

    QString text(QAccessible::Text t) const override;
    QAccessible::State state() const override;
};

} // namespace x32::ui
