#pragma once

#include <QString>

class QWidget;

namespace x32::ui {

// Screen readers see the painted controls through the interfaces this installs: faders, pans and
// parameter sliders as sliders with their shown value, meters as level indicators, lit switches
// as check boxes that say whether they are on, and buttons and labels that show only a symbol by
// their hover help.
// Needs the QApplication; installing twice changes nothing.
void installAccessibleInterfaces();

// A name said after the name of the nearest named ancestor, the section it belongs to: the
// editor's "Threshold" slider is "Gate Threshold" in the gate card, "Compressor Threshold" in the
// compressor card.
QString inContext(const QWidget* control, const QString& name);

// A control tells assistive technology that the value it shows has changed.
void announceValueChange(QWidget* control, float value);
// A lit button tells it that it went on or off.
void announceCheckedChange(QWidget* button, bool on);

} // namespace x32::ui
