#pragma once

#include <QByteArray>

#include <array>
#include <cstdint>
#include <random>
#include <vector>

namespace x32 {

// What the meters are computed from: the console's mix at one moment. Index i of the input arrays
// is the input strip in console order: channels 1–32 (0–31), aux inputs 1–8 (32–39), FX returns
// 1–8 (40–47). Gains are linear amplitudes (fader law and on state already applied).
struct SimMix {
    static constexpr int inputs = 48;
    static constexpr int buses = 16;
    static constexpr int matrices = 6;

    std::array<bool, inputs> hasSource{};    // something is plugged in and playing
    std::array<float, inputs> channelGain{}; // fader × on, towards main
    std::array<float, inputs> pan{};         // 0 left … 1 right
    std::array<std::array<float, buses>, inputs> sendGain{};
    std::array<float, buses> busGain{};
    std::array<float, matrices> matrixGain{};
    float mainGain = 0;
    float monoGain = 0;
};

// Generates moving, plausible meter and analyser frames in the console's blob layouts.
class SimMeters {
public:
    static constexpr int meters0Count = 70; // inputs 0–47, buses 48–63, matrices 64–69
    static constexpr int meters2Count = 49; // buses 0–15, matrices 16–21, main L/R 22/23, mono 24
    static constexpr int rtaBands = 100;

    explicit SimMeters(std::uint32_t seed);

    // Computes the levels of time `now` (seconds) from the mix.
    void advance(double now, const SimMix& mix);

    std::vector<float> meters0() const;
    std::vector<float> meters2() const;
    // Spectrum of strip `selection` (console numbering 0–79) in 1/256 dB, bands from 20 Hz to
    // 20 kHz evenly spaced in log frequency, shaped by `eqDB` (the strip's EQ response per band;
    // empty for none).
    std::vector<std::int16_t> rta(int selection, const std::vector<float>& eqDB = {}) const;

    // Blob bodies: a little-endian count of the 32-bit words that follow, then the values
    // little-endian.
    static QByteArray floatBlob(const std::vector<float>& values);
    static QByteArray int16Blob(const std::vector<std::int16_t>& values);

private:
    enum class Profile { Kick, Snare, Cymbal, Tom, Bass, Guitar, Keys, Voice, Wind, Ambience };
    static Profile profileOf(int input);
    float sourceLevel(int input, double now);
    float jitter(float amount);

    std::mt19937 m_random;
    std::array<float, SimMix::inputs> m_input{};
    std::array<float, SimMix::buses> m_bus{};
    std::array<float, SimMix::matrices> m_matrix{};
    float m_mainL = 0, m_mainR = 0, m_mono = 0;
    double m_now = 0;
};

} // namespace x32
