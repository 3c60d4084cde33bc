#include "x32sim/SimConsole.h"

#include "X32Kit/console/ConsoleAddresses.h"
#include "X32Kit/model/EQMath.h"
#include "X32Kit/model/Processing.h"
#include "X32Kit/model/X32Types.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace x32 {

namespace {

constexpr int channelCount = 32;
constexpr int headamps = 128;
constexpr int panSteps = 101;  // −100 … +100 in steps of 2
constexpr int sendSteps = 161; // the console's send-level resolution
constexpr int sceneNameLength = 31;

QString headampIndexAddress(int channel) {
    return ConsoleAddresses::headampIndex(channel);
}
QString headampAddress(int headamp, const char* leaf) {
    return ConsoleAddresses::headamp(headamp, QString::fromLatin1(leaf));
}
QString sceneNameAddress(int slot) {
    return ConsoleAddresses::sceneName(slot);
}
QString muteGroupAddress(int group) {
    return ConsoleAddresses::muteGroup(group);
}
const QString& currentScene = ConsoleAddresses::sceneCurrent();
const QString& selectionAddress = ConsoleAddresses::selection();

float linearGain(float fader) {
    const float dB = X32Level::dB(fader);
    return std::isfinite(dB) ? std::pow(10.0f, dB / 20.0f) : 0.0f;
}

// The band on stage, channel by channel: name, colour, fader, pan, headamp (−1: none), headamp
// gain in dB, phantom power.
struct ChannelSetup {
    const char* name;
    int color;
    float fader;
    float pan;
    int headamp;
    float gainDB;
    bool phantom;
};
// Colours: 1 red drums, 3 yellow cymbals, 4 blue bass, 2 green guitars, 5 magenta keys, 6 cyan
// voices, 11 inverted yellow horns, 15 inverted white speech, 7 white room, 0 unused.
constexpr std::array<ChannelSetup, channelCount> channelSetup{{
    {"Kick", 1, 0.74f, 0.5f, 0, 22.0f, false},
    {"Snare", 1, 0.70f, 0.5f, 1, 18.0f, false},
    {"Hi-Hat", 3, 0.55f, 0.30f, 2, 26.0f, true},
    {"Tom 1", 1, 0.62f, 0.40f, 3, 20.0f, false},
    {"Tom 2", 1, 0.62f, 0.55f, 4, 20.0f, false},
    {"Floor Tom", 1, 0.62f, 0.65f, 5, 22.0f, false},
    {"OH L", 3, 0.68f, 0.0f, 6, 30.0f, true},
    {"OH R", 3, 0.68f, 1.0f, 7, 30.0f, true},
    {"Bass DI", 4, 0.72f, 0.5f, 8, 12.0f, false},
    {"Bass Mic", 4, 0.60f, 0.5f, 9, 28.0f, false},
    {"Gtr 1", 2, 0.66f, 0.25f, 10, 32.0f, false},
    {"Gtr 2", 2, 0.64f, 0.75f, 11, 32.0f, false},
    {"Keys L", 5, 0.71f, 0.0f, 12, 8.0f, false},
    {"Keys R", 5, 0.71f, 1.0f, 13, 8.0f, false},
    {"Synth", 5, 0.63f, 0.5f, 14, 10.0f, false},
    {"Lead Vox", 6, 0.80f, 0.5f, 15, 38.0f, false},
    {"BV 1", 6, 0.73f, 0.35f, 16, 36.0f, false},
    {"BV 2", 6, 0.73f, 0.5f, 17, 36.0f, false},
    {"BV 3", 6, 0.70f, 0.65f, 18, 36.0f, true},
    {"Sax", 11, 0.66f, 0.40f, 19, 30.0f, true},
    {"Trumpet", 11, 0.64f, 0.60f, 20, 26.0f, false},
    {"Acoustic", 2, 0.65f, 0.45f, 21, 24.0f, true},
    {"Pastor", 15, 0.77f, 0.5f, 22, 34.0f, true},
    {"Host Mic", 15, 0.0f, 0.5f, 23, 36.0f, false},
    {"Aud L", 7, 0.45f, 0.0f, 32, 44.0f, true},
    {"Aud R", 7, 0.45f, 1.0f, 33, 44.0f, true},
    // A split of the pastor's microphone: two channels fed by one headamp.
    {"Pastor Mon", 15, 0.0f, 0.5f, 22, 34.0f, true},
    {"Click", 0, 0.0f, 0.5f, -1, 0.0f, false},
    {"", 0, 0.0f, 0.5f, -1, 0.0f, false},
    {"", 0, 0.0f, 0.5f, -1, 0.0f, false},
    {"", 0, 0.0f, 0.5f, -1, 0.0f, false},
    {"", 0, 0.0f, 0.5f, -1, 0.0f, false},
}};

struct StripSetup {
    const char* name;
    int color;
    float fader;
};
constexpr std::array<StripSetup, 8> auxSetup{{{"Playback L", 13, 0.6f},
                                              {"Playback R", 13, 0.6f},
                                              {"Talkback", 15, 0.0f},
                                              {"Laptop", 5, 0.5f},
                                              {"", 0, 0.0f},
                                              {"", 0, 0.0f},
                                              {"", 0, 0.0f},
                                              {"", 0, 0.0f}}};
constexpr std::array<StripSetup, 8> fxSetup{{{"Hall L", 7, 0.62f},
                                             {"Hall R", 7, 0.62f},
                                             {"Plate L", 7, 0.58f},
                                             {"Plate R", 7, 0.58f},
                                             {"Delay L", 7, 0.5f},
                                             {"Delay R", 7, 0.5f},
                                             {"Chorus L", 7, 0.4f},
                                             {"Chorus R", 7, 0.4f}}};
constexpr std::array<StripSetup, 16> busSetup{{{"Mon Drums", 1, 0.75f},
                                               {"Mon Bass", 4, 0.75f},
                                               {"Mon Gtr", 2, 0.72f},
                                               {"Mon Keys", 5, 0.72f},
                                               {"Mon Vox", 6, 0.78f},
                                               {"Mon Horns", 11, 0.7f},
                                               {"IEM L", 14, 0.7f},
                                               {"IEM R", 14, 0.7f},
                                               {"Hall", 7, 0.75f},
                                               {"Plate", 7, 0.75f},
                                               {"Delay", 7, 0.75f},
                                               {"Chorus", 7, 0.75f},
                                               {"Sub", 4, 0.7f},
                                               {"Stream L", 3, 0.75f},
                                               {"Stream R", 3, 0.75f},
                                               {"", 0, 0.0f}}};
constexpr std::array<StripSetup, 6> matrixSetup{{{"Fill L", 2, 0.7f},
                                                 {"Fill R", 2, 0.7f},
                                                 {"Delay Line", 2, 0.65f},
                                                 {"Lobby", 3, 0.5f},
                                                 {"Record L", 1, 0.75f},
                                                 {"Record R", 1, 0.75f}}};
constexpr std::array<StripSetup, 8> dcaSetup{{{"Drums", 1, 0.75f},
                                              {"Bass", 4, 0.75f},
                                              {"Guitars", 2, 0.75f},
                                              {"Keys", 5, 0.75f},
                                              {"Vocals", 6, 0.78f},
                                              {"Horns", 11, 0.75f},
                                              {"FX", 7, 0.7f},
                                              {"Speech", 15, 0.75f}}};

constexpr std::array<const char*, 10> sceneNames{"Soundcheck", "Walk-in",      "Opening", "Song 1",
                                                 "Song 2",     "Acoustic Set", "Speech",  "Encore",
                                                 "Changeover", "Backup"};
constexpr std::array<int, 10> sceneSlotNumbers{0, 1, 2, 3, 4, 5, 6, 10, 20, 99};

} // namespace

