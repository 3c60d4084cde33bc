#pragma once

class QPushButton;
class QWidget;

namespace x32::ui {

// Makes `button` the default button of `panel`, the card or box that holds it. One rule, shared by
// every such panel, decides what a Return or Enter without Shift, Control or Alt does in a window
// that holds one, once no control on the way from the keyboard focus up to the window has taken
// it:
// - a focused button answers it itself, as it answers the space bar;
// - with the focus inside a panel, on the panel or on something there that takes no keys, that
//   panel's default button is pressed;
// - with no focus, or the focus on something outside every panel that takes no keys, the
//   window's one default button that can be pressed is (none, when two could);
// - with the focus on any other control (a list, a picker, a field), nothing is pressed.
// Either way the key goes no further, and a held key presses nothing more. A click on the panel
// puts the keyboard focus in it. Dialogs and pop-up lists are windows of their own and keep their
// own handling.
void makeDefaultButton(QPushButton* button, QWidget* panel);

} // namespace x32::ui
