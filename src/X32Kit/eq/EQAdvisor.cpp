#include "X32Kit/eq/EQAdvisor.h"

#include "X32Kit/model/EQMath.h"
#include "X32Kit/model/Format.h"
#include "X32Kit/model/Processing.h"

#include <QStringList>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace x32::EQAdvisor {

using namespace Qt::StringLiterals;

using detail::CurvePoint;
using detail::PresetBand;
using detail::Profile;

namespace {

// ---- Name detection ---------------------------------------------------------------------------

struct Rule {
    Instrument instrument;
    std::vector<QLatin1String> keywords;
};

// Searched in order; the first pair with a matching keyword wins, and within a pair the keywords
// are tried in order. femaleVocal precedes maleVocal because "female" contains "male".
const std::vector<Rule>& rules() {
    static const std::vector<Rule> table = {
        {Instrument::kick, {"kick"_L1, "kik"_L1, "bd"_L1, "bassdrum"_L1}},
        {Instrument::snare, {"snare"_L1, "sn"_L1, "snr"_L1, "sd"_L1}},
        {Instrument::hiHat, {"hat"_L1, "hats"_L1, "hh"_L1, "hihat"_L1}},
        {Instrument::tom, {"tom"_L1, "toms"_L1, "rack"_L1, "floor"_L1, "ft"_L1}},
        {Instrument::overheads,
         {"oh"_L1, "ohs"_L1, "ovh"_L1, "overhead"_L1, "cymbal"_L1, "ride"_L1, "crash"_L1,
          "room"_L1}},
        {Instrument::bass, {"bass"_L1}},
        {Instrument::acousticGuitar,
         {"ag"_L1, "ac"_L1, "acc"_L1, "acoustic"_L1, "acou"_L1, "uke"_L1, "ukulele"_L1}},
        {Instrument::electricGuitar, {"gtr"_L1, "guitar"_L1, "eg"_L1, "egtr"_L1, "elec"_L1}},
        {Instrument::keys,
         {"keys"_L1, "key"_L1, "kbd"_L1, "piano"_L1, "pno"_L1, "organ"_L1, "synth"_L1, "rhodes"_L1,
          "wurli"_L1, "pad"_L1}},
        {Instrument::horns,
         {"sax"_L1, "trumpet"_L1, "tpt"_L1, "trombone"_L1, "tbn"_L1, "horn"_L1, "brass"_L1,
          "flute"_L1, "clarinet"_L1, "tuba"_L1}},
        {Instrument::strings,
         {"violin"_L1, "vln"_L1, "viola"_L1, "cello"_L1, "strings"_L1, "fiddle"_L1}},
        {Instrument::femaleVocal, {"female"_L1, "fem"_L1, "girl"_L1, "alto"_L1, "soprano"_L1}},
        {Instrument::maleVocal, {"male"_L1, "tenor"_L1, "baritone"_L1}},
        {Instrument::speech,
         {"speech"_L1, "pastor"_L1, "mc"_L1, "host"_L1, "talk"_L1, "announce"_L1, "pulpit"_L1,
          "podium"_L1, "lectern"_L1, "preach"_L1, "sermon"_L1, "emcee"_L1}},
    };
    return table;
}

// Tried only when no rule matched; they say "a voice" but not which.
const std::vector<QLatin1String>& genericVocalWords() {
    static const std::vector<QLatin1String> words = {
        "vox"_L1, "vocal"_L1, "voc"_L1,  "vx"_L1,   "bv"_L1,   "bvs"_L1,
        "bgv"_L1, "choir"_L1, "sing"_L1, "lead"_L1, "harm"_L1,
    };
    return words;
}

char32_t firstCodePoint(QStringView text) {
    if (text.size() >= 2 && text[0].isHighSurrogate() && text[1].isLowSurrogate())
        return QChar::surrogateToUcs4(text[0], text[1]);
    return text[0].unicode();
}

// A keyword only matches whole user-perceived characters: "u" must not match the start of "û"
// written as u + combining circumflex.
bool isCharacterBoundary(const QString& text, qsizetype position) {
    if (position <= 0 || position >= text.size()) return true;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    finder.setPosition(position);
    return finder.isAtBoundary();
}

struct NameTokens {
    QStringList tokens;
    QString joined;
};

// Tokens are maximal runs of letters; a character (grapheme cluster) counts as a letter when its
// first code point has the Unicode letter property, so accents stay inside their token.
NameTokens tokenise(const QString& name) {
    // Lower-casing may decompose (İ gives i + combining dot); NFC makes equivalent spellings equal.
    const QString text = name.toLower().normalized(QString::NormalizationForm_C);
    NameTokens out;
    QString current;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    for (qsizetype end = finder.toNextBoundary(); end > start; end = finder.toNextBoundary()) {
        const QStringView character = QStringView(text).mid(start, end - start);
        if (QChar::isLetter(firstCodePoint(character))) {
            current += character;
        } else if (!current.isEmpty()) {
            out.tokens.append(current);
            current.clear();
        }
        start = end;
    }
    if (!current.isEmpty()) out.tokens.append(current);
    out.joined = out.tokens.join(QString());
    return out;
}

bool containsWholeCharacters(const QString& text, QLatin1String keyword) {
    for (qsizetype at = text.indexOf(keyword); at >= 0; at = text.indexOf(keyword, at + 1))
        if (isCharacterBoundary(text, at) && isCharacterBoundary(text, at + keyword.size()))
            return true;
    return false;
}

// Short keywords ("sn", "oh", "mc") must be a whole token; longer ones may begin a token
// ("kicks") or stand anywhere in the joined name ("bass drum" gives "bassdrum").
bool matches(const NameTokens& name, QLatin1String keyword) {
    if (keyword.size() <= 3) return name.tokens.contains(keyword);
    for (const QString& token : name.tokens)
        if (token.startsWith(keyword) && isCharacterBoundary(token, keyword.size())) return true;
    return containsWholeCharacters(name.joined, keyword);
}

// ---- Profiles ----------------------------------------------------------------------------------

using enum EQBandType;

constexpr CurvePoint kickCurve[] = {{30, -8},    {50, 0},     {80, 0},     {150, -4},
                                    {300, -10},  {500, -12},  {1000, -14}, {3000, -10},
                                    {5000, -12}, {10000, -20}};
constexpr CurvePoint snareCurve[] = {{60, -20}, {100, -10}, {180, 0},   {250, -1},  {500, -6},
                                     {900, -8}, {2000, -5}, {4000, -4}, {8000, -8}, {12000, -14}};
constexpr CurvePoint tomCurve[] = {{50, -10},  {90, 0},     {150, 0},    {300, -6},
                                   {600, -10}, {1500, -12}, {4000, -10}, {8000, -18}};
constexpr CurvePoint hiHatCurve[] = {{150, -30}, {300, -20}, {800, -12},  {2000, -6},
                                     {5000, 0},  {8000, 0},  {12000, -3}, {16000, -8}};
constexpr CurvePoint overheadsCurve[] = {{100, -12}, {200, -6},  {400, -6},   {1000, -6},
                                         {3000, -4}, {6000, -3}, {10000, -3}, {14000, -6}};
constexpr CurvePoint bassCurve[] = {{35, -6},   {50, 0},     {100, 0},    {200, -3},  {400, -9},
                                    {800, -10}, {1500, -14}, {3000, -18}, {6000, -28}};
constexpr CurvePoint electricGuitarCurve[] = {{80, -14},  {120, -6},   {250, -2},
                                              {500, 0},   {1000, 0},   {2500, -2},
                                              {4000, -6}, {6000, -14}, {10000, -26}};
constexpr CurvePoint acousticGuitarCurve[] = {{80, -16},  {120, -8},   {250, -3},
                                              {500, -2},  {1000, -3},  {3000, -4},
                                              {6000, -6}, {10000, -9}, {14000, -14}};
constexpr CurvePoint keysCurve[] = {{40, -8},   {80, -3},   {200, 0},   {500, -1},
                                    {1000, -2}, {3000, -5}, {6000, -8}, {12000, -14}};
constexpr CurvePoint maleVocalCurve[] = {{80, -18},   {120, -6},   {200, 0},   {400, -2},
                                         {800, -4},   {1500, -6},  {3000, -6}, {5000, -9},
                                         {8000, -13}, {12000, -16}};
constexpr CurvePoint femaleVocalCurve[] = {{120, -18},   {180, -8},   {300, 0},   {500, -1},
                                           {1000, -3},   {2000, -5},  {3500, -5}, {6000, -9},
                                           {10000, -13}, {14000, -16}};
constexpr CurvePoint speechCurve[] = {{100, -18}, {150, -8},  {250, -2},  {500, 0},    {1000, -1},
                                      {2000, -2}, {3500, -3}, {6000, -9}, {10000, -16}};
constexpr CurvePoint hornsCurve[] = {{100, -14}, {200, -4},  {500, 0},    {1000, 0},
                                     {2500, -2}, {5000, -8}, {10000, -16}};
constexpr CurvePoint stringsCurve[] = {{80, -12},  {200, -3},  {500, 0},    {1000, -1},
                                       {3000, -4}, {6000, -7}, {12000, -14}};

constexpr PresetBand kickPresets[] = {
    {lowShelf, 60, 3, 2}, {peq, 380, -5, 2}, {peq, 3500, 3, 1.4f}, {highShelf, 10000, -3, 2}};
constexpr PresetBand snarePresets[] = {
    {peq, 200, 2, 1.4f}, {peq, 600, -3, 3}, {peq, 4000, 3, 1.4f}, {highShelf, 10000, 1.5f, 2}};
constexpr PresetBand tomPresets[] = {
    {peq, 100, 2, 1.4f}, {peq, 450, -4, 2}, {peq, 4000, 2, 1.4f}, {highShelf, 10000, -3, 2}};
constexpr PresetBand hiHatPresets[] = {
    {peq, 400, -3, 1}, {peq, 1000, -2, 2}, {peq, 6000, 1.5f, 1}, {highShelf, 12000, 2, 2}};
constexpr PresetBand overheadsPresets[] = {
    {peq, 250, -2, 1}, {peq, 450, -3, 2}, {peq, 3000, 1, 1}, {highShelf, 10000, 2.5f, 2}};
constexpr PresetBand bassPresets[] = {
    {lowShelf, 80, 2, 2}, {peq, 250, -3, 1.4f}, {peq, 800, 2, 1.4f}, {highShelf, 5000, -4, 2}};
constexpr PresetBand electricGuitarPresets[] = {
    {peq, 120, -2, 1}, {peq, 300, -2.5f, 1.4f}, {peq, 2500, 2, 1.4f}, {highShelf, 7000, -4, 2}};
constexpr PresetBand acousticGuitarPresets[] = {{peq, 180, -3, 1.4f},
                                                {peq, 800, -1.5f, 2},
                                                {peq, 3000, 1.5f, 1.4f},
                                                {highShelf, 10000, 2.5f, 2}};
constexpr PresetBand keysPresets[] = {
    {peq, 250, -2, 1}, {peq, 700, -1.5f, 2}, {peq, 3000, 1.5f, 1}, {highShelf, 10000, 1.5f, 2}};
constexpr PresetBand maleVocalPresets[] = {
    {peq, 200, -1.5f, 1}, {peq, 350, -3, 2}, {peq, 3000, 2.5f, 1.4f}, {highShelf, 10000, 2, 2}};
constexpr PresetBand femaleVocalPresets[] = {
    {peq, 250, -1.5f, 1}, {peq, 450, -2.5f, 2}, {peq, 3500, 2, 1.4f}, {highShelf, 12000, 2, 2}};
constexpr PresetBand speechPresets[] = {
    {peq, 250, -3, 1.4f}, {peq, 800, -1, 2}, {peq, 3000, 3, 1}, {highShelf, 8000, -1, 2}};
constexpr PresetBand hornsPresets[] = {
    {peq, 250, -2, 1}, {peq, 800, -1.5f, 2}, {peq, 2500, 1.5f, 1.4f}, {highShelf, 9000, -2, 2}};
constexpr PresetBand stringsPresets[] = {
    {peq, 250, -2, 1}, {peq, 1000, -1, 2}, {peq, 3000, 1.5f, 1.4f}, {highShelf, 10000, 1.5f, 2}};

// Indexed by the enumeration's value.
constexpr std::array<Profile, allInstruments.size()> profiles = {{
    {30, 30, 10000, kickCurve, kickPresets},
    {80, 80, 14000, snareCurve, snarePresets},
    {60, 60, 10000, tomCurve, tomPresets},
    {250, 250, 16000, hiHatCurve, hiHatPresets},
    {120, 120, 16000, overheadsCurve, overheadsPresets},
    {35, 40, 6000, bassCurve, bassPresets},
    {90, 90, 8000, electricGuitarCurve, electricGuitarPresets},
    {100, 100, 15000, acousticGuitarCurve, acousticGuitarPresets},
    {40, 50, 14000, keysCurve, keysPresets},
    {90, 100, 14000, maleVocalCurve, maleVocalPresets},
    {130, 140, 15000, femaleVocalCurve, femaleVocalPresets},
    {110, 120, 10000, speechCurve, speechPresets},
    {100, 120, 12000, hornsCurve, hornsPresets},
    {80, 100, 14000, stringsCurve, stringsPresets},
}};

// ---- Suggestions -------------------------------------------------------------------------------

constexpr int bins = EQMath::rtaBins;
// Bin numbers are ints: neighbours are found by subtracting, and every use is range-checked first.
constexpr std::size_t at(int bin) {
    return static_cast<std::size_t>(bin);
}

struct Move {
    EQBandType type;
    double f;
    double g;
    double q;
    // A narrow notch on a resonance rather than a broad correction.
    bool resonance;
};

QString describe(const Move& move, const Processing::Band& band) {
    // The frequency the console will get, not the one computed.
    const QString frequency = band.freq.format(band.freq.wire(static_cast<float>(move.f)));
    const QString amount = cFormat("%.1f dB", std::abs(move.g));
    const QString why =
        move.resonance ? QStringLiteral("ringing") : detail::reason(move.f, move.g < 0);
    const QString sign = move.g < 0 ? QStringLiteral("\u2212") : QStringLiteral("+");
    switch (move.type) {
    case highShelf:
        return u"High shelf "_s + sign + amount + u" above "_s + frequency + u": "_s + why;
    case lowShelf:
        return u"Low shelf "_s + sign + amount + u" below "_s + frequency + u": "_s + why;
    default:
        return (move.g < 0 ? u"Cut "_s : u"Boost "_s) + amount + u" at "_s + frequency + u": "_s +
               why;
    }
}

EQSuggestion build(Instrument instrument, StripKind kind, const Profile& profile,
                   std::vector<Move> moves, bool measured) {
    EQSuggestion suggestion;
    suggestion.instrument = instrument;
    suggestion.measured = measured;
    suggestion.values.insert(Processing::eqOn().key, 1);

    // Only channels have the preamp low cut; aux inputs have a preamp without one.
    if (kind == StripKind::channel) {
        const ProcParam& lowCutFreq = Processing::lowCutFreq();
        const float wire = lowCutFreq.wire(profile.lowCut);
        suggestion.values.insert(Processing::lowCutOn().key, 1);
        suggestion.values.insert(lowCutFreq.key, wire);
        suggestion.notes.append(u"Low cut at "_s + lowCutFreq.format(wire));
    }

    const QList<Processing::Band> bands = Processing::bands(kind);
    const bool anyMoves = !moves.empty();
    if (moves.size() > static_cast<std::size_t>(bands.size()))
        moves.resize(static_cast<std::size_t>(bands.size()));
    std::stable_sort(moves.begin(), moves.end(),
                     [](const Move& a, const Move& b) { return a.f < b.f; });

    for (qsizetype i = 0; i < bands.size(); ++i) {
        const Processing::Band& band = bands[i];
        if (static_cast<std::size_t>(i) < moves.size()) {
            const Move& move = moves[static_cast<std::size_t>(i)];
            suggestion.values.insert(band.type.key, static_cast<float>(move.type));
            suggestion.values.insert(band.freq.key, band.freq.wire(static_cast<float>(move.f)));
            suggestion.values.insert(
                band.gain.key, band.gain.wire(static_cast<float>(std::clamp(move.g, -15.0, 15.0))));
            suggestion.values.insert(
                band.q.key, band.q.wire(static_cast<float>(std::clamp(move.q, 0.3, 10.0))));
            suggestion.notes.append(describe(move, band));
        } else {
            // A flat PEQ; frequency and Q stay as the strip has them.
            suggestion.values.insert(band.type.key, static_cast<float>(peq));
            suggestion.values.insert(band.gain.key, band.gain.wire(0));
        }
    }

    if (measured && !anyMoves)
        suggestion.notes.append(u"The balance is already close to a typical "_s +
                                name(instrument).toLower() + u"; no EQ moves needed."_s);
    return suggestion;
}

// Narrow peaks in the raw spectrum that stand more than 6 dB above their surroundings, loudest
// first; at most two become notches.
void addResonanceMoves(std::span<const float> spectrum, std::span<const double> frequencies,
                       const std::vector<int>& valid, std::vector<Move>& moves) {
    struct Candidate {
        int bin;
        double excess;
    };
    std::vector<Candidate> candidates;
    std::vector<double> around;
    for (int k : valid) {
        if (k < 1 || k > bins - 2 || frequencies[at(k)] < 150 || frequencies[at(k)] > 8000)
            continue;
        if (spectrum[at(k)] < spectrum[at(k - 1)] || spectrum[at(k)] < spectrum[at(k + 1)])
            continue;
        // The peak and its two neighbours would raise the local level they are compared with.
        around.clear();
        for (int n = std::max(0, k - 5); n <= std::min(bins - 1, k + 5); ++n)
            if (std::abs(n - k) >= 2) around.push_back(spectrum[at(n)]);
        const double excess = spectrum[at(k)] - detail::median(around);
        if (excess > 6) candidates.push_back({k, excess});
    }
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& a, const Candidate& b) { return a.excess > b.excess; });
    for (std::size_t c = 0; c < std::min<std::size_t>(2, candidates.size()); ++c)
        moves.push_back({peq, frequencies[at(candidates[c].bin)],
                         -std::min(0.8 * candidates[c].excess, 8.0), 5, true});
}

