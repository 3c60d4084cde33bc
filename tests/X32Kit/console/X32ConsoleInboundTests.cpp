// What the console's replies do to the mirror: the route table, every conversion of an inbound
// value, meter and analyser blobs. These go straight through handle(), as the I/O side does.
#include "X32Kit/console/MeterBlobs.h"
#include "X32Kit/console/RouteTable.h"
#include "X32Kit/console/X32Console.h"
#include "X32Kit/model/ConsoleText.h"
#include "support/DemoConsole.h"
#include "support/RawWrite.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QtEndian>

#include <cmath>
#include <functional>
#include <limits>

using namespace x32;
using x32::test::spin;

namespace {

std::unique_ptr<X32Console> makeConsole() {
    return std::make_unique<X32Console>(QUuid::createUuid(), QStringLiteral("Test"),
                                        QStringLiteral("127.0.0.1"), 10023, false, false);
}

OSCMessage msg(const char* address, std::vector<OSCArgument> args = {}) {
    return OSCMessage(QString::fromUtf8(address), std::move(args));
}

OSCArgument i32(int v) {
    return OSCArgument(std::int32_t(v));
}
OSCArgument f32(float v) {
    return OSCArgument(v);
}
OSCArgument str(const char* v) {
    return OSCArgument(QString::fromUtf8(v));
}

QByteArray meterBlob(int count, float value, qint32 countField = -1) {
    QByteArray blob(4 + 4 * count, '\0');
    qToLittleEndian<qint32>(countField < 0 ? count : countField, blob.data());
    for (int i = 0; i < count; ++i)
        qToLittleEndian<float>(value, blob.data() + 4 + 4 * i);
    return blob;
}

} // namespace

TEST(X32ConsoleInbound, RouteTableCoversEveryMirroredAddressOnce) {
    auto c = makeConsole();
    const RouteTable routes(c->allStrips());
    EXPECT_EQ(routes.size(), 4637);
    EXPECT_EQ(c->allStrips().size(), 80u);
    EXPECT_TRUE(routes.contains(QStringLiteral("/ch/01/gate/thr")));
    EXPECT_TRUE(routes.contains(QStringLiteral("/headamp/127/phantom")));
    EXPECT_TRUE(routes.contains(QStringLiteral("/-ha/31/index")));
    EXPECT_TRUE(routes.contains(QStringLiteral("/-show/showfile/scene/099/name")));
    EXPECT_FALSE(routes.contains(QStringLiteral("/dca/1/eq/on")));         // no DCA processing
    EXPECT_FALSE(routes.contains(QStringLiteral("/bus/01/mix/01/level"))); // no bus sends
    EXPECT_FALSE(routes.contains(QStringLiteral("/-action/goscene")));
    EXPECT_FALSE(routes.contains(QStringLiteral("/ch/01/headamp/gain")));
    EXPECT_FALSE(routes.contains(QStringLiteral("/mtx/01/mix/pan")));
    EXPECT_TRUE(routes.contains(QStringLiteral("/bus/01/dyn/keysrc")));
    EXPECT_FALSE(routes.contains(QStringLiteral("/mtx/01/dyn/keysrc"))); // a console has none
    EXPECT_FALSE(routes.contains(QStringLiteral("/main/st/dyn/keysrc")));
    EXPECT_TRUE(routes.contains(QStringLiteral("/main/st/dyn/filter/on")));
}

TEST(X32ConsoleInbound, ConstructionOrderAndQueueLabel) {
    X32Console c(QUuid(QStringLiteral("1b4e28ba-2fa1-11d2-883f-0016d3cca427")), QString(),
                 QStringLiteral("10.0.0.9"), 10023, false, false);
    EXPECT_EQ(c.queueLabel(), QStringLiteral("x32.console.1B4E28BA"));
    EXPECT_EQ(c.endpointDescription(), QStringLiteral("10.0.0.9"));
    c.setPort(10024);
    EXPECT_EQ(c.endpointDescription(), QStringLiteral("10.0.0.9:10024"));
    const auto& all = c.allStrips();
    EXPECT_EQ(all[0]->id(), QStringLiteral("channel-1"));
    EXPECT_EQ(all[32]->id(), QStringLiteral("auxIn-1"));
    EXPECT_EQ(all[70], c.main());
    EXPECT_EQ(all[71], c.mono());
    EXPECT_EQ(all[79]->id(), QStringLiteral("dca-8"));
    EXPECT_EQ(c.state(), ConnectionState::disconnected());
    EXPECT_EQ(c.muteGroups(), BoolList(6, false));
}

