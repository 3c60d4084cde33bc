#include "X32Kit/eq/EQAdvisor.h"

#include "X32Kit/model/EQMath.h"
#include "X32Kit/model/Processing.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

using namespace x32;
using namespace Qt::StringLiterals;
namespace detail = x32::EQAdvisor::detail;

namespace {

// The instrument's target curve shifted to an arbitrary level: the measurement of an instrument
// that already sounds as it should.
QList<float> onTarget(Instrument instrument, float level = -23.5f) {
    QList<float> spectrum = EQAdvisor::target(instrument);
    for (float& v : spectrum)
        v += level;
    return spectrum;
}

int binAt(double hz) {
    return static_cast<int>(std::lround(99 * std::log(hz / 20) / std::log(1000.0)));
}

void raise(QList<float>& spectrum, int from, int to, float dB) {
    for (int k = from; k <= to; ++k)
        spectrum[k] += dB;
}

// One band of a suggestion in real units; frequency and Q are absent when the suggestion leaves
// them alone.
struct BandView {
    int type = -1;
    double gain = 0;
    std::optional<double> f;
    std::optional<double> q;
};

std::vector<BandView> bandsOf(const EQSuggestion& suggestion, StripKind kind) {
    std::vector<BandView> out;
    for (const Processing::Band& band : Processing::bands(kind)) {
        BandView view;
        view.type = static_cast<int>(suggestion.values.value(band.type.key, -1));
        view.gain = band.gain.real(suggestion.values.value(band.gain.key, NAN));
        if (suggestion.values.contains(band.freq.key))
            view.f = band.freq.real(suggestion.values.value(band.freq.key));
        if (suggestion.values.contains(band.q.key))
            view.q = band.q.real(suggestion.values.value(band.q.key));
        out.push_back(view);
    }
    return out;
}

int countMoves(const std::vector<BandView>& bands) {
    int moves = 0;
    for (const BandView& band : bands)
        moves += band.f.has_value() ? 1 : 0;
    return moves;
}

struct DetectCase {
    const char* name; // UTF-8
    std::optional<Instrument> instrument;
    const char* matched;
    bool generic;
};

} // namespace

TEST(Instrument, IdentifiersNamesAndVocalFlag) {
    EXPECT_EQ(allInstruments.size(), 14u);
    EXPECT_EQ(allInstruments.front(), Instrument::kick);
    EXPECT_EQ(allInstruments.back(), Instrument::strings);
    for (Instrument instrument : allInstruments) {
        EXPECT_EQ(parseInstrument(identifier(instrument)), instrument);
        EXPECT_EQ(isVocal(instrument),
                  instrument == Instrument::maleVocal || instrument == Instrument::femaleVocal);
    }
    EXPECT_EQ(identifier(Instrument::hiHat), QStringLiteral("hiHat"));
    EXPECT_EQ(name(Instrument::hiHat), QStringLiteral("Hi-Hat"));
    EXPECT_EQ(name(Instrument::overheads), QStringLiteral("Overheads / Cymbals"));
    EXPECT_EQ(name(Instrument::keys), QStringLiteral("Keys / Piano"));
    EXPECT_FALSE(isVocal(Instrument::speech));
    EXPECT_EQ(parseInstrument(u"hihat"), std::nullopt);
    EXPECT_EQ(parseInstrument(u"Kick"), std::nullopt);
    EXPECT_EQ(parseInstrument(u""), std::nullopt);
}