// Broad corrections, largest first, each one taken out of the remaining correction before the
// next is chosen.
void addBroadMoves(std::span<double> correction, std::span<const double> frequencies,
                   const std::vector<int>& valid, std::size_t budget, std::vector<Move>& moves) {
    // A cut outweighs a boost of the same size: boosting what a microphone did not pick up
    // mostly raises noise and feedback.
    const auto weight = [](double c) { return c < 0 ? -c : 0.75 * c; };
    while (moves.size() < budget) {
        int p = valid.front();
        for (int k : valid)
            if (weight(correction[at(k)]) > weight(correction[at(p)])) p = k;
        const double c = correction[at(p)];
        if (std::abs(c) < 1.5) break;

        const auto belongs = [&](int n) {
            return correction[at(n)] * c > 0 && std::abs(correction[at(n)]) >= std::abs(c) / 2;
        };
        int j = p;
        while (j > 0 && belongs(j - 1))
            --j;
        int i = p;
        while (i < bins - 1 && belongs(i + 1))
            ++i;
        // One bin step per bin of the region.
        const double ratio = std::pow(2.0, (i - j + 1) * std::log2(1000.0) / (bins - 1));
        Move move{peq, frequencies[at(p)], c, detail::bandwidthQ(ratio), false};
        if (j <= valid.front() + 1 && frequencies[at(p)] < 150) {
            move.type = lowShelf;
            move.f = frequencies[at(i)];
        } else if (i >= valid.back() - 1 && frequencies[at(p)] > 6000) {
            move.type = highShelf;
            move.f = frequencies[at(j)];
        }
        moves.push_back(move);
        for (int k : valid)
            correction[at(k)] -= EQMath::response(static_cast<int>(move.type), frequencies[at(k)],
                                                  move.f, move.g, move.q);
    }
}

} // namespace