// Each row starts from a fresh console, feeds the messages in order and checks the result.
struct InboundCase {
    const char* name;
    std::vector<OSCMessage> messages;
    std::function<void(X32Console&)> check;
};

TEST(X32ConsoleInbound, ValuesAreConvertedAndAppliedByRoute) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<InboundCase> cases = {
        {"fader float",
         {msg("/ch/01/mix/fader", {f32(0.5f)})},
         [](X32Console& c) { EXPECT_EQ(c.channels()[0]->fader(), 0.5f); }},
        {"fader int",
         {msg("/ch/01/mix/fader", {i32(1)})},
         [](X32Console& c) { EXPECT_EQ(c.channels()[0]->fader(), 1.0f); }},
        {"fader string or no argument",
         {msg("/ch/01/mix/fader", {str("x")}), msg("/ch/01/mix/fader")},
         [](X32Console& c) { EXPECT_EQ(c.channels()[0]->fader(), 0.0f); }},
        {"on float 0.4 rounds to off",
         {msg("/ch/05/mix/on", {f32(0.4f)})},
         [](X32Console& c) { EXPECT_FALSE(c.channels()[4]->on()); }},
        {"on float 0.5 rounds to on",
         {msg("/ch/05/mix/on", {i32(0)}), msg("/ch/05/mix/on", {f32(0.5f)})},
         [](X32Console& c) { EXPECT_TRUE(c.channels()[4]->on()); }},
        {"on NaN changes nothing",
         {msg("/ch/05/mix/on", {i32(0)}), msg("/ch/05/mix/on", {f32(nan)})},
         [](X32Console& c) { EXPECT_FALSE(c.channels()[4]->on()); }},
        {"NaN changes no float value",
         {msg("/-ha/00/index", {i32(5)}), msg("/ch/01/mix/fader", {f32(0.5f)}),
          msg("/ch/01/mix/pan", {f32(0.25f)}), msg("/ch/01/mix/02/level", {f32(0.75f)}),
          msg("/ch/01/gate/thr", {f32(0.25f)}), msg("/headamp/005/gain", {f32(0.5f)}),
          msg("/ch/01/mix/fader", {f32(nan)}), msg("/ch/01/mix/pan", {f32(nan)}),
          msg("/ch/01/mix/02/level", {f32(nan)}), msg("/ch/01/gate/thr", {f32(nan)}),
          msg("/headamp/005/gain", {f32(nan)})},
         [](X32Console& c) {
             const StripState& ch = *c.channels()[0];
             EXPECT_EQ(ch.fader(), 0.5f);
             EXPECT_EQ(ch.pan(), 0.25f);
             EXPECT_EQ(ch.sends()[1], 0.75f);
             EXPECT_EQ(ch.processing().value(Processing::gateThreshold()), 0.25f);
             EXPECT_EQ(ch.processing().value(Processing::headampGain()), 0.5f);
         }},
        {"solo on",
         {msg("/-stat/solosw/05", {i32(1)})},
         [](X32Console& c) {
             EXPECT_TRUE(c.channels()[4]->solo());
             EXPECT_TRUE(c.anySolo());
         }},
        {"solo off again",
         {msg("/-stat/solosw/05", {i32(1)}), msg("/-stat/solosw/05", {i32(0)})},
         [](X32Console& c) { EXPECT_FALSE(c.anySolo()); }},
        {"solo of main",
         {msg("/-stat/solosw/71", {i32(1)})},
         [](X32Console& c) { EXPECT_TRUE(c.main()->solo()); }},
        {"send level",
         {msg("/ch/03/mix/07/level", {f32(0.25f)})},
         [](X32Console& c) { EXPECT_EQ(c.channels()[2]->sends()[6], 0.25f); }},
        {"mute group",
         {msg("/config/mute/3", {i32(1)})},
         [](X32Console& c) { EXPECT_TRUE(c.muteGroups()[2]); }},
        {"current scene",
         {msg("/-show/prepos/current", {i32(12)})},
         [](X32Console& c) { EXPECT_EQ(c.currentScene(), 12); }},
        {"no current scene",
         {msg("/-show/prepos/current", {i32(12)}), msg("/-show/prepos/current", {i32(-1)})},
         [](X32Console& c) { EXPECT_EQ(c.currentScene(), std::nullopt); }},
        {"scene name",
         {msg("/-show/showfile/scene/007/name", {str("Verse")})},
         [](X32Console& c) { EXPECT_EQ(c.sceneNames().value(7), QStringLiteral("Verse")); }},
        {"scene name as int",
         {msg("/-show/showfile/scene/007/name", {i32(3)})},
         [](X32Console& c) { EXPECT_TRUE(c.sceneNames().isEmpty()); }},
        {"name and colour",
         {msg("/auxin/02/config/name", {str("Pad")}), msg("/dca/3/config/color", {i32(11)})},
         [](X32Console& c) {
             EXPECT_EQ(c.auxIns()[1]->name(), QStringLiteral("Pad"));
             EXPECT_EQ(c.dcas()[2]->color(), 11);
         }},
        {"pan of main, fader of DCA",
         {msg("/main/st/mix/pan", {f32(0.25f)}), msg("/dca/2/fader", {f32(0.6f)})},
         [](X32Console& c) {
             EXPECT_EQ(c.main()->pan(), 0.25f);
             EXPECT_EQ(c.dcas()[1]->fader(), 0.6f);
         }},
        {"processing float and choice",
         {msg("/ch/01/gate/thr", {f32(0.25f)}), msg("/bus/02/dyn/ratio", {f32(2.6f)})},
         [](X32Console& c) {
             EXPECT_EQ(c.channels()[0]->processing().value(Processing::gateThreshold()), 0.25f);
             EXPECT_EQ(c.buses()[1]->processing().value(Processing::dynRatio()), 3.0f);
             EXPECT_TRUE(c.buses()[1]->processing().isLoaded());
         }},
        {"headamp index, then its gain reaches every channel it feeds",
         {msg("/-ha/00/index", {i32(5)}), msg("/-ha/03/index", {i32(5)}),
          msg("/-ha/01/index", {i32(6)}), msg("/headamp/005/gain", {f32(0.5f)})},
         [](X32Console& c) {
             EXPECT_EQ(c.channels()[0]->processing().headamp(), 5);
             EXPECT_EQ(c.channels()[0]->processing().value(Processing::headampGain()), 0.5f);
             EXPECT_EQ(c.channels()[3]->processing().value(Processing::headampGain()), 0.5f);
             EXPECT_FALSE(
                 c.channels()[1]->processing().values().contains(Processing::headampGain().key));
         }},
        {"headamp index out of range clears it",
         {msg("/-ha/00/index", {i32(5)}), msg("/-ha/00/index", {i32(128)})},
         [](X32Console& c) { EXPECT_EQ(c.channels()[0]->processing().headamp(), std::nullopt); }},
        {"negative headamp index clears it",
         {msg("/-ha/00/index", {i32(5)}), msg("/-ha/00/index", {i32(-1)})},
         [](X32Console& c) { EXPECT_EQ(c.channels()[0]->processing().headamp(), std::nullopt); }},
        {"xinfo with four arguments",
         {msg("/xinfo", {str("10.0.0.2"), str("FOH"), str("X32"), str("4.06")})},
         [](X32Console& c) {
             EXPECT_EQ(c.consoleName(), QStringLiteral("FOH"));
             EXPECT_EQ(c.model(), QStringLiteral("X32"));
             EXPECT_EQ(c.firmware(), QStringLiteral("4.06"));
         }},
        {"xinfo with three arguments",
         {msg("/xinfo", {str("10.0.0.2"), str("FOH"), str("X32")})},
         [](X32Console& c) { EXPECT_TRUE(c.consoleName().isEmpty()); }},
        {"info fills only what is empty",
         {msg("/info", {str("V2.07"), str("osc"), str("M32"), str("4.01")}),
          msg("/info", {str("V2.07"), str("osc"), str("X32"), str("4.06")})},
         [](X32Console& c) {
             EXPECT_EQ(c.model(), QStringLiteral("M32"));
             EXPECT_EQ(c.firmware(), QStringLiteral("4.01"));
         }},
        {"unknown address and surplus arguments",
         {msg("/ch/01/mix/nothing", {f32(1)}), msg("/ch/02/mix/fader", {f32(0.3f), str("x")})},
         [](X32Console& c) { EXPECT_EQ(c.channels()[1]->fader(), 0.3f); }},
    };
    for (const InboundCase& row : cases) {
        SCOPED_TRACE(row.name);
        auto c = makeConsole();
        for (const OSCMessage& m : row.messages)
            c->handle(m);
        row.check(*c);
    }
}

