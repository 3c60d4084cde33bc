#include "X32Kit/model/Processing.h"

#include <gtest/gtest.h>

#include <QSet>

#include <future>
#include <vector>

using namespace x32;

namespace {

QString q(const char* s) {
    return QString::fromUtf8(s);
}

QStringList keys(const QList<ProcParam>& params) {
    QStringList out;
    for (const ProcParam& p : params)
        out << p.key;
    return out;
}

} // namespace

TEST(ProcSection, Identifiers) {
    const char* raw[] = {"preamp", "delay", "gate", "dynamics", "eq"};
    for (std::size_t i = 0; i < allProcSections.size(); ++i) {
        EXPECT_EQ(identifier(allProcSections[i]), q(raw[i]));
        EXPECT_EQ(parseProcSection(q(raw[i])), allProcSections[i]);
    }
    EXPECT_EQ(parseProcSection(u"Gate"), std::nullopt);
    EXPECT_EQ(parseProcSection(u"dyn"), std::nullopt);
}

TEST(Processing, ParamListsPerKind) {
    struct Row {
        StripKind kind;
        qsizetype count;
        const char* first;
        const char* last;
        int sections;
    };
    const Row rows[] = {
        {StripKind::channel, 55, "headamp/gain", "eq/4/q", 5},
        {StripKind::auxIn, 19, "preamp/trim", "eq/4/q", 2},
        {StripKind::fxReturn, 17, "eq/on", "eq/4/q", 1},
        {StripKind::bus, 43, "dyn/on", "eq/6/q", 2},
        {StripKind::matrix, 42, "dyn/on", "eq/6/q", 2},
        {StripKind::main, 42, "dyn/on", "eq/6/q", 2},
        {StripKind::mono, 42, "dyn/on", "eq/6/q", 2},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(identifier(r.kind).toStdString());
        const QStringList k = keys(Processing::params(r.kind));
        ASSERT_EQ(k.size(), r.count);
        EXPECT_EQ(k.front(), q(r.first));
        EXPECT_EQ(k.back(), q(r.last));
        EXPECT_EQ(QSet<QString>(k.begin(), k.end()).size(), k.size()) << "keys are distinct";
        EXPECT_EQ(Processing::sections(r.kind).size(), r.sections);
        EXPECT_EQ(Processing::bands(r.kind).size(), eqBands(r.kind));
    }
    EXPECT_TRUE(Processing::params(StripKind::dca).isEmpty());
    EXPECT_TRUE(Processing::sections(StripKind::dca).isEmpty());
    EXPECT_TRUE(Processing::bands(StripKind::dca).isEmpty());

    const QStringList ch = keys(Processing::params(StripKind::channel));
    EXPECT_EQ(ch.at(7), q("delay/on")); // position 8 counted from 1
    EXPECT_EQ(ch.at(ch.indexOf(q("gate/release")) + 1), q("gate/keysrc"));
    EXPECT_EQ(ch.at(ch.indexOf(q("dyn/auto")) + 1), q("dyn/keysrc"));
    // A console's matrices, main and mono have the key filter but no key source; buses have both.
    for (StripKind kind : {StripKind::channel, StripKind::bus, StripKind::matrix, StripKind::main,
                           StripKind::mono}) {
        SCOPED_TRACE(identifier(kind).toStdString());
        const QStringList k = keys(Processing::params(kind));
        const bool source = kind == StripKind::channel || kind == StripKind::bus;
        EXPECT_EQ(Processing::hasKeySource(kind), source);
        EXPECT_EQ(k.contains(q("dyn/keysrc")), source);
        EXPECT_EQ(k.at(k.indexOf(q("dyn/auto")) + (source ? 2 : 1)), q("dyn/filter/on"));
    }
    EXPECT_EQ(ch.mid(0, 7), keys(Processing::preamp(StripKind::channel)));
    EXPECT_EQ(keys(Processing::preamp(StripKind::auxIn)),
              (QStringList{q("preamp/trim"), q("preamp/invert")}));
    EXPECT_TRUE(Processing::preamp(StripKind::bus).isEmpty());
    EXPECT_EQ(Processing::sections(StripKind::channel),
              (QList<ProcSection>{ProcSection::preamp, ProcSection::delay, ProcSection::gate,
                                  ProcSection::dynamics, ProcSection::eq}));
    EXPECT_EQ(Processing::sections(StripKind::auxIn),
              (QList<ProcSection>{ProcSection::preamp, ProcSection::eq}));
}

