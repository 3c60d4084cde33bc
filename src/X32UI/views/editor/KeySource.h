#pragma once

#include <QList>
#include <QString>

namespace x32 {
class StripState;
class X32Console;
} // namespace x32

namespace x32::ui {

// A titled group of key sources in the side-chain picker. Index 0 is the section's own strip.
struct KeySourceGroup {
    QString title;
    QList<int> indices;

    // Channels 1–32, aux inputs 33–40, FX returns 41–48 and mix buses 49–64.
    static const QList<KeySourceGroup>& all();
};

// The strip a key source index refers to on `console`, or null for Self and indices above 64.
StripState* keySourceStrip(const X32Console& console, int index);

// "Self (Vox)" for index 0 (and below); else the catalogue's label ("Ch 05"), followed by " · "
// and the source strip's name trimmed of blanks and tabs when it has one ("Ch 05 · Kick").
QString keySourceName(const X32Console& console, const StripState& strip, int index);

} // namespace x32::ui