TEST(EQAdvisorDetect, NamesEngineersUse) {
    using I = Instrument;
    const DetectCase cases[] = {
        {"Kick In", I::kick, "kick", false},
        {"Kick 1", I::kick, "kick", false},
        {"BD", I::kick, "bd", false},
        {"Bass Drum", I::kick, "bassdrum", false},
        {"Bass DI", I::bass, "bass", false},
        {"SN Top", I::snare, "sn", false},
        {"HiHat", I::hiHat, "hihat", false},
        {"Hi Hat", I::hiHat, "hat", false},
        {"Floor Tom", I::tom, "tom", false},
        {"OH L", I::overheads, "oh", false},
        {"OH-L", I::overheads, "oh", false},
        {"Ac Gtr", I::acousticGuitar, "ac", false},
        {"Gtr 2", I::electricGuitar, "gtr", false},
        {"Electric Guitar", I::electricGuitar, "guitar", false},
        {"Keys L", I::keys, "keys", false},
        {"Female Vox", I::femaleVocal, "female", false},
        {"Male", I::maleVocal, "male", false},
        {"Lead Vox", I::maleVocal, "vox", true},
        {"BVs 2", I::maleVocal, "bvs", true},
        {"Pastor", I::speech, "pastor", false},
        {"MC", I::speech, "mc", false},
        {"KICKS", I::kick, "kick", false},     // a long keyword may begin a token
        {"\u212AICK", I::kick, "kick", false}, // KELVIN SIGN lower-cases to k
        {"Mic", std::nullopt, "", false},      // short keywords need a whole token
        {"Keyboard", std::nullopt, "", false},
        {"Fl\u00fbte", std::nullopt, "", false},  // û is a letter of the token
        {"Flu\u0302te", std::nullopt, "", false}, // the same, decomposed
        {"Bass\u0332", std::nullopt, "", false},  // s + combining low line is not an s
        {"", std::nullopt, "", false},
        {"12 - 3", std::nullopt, "", false},
    };
    for (const DetectCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto detection = EQAdvisor::detect(QString::fromUtf8(c.name));
        if (!c.instrument) {
            EXPECT_EQ(detection, std::nullopt);
            continue;
        }
        ASSERT_TRUE(detection.has_value());
        EXPECT_EQ(detection->instrument, *c.instrument);
        EXPECT_EQ(detection->matched, QString::fromUtf8(c.matched));
        EXPECT_EQ(detection->isGenericVocal, c.generic);
    }
}

TEST(EQAdvisorTarget, InterpolatesInLogFrequencyAndHoldsTheEnds) {
    const auto curve = detail::profile(Instrument::kick).curve;
    EXPECT_DOUBLE_EQ(detail::target(curve, 20), -8);
    EXPECT_DOUBLE_EQ(detail::target(curve, 30), -8);
    EXPECT_DOUBLE_EQ(detail::target(curve, 65), 0);
    EXPECT_NEAR(detail::target(curve, 212.13), -7, 1e-4);
    EXPECT_NEAR(detail::target(curve, 40), -8 + 8 * std::log2(40.0 / 30) / std::log2(50.0 / 30),
                1e-12);
    EXPECT_DOUBLE_EQ(detail::target(curve, 20000), -20);
    EXPECT_DOUBLE_EQ(detail::target({}, 1000), 0);
}

TEST(EQAdvisorTarget, SamplesTheCurveAtTheAnalyserBins) {
    const QList<float> kick = EQAdvisor::target(Instrument::kick);
    ASSERT_EQ(kick.size(), EQMath::rtaBins);
    EXPECT_FLOAT_EQ(kick[0], -8);
    EXPECT_FLOAT_EQ(kick[99], -20);
    const auto curve = detail::profile(Instrument::kick).curve;
    EXPECT_FLOAT_EQ(kick[49], static_cast<float>(detail::target(curve, EQMath::rtaFrequency(49))));
}

TEST(EQAdvisorStartingPoint, KickOnAChannelSetsLowCutAndTheFourPresetBands) {
    x32::test::ScopedCommaLocale comma;
    const EQSuggestion s = EQAdvisor::startingPoint(Instrument::kick, StripKind::channel);
    EXPECT_FALSE(s.measured);
    EXPECT_EQ(s.instrument, Instrument::kick);
    EXPECT_EQ(s.notes, QStringList({
                           u"Low cut at 30 Hz"_s,
                           u"Low shelf +3.0 dB below 60 Hz: more weight"_s,
                           u"Cut 5.0 dB at 377 Hz: boxy"_s,
                           u"Boost 3.0 dB at 3.56 kHz: presence"_s,
                           u"High shelf \u22123.0 dB above 10.0 kHz: hiss"_s,
                       }));
    const QHash<QString, float> expected = {
        {u"eq/on"_s, 1},           {u"preamp/hpon"_s, 1},    {u"preamp/hpf"_s, 0.14f},
        {u"eq/1/type"_s, 1},       {u"eq/1/f"_s, 0.16f},     {u"eq/1/g"_s, 0.6f},
        {u"eq/1/q"_s, 33 / 71.f},  {u"eq/2/type"_s, 2},      {u"eq/2/f"_s, 0.425f},
        {u"eq/2/g"_s, 40 / 120.f}, {u"eq/2/q"_s, 33 / 71.f}, {u"eq/3/type"_s, 2},
        {u"eq/3/f"_s, 0.75f},      {u"eq/3/g"_s, 0.6f},      {u"eq/3/q"_s, 40 / 71.f},
        {u"eq/4/type"_s, 4},       {u"eq/4/f"_s, 0.9f},      {u"eq/4/g"_s, 0.4f},
        {u"eq/4/q"_s, 33 / 71.f},
    };
    ASSERT_EQ(s.values.size(), expected.size());
    for (auto it = expected.begin(); it != expected.end(); ++it)
        EXPECT_NEAR(s.values.value(it.key(), NAN), it.value(), 1e-6) << it.key().toStdString();
}

