#include "X32Kit/model/ProcParam.h"
#include "X32Kit/model/Processing.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace x32;

namespace {

QString q(const char* s) {
    return QString::fromUtf8(s);
}

const float notANumber = std::numeric_limits<float>::quiet_NaN();
const float infinity = std::numeric_limits<float>::infinity();

ProcParam choiceOf(QStringList options) {
    return {q("x/choice"), q("Choice"), ParamScale::choice(std::move(options)), {}, 0, 0, {}};
}

ProcParam linearSteps(int steps) {
    return {q("x/lin"), q("Lin"), ParamScale::linear(0, 1), {}, steps, 0, {}};
}

const ProcParam threeOptions = choiceOf({q("a"), q("b"), q("c")});

} // namespace

TEST(ProcParam, Quantize) {
    struct Row {
        const ProcParam& param;
        float in, out;
    };
    const ProcParam steps145 = linearSteps(145);
    const ProcParam single = choiceOf({q("only")});
    const Row rows[] = {
        {threeOptions, -2, 0},         {threeOptions, 1.4f, 1},
        {threeOptions, 1.5f, 2},       {threeOptions, 7, 2},
        {threeOptions, notANumber, 0}, {threeOptions, infinity, 2},
        {threeOptions, -infinity, 0},  {single, 5, 0},
        {steps145, 1.2f, 1},           {steps145, -0.1f, 0},
        {steps145, 0.502f, 0.5f},      {steps145, notANumber, 0},
        {steps145, infinity, 1},
    };
    for (const Row& r : rows)
        EXPECT_EQ(r.param.quantize(r.in), r.out) << r.param.key.toStdString() << " " << r.in;
}

TEST(ProcParam, WireFromRealAndBack) {
    const ProcParam& gain = Processing::headampGain();
    EXPECT_FLOAT_EQ(gain.wire(0), 24.0f / 144);
    const ProcParam hz = Processing::band(1, 6).freq; // log 20…20000, 201 steps
    EXPECT_EQ(hz.wire(20), 0);
    EXPECT_FLOAT_EQ(hz.wire(632), 0.5f);
    EXPECT_EQ(hz.wire(20000), 1);
    EXPECT_EQ(hz.wire(5), 0);
    EXPECT_EQ(hz.wire(1e9f), 1);
    EXPECT_EQ(hz.wire(notANumber), 0);
    EXPECT_EQ(hz.wire(-1), 0); // log of a negative ratio is NaN: never sent
    EXPECT_EQ(threeOptions.wire(1.7f), 1.7f);

    // Every continuous parameter: inside the range the round trip lands within half a step,
    // outside it at the range end.
    for (StripKind kind : {StripKind::channel, StripKind::bus}) {
        for (const ProcParam& p : Processing::params(kind)) {
            if (p.isChoice()) continue;
            SCOPED_TRACE(p.key.toStdString());
            const float lo = p.real(0), hi = p.real(1);
            for (int i = 0; i <= 50; ++i) {
                const float w = i / 50.0f;
                const float x = p.real(w);
                const float back = p.wire(x);
                EXPECT_LE(std::fabs(back - w), 0.5f / (p.steps - 1) + 1e-5f) << w;
            }
            const float below = lo < hi ? lo - std::fabs(lo) - 1 : lo + std::fabs(lo) + 1;
            const float above = lo < hi ? hi + std::fabs(hi) + 1 : hi - std::fabs(hi) / 2;
            EXPECT_EQ(p.wire(below), 0);
            EXPECT_EQ(p.wire(above), 1);
        }
    }
}

TEST(ProcParam, ArgumentAndWireValue) {
    const ProcParam& sw = Processing::phantom();
    EXPECT_EQ(sw.argument(0.7f), OSCArgument(std::int32_t(1)));
    EXPECT_EQ(sw.argument(notANumber), OSCArgument(std::int32_t(0)));
    EXPECT_EQ(sw.argument(infinity), OSCArgument(std::int32_t(1)));
    EXPECT_EQ(linearSteps(6).argument(0.33f), OSCArgument(0.4f));
    EXPECT_EQ(linearSteps(6).argument(notANumber), OSCArgument(0.0f));

    const ProcParam five = choiceOf({q("1"), q("2"), q("3"), q("4"), q("5")});
    struct Row {
        const char* name;
        const ProcParam& param;
        OSCArgument in;
        std::optional<float> out;
    };
    const ProcParam& gain = Processing::headampGain();
    const Row rows[] = {
        {"choice float rounds", five, OSCArgument(2.6f), 3.0f},
        {"choice float half away", five, OSCArgument(-2.5f), -3.0f},
        {"choice int is not clamped", five, OSCArgument(std::int32_t(9)), 9.0f},
        {"choice NaN", five, OSCArgument(notANumber), std::nullopt},
        {"choice infinite", five, OSCArgument(infinity), std::nullopt},
        {"choice beyond 64 bits", five, OSCArgument(1e19f), std::nullopt},
        {"choice string", five, OSCArgument(q("2")), std::nullopt},
        {"choice blob", five, OSCArgument(QByteArray("\x01", 1)), std::nullopt},
        {"float unchanged", gain, OSCArgument(0.123f), 0.123f},
        {"float out of range unchanged", gain, OSCArgument(1.5f), 1.5f},
        {"int as float", gain, OSCArgument(std::int32_t(1)), 1.0f},
        {"string", gain, OSCArgument(q("0.5")), std::nullopt},
    };
    for (const Row& r : rows)
        EXPECT_EQ(r.param.wireValue(r.in), r.out) << r.name;
}