TEST(Processing, ParameterTable) {
    using namespace Processing;
    using K = ParamScale::Kind;
    struct Row {
        const ProcParam& p;
        const char* key;
        const char* label;
        K kind;
        float min, max;
        const char* unit;
        int steps;
        float defaultValue;
        qsizetype options;
    };
    const Row rows[] = {
        {headampGain(), "headamp/gain", "Gain", K::linear, -12, 60, "dB", 145, 1.0f / 6, 0},
        {phantom(), "headamp/phantom", "48V", K::choice, 0, 0, "", 0, 0, 2},
        {trim(), "preamp/trim", "Trim", K::linear, -18, 18, "dB", 145, 0.5f, 0},
        {invert(), "preamp/invert", "\xC3\x98", K::choice, 0, 0, "", 0, 0, 2},
        {lowCutOn(), "preamp/hpon", "Low Cut", K::choice, 0, 0, "", 0, 0, 2},
        {lowCutSlope(), "preamp/hpslope", "Slope", K::choice, 0, 0, "", 0, 0, 3},
        {lowCutFreq(), "preamp/hpf", "Freq", K::log, 20, 400, "Hz", 101, 0.46f, 0},
        {delayOn(), "delay/on", "Delay", K::choice, 0, 0, "", 0, 0, 2},
        {delayTime(), "delay/time", "Time", K::linear, 0.3f, 500, "ms", 4998, 0, 0},
        {gateOn(), "gate/on", "Gate", K::choice, 0, 0, "", 0, 0, 2},
        {gateMode(), "gate/mode", "Mode", K::choice, 0, 0, "", 0, 3, 5},
        {gateThreshold(), "gate/thr", "Threshold", K::linear, -80, 0, "dB", 161, 0, 0},
        {gateRange(), "gate/range", "Range", K::linear, 3, 60, "dB", 58, 1, 0},
        {gateAttack(), "gate/attack", "Attack", K::linear, 0, 120, "ms", 121, 0, 0},
        {gateHold(), "gate/hold", "Hold", K::log, 0.02f, 2000, "ms", 101, 0.68f, 0},
        {gateRelease(), "gate/release", "Release", K::log, 5, 4000, "ms", 101, 0.55f, 0},
        {dynOn(), "dyn/on", "Compressor", K::choice, 0, 0, "", 0, 0, 2},
        {dynMode(), "dyn/mode", "Mode", K::choice, 0, 0, "", 0, 0, 2},
        {dynDetector(), "dyn/det", "Detector", K::choice, 0, 0, "", 0, 0, 2},
        {dynEnvelope(), "dyn/env", "Envelope", K::choice, 0, 0, "", 0, 1, 2},
        {dynThreshold(), "dyn/thr", "Threshold", K::linear, -60, 0, "dB", 121, 1, 0},
        {dynRatio(), "dyn/ratio", "Ratio", K::choice, 0, 0, "", 0, 6, 12},
        {dynKnee(), "dyn/knee", "Knee", K::linear, 0, 5, "", 6, 0.4f, 0},
        {dynGain(), "dyn/mgain", "Makeup", K::linear, 0, 24, "dB", 49, 0, 0},
        {dynAttack(), "dyn/attack", "Attack", K::linear, 0, 120, "ms", 121, 1.0f / 12, 0},
        {dynHold(), "dyn/hold", "Hold", K::log, 0.02f, 2000, "ms", 101, 0, 0},
        {dynRelease(), "dyn/release", "Release", K::log, 5, 4000, "ms", 101, 0.45f, 0},
        {dynPosition(), "dyn/pos", "Position", K::choice, 0, 0, "", 0, 0, 2},
        {dynMix(), "dyn/mix", "Mix", K::linear, 0, 100, "%", 21, 1, 0},
        {dynAuto(), "dyn/auto", "Auto", K::choice, 0, 0, "", 0, 0, 2},
        {eqOn(), "eq/on", "EQ", K::choice, 0, 0, "", 0, 1, 2},
        {gateKey().source, "gate/keysrc", "Key", K::choice, 0, 0, "", 0, 0, 65},
        {gateKey().filterOn, "gate/filter/on", "Key Filter", K::choice, 0, 0, "", 0, 0, 2},
        {dynKey().filterType, "dyn/filter/type", "Type", K::choice, 0, 0, "", 0, 1, 9},
        {dynKey().filterFreq, "dyn/filter/f", "Freq", K::log, 20, 20000, "Hz", 201, 0.335f, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.key);
        EXPECT_EQ(r.p.key, q(r.key));
        EXPECT_EQ(r.p.label, q(r.label));
        EXPECT_EQ(r.p.scale.kind(), r.kind);
        EXPECT_EQ(r.p.scale.min(), r.min);
        EXPECT_EQ(r.p.scale.max(), r.max);
        EXPECT_EQ(r.p.unit, q(r.unit));
        EXPECT_EQ(r.p.steps, r.steps);
        EXPECT_EQ(r.p.defaultValue, r.defaultValue);
        EXPECT_EQ(r.p.choices().size(), r.options);
        EXPECT_EQ(r.p.decimals, r.p.key == q("delay/time") ? std::optional<int>(1) : std::nullopt);
    }
    EXPECT_EQ(gate().size(), 7);
    EXPECT_EQ(dynamics().size(), 14);
    EXPECT_EQ(keys(dynKey().all()), (QStringList{q("dyn/keysrc"), q("dyn/filter/on"),
                                                 q("dyn/filter/type"), q("dyn/filter/f")}));
    EXPECT_EQ(ratios().size(), 12);
    EXPECT_EQ(eqTypes(), (QStringList{q("Low Cut"), q("Low Shelf"), q("PEQ"), q("Vintage EQ"),
                                      q("High Shelf"), q("High Cut")}));
    EXPECT_EQ(keyFilterTypes().size(), 9);
    EXPECT_EQ(keyFilterTypes().last(), q("Band Q 10"));
}

