#pragma once

#include <QAccessibleWidget>

class QAbstractButton;

namespace x32::ui {

// A button that shows only a symbol, as a screen reader sees it: named by its hover help, which
// says what it does ("Link with other linked consoles"), unless its owner names it.
class AccessibleIconButton : public QAccessibleWidget {
public:
    explicit AccessibleIconButton(QAbstractButton* button);

    QString text(QAccessible::Text t) const override;
    QAccessible::State state() const override;
    QStringList actionNames() const override;
    void doAction(const QString& actionName) override;

private:
    QAbstractButton* button() const;
};

} // namespace x32::ui
