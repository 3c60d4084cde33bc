#pragma once

#include "X32Kit/eq/EQSuggestion.h"
#include "X32Kit/eq/Instrument.h"
#include "X32Kit/model/Processing.h"
#include "X32Kit/model/X32Types.h"

#include <QList>
#include <QString>

#include <optional>
#include <span>
#include <vector>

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

// The instrument's typical EQ, without a measurement.
EQSuggestion startingPoint(Instrument instrument, StripKind kind);

// Compares a measured analyser spectrum (100 bins, dB) with the instrument's target curve and
// proposes at most four moves: up to two narrow cuts on resonances plus broad corrections. A
// spectrum that is unusable for the instrument gives the starting point (`measured` false).
EQSuggestion suggest(Instrument instrument, StripKind kind, std::span<const float> spectrum);

// Power average of analyser frames, bin by bin. Frames of another length than 100 bins, or whose
// loudest bin is at or below -60 dB, are not counted; nothing when fewer than minimumFrames count.
std::optional<QList<float>> average(std::span<const QList<float>> frames, int minimumFrames);

// Tells a male from a female voice by the power-weighted mean pitch of 80…400 Hz.
Instrument vocalGender(std::span<const float> spectrum);

// The instrument's target curve at the 100 analyser bin frequencies, in dB.
QList<float> target(Instrument instrument);

// Internals exposed for tests; callers use the functions above.
namespace detail {

struct CurvePoint {
    double hz;
    double dB;
};

// One starting-point band; type is the console's EQ type index (1 Low Shelf, 2 PEQ, 4 High Shelf).
struct PresetBand {
    EQBandType type;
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

// The Q of a broad move over a region `ratio` wide in frequency, limited to 0.5 … 4.
double bandwidthQ(double ratio);

// Why a move at f helps: "muddy" for a cut at 200 Hz, "presence" for a boost at 3 kHz.
QString reason(double f, bool cut);

// Element i becomes the mean of elements i - radius … i + radius that exist.
QList<float> smooth(std::span<const float> values, int radius);

// The middle value (mean of the two middle values for an even count); 0 when empty.
double median(std::vector<double> values);

} // namespace detail

} // namespace EQAdvisor

} // namespace x32