// A console's value beyond its parameter's range is held at the nearest end of it, so the editor
// never shows "+400.0 dB", "-inf ms" or "1999999999 Hz".
TEST(X32ConsoleInbound, ProcessingValuesAreHeldInTheirRange) {
    const float inf = std::numeric_limits<float>::infinity();
    struct Row {
        const ProcParam& param;
        OSCArgument sent;
        float held;
    };
    const std::vector<Row> rows = {
        {Processing::trim(), f32(400), 1},
        {Processing::delayTime(), f32(-inf), 0},
        {Processing::lowCutFreq(), f32(1999999999.0f), 1},
        {Processing::gateThreshold(), f32(inf), 1},
        {Processing::dynRatio(), i32(99), float(Processing::dynRatio().choices().size() - 1)},
        {Processing::dynRatio(), i32(-5), 0},
        {Processing::gateOn(), i32(7), 1},
        {Processing::dynKnee(), f32(0.25f), 0.25f}, // within the range: as it came
        {Processing::headampGain(), f32(3), 1},
        {Processing::phantom(), i32(2), 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.param.key.toStdString() + " " + row.sent.description().toStdString());
        auto c = makeConsole();
        c->handle(msg("/-ha/00/index", {i32(5)}));
        const QString address = row.param.isHeadamp()
                                    ? QStringLiteral("/headamp/005/") + row.param.key.mid(8)
                                    : QStringLiteral("/ch/01/") + row.param.key;
        c->handle(OSCMessage(address, {row.sent}));
        const ProcessingState& processing = c->channels()[0]->processing();
        ASSERT_TRUE(processing.values().contains(row.param.key)) << address.toStdString();
        EXPECT_EQ(processing.value(row.param), row.held);
        EXPECT_EQ(row.param.format(processing.value(row.param)), row.param.format(row.held));
    }
}

