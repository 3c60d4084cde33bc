#pragma once

#include <QString>
#include <QStringView>

#include <array>
#include <optional>

namespace x32 {

// The instruments the EQ assistant knows. Declaration order is the order of the instrument picker.
enum class Instrument {
    kick,
    snare,
    tom,
    hiHat,
    overheads,
    bass,
    electricGuitar,
    acousticGuitar,
    keys,
    maleVocal,
    femaleVocal,
    speech,
    horns,
    strings,
};

inline constexpr std::array<Instrument, 14> allInstruments = {
    Instrument::kick,           Instrument::snare,          Instrument::tom,
    Instrument::hiHat,          Instrument::overheads,      Instrument::bass,
    Instrument::electricGuitar, Instrument::acousticGuitar, Instrument::keys,
    Instrument::maleVocal,      Instrument::femaleVocal,    Instrument::speech,
    Instrument::horns,          Instrument::strings,
};

// The stable identifier ("kick", "hiHat", ...), also the instrument's id in lists.
QString identifier(Instrument instrument);
// Exactly the fourteen identifiers; anything else (other case, blanks) gives no instrument.
std::optional<Instrument> parseInstrument(QStringView text);
// The display name ("Hi-Hat", "Keys / Piano", ...).
QString name(Instrument instrument);
// Sung voices only: speech is not a vocal.
bool isVocal(Instrument instrument);

} // namespace x32