TEST(EQAdvisorStartingPoint, EveryInstrumentFitsEveryStripWithBands) {
    for (Instrument instrument : allInstruments) {
        SCOPED_TRACE(identifier(instrument).toStdString());
        const EQSuggestion channel = EQAdvisor::startingPoint(instrument, StripKind::channel);
        EXPECT_EQ(channel.notes.size(), 5);
        EXPECT_EQ(countMoves(bandsOf(channel, StripKind::channel)), 4);
        // Aux inputs have no low cut; the first note is then a band.
        const EQSuggestion aux = EQAdvisor::startingPoint(instrument, StripKind::auxIn);
        EXPECT_FALSE(aux.values.contains(u"preamp/hpon"_s));
        EXPECT_FALSE(aux.values.contains(u"preamp/hpf"_s));
        EXPECT_EQ(aux.notes, channel.notes.mid(1));
        // Six bands: the presets take bands 1–4; 5 and 6 become flat PEQs.
        const auto bus =
            bandsOf(EQAdvisor::startingPoint(instrument, StripKind::bus), StripKind::bus);
        ASSERT_EQ(bus.size(), 6u);
        EXPECT_EQ(countMoves(bus), 4);
        for (std::size_t b : {4u, 5u}) {
            EXPECT_EQ(bus[b].type, 2);
            EXPECT_NEAR(bus[b].gain, 0, 1e-6);
        }
    }
}

TEST(EQAdvisorSuggest, UnusableSpectraGiveTheStartingPoint) {
    const EQSuggestion start = EQAdvisor::startingPoint(Instrument::snare, StripKind::channel);
    for (qsizetype size : {0, 99, 101})
        EXPECT_EQ(
            EQAdvisor::suggest(Instrument::snare, StripKind::channel, QList<float>(size, -20.f)),
            start)
            << size;
    // Nine bins of the snare's band within 45 dB of the loudest bin: not enough.
    QList<float> quiet(EQMath::rtaBins, -100);
    for (int k = 60; k < 69; ++k)
        quiet[k] = -10;
    EXPECT_EQ(EQAdvisor::suggest(Instrument::snare, StripKind::channel, quiet), start);
    quiet[69] = -10;
    EXPECT_TRUE(EQAdvisor::suggest(Instrument::snare, StripKind::channel, quiet).measured);
}

TEST(EQAdvisorSuggest, TargetPlusAConstantNeedsNoMoves) {
    for (Instrument instrument : allInstruments) {
        for (float level : {-40.f, 0.f, 12.5f}) {
            SCOPED_TRACE(identifier(instrument).toStdString() + " at " + std::to_string(level));
            const EQSuggestion s =
                EQAdvisor::suggest(instrument, StripKind::channel, onTarget(instrument, level));
            EXPECT_TRUE(s.measured);
            ASSERT_EQ(s.notes.size(), 2);
            EXPECT_TRUE(s.notes[0].startsWith(u"Low cut at "_s));
            EXPECT_EQ(s.notes[1], u"The balance is already close to a typical "_s +
                                      name(instrument).toLower() + u"; no EQ moves needed."_s);
            for (const BandView& band : bandsOf(s, StripKind::channel)) {
                EXPECT_EQ(band.type, 2);
                EXPECT_NEAR(band.gain, 0, 1e-6);
                EXPECT_FALSE(band.f.has_value());
                EXPECT_FALSE(band.q.has_value());
            }
        }
    }
}

