#pragma once

#include <QString>

namespace x32 {

// Text the console supplies (strip, scene and console names, model and firmware texts) as the
// program keeps and draws it, so a name stays on one line and cannot reorder the text drawn after
// it: line breaks, tabs and the other spacing control characters become a blank; every other
// control character and the bidirectional embedding, override and isolate characters become
// U+FFFD. Text without them is returned as it is, without a copy.
QString consoleText(const QString& text);

} // namespace x32
