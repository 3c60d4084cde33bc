#pragma once

#include <QAccessibleWidget>

class QAbstractButton;

namespace x32::ui {

class LitButton;

// A lit button, or a button that shows only a symbol, as a screen reader sees it.
//
// Named by its owner ("Ch 01 Kick mute"); else a lit button by its title in its section ("Gate
// Key Filter"), and a symbol button by its hover help, which says what it does ("Link with other
// linked consoles"). An option of a lit row goes by its owner's name in its section too ("Band 1
// Type PEQ").
//
// A switch (a lit toggle, a checkable button) is a check box that is checked while on, an option
// a radio button, anything else a plain button. Pressing it is a click.
class AccessibleButton : public QAccessibleWidget {
public:
    explicit AccessibleButton(QAbstractButton* button);

    QAccessible::Role role() const override;
    QString text(QAccessible::Text t) const override;
    QAccessible::State state() const override;
    QStringList actionNames() const override;
    void doAction(const QString& actionName) override;

private:
    QAbstractButton* button() const;
    // The lit button this is, if it is one.
    const LitButton* lit() const;
    bool isSwitch() const;
    bool isOption() const;
    bool isOn() const;
};

} // namespace x32::ui
