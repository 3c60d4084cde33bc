#pragma once

#include "X32Kit/Instrument.h"

#include <QString>

#include <optional>
#include <span>

namespace x32 {

namespace EQAdvisor {

struct Detection {
    Instrument instrument = Instrument::kick;
    // The keyword that decided.
    QString matched;
    // Only a generic vocal word matched: male or female is still undecided.
    bool isGenericVocal = false;

    friend bool operator==(const Detection&, const Detection&) = default;
};

// Recognises an instrument from a scribble-strip name ("Kick In", "OH L", "Lead Vox").
std::optional<Detection> detect(const QString& name);

// Internals exposed for tests; callers use the functions above.
namespace detail {

struct CurvePoint {
    double hz;
    double dB;
};

// One starting-point band; type is the console's EQ type index (1 Low Shelf, 2 PEQ, 4 High Shelf).
struct PresetBand {
    int type;
    float f;
    float g;
    float q;
};

struct Profile {
    // Channel low cut set by every suggestion on channel strips.
    float lowCut;
    // The part of the measured spectrum the measured suggestion looks at.
    double analysisLow;
    double analysisHigh;
    // Target spectral shape, ascending frequency; only its shape matters.
    std::span<const CurvePoint> curve;
    std::span<const PresetBand> presets;
};

const Profile& profile(Instrument instrument);

// The curve interpolated linearly in log frequency, held flat beyond its ends; 0 dB when empty.
double target(std::span<const CurvePoint> curve, double f);

} // namespace detail

} // namespace EQAdvisor

} // namespace x32
