#include "X32Kit/eq/Instrument.h"

namespace x32 {

namespace {

struct InstrumentText {
    const char* raw;
    const char* name;
};

// Indexed by the enumeration's value.
constexpr std::array<InstrumentText, allInstruments.size()> texts = {{
    {"kick", "Kick"},
    {"snare", "Snare"},
    {"tom", "Tom"},
    {"hiHat", "Hi-Hat"},
    {"overheads", "Overheads / Cymbals"},
    {"bass", "Bass Guitar"},
    {"electricGuitar", "Electric Guitar"},
    {"acousticGuitar", "Acoustic Guitar"},
    {"keys", "Keys / Piano"},
    {"maleVocal", "Male Vocal"},
    {"femaleVocal", "Female Vocal"},
    {"speech", "Speech"},
    {"horns", "Horns / Wind"},
    {"strings", "Strings"},
}};

const InstrumentText& textOf(Instrument instrument) {
    return texts[static_cast<std::size_t>(instrument)];
}

} // namespace

QString identifier(Instrument instrument) {
    return QString::fromLatin1(textOf(instrument).raw);
}

std::optional<Instrument> parseInstrument(QStringView text) {
    for (Instrument instrument : allInstruments)
        if (text == QLatin1String(textOf(instrument).raw)) return instrument;
    return std::nullopt;
}

QString name(Instrument instrument) {
    return QString::fromLatin1(textOf(instrument).name);
}

bool isVocal(Instrument instrument) {
    return instrument == Instrument::maleVocal || instrument == Instrument::femaleVocal;
}

} // namespace x32