SimConsole::SimConsole() {
    auto faderAndOn = [](StripKind kind, int n) {
        const StripPaths paths(kind, n);
        return std::pair{paths.fader, paths.on};
    };
    for (StripKind kind : {StripKind::channel, StripKind::auxIn, StripKind::fxReturn}) {
        for (int n = 1; n <= count(kind); ++n) {
            const StripPaths paths(kind, n);
            MixAddresses a{paths.name, paths.fader, paths.on, paths.pan, {}};
            for (int b = 0; b < SimMix::buses; ++b)
                a.sends[b] = paths.send(b + 1);
            m_inputAddresses.push_back(std::move(a));
        }
    }
    for (int b = 1; b <= SimMix::buses; ++b)
        m_busAddresses.push_back(faderAndOn(StripKind::bus, b));
    for (int m = 1; m <= SimMix::matrices; ++m)
        m_matrixAddresses.push_back(faderAndOn(StripKind::matrix, m));
    m_mainAddresses = faderAndOn(StripKind::main, 1);
    m_monoAddresses = faderAndOn(StripKind::mono, 1);

    buildAddresses();
    fillInitialValues();
    buildScenes();
}

void SimConsole::add(const QString& address, OSCArgument value, Rule rule) {
    m_values.insert(address, Entry{std::move(value), std::move(rule)});
}