// Names and texts from the console stay on one line and cannot reorder what is drawn after them.
TEST(X32ConsoleInbound, ConsoleTextIsMadeSafeToDraw) {
    const QString bad = QStringLiteral("Kick\nIn\u202Eni\u2066\u2029\u0085\t\u007F");
    const QString safe = QStringLiteral("Kick In\uFFFDni\uFFFD   \uFFFD");
    auto c = makeConsole();
    c->handle(OSCMessage(QStringLiteral("/ch/01/config/name"), {OSCArgument(bad)}));
    c->handle(OSCMessage(QStringLiteral("/-show/showfile/scene/003/name"), {OSCArgument(bad)}));
    c->handle(OSCMessage(QStringLiteral("/xinfo"),
                         {str("10.0.0.2"), OSCArgument(bad), OSCArgument(bad), OSCArgument(bad)}));
    EXPECT_EQ(c->channels()[0]->name(), safe);
    EXPECT_EQ(c->sceneNames().value(3), safe);
    EXPECT_EQ(c->consoleName(), safe);
    EXPECT_EQ(c->model(), safe);
    EXPECT_EQ(c->firmware(), safe);

    auto info = makeConsole();
    info->handle(OSCMessage(QStringLiteral("/info"),
                            {str("V2.07"), str("osc"), OSCArgument(bad), OSCArgument(bad)}));
    EXPECT_EQ(info->model(), safe);
    EXPECT_EQ(info->firmware(), safe);

    // Ten thousand characters of any of them keep no more than a console ever sends.
    const QString flood = QStringLiteral("W").repeated(10000);
    c->handle(OSCMessage(QStringLiteral("/ch/01/config/name"), {OSCArgument(flood)}));
    c->handle(OSCMessage(QStringLiteral("/-show/showfile/scene/003/name"), {OSCArgument(flood)}));
    c->handle(OSCMessage(QStringLiteral("/xinfo"), {OSCArgument(flood), OSCArgument(flood),
                                                    OSCArgument(flood), OSCArgument(flood)}));
    for (const QString& text : {c->channels()[0]->name(), c->sceneNames().value(3),
                                c->consoleName(), c->model(), c->firmware()})
        EXPECT_EQ(text.size(), consoleTextLimit);

    // Everything else is kept: accents, right-to-left script, emoji and the marks that do not
    // override anything.
    const QString kept = QStringLiteral("Caf\u00E9 \u05E9\u05DC\u05D5\u05DD \U0001F941 \u200F");
    c->handle(OSCMessage(QStringLiteral("/ch/01/config/name"), {OSCArgument(kept)}));
    EXPECT_EQ(c->channels()[0]->name(), kept);
}

