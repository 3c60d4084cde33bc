#include "X32Kit/model/X32Types.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

using namespace x32;

namespace {

QString q(const char* s) {
    return QString::fromUtf8(s);
}

const QString minusInfinity = QString::fromUtf8("-\xE2\x88\x9E");

} // namespace

TEST(StripKind, PerKindTable) {
    struct Row {
        StripKind kind;
        const char* raw;
        int count;
        int eqBands;
        bool pan, sends, processing, dynamics;
        int n;
        const char *base, *defaultName, *shortLabel;
        int solo;
    };
    const Row rows[] = {
        {StripKind::channel, "channel", 32, 4, true, true, true, true, 7, "/ch/07", "Ch 07", "7",
         7},
        {StripKind::channel, "channel", 32, 4, true, true, true, true, 32, "/ch/32", "Ch 32", "32",
         32},
        {StripKind::auxIn, "auxIn", 8, 4, true, true, true, false, 8, "/auxin/08", "Aux 8", "AUX 8",
         40},
        {StripKind::fxReturn, "fxReturn", 8, 4, true, true, true, false, 1, "/fxrtn/01", "FX 1L",
         "FX 1L", 41},
        {StripKind::fxReturn, "fxReturn", 8, 4, true, true, true, false, 6, "/fxrtn/06", "FX 3R",
         "FX 3R", 46},
        {StripKind::bus, "bus", 16, 6, true, false, true, true, 16, "/bus/16", "Bus 16", "BUS 16",
         64},
        {StripKind::matrix, "matrix", 6, 6, false, false, true, true, 1, "/mtx/01", "Mtx 1",
         "MTX 1", 65},
        {StripKind::main, "main", 1, 6, true, false, true, true, 1, "/main/st", "Main LR", "MAIN",
         71},
        {StripKind::mono, "mono", 1, 6, false, false, true, true, 1, "/main/m", "Mono", "M/C", 72},
        {StripKind::dca, "dca", 8, 0, false, false, false, false, 2, "/dca/2", "DCA 2", "DCA 2",
         74},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.raw + std::to_string(r.n));
        EXPECT_EQ(identifier(r.kind), q(r.raw));
        EXPECT_EQ(parseStripKind(q(r.raw)), r.kind);
        EXPECT_EQ(count(r.kind), r.count);
        EXPECT_EQ(eqBands(r.kind), r.eqBands);
        EXPECT_EQ(hasPan(r.kind), r.pan);
        EXPECT_EQ(hasBusSends(r.kind), r.sends);
        EXPECT_EQ(hasProcessing(r.kind), r.processing);
        EXPECT_EQ(hasMeter(r.kind), r.processing);
        EXPECT_EQ(hasDynamics(r.kind), r.dynamics);
        EXPECT_EQ(basePath(r.kind, r.n), q(r.base));
        EXPECT_EQ(defaultName(r.kind, r.n), q(r.defaultName));
        EXPECT_EQ(shortLabel(r.kind, r.n), q(r.shortLabel));
        EXPECT_EQ(soloIndex(r.kind, r.n), r.solo);
    }
}

TEST(StripKind, EightyStripsWithGaplessSoloNumbersInDeclarationOrder) {
    int total = 0;
    std::set<int> solos;
    int expected = 1;
    for (StripKind kind : allStripKinds) {
        total += count(kind);
        for (int n = 1; n <= count(kind); ++n) {
            EXPECT_EQ(soloIndex(kind, n), expected++);
            solos.insert(soloIndex(kind, n));
        }
    }
    EXPECT_EQ(total, 80);
    EXPECT_EQ(solos.size(), 80u);
    EXPECT_EQ(allStripKinds.front(), StripKind::channel);
    EXPECT_EQ(allStripKinds.back(), StripKind::dca);
}

TEST(StripKind, ParseIsExact) {
    for (const char* raw : {"aux", "AuxIn", "auxin", "", "channel ", "Channel"})
        EXPECT_EQ(parseStripKind(q(raw)), std::nullopt) << raw;
    EXPECT_EQ(parseStripKind(u"auxIn"), StripKind::auxIn);
}

