#include "X32Kit/model/Processing.h"

#include "X32Kit/model/Format.h"

#include <algorithm>

namespace x32 {

namespace {

constexpr std::array<const char*, 5> sectionRaw{"preamp", "delay", "gate", "dynamics", "eq"};

QString text(const char* s) {
    return QString::fromLatin1(s);
}

QStringList labels(std::initializer_list<const char*> list) {
    QStringList out;
    out.reserve(static_cast<qsizetype>(list.size()));
    for (const char* s : list)
        out.append(QString::fromUtf8(s));
    return out;
}

const QStringList& switchOptions() {
    static const QStringList list = labels({"Off", "On"});
    return list;
}

ProcParam param(const QString& key, const char* label, ParamScale scale, const char* unit,
                int steps, float defaultValue) {
    return {
        key,         QString::fromUtf8(label), std::move(scale), text(unit), steps, defaultValue,
        std::nullopt};
}

ProcParam choice(const QString& key, const char* label, const QStringList& options,
                 float defaultValue) {
    return param(key, label, ParamScale::choice(options), "", 0, defaultValue);
}

ProcParam linear(const QString& key, const char* label, float min, float max, const char* unit,
                 int steps, float defaultValue) {
    return param(key, label, ParamScale::linear(min, max), unit, steps, defaultValue);
}

ProcParam logarithmic(const QString& key, const char* label, float min, float max, const char* unit,
                      int steps, float defaultValue) {
    return param(key, label, ParamScale::log(min, max), unit, steps, defaultValue);
}

Processing::Key makeKey(const char* prefix) {
    const QString p = text(prefix);
    return {
        choice(p + QStringLiteral("/keysrc"), "Key", Processing::keySources(), 0),
        choice(p + QStringLiteral("/filter/on"), "Key Filter", switchOptions(), 0),
        choice(p + QStringLiteral("/filter/type"), "Type", Processing::keyFilterTypes(), 1),
        logarithmic(p + QStringLiteral("/filter/f"), "Freq", 20, 20000, "Hz", 201, 0.335f),
    };
}

} // namespace

QString identifier(ProcSection section) {
    return text(sectionRaw[static_cast<std::size_t>(section)]);
}

std::optional<ProcSection> parseProcSection(QStringView text) {
    for (ProcSection section : allProcSections)
        if (text == QLatin1StringView(sectionRaw[static_cast<std::size_t>(section)]))
            return section;
    return std::nullopt;
}

namespace Processing {

const QStringList& eqTypes() {
    static const QStringList list =
        labels({"Low Cut", "Low Shelf", "PEQ", "Vintage EQ", "High Shelf", "High Cut"});
    return list;
}

const QStringList& keyFilterTypes() {
    static const QStringList list =
        labels({"Low Cut 6", "Low Cut 12", "High Cut 6", "High Cut 12", "Band Q 1", "Band Q 2",
                "Band Q 3", "Band Q 5", "Band Q 10"});
    return list;
}

const QStringList& ratios() {
    static const QStringList list = labels({"1.1:1", "1.3:1", "1.5:1", "2.0:1", "2.5:1", "3.0:1",
                                            "4.0:1", "5.0:1", "7.0:1", "10:1", "20:1", "100:1"});
    return list;
}

const QStringList& keySources() {
    // The index is the console's key-source number.
    static const QStringList list = [] {
        QStringList out;
        out.reserve(65);
        out.append(QStringLiteral("Self"));
        for (int n = 1; n <= 32; ++n)
            out.append(cFormat("Ch %02d", n));
        for (int n = 1; n <= 8; ++n)
            out.append(cFormat("Aux %d", n));
        for (int n = 1; n <= 4; ++n) {
            out.append(cFormat("FX %dL", n));
            out.append(cFormat("FX %dR", n));
        }
        for (int n = 1; n <= 16; ++n)
            out.append(cFormat("Bus %02d", n));
        return out;
    }();
    return list;
}

#define X32_PARAM(name, ...)                                                                       \
    const ProcParam& name() {                                                                      \
        static const ProcParam param = __VA_ARGS__;                                                \
        return param;                                                                              \
    }

X32_PARAM(headampGain, linear(text("headamp/gain"), "Gain", -12, 60, "dB", 145, 1.0f / 6))
X32_PARAM(phantom, choice(text("headamp/phantom"), "48V", switchOptions(), 0))
X32_PARAM(trim, linear(text("preamp/trim"), "Trim", -18, 18, "dB", 145, 0.5f))
X32_PARAM(invert, choice(text("preamp/invert"), "\u00D8", switchOptions(), 0))
X32_PARAM(lowCutOn, choice(text("preamp/hpon"), "Low Cut", switchOptions(), 0))
X32_PARAM(lowCutSlope, choice(text("preamp/hpslope"), "Slope", labels({"12", "18", "24"}), 0))
X32_PARAM(lowCutFreq, logarithmic(text("preamp/hpf"), "Freq", 20, 400, "Hz", 101, 0.46f))
X32_PARAM(delayOn, choice(text("delay/on"), "Delay", switchOptions(), 0))
X32_PARAM(delayTime, [] {
    ProcParam p = linear(text("delay/time"), "Time", 0.3f, 500, "ms", 4998, 0);
    p.decimals = 1;
    return p;
}())
X32_PARAM(gateOn, choice(text("gate/on"), "Gate", switchOptions(), 0))
X32_PARAM(gateMode, choice(text("gate/mode"), "Mode",
                           labels({"Exp 2:1", "Exp 3:1", "Exp 4:1", "Gate", "Ducker"}), 3))
X32_PARAM(gateThreshold, linear(text("gate/thr"), "Threshold", -80, 0, "dB", 161, 0))
X32_PARAM(gateRange, linear(text("gate/range"), "Range", 3, 60, "dB", 58, 1))
X32_PARAM(gateAttack, linear(text("gate/attack"), "Attack", 0, 120, "ms", 121, 0))
X32_PARAM(gateHold, logarithmic(text("gate/hold"), "Hold", 0.02f, 2000, "ms", 101, 0.68f))
X32_PARAM(gateRelease, logarithmic(text("gate/release"), "Release", 5, 4000, "ms", 101, 0.55f))
X32_PARAM(dynOn, choice(text("dyn/on"), "Compressor", switchOptions(), 0))
X32_PARAM(dynMode, choice(text("dyn/mode"), "Mode", labels({"Comp", "Exp"}), 0))
X32_PARAM(dynDetector, choice(text("dyn/det"), "Detector", labels({"Peak", "RMS"}), 0))
X32_PARAM(dynEnvelope, choice(text("dyn/env"), "Envelope", labels({"Lin", "Log"}), 1))
X32_PARAM(dynThreshold, linear(text("dyn/thr"), "Threshold", -60, 0, "dB", 121, 1))
X32_PARAM(dynRatio, choice(text("dyn/ratio"), "Ratio", ratios(), 6))
X32_PARAM(dynKnee, linear(text("dyn/knee"), "Knee", 0, 5, "", 6, 0.4f))
X32_PARAM(dynGain, linear(text("dyn/mgain"), "Makeup", 0, 24, "dB", 49, 0))
X32_PARAM(dynAttack, linear(text("dyn/attack"), "Attack", 0, 120, "ms", 121, 1.0f / 12))
X32_PARAM(dynHold, logarithmic(text("dyn/hold"), "Hold", 0.02f, 2000, "ms", 101, 0))
X32_PARAM(dynRelease, logarithmic(text("dyn/release"), "Release", 5, 4000, "ms", 101, 0.45f))
X32_PARAM(dynPosition, choice(text("dyn/pos"), "Position", labels({"Pre EQ", "Post EQ"}), 0))
X32_PARAM(dynMix, linear(text("dyn/mix"), "Mix", 0, 100, "%", 21, 1))
X32_PARAM(dynAuto, choice(text("dyn/auto"), "Auto", switchOptions(), 0))
X32_PARAM(eqOn, choice(text("eq/on"), "EQ", switchOptions(), 1))

#undef X32_PARAM

const Key& gateKey() {
    static const Key key = makeKey("gate");
    return key;
}

const Key& dynKey() {
    static const Key key = makeKey("dyn");
    return key;
}

const QList<ProcParam>& gate() {
    static const QList<ProcParam> list{gateOn(),     gateMode(), gateThreshold(), gateRange(),
                                       gateAttack(), gateHold(), gateRelease()};
    return list;
}

const QList<ProcParam>& dynamics() {
    static const QList<ProcParam> list{dynOn(),        dynMode(),  dynDetector(), dynEnvelope(),
                                       dynThreshold(), dynRatio(), dynKnee(),     dynGain(),
                                       dynAttack(),    dynHold(),  dynRelease(),  dynPosition(),
                                       dynMix(),       dynAuto()};
    return list;
}

Band band(int n, int of) {
    static constexpr std::array<float, 4> fourBandHz{100, 400, 2000, 8000};
    static constexpr std::array<float, 6> sixBandHz{80, 200, 600, 2000, 6000, 12000};
    const QString prefix = cFormat("eq/%d/", n);

    // Band numbers start at 1; anything smaller takes the first default rather than reading
    // before the list.
    const auto pick = [n](const auto& list) {
        const auto i =
            std::clamp<std::size_t>(static_cast<std::size_t>(std::max(n, 1)), 1, list.size());
        return list[i - 1];
    };
    const float hz = of == 4 ? pick(fourBandHz) : pick(sixBandHz);

    const EQBandType typeDefault =
        n == of ? EQBandType::highShelf : (n == 1 ? EQBandType::lowShelf : EQBandType::peq);
    ProcParam freq = logarithmic(prefix + QStringLiteral("f"), "Freq", 20, 20000, "Hz", 201, 0);
    freq.defaultValue = freq.wire(hz);
    return {
        n,
        choice(prefix + QStringLiteral("type"), "Type", eqTypes(), static_cast<float>(typeDefault)),
        freq,
        linear(prefix + QStringLiteral("g"), "Gain", -15, 15, "dB", 121, 0.5f),
        logarithmic(prefix + QStringLiteral("q"), "Q", 10, 0.3f, "Q", 72, 33.0f / 71),
    };
}

QList<Band> bands(StripKind kind) {
    const int count = eqBands(kind);
    QList<Band> out;
    out.reserve(count);
    for (int n = 1; n <= count; ++n)
        out.append(band(n, count));
    return out;
}

QList<ProcSection> sections(StripKind kind) {
    switch (kind) {
    case StripKind::channel:
        return {ProcSection::preamp, ProcSection::delay, ProcSection::gate, ProcSection::dynamics,
                ProcSection::eq};
    case StripKind::auxIn:
        return {ProcSection::preamp, ProcSection::eq};
    case StripKind::fxReturn:
        return {ProcSection::eq};
    case StripKind::bus:
    case StripKind::matrix:
    case StripKind::main:
    case StripKind::mono:
        return {ProcSection::dynamics, ProcSection::eq};
    case StripKind::dca:
        return {};
    }
    return {};
}

QList<ProcParam> preamp(StripKind kind) {
    switch (kind) {
    case StripKind::channel:
        return {headampGain(), phantom(),     trim(),      invert(),
                lowCutOn(),    lowCutSlope(), lowCutFreq()};
    case StripKind::auxIn:
        return {trim(), invert()};
    default:
        return {};
    }
}

bool hasKeySource(StripKind kind) {
    return kind == StripKind::channel || kind == StripKind::bus;
}

QList<ProcParam> params(StripKind kind) {
    const QList<ProcSection> s = sections(kind);
    QList<ProcParam> out = preamp(kind);
    if (s.contains(ProcSection::delay)) out << delayOn() << delayTime();
    if (s.contains(ProcSection::gate)) out << gate() << gateKey().all();
    if (hasDynamics(kind)) {
        out << dynamics();
        // Asking a console for a key source it does not have costs a synchronisation's retries.
        if (hasKeySource(kind)) out << dynKey().source;
        out << dynKey().filterOn << dynKey().filterType << dynKey().filterFreq;
    }
    if (kind != StripKind::dca) {
        out << eqOn();
        for (const Band& b : bands(kind))
            out << b.all();
    }
    return out;
}

} // namespace Processing

} // namespace x32