std::optional<Detection> detect(const QString& name) {
    const NameTokens tokens = tokenise(name);
    if (tokens.tokens.isEmpty()) return std::nullopt;
    for (const Rule& rule : rules())
        for (QLatin1String keyword : rule.keywords)
            if (matches(tokens, keyword))
                return Detection{rule.instrument, QString(keyword), false};
    for (QLatin1String keyword : genericVocalWords())
        if (matches(tokens, keyword))
            return Detection{Instrument::maleVocal, QString(keyword), true};
    return std::nullopt;
}

EQSuggestion startingPoint(Instrument instrument, StripKind kind) {
    const Profile& profile = detail::profile(instrument);
    std::vector<Move> moves;
    for (const PresetBand& preset : profile.presets)
        moves.push_back({preset.type, preset.f, preset.g, preset.q, false});
    return build(instrument, kind, profile, std::move(moves), false);
}

EQSuggestion suggest(Instrument instrument, StripKind kind, std::span<const float> spectrum) {
    if (spectrum.size() != static_cast<std::size_t>(bins)) return startingPoint(instrument, kind);
    const Profile& profile = detail::profile(instrument);

    std::array<double, bins> frequencies;
    for (int k = 0; k < bins; ++k)
        frequencies[at(k)] = EQMath::rtaFrequency(k);
    const QList<float> smoothed = detail::smooth(spectrum, 3);

    // Bins far below the loudest one are noise, not the instrument.
    const float floor = *std::max_element(spectrum.begin(), spectrum.end()) - 45.0f;
    std::vector<int> valid;
    for (int k = 0; k < bins; ++k)
        if (profile.analysisLow <= frequencies[at(k)] &&
            frequencies[at(k)] <= profile.analysisHigh && spectrum[at(k)] > floor)
            valid.push_back(k);
    if (valid.size() < 10) return startingPoint(instrument, kind);

    // The level offset between measurement and target is removed, so only the shape counts.
    std::array<double, bins> deviation{};
    std::vector<double> deviations;
    for (int k : valid) {
        deviation[at(k)] = smoothed[k] - detail::target(profile.curve, frequencies[at(k)]);
        deviations.push_back(deviation[at(k)]);
    }
    const double offset = detail::median(std::move(deviations));

    // Correct 70 % of the deviation; cuts up to 8 dB, boosts only up to 4 dB.
    std::array<double, bins> correction{};
    for (int k : valid)
        correction[at(k)] = std::clamp(-0.7 * (deviation[at(k)] - offset), -8.0, 4.0);

    const std::size_t budget = kind == StripKind::dca ? 0 : 4;
    std::vector<Move> moves;
    addResonanceMoves(spectrum, frequencies, valid, moves);
    addBroadMoves(correction, frequencies, valid, budget, moves);
    return build(instrument, kind, profile, std::move(moves), true);
}