TEST(EQAdvisorSuggest, ANarrowResonanceGetsALimitedNotch) {
    x32::test::ScopedCommaLocale comma;
    QList<float> spectrum = onTarget(Instrument::maleVocal);
    const int k = binAt(1000);
    spectrum[k] += 12;
    const EQSuggestion s = EQAdvisor::suggest(Instrument::maleVocal, StripKind::auxIn, spectrum);
    ASSERT_EQ(s.notes, QStringList({u"Cut 8.0 dB at 991 Hz: ringing"_s}));
    const auto bands = bandsOf(s, StripKind::auxIn);
    EXPECT_EQ(bands[0].type, 2);
    EXPECT_NEAR(bands[0].gain, -8, 1e-5);
    EXPECT_NEAR(*bands[0].q, 5, 0.1);
    EXPECT_NEAR(*bands[0].f, EQMath::rtaFrequency(k), 5);
    EXPECT_EQ(countMoves(bands), 1);
}

TEST(EQAdvisorSuggest, BoostsAreLimitedToFourDecibels) {
    // Nine bins 10 dB off the target: 70 % of it is a 7 dB correction, which a cut makes in full
    // and a boost only up to 4 dB.
    const int from = binAt(700), to = from + 8;
    for (float offset : {-10.f, 10.f}) {
        SCOPED_TRACE(offset);
        QList<float> spectrum = onTarget(Instrument::horns);
        raise(spectrum, from, to, offset);
        const auto bands =
            bandsOf(EQAdvisor::suggest(Instrument::horns, StripKind::channel, spectrum),
                    StripKind::channel);
        double largestBoost = 0, largestCut = 0;
        for (const BandView& band : bands) {
            largestBoost = std::max(largestBoost, band.gain);
            largestCut = std::min(largestCut, band.gain);
        }
        if (offset < 0)
            EXPECT_NEAR(largestBoost, 4, 0.125);
        else
            EXPECT_NEAR(largestCut, -7, 0.125);
    }
}

TEST(EQAdvisorSuggest, CorrectionsBelowOneAndAHalfDecibelsAreLeftAlone) {
    const int from = binAt(900), to = from + 10;
    // 70 % of a 2 dB excess is a 1.4 dB cut: too small to bother.
    QList<float> slight = onTarget(Instrument::strings);
    raise(slight, from, to, 2);
    EXPECT_EQ(
        countMoves(bandsOf(EQAdvisor::suggest(Instrument::strings, StripKind::channel, slight),
                           StripKind::channel)),
        0);
    QList<float> more = onTarget(Instrument::strings);
    raise(more, from, to, 2.5f);
    EXPECT_EQ(countMoves(bandsOf(EQAdvisor::suggest(Instrument::strings, StripKind::channel, more),
                                 StripKind::channel)),
              1);
}

TEST(EQAdvisorSuggest, ShelvesAtTheEndsOfTheAnalysedBand) {
    // Too much below 150 Hz from the bottom of the band: a low shelf ending where the excess ends.
    QList<float> boomy = onTarget(Instrument::maleVocal);
    const int firstValid = binAt(100) + 1; // 20 × 1000^(24/99) ≈ 107 Hz
    ASSERT_GE(EQMath::rtaFrequency(firstValid), 100);
    ASSERT_LT(EQMath::rtaFrequency(firstValid - 1), 100);
    raise(boomy, 0, firstValid + 4, 8);
    EQSuggestion s = EQAdvisor::suggest(Instrument::maleVocal, StripKind::channel, boomy);
    auto bands = bandsOf(s, StripKind::channel);
    EXPECT_EQ(bands[0].type, 1);
    EXPECT_LT(bands[0].gain, -1.5);
    ASSERT_GE(s.notes.size(), 2);
    EXPECT_TRUE(s.notes[1].startsWith(u"Low shelf \u2212"_s)) << s.notes[1].toStdString();
    EXPECT_TRUE(s.notes[1].endsWith(u": muddy"_s) || s.notes[1].endsWith(u": boomy"_s));

    // Missing top end above 6 kHz up to the top of the band: a high shelf starting where it begins.
    QList<float> dull = onTarget(Instrument::maleVocal);
    raise(dull, binAt(7000), EQMath::rtaBins - 1, -8);
    s = EQAdvisor::suggest(Instrument::maleVocal, StripKind::channel, dull);
    bands = bandsOf(s, StripKind::channel);
    int shelves = 0;
    for (const BandView& band : bands)
        if (band.type == static_cast<int>(EQBandType::highShelf)) {
            ++shelves;
            EXPECT_GT(band.gain, 1.5);
            EXPECT_LT(*band.f, 7000);
        }
    EXPECT_EQ(shelves, 1);
    EXPECT_TRUE(s.notes.filter(u"High shelf +"_s).size() == 1) << s.notes.join(u'\n').toStdString();

    // The same excess in the middle of the band is a PEQ.
    QList<float> boxy = onTarget(Instrument::maleVocal);
    raise(boxy, binAt(400), binAt(400) + 8, 8);
    for (const BandView& band :
         bandsOf(EQAdvisor::suggest(Instrument::maleVocal, StripKind::channel, boxy),
                 StripKind::channel))
        EXPECT_EQ(band.type, 2);
}

