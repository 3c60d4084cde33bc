#pragma once

#include "X32Kit/model/ProcParam.h"
#include "X32Kit/model/X32Types.h"

#include <functional>

namespace x32 {

// EQ magnitude responses in dB, from the Audio EQ Cookbook biquads at 48 kHz, and the analyser's
// band frequencies. Pure functions.
namespace EQMath {

// Bins of the console's real-time analyser.
inline constexpr int rtaBins = 100;

// Centre of analyser bin i: 20 × 1000^(i/99) Hz, evenly spaced in log frequency (not clamped).
double rtaFrequency(int bin);

// Magnitude at f of one band of an EQ type (option index of the band type: 0 Low Cut, 1 Low
// Shelf, 2 PEQ, 3 Vintage EQ, 4 High Shelf, 5 High Cut). Any other type is 0 dB; a degenerate
// filter is −60 dB.
double response(int type, double f, double f0, double gain, double q);

// The strip's stored wire value of a parameter (0…1, or the option index of a choice).
using ValueOf = std::function<float(const ProcParam&)>;

// Summed magnitude at f of the strip's EQ bands (when `eq` and the EQ is switched on) and, for
// channels, the low cut (when `lowCut` and it is switched on). `value` is called only during the
// call.
double total(double f, StripKind kind, bool eq, bool lowCut, const ValueOf& value);

} // namespace EQMath

} // namespace x32