std::optional<QList<float>> average(std::span<const QList<float>> frames, int minimumFrames) {
    std::array<double, bins> power{};
    int used = 0;
    for (const QList<float>& frame : frames) {
        if (frame.size() != bins || *std::max_element(frame.begin(), frame.end()) <= -60) continue;
        for (int k = 0; k < bins; ++k)
            power[at(k)] += std::pow(10.0, frame[k] / 10.0);
        ++used;
    }
    // Without a single usable frame there is nothing to average, whatever the minimum.
    if (used == 0 || used < minimumFrames) return std::nullopt;
    QList<float> result(bins);
    for (int k = 0; k < bins; ++k)
        result[k] = static_cast<float>(10 * std::log10(std::max(1e-12, power[at(k)] / used)));
    return result;
}

Instrument vocalGender(std::span<const float> spectrum) {
    double weights = 0;
    double weightedPitch = 0;
    for (std::size_t i = 0; i < spectrum.size(); ++i) {
        const double f = EQMath::rtaFrequency(static_cast<int>(i));
        if (f < 80 || f > 400) continue;
        const double w = std::pow(10.0, spectrum[i] / 10.0);
        weights += w;
        weightedPitch += w * std::log2(f);
    }
    if (weights > 0 && std::exp2(weightedPitch / weights) >= 175) return Instrument::femaleVocal;
    return Instrument::maleVocal;
}

