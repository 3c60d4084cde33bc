#include "X32Kit/model/EQMath.h"

#include "X32Kit/model/Processing.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace x32::EQMath {

namespace {

constexpr double sampleRate = 48000;
constexpr double degenerateDB = -60;
// Q 0.707 for every type but the peaking ones; for the shelves this is the cookbook slope 1.
constexpr double fixedQTerm = 1.414;

// sin and cos of the evaluation frequency and its double, shared by every band of one call.
struct Evaluation {
    double cos1, sin1, cos2, sin2;

    explicit Evaluation(double f) {
        const double w = 2 * std::numbers::pi * f / sampleRate;
        cos1 = std::cos(w);
        sin1 = std::sin(w);
        cos2 = std::cos(2 * w);
        sin2 = std::sin(2 * w);
    }

    double magnitudeSquared(double c0, double c1, double c2) const {
        const double re = c0 + c1 * cos1 + c2 * cos2;
        const double im = c1 * sin1 + c2 * sin2;
        return re * re + im * im;
    }
};

double bandResponse(int type, const Evaluation& at, double f0, double gain, double q) {
    if (type < 0 || type > 5) return 0;
    if (f0 <= 10)
        f0 = 10;
    else if (f0 > 21600)
        f0 = 21600;
    const double w0 = 2 * std::numbers::pi * f0 / sampleRate;
    const double c = std::cos(w0);
    const double s = std::sin(w0);
    const auto band = static_cast<EQBandType>(type);
    const bool peaking = band == EQBandType::peq || band == EQBandType::vintageEQ;
    const double alpha = peaking ? s / (2 * (q <= 0.1 ? 0.1 : q)) : s / fixedQTerm;
    const double A = std::pow(10.0, gain / 40);
    const double S = 2 * std::sqrt(A) * alpha;

    double b0 = 0, b1 = 0, b2 = 0, a0 = 0, a1 = 0, a2 = 0;
    switch (band) {
    case EQBandType::lowCut: // high-pass
        b0 = (1 + c) / 2;
        b1 = -(1 + c);
        b2 = (1 + c) / 2;
        a0 = 1 + alpha;
        a1 = -2 * c;
        a2 = 1 - alpha;
        break;
    case EQBandType::lowShelf:
        b0 = A * ((A + 1) - (A - 1) * c + S);
        b1 = 2 * A * ((A - 1) - (A + 1) * c);
        b2 = A * ((A + 1) - (A - 1) * c - S);
        a0 = (A + 1) + (A - 1) * c + S;
        a1 = -2 * ((A - 1) + (A + 1) * c);
        a2 = (A + 1) + (A - 1) * c - S;
        break;
    case EQBandType::peq:
    case EQBandType::vintageEQ: // the same peaking response
        b0 = 1 + alpha * A;
        b1 = -2 * c;
        b2 = 1 - alpha * A;
        a0 = 1 + alpha / A;
        a1 = -2 * c;
        a2 = 1 - alpha / A;
        break;
    case EQBandType::highShelf:
        b0 = A * ((A + 1) + (A - 1) * c + S);
        b1 = -2 * A * ((A - 1) + (A + 1) * c);
        b2 = A * ((A + 1) + (A - 1) * c - S);
        a0 = (A + 1) - (A - 1) * c + S;
        a1 = 2 * ((A - 1) - (A + 1) * c);
        a2 = (A + 1) - (A - 1) * c - S;
        break;
    case EQBandType::highCut: // low-pass
        b0 = (1 - c) / 2;
        b1 = 1 - c;
        b2 = (1 - c) / 2;
        a0 = 1 + alpha;
        a1 = -2 * c;
        a2 = 1 - alpha;
        break;
    }
    const double n = at.magnitudeSquared(b0, b1, b2);
    if (!(n > 0)) return degenerateDB;
    const double d = at.magnitudeSquared(a0, a1, a2);
    if (!(d > 0)) return degenerateDB;
    return 10 * std::log10(n / d);
}

// A choice value rounded half away from zero; absent when it is not finite or too large to be a
// whole number, so that no value is converted unchecked.
std::optional<long long> optionIndex(float value) {
    const float r = std::round(value);
    if (!(std::fabs(r) < 9.2e18f)) return std::nullopt;
    return static_cast<long long>(r);
}

// The band lists, built once: total() runs for every point of the EQ graph on every redraw.
const QList<Processing::Band>& cachedBands(StripKind kind) {
    static const std::array<QList<Processing::Band>, allStripKinds.size()> table = [] {
        std::array<QList<Processing::Band>, allStripKinds.size()> out;
        for (StripKind k : allStripKinds)
            out[static_cast<std::size_t>(k)] = Processing::bands(k);
        return out;
    }();
    return table[static_cast<std::size_t>(kind)];
}

} // namespace

double rtaFrequency(int bin) {
    return 20 * std::pow(1000.0, static_cast<double>(bin) / 99);
}

double response(int type, double f, double f0, double gain, double q) {
    if (type < 0 || type > 5) return 0;
    return bandResponse(type, Evaluation(f), f0, gain, q);
}

double total(double f, StripKind kind, bool eq, bool lowCut, const ValueOf& value) {
    if (!eq && !(lowCut && kind == StripKind::channel)) return 0;
    const Evaluation at(f);
    double sum = 0;
    if (eq && value(Processing::eqOn()) >= 0.5f) {
        for (const Processing::Band& band : cachedBands(kind)) {
            const std::optional<long long> type = optionIndex(value(band.type));
            const float freq = band.freq.real(value(band.freq));
            const float gain = band.gain.real(value(band.gain));
            const float q = band.q.real(value(band.q));
            if (type && *type >= 0 && *type <= 5)
                sum += bandResponse(static_cast<int>(*type), at, freq, gain, q);
        }
    }
    if (lowCut && kind == StripKind::channel && value(Processing::lowCutOn()) >= 0.5f) {
        static constexpr std::array<double, 3> slopes{12, 18, 24};
        const std::optional<long long> slope = optionIndex(value(Processing::lowCutSlope()));
        const ProcParam& freq = Processing::lowCutFreq();
        const float hz = freq.real(value(freq));
        if (slope) {
            const double factor =
                slopes[static_cast<std::size_t>(std::clamp(*slope, 0LL, 2LL))] / 12;
            sum += factor * bandResponse(0, at, hz, 0, 0.707);
        }
    }
    return sum;
}

} // namespace x32::EQMath
