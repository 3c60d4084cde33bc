#pragma once

class QApplication;

namespace x32::ui {

// Gives the whole application a dark look whatever the desktop theme: the Fusion style, which
// follows the palette everywhere, with a dark palette.
void applyDarkAppearance(QApplication& app);

} // namespace x32::ui