QList<float> target(Instrument instrument) {
    const auto curve = detail::profile(instrument).curve;
    QList<float> result(bins);
    for (int k = 0; k < bins; ++k)
        result[k] = static_cast<float>(detail::target(curve, EQMath::rtaFrequency(k)));
    return result;
}

namespace detail {

const Profile& profile(Instrument instrument) {
    return profiles[static_cast<std::size_t>(instrument)];
}

double target(std::span<const CurvePoint> curve, double f) {
    if (curve.empty()) return 0;
    if (f <= curve.front().hz) return curve.front().dB;
    if (f >= curve.back().hz) return curve.back().dB;
    for (std::size_t k = 1; k < curve.size(); ++k) {
        if (curve[k].hz >= f) {
            const CurvePoint& lo = curve[k - 1];
            const CurvePoint& hi = curve[k];
            return lo.dB + (hi.dB - lo.dB) * std::log2(f / lo.hz) / std::log2(hi.hz / lo.hz);
        }
    }
    // Only a frequency that is not a number gets here.
    return curve.back().dB;
}

double bandwidthQ(double ratio) {
    return std::clamp(std::sqrt(ratio) / (ratio - 1), 0.5, 4.0);
}

QString reason(double f, bool cut) {
    struct Row {
        double below;
        const char16_t* cut;
        const char16_t* boost;
    };
    static constexpr Row rows[] = {
        {120, u"boomy", u"more weight"}, {300, u"muddy", u"warmth"},
        {700, u"boxy", u"fullness"},     {1600, u"nasal / honky", u"punch"},
        {5000, u"harsh", u"presence"},   {10000, u"brittle / sibilant", u"brightness"},
    };
    for (const Row& row : rows)
        if (f < row.below) return QString::fromUtf16(cut ? row.cut : row.boost);
    return cut ? QStringLiteral("hiss") : QStringLiteral("air");
}

QList<float> smooth(std::span<const float> values, int radius) {
    const auto count = static_cast<qsizetype>(values.size());
    QList<float> result(count);
    for (qsizetype i = 0; i < count; ++i) {
        const qsizetype from = std::max<qsizetype>(0, i - radius);
        const qsizetype to = std::min(count - 1, i + radius);
        double sum = 0;
        for (qsizetype n = from; n <= to; ++n)
            sum += values[static_cast<std::size_t>(n)];
        result[i] = static_cast<float>(sum / static_cast<double>(to - from + 1));
    }
    return result;
}

double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const std::size_t mid = values.size() / 2;
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

} // namespace detail

} // namespace x32::EQAdvisor