void SimConsole::setInitial(const QString& address, OSCArgument value) {
    auto it = m_values.find(address);
    Q_ASSERT(it != m_values.end());
    if (it == m_values.end()) return;
    if (auto stored = quantize(it->rule, value)) it->value = *stored;
}

void SimConsole::buildAddresses() {
    using T = Rule::Type;
    auto param = [](const ProcParam& p) {
        Rule r{T::Parameter};
        r.param = p;
        return r;
    };
    auto paramDefault = [](const ProcParam& p) -> OSCArgument {
        if (p.isChoice()) return std::int32_t(std::lround(p.defaultValue));
        return p.quantize(p.defaultValue);
    };

    for (StripKind kind : allStripKinds) {
        const QList<ProcParam> params = Processing::params(kind);
        for (int n = 1; n <= count(kind); ++n) {
            const StripPaths paths(kind, n);
            add(paths.name, QString(), Rule{T::Text, 0, nameLength});
            add(paths.color, std::int32_t(0), Rule{T::Integer, 0, 15});
            add(paths.fader, 0.0f, Rule{T::Fader});
            add(paths.on, std::int32_t(1), Rule{T::Switch});
            add(paths.solo, std::int32_t(0), Rule{T::Switch});
            if (hasPan(kind)) add(paths.pan, 0.5f, Rule{T::Stepped, 0, 0, panSteps});
            if (hasBusSends(kind)) {
                for (int b = 1; b <= 16; ++b)
                    add(paths.send(b), 0.0f, Rule{T::Stepped, 0, 0, sendSteps});
            }
            for (const ProcParam& p : params) {
                if (!p.isHeadamp())
                    add(paths.base + QLatin1Char('/') + p.key, paramDefault(p), param(p));
            }
        }
    }
    for (int ch = 1; ch <= channelCount; ++ch) {
        Rule r{T::Integer, -1, 159};
        r.readOnly = true;
        add(headampIndexAddress(ch), std::int32_t(-1), r);
    }
    for (int h = 0; h < headamps; ++h) {
        add(headampAddress(h, "gain"), paramDefault(Processing::headampGain()),
            param(Processing::headampGain()));
        add(headampAddress(h, "phantom"), paramDefault(Processing::phantom()),
            param(Processing::phantom()));
    }
    add(selectionAddress, std::int32_t(0), Rule{T::Integer, 0, 79});
    for (int g = 1; g <= 6; ++g)
        add(muteGroupAddress(g), std::int32_t(0), Rule{T::Switch});
    {
        Rule r{T::Integer, -1, sceneSlots - 1};
        r.readOnly = true;
        add(currentScene, std::int32_t(0), r);
    }
    for (int s = 0; s < sceneSlots; ++s) {
        Rule r{T::Text, 0, sceneNameLength};
        r.readOnly = true;
        add(sceneNameAddress(s), QString(), r);
    }
}

