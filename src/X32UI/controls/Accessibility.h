#pragma once

class QWidget;

namespace x32::ui {

// Screen readers see the painted controls through the interfaces this installs: faders, pans and
// parameter sliders as sliders with their shown value, meters as level indicators, lit buttons as
// buttons that say whether they are on, and buttons that show only a symbol by their hover help.
// Needs the QApplication; installing twice changes nothing.
void installAccessibleInterfaces();

// A control tells assistive technology that the value it shows has changed.
void announceValueChange(QWidget* control, float value);
// A lit button tells it that it went on or off.
void announceCheckedChange(QWidget* button, bool on);

} // namespace x32::ui
