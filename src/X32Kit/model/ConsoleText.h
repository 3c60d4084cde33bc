#pragma once

#include <QString>

namespace x32 {

// The longest text the program keeps of what a console supplies, in characters. A console's own
// texts are far shorter (strip names 12 characters, scene names 31, its name, model and firmware
// a few words): nothing a console sends is cut, and a peer that sends thousands of characters
// cannot make a label, a window or a list thousands of pixels wide.
inline constexpr qsizetype consoleTextLimit = 64;

// Combining marks kept on one character. Written text stacks two or three; more are drawn above
// and below the line, over whatever is drawn there.
inline constexpr int consoleTextMarksPerCharacter = 4;

// Text the console supplies (strip, scene and console names, model and firmware texts) as the
// program keeps and draws it, so a name stays on one line, within its line's height and its
// length, and cannot reorder the text drawn after it: line breaks, tabs and the other spacing
// control characters become a blank; every other control character and the bidirectional
// embedding, override and isolate characters become U+FFFD; combining marks past the fourth on
// one character are left out; text past consoleTextLimit characters (code points: a character
// outside the Basic Multilingual Plane is never split) is cut. Text without any of these is
// returned as it is, without a copy.
QString consoleText(const QString& text);

} // namespace x32
