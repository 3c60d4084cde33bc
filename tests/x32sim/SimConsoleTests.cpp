#include "x32sim/SimConsole.h"

#include "X32Kit/model/Processing.h"
#include "X32Kit/model/X32Types.h"

#include <gtest/gtest.h>

#include <QSet>

using namespace x32;

namespace {

// Every address the application mirrors, built the way the application builds its routes.
QStringList mirroredAddresses() {
    QStringList list;
    for (StripKind kind : allStripKinds) {
        for (int n = 1; n <= count(kind); ++n) {
            const StripPaths p(kind, n);
            list << p.name << p.color << p.fader << p.on << p.solo;
            if (hasPan(kind)) list << p.pan;
            if (hasBusSends(kind)) {
                for (int b = 1; b <= 16; ++b)
                    list << p.send(b);
            }
            for (const ProcParam& param : Processing::params(kind)) {
                if (!param.isHeadamp()) list << p.base + QLatin1Char('/') + param.key;
            }
        }
    }
    for (int ch = 0; ch < 32; ++ch)
        list << QStringLiteral("/-ha/%1/index").arg(ch, 2, 10, QLatin1Char('0'));
    for (int h = 0; h < 128; ++h) {
        list << QStringLiteral("/headamp/%1/gain").arg(h, 3, 10, QLatin1Char('0'))
             << QStringLiteral("/headamp/%1/phantom").arg(h, 3, 10, QLatin1Char('0'));
    }
    list << QStringLiteral("/-stat/selidx");
    for (int g = 1; g <= 6; ++g)
        list << QStringLiteral("/config/mute/%1").arg(g);
    list << QStringLiteral("/-show/prepos/current");
    for (int s = 0; s < 100; ++s)
        list << QStringLiteral("/-show/showfile/scene/%1/name").arg(s, 3, 10, QLatin1Char('0'));
    return list;
}

OSCArgument i32(int v) {
    return std::int32_t(v);
}

} // namespace

TEST(SimConsole, HoldsEveryMirroredAddressAndNothingElse) {
    const SimConsole console;
    const QStringList addresses = mirroredAddresses();
    ASSERT_EQ(addresses.size(), 4637);
    for (const QString& a : addresses)
        EXPECT_TRUE(console.contains(a)) << a.toStdString();
    EXPECT_EQ(console.addressCount(), 4637);
    // Like a real console: no key source on a matrix, main or mono compressor.
    EXPECT_FALSE(console.contains(QStringLiteral("/mtx/06/dyn/keysrc")));
    EXPECT_FALSE(console.contains(QStringLiteral("/main/m/dyn/keysrc")));
    EXPECT_TRUE(console.contains(QStringLiteral("/bus/16/dyn/keysrc")));
}

TEST(SimConsole, QuantizesWritesToTheConsoleSteps) {
    SimConsole console;
    const struct {
        const char* address;
        OSCArgument written;
        std::optional<OSCArgument> stored; // absent: refused
    } cases[] = {
        {"/ch/01/mix/fader", 1.7f, 1.0f},
        {"/ch/01/mix/fader", -0.2f, 0.0f},
        {"/ch/01/mix/fader", i32(1), 1.0f},
        {"/ch/01/mix/on", 0.4f, i32(0)},
        {"/ch/01/mix/on", i32(5), i32(1)},
        {"/ch/01/mix/pan", 0.333f, 0.33f},
        {"/ch/01/mix/03/level", 0.5f, 0.5f},
        {"/ch/01/config/color", i32(16), std::nullopt},
        {"/ch/01/config/name", QStringLiteral("A name far too long"),
         QStringLiteral("A name far t")},
        {"/ch/01/config/name", i32(3), std::nullopt},
        {"/ch/01/preamp/trim", 0.502f, 0.5f},
        {"/ch/01/gate/mode", i32(-3), i32(0)},
        {"/ch/01/gate/mode", 2.5f, i32(3)},
        {"/ch/01/dyn/keysrc", i32(99), i32(64)},
        {"/headamp/005/gain", 0.5f, 0.5f},
        {"/-stat/selidx", i32(80), std::nullopt},
        {"/-ha/00/index", i32(5), std::nullopt},         // read-only for clients
        {"/-show/prepos/current", i32(3), std::nullopt}, // only a recall changes it
        {"/-show/showfile/scene/000/name", QStringLiteral("x"), std::nullopt},
        {"/ch/01/mix/fader", std::numeric_limits<float>::quiet_NaN(), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        const QString address = QString::fromUtf8(c.address);
        const OSCArgument before = *console.value(address);
        const auto stored = console.write(address, c.written);
        if (!c.stored) {
            EXPECT_FALSE(stored);
            EXPECT_EQ(*console.value(address), before);
            continue;
        }
        ASSERT_TRUE(stored);
        if (auto f = c.stored->floatValue(); f && c.stored->kind() == OSCArgument::Kind::Float)
            EXPECT_NEAR(*stored->floatValue(), *f, 1e-6);
        else
            EXPECT_EQ(*stored, *c.stored);
        EXPECT_EQ(*console.value(address), *stored);
    }
    // The console's own surface may change what clients may not.
    EXPECT_TRUE(console.setOnConsole(QStringLiteral("/-ha/00/index"), i32(5)));
    EXPECT_EQ(*console.value(QStringLiteral("/-ha/00/index")), i32(5));
}

TEST(SimConsole, ChannelsShareAndLackHeadamps) {
    const SimConsole console;
    QHash<int, int> users;
    int without = 0;
    for (int ch = 0; ch < 32; ++ch) {
        const int h =
            int(*console.value(QStringLiteral("/-ha/%1/index").arg(ch, 2, 10, QLatin1Char('0')))
                     ->intValue());
        if (h < 0 || h > 127)
            ++without;
        else
            ++users[h];
    }
    EXPECT_GT(without, 0);
    EXPECT_TRUE(std::any_of(users.begin(), users.end(), [](int n) { return n > 1; }));
}

TEST(SimConsole, TheAnalyserHearsTheSelectedStripsEQ) {
    SimConsole console;
    ASSERT_TRUE(console.write(QStringLiteral("/-stat/selidx"), i32(4))); // channel 5
    const std::vector<float> before = console.selectionEQResponse();
    ASSERT_EQ(before.size(), 100u);
    // Band 3 of channel 5 sits at about 2 kHz (analyser band 66): cut it fully.
    ASSERT_TRUE(console.write(QStringLiteral("/ch/05/eq/3/g"), 0.0f));
    const std::vector<float> after = console.selectionEQResponse();
    EXPECT_LT(after[66], before[66] - 10.0f);
    EXPECT_NEAR(after[10], before[10], 0.5f); // 40 Hz is untouched
    // A DCA has no processing.
    ASSERT_TRUE(console.write(QStringLiteral("/-stat/selidx"), i32(75)));
    EXPECT_TRUE(console.selectionEQResponse().empty());
}