TEST(Processing, KeySources) {
    const QStringList& s = Processing::keySources();
    ASSERT_EQ(s.size(), 65);
    struct Row {
        int index;
        const char* label;
    };
    const Row rows[] = {{0, "Self"},    {1, "Ch 01"},  {32, "Ch 32"}, {33, "Aux 1"},
                        {40, "Aux 8"},  {41, "FX 1L"}, {42, "FX 1R"}, {48, "FX 4R"},
                        {49, "Bus 01"}, {64, "Bus 16"}};
    for (const Row& r : rows)
        EXPECT_EQ(s.at(r.index), q(r.label)) << r.index;
}

TEST(Processing, Bands) {
    struct Row {
        int n, of;
        float typeDefault, freqDefault;
    };
    const Row rows[] = {
        {1, 4, 1, 0.235f}, {2, 4, 2, 0.435f},
        {3, 4, 2, 0.665f}, {4, 4, 4, 0.865f},
        {1, 6, 1, 0.200f}, {2, 6, 2, 0.335f},
        {3, 6, 2, 0.490f}, {4, 6, 2, 0.665f},
        {5, 6, 2, 0.825f}, {6, 6, 4, 0.925f},
        {0, 4, 2, 0.235f}, {9, 6, 2, 0.925f}, // outside the band count: clamped list entry
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::to_string(r.n) + " of " + std::to_string(r.of));
        const Processing::Band b = Processing::band(r.n, r.of);
        EXPECT_EQ(b.number, r.n);
        EXPECT_EQ(b.type.defaultValue, r.typeDefault);
        EXPECT_NEAR(b.freq.defaultValue, r.freqDefault, 1e-6f);
        EXPECT_EQ(b.gain.defaultValue, 0.5f);
        EXPECT_FLOAT_EQ(b.q.defaultValue, 33.0f / 71);
        EXPECT_EQ(b.q.scale, ParamScale::log(10, 0.3f));
        EXPECT_EQ(b.q.steps, 72);
        EXPECT_EQ(b.gain.scale, ParamScale::linear(-15, 15));
        EXPECT_EQ(b.gain.steps, 121);
        EXPECT_EQ(b.type.choices(), Processing::eqTypes());
    }
    const Processing::Band b2 = Processing::band(2, 4);
    EXPECT_EQ(keys(b2.all()), (QStringList{q("eq/2/type"), q("eq/2/f"), q("eq/2/g"), q("eq/2/q")}));
    EXPECT_NEAR(b2.freq.real(b2.freq.defaultValue), 404, 1);
    EXPECT_EQ(Processing::bands(StripKind::bus).back().number, 6);
}

TEST(Processing, StaticsAreSharedAndSafeToBuildFromManyThreads) {
    // Several threads race to build the statics first; all must see the same finished objects.
    std::vector<std::future<const ProcParam*>> results;
    for (int i = 0; i < 8; ++i)
        results.push_back(std::async(std::launch::async, [] {
            const QList<ProcParam> all = Processing::params(StripKind::channel);
            return all.size() == 55 ? &Processing::gateKey().source : nullptr;
        }));
    for (auto& r : results)
        EXPECT_EQ(r.get(), &Processing::gateKey().source);
    // The label lists are shared, not copied, by the parameters that use them.
    EXPECT_TRUE(Processing::dynRatio().choices().constData() == Processing::ratios().constData());
    EXPECT_TRUE(Processing::gateKey().source.choices().constData() ==
                Processing::keySources().constData());
}