void SimConsole::fillInitialValues() {
    auto wire = [](const ProcParam& p, float real) -> OSCArgument { return p.wire(real); };
    auto choice = [](int index) -> OSCArgument { return std::int32_t(index); };
    auto setStrip = [&](StripKind kind, int n, const char* name, int color, float fader) {
        const StripPaths paths(kind, n);
        setInitial(paths.name, QString::fromUtf8(name));
        setInitial(paths.color, std::int32_t(color));
        setInitial(paths.fader, fader);
    };

    for (int ch = 1; ch <= channelCount; ++ch) {
        const ChannelSetup& s = channelSetup[ch - 1];
        const StripPaths paths(StripKind::channel, ch);
        const QString base = paths.base + QLatin1Char('/');
        setStrip(StripKind::channel, ch, s.name, s.color, s.fader);
        setInitial(paths.pan, s.pan);
        setInitial(headampIndexAddress(ch), std::int32_t(s.headamp));
        if (s.headamp >= 0) {
            setInitial(headampAddress(s.headamp, "gain"),
                       wire(Processing::headampGain(), s.gainDB));
            setInitial(headampAddress(s.headamp, "phantom"), choice(s.phantom ? 1 : 0));
        }
        if (*s.name == '\0') continue;

        // Monitor mixes get what their players ask for; vocals and snare go to the effects.
        for (int b = 1; b <= 6; ++b) {
            const bool wanted = (ch + b) % 3 != 0 || (b == 5 && ch >= 16 && ch <= 19);
            if (wanted) setInitial(paths.send(b), 0.45f + 0.1f * float((ch * 7 + b) % 4));
        }
        const bool voice = ch >= 16 && ch <= 19;
        if (voice || ch == 2) {
            setInitial(paths.send(9), voice ? 0.62f : 0.55f);
            setInitial(paths.send(11), voice ? 0.5f : 0.0f);
        }
        setInitial(paths.send(14), s.fader);
        setInitial(paths.send(15), s.fader);

        // Low cut on everything but kick and bass.
        if (ch != 1 && ch != 9 && ch != 10) {
            setInitial(base + QStringLiteral("preamp/hpon"), choice(1));
            setInitial(base + QStringLiteral("preamp/hpf"),
                       wire(Processing::lowCutFreq(), voice ? 120.0f : 90.0f));
        }
        if (ch <= 6) { // drums: gated
            setInitial(base + QStringLiteral("gate/on"), choice(1));
            setInitial(base + QStringLiteral("gate/thr"),
                       wire(Processing::gateThreshold(), -42.0f + ch));
            setInitial(base + QStringLiteral("gate/range"), wire(Processing::gateRange(), 40.0f));
        }
        if (ch == 1 || ch == 2 || (ch >= 9 && ch <= 10) || (ch >= 16 && ch <= 23)) {
            setInitial(base + QStringLiteral("dyn/on"), choice(1));
            setInitial(base + QStringLiteral("dyn/thr"),
                       wire(Processing::dynThreshold(), voice ? -18.0f : -12.0f));
            setInitial(base + QStringLiteral("dyn/ratio"), choice(voice ? 5 : 6));
            setInitial(base + QStringLiteral("dyn/mgain"), wire(Processing::dynGain(), 4.0f));
            setInitial(base + QStringLiteral("dyn/attack"), wire(Processing::dynAttack(), 15.0f));
        }
        // A little EQ that tells instruments apart on the graph.
        const float g1 = ch == 1 ? 5.0f : (voice ? -2.0f : 0.0f);
        const float g2 = ch <= 6 ? -6.0f : (voice ? -3.0f : -1.5f);
        const float g3 = voice ? 3.0f : (ch == 2 ? 4.0f : 1.0f);
        const float g4 = ch == 3 || ch == 7 || ch == 8 ? 3.0f : -1.0f;
        const Processing::Band b1 = Processing::band(1, 4), b2 = Processing::band(2, 4),
                               b3 = Processing::band(3, 4), b4 = Processing::band(4, 4);
        setInitial(base + b1.gain.key, wire(b1.gain, g1));
        setInitial(base + b2.gain.key, wire(b2.gain, g2));
        setInitial(base + b2.freq.key, wire(b2.freq, ch <= 6 ? 350.0f : 320.0f));
        setInitial(base + b2.q.key, wire(b2.q, 2.5f));
        setInitial(base + b3.gain.key, wire(b3.gain, g3));
        setInitial(base + b4.gain.key, wire(b4.gain, g4));
        if (ch == 16) setInitial(base + QStringLiteral("delay/on"), choice(1));
    }
    // The host's microphone waits muted; the spare split is off.
    setInitial(StripPaths(StripKind::channel, 24).on, std::int32_t(0));
    setInitial(StripPaths(StripKind::channel, 27).on, std::int32_t(0));

    for (int n = 1; n <= 8; ++n) {
        setStrip(StripKind::auxIn, n, auxSetup[n - 1].name, auxSetup[n - 1].color,
                 auxSetup[n - 1].fader);
        setStrip(StripKind::fxReturn, n, fxSetup[n - 1].name, fxSetup[n - 1].color,
                 fxSetup[n - 1].fader);
        setStrip(StripKind::dca, n, dcaSetup[n - 1].name, dcaSetup[n - 1].color,
                 dcaSetup[n - 1].fader);
        // Stereo pairs sit left and right.
        const float side = n % 2 == 1 ? 0.0f : 1.0f;
        if (n <= 2) setInitial(StripPaths(StripKind::auxIn, n).pan, side);
        setInitial(StripPaths(StripKind::fxReturn, n).pan, side);
    }
    setInitial(StripPaths(StripKind::auxIn, 3).on, std::int32_t(0));
    for (int n = 1; n <= 16; ++n)
        setStrip(StripKind::bus, n, busSetup[n - 1].name, busSetup[n - 1].color,
                 busSetup[n - 1].fader);
    for (int n = 1; n <= 6; ++n)
        setStrip(StripKind::matrix, n, matrixSetup[n - 1].name, matrixSetup[n - 1].color,
                 matrixSetup[n - 1].fader);
    setStrip(StripKind::main, 1, "PA", 7, 0.75f);
    setStrip(StripKind::mono, 1, "Sub", 4, 0.7f);

    setInitial(muteGroupAddress(6), std::int32_t(1));
    for (std::size_t i = 0; i < sceneSlotNumbers.size(); ++i)
        setInitial(sceneNameAddress(sceneSlotNumbers[i]), QString::fromUtf8(sceneNames[i]));
}

