#include "X32Kit/EQAdvisor.h"

#include <gtest/gtest.h>

#include <optional>

using namespace x32;
namespace detail = x32::EQAdvisor::detail;

namespace {

struct DetectCase {
    const char* name; // UTF-8
    std::optional<Instrument> instrument;
    const char* matched;
    bool generic;
};

} // namespace

TEST(Instrument, RawValuesNamesAndVocalFlag) {
    EXPECT_EQ(allInstruments.size(), 14u);
    EXPECT_EQ(allInstruments.front(), Instrument::kick);
    EXPECT_EQ(allInstruments.back(), Instrument::strings);
    for (Instrument instrument : allInstruments) {
        EXPECT_EQ(instrumentFromRawValue(rawValue(instrument)), instrument);
        EXPECT_EQ(isVocal(instrument),
                  instrument == Instrument::maleVocal || instrument == Instrument::femaleVocal);
    }
    EXPECT_EQ(rawValue(Instrument::hiHat), QStringLiteral("hiHat"));
    EXPECT_EQ(name(Instrument::hiHat), QStringLiteral("Hi-Hat"));
    EXPECT_EQ(name(Instrument::overheads), QStringLiteral("Overheads / Cymbals"));
    EXPECT_EQ(name(Instrument::keys), QStringLiteral("Keys / Piano"));
    EXPECT_FALSE(isVocal(Instrument::speech));
    EXPECT_EQ(instrumentFromRawValue(u"hihat"), std::nullopt);
    EXPECT_EQ(instrumentFromRawValue(u"Kick"), std::nullopt);
    EXPECT_EQ(instrumentFromRawValue(u""), std::nullopt);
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
