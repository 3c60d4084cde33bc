#pragma once

#include "X32Kit/eq/Instrument.h"

#include <QHash>
#include <QString>
#include <QStringList>

namespace x32 {

// A suggested set of processing values for one strip.
struct EQSuggestion {
    Instrument instrument = Instrument::kick;
    // Wire values to send (0…1, option indices for choices), keyed by ProcParam::key. Frequency
    // and Q of an unused band are absent so that applying leaves them as they are.
    QHash<QString, float> values;
    // One line per decision, in the order the decisions were made.
    QStringList notes;
    // True only for a suggestion computed from a measured spectrum.
    bool measured = false;

    friend bool operator==(const EQSuggestion&, const EQSuggestion&) = default;
};

} // namespace x32