void SimConsole::buildScenes() {
    // What a scene stores here: the names, faders and on states of the input strips and the
    // main fader. Slot 0 is the state the console starts in.
    std::vector<QString> stored;
    for (StripKind kind : {StripKind::channel, StripKind::auxIn, StripKind::fxReturn}) {
        for (int n = 1; n <= count(kind); ++n) {
            const StripPaths paths(kind, n);
            stored.insert(stored.end(), {paths.name, paths.fader, paths.on});
        }
    }
    stored.push_back(StripPaths(StripKind::main, 1).fader);

    for (std::size_t i = 0; i < sceneSlotNumbers.size(); ++i) {
        const int slot = sceneSlotNumbers[i];
        Scene scene{QString::fromUtf8(sceneNames[i]), {}};
        for (const QString& address : stored)
            scene.values.emplace_back(address, m_values.value(address).value);

        auto set = [&](const QString& address, OSCArgument v) {
            for (auto& [a, value] : scene.values) {
                if (a == address) value = *quantize(m_values.value(address).rule, v);
            }
        };
        auto channel = [](int n) { return StripPaths(StripKind::channel, n); };
        if (slot != 0) {
            // Every song moves the faders a little.
            for (int ch = 1; ch <= 23; ++ch) {
                const float base = channelSetup[ch - 1].fader;
                set(channel(ch).fader, base + 0.02f * float((slot * 7 + ch * 3) % 9 - 4));
            }
        }
        switch (slot) {
        case 1: // walk-in: only playback
            for (int ch = 1; ch <= 28; ++ch)
                set(channel(ch).on, std::int32_t(0));
            set(StripPaths(StripKind::auxIn, 1).fader, 0.7f);
            set(StripPaths(StripKind::auxIn, 2).fader, 0.7f);
            break;
        case 5: // acoustic set: no drums, other guitars
            for (int ch = 1; ch <= 8; ++ch)
                set(channel(ch).on, std::int32_t(0));
            set(channel(11).name, QStringLiteral("Nylon Gtr"));
            set(channel(12).name, QStringLiteral("Mandolin"));
            set(channel(15).name, QStringLiteral("Accordion"));
            break;
        case 6: // speech: band off, speakers up
            for (int ch = 1; ch <= 22; ++ch)
                set(channel(ch).on, std::int32_t(0));
            set(channel(24).on, std::int32_t(1));
            set(channel(24).fader, 0.75f);
            set(channel(24).name, QStringLiteral("Speaker"));
            break;
        case 4:
            set(channel(20).name, QStringLiteral("Flute"));
            break;
        case 20: // changeover: everything down
            for (int ch = 1; ch <= channelCount; ++ch)
                set(channel(ch).fader, 0.0f);
            break;
        default:
            break;
        }
        m_scenes.emplace(slot, std::move(scene));
    }
}

