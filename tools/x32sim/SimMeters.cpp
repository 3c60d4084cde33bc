#include "x32sim/SimMeters.h"

#include "X32Kit/console/MeterBlobs.h"

#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

namespace x32 {

namespace {

constexpr double pi = 3.14159265358979323846;
constexpr double beat = 0.5; // 120 beats per minute
// Mixes sit about 6 dB lower than the plain sum of their sources, as an engineer would keep them.
constexpr float mixHeadroom = 0.5f;

float toDB(float linear) {
    return linear > 1e-5f ? 20.0f * std::log10(linear) : -100.0f;
}

// A bump of `gainDB` centred on `centreHz`, `octaves` wide, in log frequency.
float bump(double hz, double centreHz, double octaves, float gainDB) {
    const double d = std::log2(hz / centreHz) / octaves;
    return gainDB * float(std::exp(-d * d));
}

} // namespace

SimMeters::SimMeters(std::uint32_t seed)
    : m_random(seed) {}

// The instruments behind the simulator's initial channel names, so kick drums pulse and
// voices swell.
SimMeters::Profile SimMeters::profileOf(int input) {
    static constexpr Profile channels[32] = {
        Profile::Kick,     Profile::Snare,   Profile::Cymbal, Profile::Tom,      Profile::Tom,
        Profile::Tom,      Profile::Cymbal,  Profile::Cymbal, Profile::Bass,     Profile::Bass,
        Profile::Guitar,   Profile::Guitar,  Profile::Keys,   Profile::Keys,     Profile::Keys,
        Profile::Voice,    Profile::Voice,   Profile::Voice,  Profile::Voice,    Profile::Wind,
        Profile::Wind,     Profile::Guitar,  Profile::Voice,  Profile::Voice,    Profile::Ambience,
        Profile::Ambience, Profile::Voice,   Profile::Keys,   Profile::Ambience, Profile::Ambience,
        Profile::Ambience, Profile::Ambience};
    if (input < 32) return channels[input];
    if (input < 40)
        return input < 34 ? Profile::Keys : Profile::Voice; // playback, then talkback and spares
    return Profile::Ambience;                               // effects returns
}

float SimMeters::jitter(float amount) {
    std::uniform_real_distribution<float> d(1.0f - amount, 1.0f + amount);
    return d(m_random);
}

float SimMeters::sourceLevel(int input, double now) {
    const double phase = input * 0.37; // strips do not move in lockstep
    const double inBeat = std::fmod(now + phase * beat, beat);
    switch (profileOf(input)) {
    case Profile::Kick:
        return 0.55f * float(std::max(std::exp(-std::fmod(now, beat) / 0.09), 0.01)) *
               jitter(0.05f);
    case Profile::Snare: {
        const double t = std::fmod(now + beat, 2 * beat); // on beats two and four
        return 0.45f * float(std::max(std::exp(-t / 0.12), 0.02)) * jitter(0.08f);
    }
    case Profile::Tom: {
        const double t = std::fmod(now + phase, 4 * beat * 2); // a fill every other bar
        return 0.4f * float(t < 0.8 ? std::exp(-std::fmod(t, 0.2) / 0.1) : 0.005) * jitter(0.1f);
    }
    case Profile::Cymbal:
        return 0.18f * float(0.4 + 0.6 * std::exp(-std::fmod(now, beat / 2) / 0.15)) *
               jitter(0.15f);
    case Profile::Bass:
        return 0.35f * float(0.6 + 0.4 * std::exp(-inBeat / 0.3)) * jitter(0.05f);
    case Profile::Guitar:
    case Profile::Keys:
        return 0.25f * float(0.7 + 0.3 * std::sin(2 * pi * (now * 0.3 + phase))) * jitter(0.1f);
    case Profile::Voice:
    case Profile::Wind: {
        // Phrases of about three seconds with pauses between them.
        const double p = std::fmod(now + phase * 3, 4.3);
        const double shape = p < 3.0 ? 0.6 + 0.4 * std::sin(2 * pi * (now * 1.7 + phase)) : 0.03;
        return 0.3f * float(shape) * jitter(0.12f);
    }
    case Profile::Ambience:
        return 0.08f * float(0.8 + 0.2 * std::sin(2 * pi * (now * 0.1 + phase))) * jitter(0.05f);
    }
    return 0;
}

void SimMeters::advance(double now, const SimMix& mix) {
    m_now = now;
    double mainL = 0, mainR = 0;
    std::array<double, SimMix::buses> bus{};
    for (int i = 0; i < SimMix::inputs; ++i) {
        // A little noise on unused inputs, as on a real desk.
        const float level = mix.hasSource[i] ? sourceLevel(i, now) : 0.0003f * jitter(0.5f);
        m_input[i] = level;
        const double post = double(level) * mix.channelGain[i];
        const double angle = std::clamp(double(mix.pan[i]), 0.0, 1.0) * pi / 2;
        mainL += std::pow(post * std::cos(angle) * std::sqrt(2.0), 2);
        mainR += std::pow(post * std::sin(angle) * std::sqrt(2.0), 2);
        for (int b = 0; b < SimMix::buses; ++b)
            bus[b] += std::pow(double(level) * mix.sendGain[i][b], 2);
    }
    for (int b = 0; b < SimMix::buses; ++b)
        m_bus[b] = mixHeadroom * float(std::sqrt(bus[b])) * mix.busGain[b];
    m_mainL = std::min(mixHeadroom * float(std::sqrt(mainL)) * mix.mainGain, 1.2f);
    m_mainR = std::min(mixHeadroom * float(std::sqrt(mainR)) * mix.mainGain, 1.2f);
    m_mono = 0.5f * (m_mainL + m_mainR) / std::max(mix.mainGain, 1e-6f) * mix.monoGain;
    for (int m = 0; m < SimMix::matrices; ++m)
        m_matrix[m] = 0.5f * (m_mainL + m_mainR) * mix.matrixGain[m];
}

std::vector<float> SimMeters::meters0() const {
    std::vector<float> v;
    v.reserve(meters0Count);
    v.insert(v.end(), m_input.begin(), m_input.end());
    v.insert(v.end(), m_bus.begin(), m_bus.end());
    v.insert(v.end(), m_matrix.begin(), m_matrix.end());
    return v;
}

std::vector<float> SimMeters::meters2() const {
    std::vector<float> v(meters2Count, 0.0f);
    std::copy(m_bus.begin(), m_bus.end(), v.begin());
    std::copy(m_matrix.begin(), m_matrix.end(), v.begin() + 16);
    v[22] = m_mainL;
    v[23] = m_mainR;
    v[24] = m_mono;
    return v;
}

std::vector<std::int16_t> SimMeters::rta(int selection, const std::vector<float>& eqDB) const {
    float level = 0;
    std::optional<Profile> profile;
    if (selection >= 0 && selection < SimMix::inputs) {
        level = m_input[selection];
        profile = profileOf(selection);
    } else if (selection >= 48 && selection < 64) {
        level = m_bus[selection - 48];
    } else if (selection >= 64 && selection < 70) {
        level = m_matrix[selection - 64];
    } else if (selection == 70) {
        level = 0.5f * (m_mainL + m_mainR);
    } else if (selection == 71) {
        level = m_mono;
    }
    const float levelDB = toDB(level);

    // Deterministic per frame, so two calls within one frame agree.
    std::mt19937 noise(std::uint32_t(m_now * 1000.0) ^ std::uint32_t(selection * 7919));
    std::normal_distribution<float> wobble(0.0f, 1.2f);
    std::vector<std::int16_t> out(rtaBands);
    for (int i = 0; i < rtaBands; ++i) {
        const double hz = 20.0 * std::pow(1000.0, i / 99.0);
        float shape = -3.0f * float(std::log2(hz / 1000.0)); // pink: −3 dB per octave
        if (profile) {
            switch (*profile) {
            case Profile::Kick:
                shape += bump(hz, 60, 1.0, 12) + bump(hz, 3500, 1.0, 4) - bump(hz, 20000, 2.5, 25);
                break;
            case Profile::Snare:
                shape += bump(hz, 220, 1.0, 8) + bump(hz, 5000, 1.5, 6);
                break;
            case Profile::Cymbal:
                shape += bump(hz, 8000, 1.5, 14) - bump(hz, 50, 3.0, 30);
                break;
            case Profile::Tom:
                shape += bump(hz, 120, 1.0, 10) - bump(hz, 15000, 2.0, 15);
                break;
            case Profile::Bass:
                shape += bump(hz, 80, 1.5, 10) - bump(hz, 12000, 3.0, 30);
                break;
            case Profile::Guitar:
                shape += bump(hz, 1500, 2.0, 6) - bump(hz, 40, 2.0, 20);
                break;
            case Profile::Keys:
                shape += bump(hz, 500, 2.5, 5);
                break;
            case Profile::Voice:
                shape += bump(hz, 250, 1.0, 6) + bump(hz, 3000, 1.5, 5) - bump(hz, 40, 1.5, 25);
                break;
            case Profile::Wind:
                shape += bump(hz, 800, 1.5, 9) - bump(hz, 50, 2.0, 25);
                break;
            case Profile::Ambience:
                break;
            }
        }
        if (std::size_t(i) < eqDB.size()) shape += eqDB[std::size_t(i)];
        const float dB = std::max(levelDB + shape - 10.0f + wobble(noise), -110.0f);
        out[i] = std::int16_t(std::clamp(std::lround(dB * 256.0f), -32768L, 32767L));
    }
    return out;
}

QByteArray SimMeters::floatBlob(const std::vector<float>& values) {
    return MeterBlobs::writeLevels(values);
}

QByteArray SimMeters::int16Blob(const std::vector<std::int16_t>& values) {
    return MeterBlobs::writeAnalyser(values);
}

} // namespace x32