TEST(ProcParam, Kinds) {
    const ProcParam& phantom = Processing::phantom();
    EXPECT_TRUE(phantom.isChoice());
    EXPECT_TRUE(phantom.isSwitch());
    EXPECT_FALSE(Processing::lowCutSlope().isSwitch());
    EXPECT_FALSE(Processing::dynMode().isSwitch());
    EXPECT_FALSE(Processing::trim().isSwitch());
    EXPECT_FALSE(Processing::trim().isChoice());
    EXPECT_TRUE(Processing::trim().choices().isEmpty());
    EXPECT_EQ(Processing::lowCutSlope().choices(), (QStringList{q("12"), q("18"), q("24")}));
    EXPECT_EQ(Processing::trim().id(), q("preamp/trim"));

    int headamps = 0;
    for (const ProcParam& p : Processing::params(StripKind::channel)) {
        const bool expected = p.key == q("headamp/gain") || p.key == q("headamp/phantom");
        EXPECT_EQ(p.isHeadamp(), expected) << p.key.toStdString();
        headamps += p.isHeadamp();
    }
    EXPECT_EQ(headamps, 2);
}

TEST(ProcParam, Format) {
    using namespace Processing;
    struct Row {
        const ProcParam& param;
        float wire;
        const char* text;
    };
    const ProcParam twelve = choiceOf({q("a"), q("b"), q("c"), q("d"), q("e"), q("f"), q("g"),
                                       q("h"), q("i"), q("j"), q("k"), q("l")});
    const ProcParam noDecimalsDelay = [] {
        ProcParam p = delayTime();
        p.decimals.reset();
        return p;
    }();
    const ProcParam logDB{q("x"), q("x"), ParamScale::log(1, 10), q("dB"), 11, 0, {}};
    const Row rows[] = {
        {headampGain(), 1.0f / 6, "0.0 dB"},
        {headampGain(), 0.5f, "+24.0 dB"},
        {headampGain(), 0, "-12.0 dB"},
        {trim(), 0.5f, "0.0 dB"},
        {gateRange(), 1, "60.0 dB"},
        {gateThreshold(), 0, "-80.0 dB"}, // linear with min < 0: signed form
        {logDB, 0, "+1.0 dB"},
        {lowCutFreq(), 0.46f, "79 Hz"},
        {gateKey().filterFreq, 1, "20.0 kHz"},
        {gateKey().filterFreq, 0.665f, "1.98 kHz"},
        {gateHold(), 0, "0.02 ms"},
        {gateHold(), 0.68f, "50.2 ms"},
        {gateHold(), 1, "2.00 s"},
        {gateRelease(), 0.55f, "198 ms"},
        {delayTime(), 0, "0.3 ms"},
        {delayTime(), 1, "500.0 ms"},
        {noDecimalsDelay, 1, "500 ms"},
        {dynMix(), 1, "100%"},
        {band(1, 4).q, 33.0f / 71, "Q 2.0"},
        {dynKnee(), 0.4f, "2"},
        {dynRatio(), 6, "4.0:1"},
        {lowCutSlope(), 2, "24"},
        {gateMode(), gateMode().defaultValue, "Gate"},
        {gateKey().filterType, gateKey().filterType.defaultValue, "Low Cut 12"},
        {twelve, 12, "12"},
        {twelve, -1, "-1"},
        {twelve, -0.4f, "a"},
        {twelve, notANumber, "nan"},
        {twelve, infinity, "inf"},
        {twelve, 1e20f, "100000002004087734272"},
        {invert(), 1, "On"},
    };
    const auto check = [&] {
        for (const Row& r : rows)
            EXPECT_EQ(r.param.format(r.wire), q(r.text))
                << r.param.key.toStdString() << " at " << r.wire;
    };
    check();
    test::ScopedCommaLocale comma;
    check();
}