TEST(X32ConsoleInbound, UnchangedValuesPublishNothing) {
    auto c = makeConsole();
    QSignalSpy groups(c.get(), &X32Console::muteGroupsChanged);
    QSignalSpy names(c.get(), &X32Console::consoleNameChanged);
    c->handle(msg("/config/mute/1", {i32(0)}));
    c->handle(msg("/xinfo", {str("a"), str(""), str(""), str("")}));
    EXPECT_EQ(groups.count(), 0);
    EXPECT_EQ(names.count(), 0);
    c->handle(msg("/config/mute/1", {i32(1)}));
    EXPECT_EQ(groups.count(), 1);
}

TEST(X32ConsoleInbound, TrafficLogSeesRepliesButNotMeters) {
    auto c = makeConsole();
    QStringList lines;
    c->setTrafficLog([&](const QString& line) { lines << line; });
    c->handle(msg("/meters/0", {OSCArgument(meterBlob(70, 0.5f))}));
    c->handle(msg("/ch/01/mix/nothing", {f32(0.75f)}));
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines[0], QStringLiteral("\u2190 /ch/01/mix/nothing ,f 0.7500"));
}

TEST(X32ConsoleInbound, ValueWrittenLocallyIsIgnoredForTheEchoWindow) {
    auto c = makeConsole();
    X32Console::Timing timing;
    timing.echoWindow = 0.15;
    c->setTiming(timing);
    // A write records the address's local-change time even when nothing can be sent.
    RawWrite::send(*c, msg("/ch/01/mix/fader", {f32(0.5f)}));
    c->handle(msg("/ch/01/mix/fader", {f32(0.3f)}));
    EXPECT_EQ(c->channels()[0]->fader(), 0.0f);
    spin(200);
    c->handle(msg("/ch/01/mix/fader", {f32(0.3f)}));
    EXPECT_EQ(c->channels()[0]->fader(), 0.3f);
}

TEST(X32ConsoleMeters, BlobDecoding) {
    EXPECT_EQ(MeterBlobs::readLevels(QByteArray(7, '\0')).size(), 0);
    EXPECT_EQ(MeterBlobs::readLevels(QByteArray(9, '\0')).size(), 1);
    EXPECT_EQ(MeterBlobs::readLevels(meterBlob(70, 0.25f)).size(), 70);
    EXPECT_EQ(MeterBlobs::readLevels(meterBlob(70, 0.25f))[69], 0.25f);

    QByteArray rta(204, '\0');
    EXPECT_EQ(MeterBlobs::readAnalyser(rta).size(), 100);
    EXPECT_EQ(MeterBlobs::readAnalyser(QByteArray(202, '\0')).size(), 99);
    EXPECT_EQ(MeterBlobs::readAnalyser(QByteArray(404, '\0')).size(), 100);
    EXPECT_EQ(MeterBlobs::readAnalyser(QByteArray(5, '\0')).size(), 0);
    rta[4] = char(0x00);
    rta[5] = char(0xFF); // -256: -1 dB
    rta[6] = char(0x00);
    rta[7] = char(0x01); // 256: +1 dB
    rta[8] = char(0x00);
    rta[9] = char(0x80); // -32768: -128 dB
    const QList<float> v = MeterBlobs::readAnalyser(rta);
    EXPECT_EQ(v[0], -1.0f);
    EXPECT_EQ(v[1], 1.0f);
    EXPECT_EQ(v[2], -128.0f);
}

