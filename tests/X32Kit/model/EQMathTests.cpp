#include "X32Kit/model/EQMath.h"
#include "X32Kit/model/Processing.h"

#include <gtest/gtest.h>

#include <QHash>

#include <cmath>
#include <limits>

using namespace x32;

namespace {

enum Type { lowCut = 0, lowShelf, peq, vintage, highShelf, highCut };

// A strip's stored values with defaults for the rest, recording the order of the questions.
struct Values {
    QHash<QString, float> stored;
    QStringList asked;

    Values& set(const ProcParam& p, float wire) {
        stored.insert(p.key, wire);
        return *this;
    }
    Values& setReal(const ProcParam& p, float real) { return set(p, p.wire(real)); }
    EQMath::ValueOf fn() {
        return [this](const ProcParam& p) {
            asked << p.key;
            return stored.value(p.key, p.defaultValue);
        };
    }
};

} // namespace

TEST(EQMath, RtaFrequencies) {
    EXPECT_EQ(EQMath::rtaBins, 100);
    struct Row {
        int bin;
        double hz, tolerance;
    };
    const Row rows[] = {{0, 20, 1e-12}, {1, 21.45, 0.005}, {49, 610.8, 0.05}, {99, 20000, 1e-9}};
    for (const Row& r : rows)
        EXPECT_NEAR(EQMath::rtaFrequency(r.bin), r.hz, r.tolerance) << r.bin;
    EXPECT_NEAR(EQMath::rtaFrequency(2) / EQMath::rtaFrequency(1), 1.07227, 1e-5);
    EXPECT_LT(EQMath::rtaFrequency(-1), 20); // not clamped
}

TEST(EQMath, BandResponses) {
    struct Row {
        const char* name;
        int type;
        double f, f0, gain, q, dB;
    };
    const Row rows[] = {
        {"PEQ at centre", peq, 1000, 1000, 6, 1, 6.0},
        {"PEQ octave below", peq, 500, 1000, 6, 1, 1.87},
        {"PEQ octave above", peq, 2000, 1000, 6, 1, 1.87},
        {"Vintage EQ is PEQ", vintage, 500, 1000, 6, 1, 1.87},
        {"PEQ cut", peq, 1000, 1000, -12, 4, -12.0},
        {"Low Cut corner", lowCut, 100, 100, 0, 1, -3.01},
        {"Low Cut octave below", lowCut, 50, 100, 0, 1, -12.31},
        {"Low Cut ignores gain and Q", lowCut, 50, 100, 12, 9, -12.31},
        {"Low Cut at 0 Hz", lowCut, 0, 100, 0, 1, -60},
        {"High Cut corner", highCut, 10000, 10000, 0, 1, -3.01},
        {"High Cut at Nyquist", highCut, 24000, 10000, 0, 1, -60},
        {"Low Shelf corner", lowShelf, 100, 100, 6, 1, 3.0},
        {"Low Shelf low end", lowShelf, 20, 100, 6, 1, 5.99},
        {"Low Shelf far above", lowShelf, 10000, 100, 6, 1, 0.0},
        {"High Shelf corner", highShelf, 100, 100, 6, 1, 3.0},
        {"High Shelf far below", highShelf, 20, 100, 6, 1, 0.01},
        {"High Shelf far above", highShelf, 10000, 100, 6, 1, 5.99},
        {"unknown type", 6, 1000, 1000, 6, 1, 0},
        {"negative type", -1, 1000, 1000, 6, 1, 0},
    };
    for (const Row& r : rows)
        EXPECT_NEAR(EQMath::response(r.type, r.f, r.f0, r.gain, r.q), r.dB, 0.01) << r.name;
}

TEST(EQMath, ClampsAndDegenerateValues) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (double f : {20.0, 60.0, 1000.0, 15000.0}) {
        EXPECT_EQ(EQMath::response(peq, f, 1000, 6, 0.05), EQMath::response(peq, f, 1000, 6, 0.1));
        EXPECT_EQ(EQMath::response(peq, f, 1000, 6, -3), EQMath::response(peq, f, 1000, 6, 0.1));
        EXPECT_EQ(EQMath::response(lowCut, f, 5, 0, 1), EQMath::response(lowCut, f, 10, 0, 1));
        EXPECT_EQ(EQMath::response(highShelf, f, 30000, 3, 1),
                  EQMath::response(highShelf, f, 21600, 3, 1));
        EXPECT_EQ(EQMath::response(peq, f, nan, 6, 1), -60);
        EXPECT_EQ(EQMath::response(peq, f, 1000, nan, 1), -60);
        EXPECT_EQ(EQMath::response(peq, f, 1000, 6, nan), -60);
    }
    EXPECT_EQ(EQMath::response(peq, nan, 1000, 6, 1), -60);
}