bool SimConsole::contains(const QString& address) const {
    return m_values.contains(address);
}

std::optional<OSCArgument> SimConsole::value(const QString& address) const {
    auto it = m_values.constFind(address);
    if (it == m_values.constEnd()) return std::nullopt;
    return it->value;
}

std::optional<OSCArgument> SimConsole::quantize(const Rule& rule, const OSCArgument& argument) {
    using T = Rule::Type;
    switch (rule.type) {
    case T::Text: {
        auto text = argument.stringValue();
        if (!text) return std::nullopt;
        return text->left(rule.max);
    }
    case T::Switch: {
        auto v = argument.intValue();
        if (!v) return std::nullopt;
        return std::int32_t(*v != 0 ? 1 : 0);
    }
    case T::Integer: {
        auto v = argument.intValue();
        if (!v || *v < rule.min || *v > rule.max) return std::nullopt;
        return std::int32_t(*v);
    }
    case T::Fader: {
        auto v = argument.floatValue();
        if (!v || std::isnan(*v)) return std::nullopt;
        return X32Level::quantize(std::clamp(*v, 0.0f, 1.0f));
    }
    case T::Stepped: {
        auto v = argument.floatValue();
        if (!v || std::isnan(*v)) return std::nullopt;
        const float n = float(rule.steps - 1);
        return std::round(std::clamp(*v, 0.0f, 1.0f) * n) / n;
    }
    case T::Parameter: {
        const ProcParam& p = *rule.param;
        if (p.isChoice()) {
            auto v = argument.intValue();
            if (!v) return std::nullopt;
            return std::int32_t(std::lround(p.quantize(
                float(std::clamp<std::int64_t>(*v, -1, std::int64_t(p.choices().size()))))));
        }
        auto v = argument.floatValue();
        if (!v || std::isnan(*v)) return std::nullopt;
        return p.quantize(*v);
    }
    }
    return std::nullopt;
}

std::optional<OSCArgument> SimConsole::store(const QString& address, const OSCArgument& argument,
                                             bool fromConsole) {
    auto it = m_values.find(address);
    if (it == m_values.end() || (it->rule.readOnly && !fromConsole)) return std::nullopt;
    auto stored = quantize(it->rule, argument);
    if (!stored) return std::nullopt;
    it->value = *stored;
    return stored;
}

std::optional<OSCArgument> SimConsole::write(const QString& address, const OSCArgument& argument) {
    return store(address, argument, false);
}

std::optional<OSCArgument> SimConsole::setOnConsole(const QString& address,
                                                    const OSCArgument& argument) {
    return store(address, argument, true);
}

std::vector<OSCMessage> SimConsole::clearSolos() {
    std::vector<OSCMessage> changes;
    for (int i = 1; i <= 80; ++i) {
        const QString address = QStringLiteral("/-stat/solosw/%1").arg(i, 2, 10, QLatin1Char('0'));
        auto it = m_values.find(address);
        if (it != m_values.end() && it->value.intValue().value_or(0) != 0) {
            it->value = std::int32_t(0);
            changes.emplace_back(address, std::vector<OSCArgument>{std::int32_t(0)});
        }
    }
    return changes;
}

