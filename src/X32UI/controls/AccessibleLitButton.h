#pragma once

#include <QAccessibleWidget>

namespace x32::ui {

class LitButton;

// A lit button as a screen reader sees it: named by its owner ("Ch 01 Kick mute") or else by its
// title in its section ("Gate Key Filter"), an option of a row also in its section ("Band 1 Type
// PEQ"); a switch is a check box that is checked while lit, an option a radio button, an
// action a plain button. Pressing it is a click.
class AccessibleLitButton : public QAccessibleWidget {
public:
    explicit AccessibleLitButton(LitButton* button);

    QAccessible::Role role() const override;
    QString text(QAccessible::Text t) const override;
    QAccessible::State state() const override;
    QStringList actionNames() const override;
    void doAction(const QString& actionName) override;

private:
    LitButton* button() const;
};

} // namespace x32::ui