TEST(X32ConsoleMeters, MeterBlobsReachTheStripsTheyCover) {
    struct Row {
        const char* name;
        QByteArray blob;
        int updated; // strips of channels, aux inputs, FX returns, buses, matrices that move
    };
    const std::vector<Row> rows = {
        {"all 70", meterBlob(70, 1.0f), 70},
        {"first 10", meterBlob(10, 1.0f), 10},
        {"count field says 70, 40 floats", meterBlob(40, 1.0f, 70), 40},
        {"more than 70", meterBlob(90, 1.0f), 70},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto c = makeConsole();
        c->handle(msg("/meters/0", {OSCArgument(row.blob)}));
        const auto& all = c->allStrips();
        for (int i = 0; i < 70; ++i)
            EXPECT_EQ(all[i]->meter().level(), i < row.updated ? 1.0f : 0.0f) << i;
        EXPECT_EQ(c->main()->meter().level(), 0.0f);
    }
    auto c = makeConsole();
    c->handle(msg("/meters/0", {i32(5)}));
    EXPECT_EQ(c->channels()[0]->meter().level(), 0.0f);
}

TEST(X32ConsoleMeters, MainAndMonoFromTheSecondBlob) {
    auto c = makeConsole();
    QByteArray blob = meterBlob(24, 1.0f);
    c->handle(msg("/meters/2", {OSCArgument(blob)}));
    EXPECT_EQ(c->main()->meter().level(), 0.0f);

    blob = meterBlob(25, 0.0f);
    qToLittleEndian<float>(1.0f, blob.data() + 4 + 4 * 22);
    qToLittleEndian<float>(0.5f, blob.data() + 4 + 4 * 23);
    qToLittleEndian<float>(0.1f, blob.data() + 4 + 4 * 24);
    c->handle(msg("/meters/2", {OSCArgument(blob)}));
    EXPECT_EQ(c->main()->meter().level(), 1.0f);
    EXPECT_EQ(c->main()->meter().levelR(), MeterLevel::position(0.5f));
    EXPECT_EQ(c->mono()->meter().level(), MeterLevel::position(0.1f));
}

TEST(X32ConsoleMeters, AnalyserFramesOnlyWhileActiveAndComplete) {
    auto c = makeConsole();
    QSignalSpy frames(c.get(), &X32Console::rtaFrames);
    c->handle(msg("/meters/15", {OSCArgument(QByteArray(204, '\0'))}));
    EXPECT_EQ(frames.count(), 0); // the analyser was never started
}

TEST(X32ConsoleInbound, DemoConsoleForPreviews) {
    const auto demo = DemoConsole::make();
    EXPECT_EQ(demo->displayName(), QStringLiteral("FOH (demo)"));
    EXPECT_TRUE(demo->state().isOnline());
    EXPECT_EQ(demo->channels()[0]->name(), QStringLiteral("Kick"));
    EXPECT_EQ(demo->channels()[15]->color(), 15);
    EXPECT_FALSE(demo->channels()[2]->on());
    EXPECT_TRUE(demo->anySolo());
    EXPECT_TRUE(demo->muteGroups()[1]);
    const ProcessingState& p = demo->channels()[0]->processing();
    EXPECT_EQ(p.headamp(), 0);
    EXPECT_NEAR(Processing::headampGain().real(p.value(Processing::headampGain())), 32.0f, 0.3f);
    EXPECT_EQ(p.value(Processing::dynRatio()), 6.0f);
    EXPECT_GT(demo->main()->meter().levelR(), 0.0f);
}