std::optional<std::vector<OSCMessage>> SimConsole::recallScene(int slot) {
    auto scene = m_scenes.find(slot);
    if (scene == m_scenes.end()) return std::nullopt;
    std::vector<OSCMessage> changes;
    for (const auto& [address, value] : scene->second.values) {
        auto it = m_values.find(address);
        if (it != m_values.end() && !(it->value == value)) {
            it->value = value;
            changes.emplace_back(address, std::vector<OSCArgument>{value});
        }
    }
    m_values[currentScene].value = std::int32_t(slot);
    changes.emplace_back(currentScene, std::vector<OSCArgument>{std::int32_t(slot)});
    return changes;
}

OSCMessage SimConsole::randomChange(std::mt19937& random) {
    std::uniform_int_distribution<int> pickChannel(1, 23);
    std::uniform_int_distribution<int> pickAction(0, 9);
    const StripPaths paths(StripKind::channel, pickChannel(random));
    const int action = pickAction(random);
    OSCArgument target = 0.0f;
    QString address;
    if (action < 6) { // mostly faders, moved a few dB
        address = paths.fader;
        std::uniform_real_distribution<float> nudge(-0.06f, 0.06f);
        const float now = floatAt(address);
        target = std::clamp(now + nudge(random), 0.3f, 0.85f);
    } else if (action < 8) {
        address = paths.on;
        target = std::int32_t(intAt(address) != 0 ? 0 : 1);
    } else {
        address = paths.pan;
        std::uniform_real_distribution<float> pan(0.0f, 1.0f);
        target = pan(random);
    }
    const std::optional<OSCArgument> stored = setOnConsole(address, target);
    return OSCMessage(address, {stored.value_or(target)});
}

float SimConsole::floatAt(const QString& address) const {
    return m_values.value(address).value.floatValue().value_or(0.0f);
}

int SimConsole::intAt(const QString& address) const {
    return int(m_values.value(address).value.intValue().value_or(0));
}

int SimConsole::selection() const {
    return intAt(selectionAddress);
}

std::vector<float> SimConsole::selectionEQResponse() const {
    // Console numbering 0–79 is the solo numbering less one.
    const int number = selection() + 1;
    for (StripKind kind : allStripKinds) {
        for (int n = 1; n <= count(kind); ++n) {
            if (soloIndex(kind, n) != number) continue;
            if (!hasProcessing(kind)) return {};
            const QString base = basePath(kind, n) + QLatin1Char('/');
            const EQMath::ValueOf value = [&](const ProcParam& p) {
                const auto v = m_values.constFind(base + p.key);
                return v == m_values.constEnd() ? p.defaultValue
                                                : v->value.floatValue().value_or(p.defaultValue);
            };
            std::vector<float> response(SimMeters::rtaBands);
            for (int i = 0; i < SimMeters::rtaBands; ++i)
                response[i] =
                    float(EQMath::total(EQMath::rtaFrequency(i), kind, true, true, value));
            return response;
        }
    }
    return {};
}

SimMix SimConsole::mix() const {
    SimMix mix;
    auto gain = [&](const std::pair<QString, QString>& faderAndOn) {
        return intAt(faderAndOn.second) ? linearGain(floatAt(faderAndOn.first)) : 0.0f;
    };
    for (int i = 0; i < SimMix::inputs; ++i) {
        const MixAddresses& a = m_inputAddresses[i];
        mix.hasSource[i] =
            !m_values.value(a.name).value.stringValue().value_or(QString()).isEmpty();
        mix.channelGain[i] = gain({a.fader, a.on});
        mix.pan[i] = floatAt(a.pan);
        for (int b = 0; b < SimMix::buses; ++b)
            mix.sendGain[i][b] = linearGain(floatAt(a.sends[b]));
    }
    for (int b = 0; b < SimMix::buses; ++b)
        mix.busGain[b] = gain(m_busAddresses[b]);
    for (int m = 0; m < SimMix::matrices; ++m)
        mix.matrixGain[m] = gain(m_matrixAddresses[m]);
    mix.mainGain = gain(m_mainAddresses);
    mix.monoGain = gain(m_monoAddresses);
    return mix;
}

} // namespace x32