TEST(EQAdvisorSuggest, ACutOutweighsABoostOfTheSameSizeAndTiesGoToTheLowerBin) {
    // A cut region and, an octave above it, a 4 dB boost region, which weighs 3. The move made
    // first carries exactly its correction; the second also makes up for the first one's skirt.
    const auto cutAndBoost = [](float cutDB) {
        QList<float> spectrum = onTarget(Instrument::maleVocal);
        const int from = binAt(500);
        raise(spectrum, from, from + 8, cutDB / 0.7f);
        raise(spectrum, from + 10, from + 18, -4 / 0.7f);
        double cut = 0, boost = 0;
        for (const BandView& band :
             bandsOf(EQAdvisor::suggest(Instrument::maleVocal, StripKind::channel, spectrum),
                     StripKind::channel)) {
            cut = std::min(cut, band.gain);
            boost = std::max(boost, band.gain);
        }
        return std::pair{cut, boost};
    };
    const auto [cutFirst, boostSecond] = cutAndBoost(3.2f);
    EXPECT_NEAR(cutFirst, -3.2, 0.125);
    EXPECT_GT(boostSecond, 4.2);
    const auto [cutSecond, boostFirst] = cutAndBoost(2.8f);
    EXPECT_NEAR(boostFirst, 4, 0.125);
    EXPECT_LT(cutSecond, -3.0);

    // A wide dip held at the 4 dB boost limit: every limited bin weighs the same, so the move
    // sits at the lowest of them. That is the dip's first bin, whose 7-bin mean already holds
    // four dip bins (−6.9 dB, corrected by 4.8 dB before the limit).
    QList<float> hollow = onTarget(Instrument::horns);
    const int from = binAt(600);
    raise(hollow, from, from + 14, -12);
    double boostAt = 0;
    for (const BandView& band : bandsOf(
             EQAdvisor::suggest(Instrument::horns, StripKind::channel, hollow), StripKind::channel))
        if (band.f && band.gain > 3.9) boostAt = *band.f;
    EXPECT_NEAR(std::log2(boostAt / EQMath::rtaFrequency(from)), 0, 0.03);
}

TEST(EQAdvisorSuggest, TheMoveBudgetIsFourAndSixBandStripsFillTheRestFlat) {
    QList<float> rough = onTarget(Instrument::keys);
    for (int region = 0; region < 6; ++region) {
        const int from = binAt(150) + region * 11;
        raise(rough, from, from + 7, region % 2 ? -9.f : 9.f);
    }
    const EQSuggestion channel = EQAdvisor::suggest(Instrument::keys, StripKind::channel, rough);
    EXPECT_EQ(countMoves(bandsOf(channel, StripKind::channel)), 4);
    EXPECT_EQ(channel.notes.size(), 5);

    const EQSuggestion bus = EQAdvisor::suggest(Instrument::keys, StripKind::bus, rough);
    const auto bands = bandsOf(bus, StripKind::bus);
    EXPECT_EQ(countMoves(bands), 4);
    EXPECT_EQ(bus.notes.size(), 4); // no low cut on a bus
    for (std::size_t b : {4u, 5u}) {
        EXPECT_EQ(bands[b].type, 2);
        EXPECT_NEAR(bands[b].gain, 0, 1e-6);
        EXPECT_FALSE(bands[b].f.has_value());
    }
    // Moves are given to the bands from the lowest frequency up.
    for (std::size_t b = 1; b < 4; ++b)
        EXPECT_LT(*bands[b - 1].f, *bands[b].f);

    EXPECT_FALSE(EQAdvisor::suggest(Instrument::keys, StripKind::auxIn, rough)
                     .values.contains(u"preamp/hpf"_s));
}