TEST(EQMath, TotalOfAChannel) {
    using namespace Processing;
    const Band b1 = band(1, 4), b2 = band(2, 4);

    Values v;
    v.set(eqOn(), 1)
        .set(b1.type, peq)
        .setReal(b1.freq, 1000)
        .setReal(b1.gain, 6)
        .set(b2.gain, 0.5f) // 0 dB: the other bands add nothing
        .set(lowCutOn(), 1)
        .set(lowCutSlope(), 2)
        .setReal(lowCutFreq(), 100);
    const double peak = EQMath::response(peq, 1000, b1.freq.real(v.stored[b1.freq.key]), 6,
                                         b1.q.real(b1.q.defaultValue));

    // Band 4 defaults to a 0 dB shelf, bands 2 and 3 to 0 dB peaks.
    EXPECT_NEAR(EQMath::total(1000, StripKind::channel, true, false, v.fn()), peak, 1e-6);
    EXPECT_NEAR(peak, 6, 0.05);

    // Low cut only, 24 dB per octave drawn as twice the 12 dB high-pass.
    const double lc = EQMath::total(100, StripKind::channel, false, true, v.fn());
    EXPECT_NEAR(
        lc, 2 * EQMath::response(lowCut, 100, lowCutFreq().real(v.stored[lowCutFreq().key]), 0, 1),
        1e-9);
    // Exactly 100 Hz, between two of the console's steps.
    v.set(eqOn(), 0).set(lowCutFreq(), std::log(5.0f) / std::log(20.0f));
    EXPECT_NEAR(EQMath::total(100, StripKind::channel, true, true, v.fn()), -6.02, 0.05);
    EXPECT_EQ(EQMath::total(100, StripKind::auxIn, true, true, v.fn()), 0);
    const double steepest = EQMath::total(100, StripKind::channel, false, true, v.fn());

    v.set(lowCutSlope(), 1);
    EXPECT_NEAR(EQMath::total(100, StripKind::channel, false, true, v.fn()), 0.75 * steepest, 1e-9);
    v.set(lowCutSlope(), 7); // clamped to the steepest slope
    EXPECT_NEAR(EQMath::total(100, StripKind::channel, false, true, v.fn()), steepest, 1e-9);
    v.set(lowCutSlope(), -3);
    EXPECT_NEAR(EQMath::total(100, StripKind::channel, false, true, v.fn()), steepest / 2, 1e-9);
    v.set(lowCutSlope(), std::numeric_limits<float>::infinity());
    EXPECT_EQ(EQMath::total(100, StripKind::channel, false, true, v.fn()), 0);
    v.set(lowCutOn(), 0.4f);
    v.set(lowCutSlope(), 2);
    EXPECT_EQ(EQMath::total(100, StripKind::channel, false, true, v.fn()), 0);
}

TEST(EQMath, TotalAsksInCatalogueOrderAndSkipsUnreadableTypes) {
    using namespace Processing;
    Values v;
    v.set(eqOn(), 1);
    EXPECT_EQ(EQMath::total(1000, StripKind::bus, false, false, v.fn()), 0);
    EXPECT_TRUE(v.asked.isEmpty());

    EXPECT_NEAR(EQMath::total(1000, StripKind::bus, true, true, v.fn()), 0, 1e-9);
    QStringList expected{eqOn().key};
    for (const Band& b : bands(StripKind::bus))
        expected << b.type.key << b.freq.key << b.gain.key << b.q.key;
    EXPECT_EQ(v.asked, expected) << "no low cut outside channels";

    const Band b1 = band(1, 6);
    v.set(b1.gain, 1); // +15 dB low shelf at 80 Hz
    const double shelf = EQMath::total(50, StripKind::bus, true, false, v.fn());
    EXPECT_GT(shelf, 10);
    for (float bad : {std::nanf(""), std::numeric_limits<float>::infinity(), 1e30f, 6.0f, -1.0f}) {
        v.set(b1.type, bad);
        EXPECT_NEAR(EQMath::total(50, StripKind::bus, true, false, v.fn()), 0, 1e-9) << bad;
    }
    v.set(b1.type, 0.4f); // rounds to the low cut
    EXPECT_LT(EQMath::total(50, StripKind::bus, true, false, v.fn()), -3);

    v.set(eqOn(), 0.49f);
    EXPECT_EQ(EQMath::total(50, StripKind::bus, true, false, v.fn()), 0);
    EXPECT_EQ(EQMath::total(50, StripKind::dca, true, true, v.fn()), 0);
}