TEST(StripPaths, Addresses) {
    const StripPaths ch3(StripKind::channel, 3);
    EXPECT_EQ(ch3.base, q("/ch/03"));
    EXPECT_EQ(ch3.name, q("/ch/03/config/name"));
    EXPECT_EQ(ch3.color, q("/ch/03/config/color"));
    EXPECT_EQ(ch3.fader, q("/ch/03/mix/fader"));
    EXPECT_EQ(ch3.on, q("/ch/03/mix/on"));
    EXPECT_EQ(ch3.pan, q("/ch/03/mix/pan"));
    EXPECT_EQ(ch3.solo, q("/-stat/solosw/03"));
    EXPECT_EQ(ch3.send(7), q("/ch/03/mix/07/level"));
    EXPECT_EQ(ch3.send(16), q("/ch/03/mix/16/level"));

    const StripPaths dca2(StripKind::dca, 2);
    EXPECT_EQ(dca2.base, q("/dca/2"));
    EXPECT_EQ(dca2.name, q("/dca/2/config/name"));
    EXPECT_EQ(dca2.color, q("/dca/2/config/color"));
    EXPECT_EQ(dca2.fader, q("/dca/2/fader"));
    EXPECT_EQ(dca2.on, q("/dca/2/on"));
    EXPECT_EQ(dca2.solo, q("/-stat/solosw/74"));

    const StripPaths mono(StripKind::mono, 1);
    EXPECT_EQ(mono.fader, q("/main/m/mix/fader"));
    EXPECT_EQ(mono.solo, q("/-stat/solosw/72"));
    EXPECT_EQ(StripPaths(StripKind::main, 1).solo, q("/-stat/solosw/71"));
    EXPECT_EQ(StripPaths(StripKind::auxIn, 1).send(1), q("/auxin/01/mix/01/level"));
}

TEST(X32, DefaultPortAndColourNames) {
    EXPECT_EQ(X32::defaultPort, 10023);
    EXPECT_EQ(X32Color::names(), (QStringList{q("Off"), q("Red"), q("Green"), q("Yellow"),
                                              q("Blue"), q("Magenta"), q("Cyan"), q("White")}));
}

TEST(X32Level, FaderLaw) {
    const float inf = std::numeric_limits<float>::infinity();
    struct Row {
        float fader, dB;
    };
    const Row law[] = {{1, 10},        {0.75f, 0}, {0.5f, -10},   {0.25f, -30},
                       {0.0625f, -60}, {2, 10},    {0.375f, -20}, {0.125f, -50}};
    for (const Row& r : law) {
        EXPECT_FLOAT_EQ(X32Level::dB(r.fader), r.dB) << r.fader;
        EXPECT_FLOAT_EQ(X32Level::fader(r.dB), std::fmin(r.fader, 1.0f)) << r.dB;
    }
    EXPECT_EQ(X32Level::dB(0), -inf);
    EXPECT_EQ(X32Level::dB(-1), -inf);
    EXPECT_EQ(X32Level::dB(std::nanf("")), -inf);
    EXPECT_NEAR(X32Level::dB(1.0f / 1023), -89.53f, 0.01f);

    const Row inverseOnly[] = {{1, 20}, {0, -100}, {0, -90}, {0, -inf}, {1, inf}};
    for (const Row& r : inverseOnly)
        EXPECT_EQ(X32Level::fader(r.dB), r.fader) << r.dB;
    EXPECT_EQ(X32Level::fader(std::nanf("")), 0);

    for (float d = -89; d <= 10; d += 0.25f)
        EXPECT_NEAR(X32Level::dB(X32Level::fader(d)), d, 1e-4f) << d;
}

TEST(X32Level, Quantize) {
    EXPECT_EQ(X32Level::quantize(0), 0);
    EXPECT_EQ(X32Level::quantize(-3), 0);
    EXPECT_EQ(X32Level::quantize(std::nanf("")), 0);
    EXPECT_EQ(X32Level::quantize(5), 1);
    EXPECT_FLOAT_EQ(X32Level::quantize(0.5f), 512.0f / 1023);
    EXPECT_FLOAT_EQ(X32Level::quantize(0.5f / 1023), 1.0f / 1023); // half a step rounds up
    EXPECT_EQ(X32Level::quantize(0.49f / 1023), 0);
}

TEST(X32Level, Texts) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct FaderRow {
        float fader;
        QString text;
    };
    const FaderRow faders[] = {
        {1, q("+10.0")},           {0.75f, q("0.0")},        {0.5f, q("-10.0")},
        {1.0f / 1023, q("-89.5")}, {0.0001f, minusInfinity}, {0, minusInfinity},
        {-1, minusInfinity},       {0.7512f, q("0.0")},      {0.76f, q("+0.4")},
        {3, q("+10.0")},           {inf, q("+10.0")},        {nan, minusInfinity},
    };
    struct PanRow {
        float pan;
        const char* text;
    };
    const PanRow pans[] = {
        {0, "L100"},     {0.25f, "L50"},  {0.5f, "C"},      {0.75f, "R50"}, {1, "R100"},
        {0.4974f, "L1"}, {0.502f, "C"},   {2, "R300"},      {nan, "C"},     {inf, "R100"},
        {-inf, "L100"},  {1e30f, "R100"}, {-1e30f, "L100"},
    };
    const auto check = [&] {
        for (const FaderRow& r : faders)
            EXPECT_EQ(X32Level::formatFader(r.fader), r.text) << r.fader;
        for (const PanRow& r : pans)
            EXPECT_EQ(X32Level::formatPan(r.pan), q(r.text)) << r.pan;
    };
    check();
    test::ScopedCommaLocale comma;
    check();
}