TEST(EQAdvisorSuggest, BroadMoveQFollowsTheRegionWidth) {
    EXPECT_DOUBLE_EQ(detail::bandwidthQ(std::pow(1000.0, 1 / 99.0)), 4);
    EXPECT_NEAR(detail::bandwidthQ(2), std::sqrt(2.0), 1e-12);
    EXPECT_DOUBLE_EQ(detail::bandwidthQ(8), 0.5);
    EXPECT_DOUBLE_EQ(detail::bandwidthQ(1000), 0.5);
}

TEST(EQAdvisorSuggest, ReasonsByFrequencyBand) {
    struct Row {
        double f;
        const char* cut;
        const char* boost;
    } rows[] = {{20, "boomy", "more weight"},
                {119.9, "boomy", "more weight"},
                {120, "muddy", "warmth"},
                {300, "boxy", "fullness"},
                {700, "nasal / honky", "punch"},
                {1600, "harsh", "presence"},
                {5000, "brittle / sibilant", "brightness"},
                {9999, "brittle / sibilant", "brightness"},
                {10000, "hiss", "air"},
                {20000, "hiss", "air"}};
    for (const Row& row : rows) {
        EXPECT_EQ(detail::reason(row.f, true), QString::fromUtf8(row.cut)) << row.f;
        EXPECT_EQ(detail::reason(row.f, false), QString::fromUtf8(row.boost)) << row.f;
    }
}

TEST(EQAdvisorAverage, CountsOnlyFullFramesWithSignal) {
    const QList<float> loud(EQMath::rtaBins, -10);
    const QList<float> silent(EQMath::rtaBins, -60); // loudest bin not above −60
    const QList<float> shortFrame(EQMath::rtaBins - 1, 0);
    QList<QList<float>> frames(19, loud);
    frames << silent << shortFrame;
    EXPECT_EQ(EQAdvisor::average(frames, 20), std::nullopt);
    frames << loud;
    const auto averaged = EQAdvisor::average(frames, 20);
    ASSERT_TRUE(averaged.has_value());
    ASSERT_EQ(averaged->size(), EQMath::rtaBins);
    EXPECT_NEAR((*averaged)[50], -10, 1e-5);

    // Powers are averaged, not decibels: 0 dB and −10 dB give 10·log10(0.55).
    QList<float> quieter(EQMath::rtaBins, -10);
    quieter[0] = -200;
    const auto mixed =
        EQAdvisor::average(QList<QList<float>>{QList<float>(EQMath::rtaBins, 0), quieter}, 2);
    ASSERT_TRUE(mixed.has_value());
    EXPECT_NEAR((*mixed)[7], 10 * std::log10(0.55), 1e-5);
    EXPECT_NEAR((*mixed)[0], 10 * std::log10(0.5), 1e-5);
    // Nothing to average is never an average, whatever the minimum.
    EXPECT_EQ(EQAdvisor::average({}, 0), std::nullopt);
    EXPECT_EQ(EQAdvisor::average(QList<QList<float>>{silent}, 0), std::nullopt);
}

TEST(EQAdvisorVocalGender, FollowsThePitchOfTheLowRange) {
    const auto withPeakAt = [](double hz) {
        QList<float> spectrum(EQMath::rtaBins, -90);
        spectrum[binAt(hz)] = 0;
        return spectrum;
    };
    EXPECT_EQ(EQAdvisor::vocalGender(withPeakAt(250)), Instrument::femaleVocal);
    EXPECT_EQ(EQAdvisor::vocalGender(withPeakAt(120)), Instrument::maleVocal);
    EXPECT_EQ(EQAdvisor::vocalGender({}), Instrument::maleVocal);
    // Energy above 400 Hz does not count.
    QList<float> bright = withPeakAt(120);
    bright[binAt(2000)] = 20;
    EXPECT_EQ(EQAdvisor::vocalGender(bright), Instrument::maleVocal);
}
