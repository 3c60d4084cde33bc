// The EQ assistant of one strip, against the console simulator. Listening is timed against a clock
// the tests move, or shortened; analyser frames come from the simulator or are handed to the
// console as the simulator would send them.
#include "X32UI/models/EQAssistant.h"

#include "X32Kit/console/ConsoleRig.h"
#include "X32Kit/eq/EQAdvisor.h"
#include "X32Kit/model/EQMath.h"
#include "X32Kit/model/Processing.h"
#include "X32UI/WidgetTestSupport.h"
#include "X32UI/controls/FaderControl.h"
#include "X32UI/models/EQAssistantTestSupport.h"
#include "x32sim/SimMeters.h"

#include <gtest/gtest.h>

#include <QMenu>
#include <QSignalSpy>
#include <QTimer>

#include <chrono>
#include <cmath>

using namespace x32;
using namespace x32::ui;
using x32::test::sendMouse;
using x32::test::spin;
using x32::test::waitUntil;
using Rig = x32::test::ConsoleRig;
using x32::test::FakeClock;
using x32::test::patientTiming;
using Kind = EQAssistant::Phase::Kind;

namespace {

const QString selidx = QStringLiteral("/-stat/selidx");

OSCArgument i32(int v) {
    return OSCArgument(std::int32_t(v));
}

// Connected, synchronised, then silent: only the frames a test hands over arrive.
void connectQuiet(Rig& r) {
    r.connectAndSync();
    r.setSilent(true);
    spin(150); // let frames already on their way arrive before the test starts counting
}

// One analyser frame as the console sends it.
void sendFrame(X32Console& console, const QList<float>& dB) {
    std::vector<std::int16_t> values;
    for (float v : dB)
        values.push_back(std::int16_t(std::lround(v * 256)));
    console.handle(
        OSCMessage(QStringLiteral("/meters/15"), {OSCArgument(SimMeters::int16Blob(values))}));
}

QList<float> flat(float dB) {
    return QList<float>(EQMath::rtaBins, dB);
}

// Quiet everywhere but one loud bin.
QList<float> peakAt(double hz) {
    QList<float> frame = flat(-90);
    int best = 0;
    for (int i = 0; i < EQMath::rtaBins; ++i)
        if (std::abs(std::log2(EQMath::rtaFrequency(i) / hz)) <
            std::abs(std::log2(EQMath::rtaFrequency(best) / hz)))
            best = i;
    frame[best] = -10;
    return frame;
}

int binNearest(double hz) {
    return int(std::lround(99.0 * std::log10(hz / 20.0) / 3.0));
}

// Waits until every EQ and low-cut value of the strip has arrived from the console.
bool loadEQ(Rig& r, StripState& strip) {
    r.console->loadProcessing(strip);
    return waitUntil(
        [&] {
            for (const ProcParam& p : Processing::params(strip.kind()))
                if ((p.key.startsWith(QStringLiteral("eq/")) ||
                     p.key.startsWith(QStringLiteral("preamp/hp"))) &&
                    !strip.processing().values().contains(p.key))
                    return false;
            return true;
        },
        5000);
}

// Sets a PEQ on band 3 of a channel: f Hz, g dB, Q, and switches the EQ on.
void setPeq(X32Console& console, StripState& strip, float hz, float gain, float q) {
    const Processing::Band band = Processing::band(3, 4);
    console.setProcessing(strip, Processing::eqOn(), 1);
    console.setProcessing(strip, band.type, 2);
    console.setProcessing(strip, band.freq, band.freq.wire(hz));
    console.setProcessing(strip, band.gain, band.gain.wire(gain));
    console.setProcessing(strip, band.q, band.q.wire(q));
}

bool finished(const EQAssistant& a, int ms = 8000) {
    return waitUntil([&] { return a.phase().kind() != Kind::listening; }, ms);
}

// Listens on the clock: waits until `frames` arrived, then lets the time run out.
void listenFor(EQAssistant& a, FakeClock& clock, const std::function<void()>& frames) {
    a.listen();
    ASSERT_EQ(a.phase().kind(), Kind::listening);
    frames();
    clock.advance(EQAssistant::listenSeconds);
    ASSERT_TRUE(finished(a));
}

} // namespace

// --- Instrument

TEST(EQAssistantInstrument, RecognisedFromTheNameOnce) {
    struct Case {
        const char* name;
        std::optional<Instrument> instrument;
        QString note;
        bool guessPending;
    };
    const Case cases[] = {
        {"Kick", Instrument::kick, QStringLiteral("from the name “Kick”"), false},
        {"Floor Tom", Instrument::tom, QStringLiteral("from the name “Floor Tom”"), false},
        {"Lead Vox", Instrument::maleVocal,
         QStringLiteral("vocal, from the name “Lead Vox”. Listening guesses male or female."),
         true},
        {"Mic", std::nullopt,
         QStringLiteral("Not recognised from the name. Choose what this channel is."), false},
        {"", std::nullopt,
         QStringLiteral("Not recognised from the name. Choose what this channel is."), false},
    };
    Rig r;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StripState& strip = r.ch(20);
        strip.setName(QString::fromUtf8(c.name));
        EQAssistant a(strip, *r.console);
        EXPECT_EQ(a.instrument(), c.instrument);
        EXPECT_EQ(a.instrumentNote(), c.note);
        EXPECT_EQ(a.vocalGuessPending(), c.guessPending);
        EXPECT_EQ(a.phase(), EQAssistant::Phase::idle());
        EXPECT_TRUE(a.rtaAfterEQ());
        EXPECT_FALSE(a.spectrum());
        // A rename on the console later does not change the assistant.
        strip.setName(QStringLiteral("Snare"));
        EXPECT_EQ(a.instrument(), c.instrument);
    }
}

TEST(EQAssistantInstrument, ChannelsAndAuxInputsOnly) {
    for (StripKind kind : allStripKinds)
        EXPECT_EQ(EQAssistant::supports(kind),
                  kind == StripKind::channel || kind == StripKind::auxIn)
            << identifier(kind).toStdString();
}

TEST(EQAssistantInstrument, SameChoiceDoesNothingAnotherRemakesAShownSuggestion) {
    Rig r;
    r.ch(1).setName(QStringLiteral("Lead Vox"));
    EQAssistant a(r.ch(1), *r.console);
    QSignalSpy instrument(&a, &EQAssistant::instrumentChanged);
    QSignalSpy note(&a, &EQAssistant::instrumentNoteChanged);
    QSignalSpy phase(&a, &EQAssistant::phaseChanged);

    // The same instrument: not even the note changes, and the voice is still to be guessed.
    a.setInstrument(Instrument::maleVocal);
    EXPECT_EQ(instrument.count() + note.count() + phase.count(), 0);
    EXPECT_TRUE(a.vocalGuessPending());

    // Another one while idle: instrument and note only.
    a.setInstrument(Instrument::kick);
    EXPECT_EQ(a.instrument(), Instrument::kick);
    EXPECT_EQ(a.instrumentNote(), QStringLiteral("chosen by you"));
    EXPECT_FALSE(a.vocalGuessPending());
    EXPECT_EQ(phase.count(), 0);

    // While a starting point is shown: the new instrument's starting point.
    a.startingPoint();
    EXPECT_EQ(a.phase(), EQAssistant::Phase::suggestion(
                             EQAdvisor::startingPoint(Instrument::kick, StripKind::channel)));
    EXPECT_EQ(a.preview(), a.phase().suggestion()->values);
    a.setInstrument(Instrument::snare);
    EXPECT_EQ(a.phase(), EQAssistant::Phase::suggestion(
                             EQAdvisor::startingPoint(Instrument::snare, StripKind::channel)));

    // "Choose…" leaves the shown suggestion alone and disables nothing but the instrument.
    a.setInstrument(std::nullopt);
    EXPECT_FALSE(a.instrument());
    EXPECT_EQ(a.instrumentNote(), QStringLiteral("Choose what this channel is."));
    EXPECT_EQ(a.phase().suggestion()->instrument, Instrument::snare);
    a.startingPoint(); // nothing without an instrument
    EXPECT_EQ(a.phase().suggestion()->instrument, Instrument::snare);

    // Nothing to preview outside the suggestion phase.
    a.discard();
    EXPECT_EQ(a.phase(), EQAssistant::Phase::idle());
    EXPECT_FALSE(a.preview());
}

// --- Listening

TEST(EQAssistantListening, ProgressFollowsTheClockAndTheAnalyserFollowsTheStrip) {
    Rig r;
    ASSERT_TRUE(r.sim.setValue(selidx, i32(5)));
    r.connectAndSync();
    FakeClock clock;
    EQAssistant a(r.ch(1), *r.console, clock.fn());
    ASSERT_EQ(a.instrument(), Instrument::kick);
    a.listen();
    EXPECT_EQ(a.phase(), EQAssistant::Phase::listening(0));
    EXPECT_TRUE(a.isTicking());
    // The console selects channel 1 and streams its analyser.
    ASSERT_TRUE(waitUntil([&] { return r.sim.value(selidx) == i32(0); }));
    ASSERT_TRUE(waitUntil([&] { return a.framesCollected() >= 25; }, 5000));

    clock.advance(1.0);
    ASSERT_TRUE(waitUntil([&] { return a.phase() == EQAssistant::Phase::listening(0.2); }));
    clock.advance(3.99);
    ASSERT_TRUE(waitUntil([&] { return a.phase().progress() > 0.99; }));
    EXPECT_EQ(a.phase().kind(), Kind::listening);
    // The tick that reaches 5 s finishes instead of showing 1.
    clock.advance(0.01);
    ASSERT_TRUE(finished(a));
    EXPECT_FALSE(a.isTicking());
    ASSERT_EQ(a.phase().kind(), Kind::suggestion);
    EXPECT_TRUE(a.phase().suggestion()->measured);
    ASSERT_TRUE(a.spectrum());
    EXPECT_EQ(a.spectrum()->size(), EQMath::rtaBins);
    // The selection is given back.
    ASSERT_TRUE(waitUntil([&] { return r.sim.value(selidx) == i32(5); }));

    // The measured suggestion is remade for another instrument from the stored spectrum.
    const QList<float> spectrum = *a.spectrum();
    a.setInstrument(Instrument::tom);
    EXPECT_EQ(a.phase(), EQAssistant::Phase::suggestion(
                             EQAdvisor::suggest(Instrument::tom, StripKind::channel, spectrum)));
    // No frames are taken after the listening.
    const int frames = a.framesCollected();
    spin(200);
    EXPECT_EQ(a.framesCollected(), frames);
}

TEST(EQAssistantListening, ProgressGrowsEveryTickAlsoInAMenuAndDuringADrag) {
    Rig r;
    r.connectAndSync();
    EQAssistant a(r.ch(1), *r.console);
    a.setListenDuration(2.0);
    std::vector<double> progress;
    QObject::connect(&a, &EQAssistant::phaseChanged, [&] {
        if (a.phase().kind() == Kind::listening) progress.push_back(a.phase().progress());
    });
    a.listen();
    // A menu runs its own event loop, as drag and drop does; the listening tick goes on inside it.
    QMenu menu;
    menu.addAction(QStringLiteral("Rename"));
    QTimer::singleShot(600, &menu, &QMenu::close);
    menu.exec(QPoint(10, 10));
    EXPECT_GE(progress.size(), 3u) << "ticks inside the menu's loop";
    // A fader dragged meanwhile: the ticks go on between the drag's moves.
    FaderControl fader;
    fader.setOnChange([&](float v) { r.console->setFader(r.ch(2), v); });
    fader.resize(40, 240);
    fader.show();
    const std::size_t beforeDrag = progress.size();
    const QPointF origin(20, 120);
    sendMouse(&fader, QEvent::MouseButtonPress, origin);
    for (int i = 1; i <= 8; ++i) {
        sendMouse(&fader, QEvent::MouseMove, origin - QPointF(0, 4 * i));
        spin(50);
    }
    EXPECT_GE(progress.size(), beforeDrag + 2) << "ticks during the drag";
    sendMouse(&fader, QEvent::MouseButtonRelease, origin - QPointF(0, 32));
    EXPECT_NE(r.ch(2).fader(), 0.0f);
    ASSERT_TRUE(finished(a));
    ASSERT_GE(progress.size(), 6u);
    EXPECT_EQ(progress.front(), 0.0);
    for (std::size_t i = 1; i < progress.size(); ++i) {
        EXPECT_GT(progress[i], progress[i - 1]);
        EXPECT_LT(progress[i], 1.0);
    }
    EXPECT_EQ(a.phase().kind(), Kind::suggestion);
}

TEST(EQAssistantListening, FailuresSayWhy) {
    struct Case {
        const char* name;
        int frames;
        float level;
        QString failure; // empty: a suggestion
    };
    const Case cases[] = {
        {"no frame at all", 0, -20, EQAssistant::noDataText()},
        {"19 usable frames", 19, -20, EQAssistant::tooQuietText()},
        {"40 frames at -60 dB", 40, -60, EQAssistant::tooQuietText()},
        {"20 usable frames", 20, -20, {}},
    };
    Rig r(patientTiming());
    connectQuiet(r);
    FakeClock clock;
    EQAssistant a(r.ch(1), *r.console, clock.fn());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        listenFor(a, clock, [&] {
            for (int i = 0; i < c.frames; ++i)
                sendFrame(*r.console, flat(c.level));
        });
        EXPECT_EQ(a.framesCollected(), c.frames);
        if (c.failure.isEmpty()) {
            EXPECT_EQ(a.phase().kind(), Kind::suggestion);
            EXPECT_TRUE(a.spectrum());
        } else {
            EXPECT_EQ(a.phase(), EQAssistant::Phase::failed(c.failure));
            EXPECT_FALSE(a.spectrum()) << "a failure keeps the earlier spectrum";
            EXPECT_EQ(a.instrument(), Instrument::kick);
        }
    }
}

TEST(EQAssistantListening, NothingOfflineOrWithoutAnInstrument) {
    Rig r;
    EQAssistant kick(r.ch(1), *r.console);
    kick.listen(); // not connected
    EXPECT_EQ(kick.phase().kind(), Kind::idle);
    r.connectAndSync();
    r.ch(29).setName(QString());
    EQAssistant unknown(r.ch(29), *r.console);
    unknown.listen();
    EXPECT_EQ(unknown.phase().kind(), Kind::idle);
    spin(100);
    EXPECT_EQ(r.writes(selidx).size(), 0u);
}

TEST(EQAssistantListening, CancelStopsAndGivesTheSelectionBack) {
    Rig r;
    ASSERT_TRUE(r.sim.setValue(selidx, i32(3)));
    r.connectAndSync();
    EQAssistant a(r.ch(2), *r.console);
    a.listen();
    ASSERT_TRUE(waitUntil([&] { return a.framesCollected() > 0; }, 3000));
    EXPECT_EQ(r.sim.value(selidx), i32(1));
    a.cancelListening();
    EXPECT_EQ(a.phase(), EQAssistant::Phase::idle());
    EXPECT_FALSE(a.isTicking());
    ASSERT_TRUE(waitUntil([&] { return r.sim.value(selidx) == i32(3); }));
    spin(300);
    EXPECT_EQ(a.phase(), EQAssistant::Phase::idle()) << "no tick after a cancel";
    EXPECT_FALSE(a.spectrum());
}

TEST(EQAssistantListening, ReleasedWhileListeningGivesTheSelectionBack) {
    Rig r;
    ASSERT_TRUE(r.sim.setValue(selidx, i32(7)));
    r.connectAndSync();
    {
        EQAssistant a(r.ch(1), *r.console);
        a.listen();
        ASSERT_TRUE(waitUntil([&] { return r.sim.value(selidx) == i32(0); }));
    }
    ASSERT_TRUE(waitUntil([&] { return r.sim.value(selidx) == i32(7); }));
}

// The user picks "Choose…" while it listens: no suggestion can be made, so the assistant shows
// its idle content again, keeping the measurement for the graph.
TEST(EQAssistantListening, EndingWithoutAnInstrumentGoesBackToIdle) {
    Rig r(patientTiming());
    connectQuiet(r);
    FakeClock clock;
    EQAssistant a(r.ch(1), *r.console, clock.fn());
    listenFor(a, clock, [&] {
        a.setInstrument(std::nullopt);
        for (int i = 0; i < 20; ++i)
            sendFrame(*r.console, flat(-20));
    });
    EXPECT_EQ(a.phase(), EQAssistant::Phase::idle());
    ASSERT_TRUE(a.spectrum());
    EXPECT_FALSE(a.isTicking());
}

// --- Measurement

TEST(EQAssistantMeasurement, TheStripsEQIsTakenOutWhenTheAnalyserMeasuresAfterIt) {
    Rig r(patientTiming());
    connectQuiet(r);
    StripState& strip = r.ch(1);
    setPeq(*r.console, strip, 3000, 6, 2);
    const int bin = binNearest(3000);
    const double boost =
        EQMath::total(EQMath::rtaFrequency(bin), StripKind::channel, true, true,
                      [&](const ProcParam& p) { return strip.processing().value(p); });
    ASSERT_NEAR(boost, 6.0, 0.3);

    FakeClock clock;
    EQAssistant a(strip, *r.console, clock.fn());
    auto frames = [&] {
        for (int i = 0; i < 20; ++i)
            sendFrame(*r.console, flat(-20));
    };
    listenFor(a, clock, frames);
    ASSERT_TRUE(a.spectrum());
    EXPECT_NEAR((*a.spectrum())[bin], -20 - boost, 0.01);

    a.setRtaAfterEQ(false);
    listenFor(a, clock, frames);
    EXPECT_NEAR((*a.spectrum())[bin], -20, 0.01);
}

// The simulator's analyser hears the selected strip through its EQ: the boost shows in the frames
// and comes out again when the assistant takes the EQ out. Keys play steadily, so every frame
// counts alike in the average.
TEST(EQAssistantMeasurement, TheSimulatorsAnalyserHearsTheEQ) {
    Rig r;
    // Already selected: frames still on their way from before a listening are of this strip too.
    ASSERT_TRUE(r.sim.setValue(selidx, i32(12)));
    r.connectAndSync();
    StripState& strip = r.ch(13);
    ASSERT_EQ(strip.name(), QStringLiteral("Keys L"));
    ASSERT_TRUE(loadEQ(r, strip));
    EQAssistant a(strip, *r.console);
    a.setListenDuration(2.0);
    // Level around 3 kHz against around 1 kHz (five bins each), so the source's own swell and
    // the analyser's wobble cancel out.
    auto around = [](const QList<float>& s, double hz) {
        double sum = 0;
        for (int i = binNearest(hz) - 2; i <= binNearest(hz) + 2; ++i)
            sum += s[i];
        return sum / 5;
    };
    auto listen = [&](bool afterEQ) {
        a.setRtaAfterEQ(afterEQ);
        a.listen();
        EXPECT_TRUE(finished(a));
        EXPECT_EQ(a.phase().kind(), Kind::suggestion);
        const QList<float> s = a.spectrum().value_or(flat(0));
        return around(s, 3000) - around(s, 1000);
    };
    r.console->setProcessing(strip, Processing::eqOn(), 0);
    ASSERT_TRUE(waitUntil([&] { return r.sim.value(QStringLiteral("/ch/13/eq/on")) == i32(0); }));
    const double plain = listen(true);
    setPeq(*r.console, strip, 3000, 6, 2);
    ASSERT_TRUE(waitUntil([&] {
        return r.sim.value(QStringLiteral("/ch/13/eq/3/g")) ==
                   Processing::band(3, 4).gain.argument(Processing::band(3, 4).gain.wire(6)) &&
               r.sim.value(QStringLiteral("/ch/13/eq/on")) == i32(1);
    }));
    QList<float> response;
    for (int i = 0; i < EQMath::rtaBins; ++i)
        response << float(
            EQMath::total(EQMath::rtaFrequency(i), StripKind::channel, true, true,
                          [&](const ProcParam& p) { return strip.processing().value(p); }));
    const double boost = around(response, 3000) - around(response, 1000);
    ASSERT_GT(boost, 4.0);
    const double heard = listen(false);
    const double corrected = listen(true);
    EXPECT_NEAR(heard - plain, boost, 1.5);
    EXPECT_NEAR(corrected - plain, 0.0, 1.5);
}

TEST(EQAssistantMeasurement, AGenericVocalIsGuessedFromThePitch) {
    struct Case {
        const char* name;
        double peakHz;
        Instrument expected;
    };
    const Case cases[] = {
        {"energy at 250 Hz", 250, Instrument::femaleVocal},
        {"energy at 120 Hz", 120, Instrument::maleVocal},
    };
    Rig r(patientTiming());
    connectQuiet(r);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        r.ch(16).setName(QStringLiteral("Vox"));
        FakeClock clock;
        EQAssistant a(r.ch(16), *r.console, clock.fn());
        ASSERT_TRUE(a.vocalGuessPending());
        a.setRtaAfterEQ(false);
        listenFor(a, clock, [&] {
            for (int i = 0; i < 20; ++i)
                sendFrame(*r.console, peakAt(c.peakHz));
        });
        EXPECT_EQ(a.instrument(), c.expected);
        EXPECT_EQ(a.instrumentNote(), QStringLiteral("guessed from the voice's pitch range"));
        EXPECT_FALSE(a.vocalGuessPending());
        ASSERT_EQ(a.phase().kind(), Kind::suggestion);
        EXPECT_EQ(a.phase().suggestion()->instrument, c.expected);
    }
}

// --- Apply and undo

namespace {

// The processing keys of channel 1 the console was asked to change, in the order it was asked.
QStringList channel1Keys(const Rig& r) {
    QStringList out;
    for (const LinkedChange& c : r.hooked)
        if (c.kind == LinkedChange::Kind::processing && c.strip == StripKind::channel &&
            c.number == 1)
            out << c.param->key;
    return out;
}

// Whether the simulator holds `values` (wire values by key) for channel 1.
bool simHolds(const Rig& r, const EQAssistant::Values& values) {
    for (const ProcParam& p : Processing::params(StripKind::channel)) {
        if (!values.contains(p.key)) continue;
        if (r.sim.value(QStringLiteral("/ch/01/") + p.key) != p.argument(values.value(p.key)))
            return false;
    }
    return true;
}

} // namespace

TEST(EQAssistantApply, SendsInCatalogueOrderAndUndoRestoresTheConsole) {
    Rig r;
    r.connectAndSync();
    StripState& strip = r.ch(1);
    ASSERT_TRUE(loadEQ(r, strip));
    EQAssistant a(strip, *r.console);

    // Before the suggestion: nothing to apply.
    a.apply();
    EXPECT_TRUE(r.hooked.empty());

    a.startingPoint();
    const EQSuggestion s = *a.phase().suggestion();
    EQAssistant::Values before;
    QStringList expectedOrder;
    for (const ProcParam& p : Processing::params(StripKind::channel)) {
        if (!s.values.contains(p.key)) continue;
        before.insert(p.key, strip.processing().value(p));
        expectedOrder << p.key;
    }
    ASSERT_EQ(expectedOrder.front(), QStringLiteral("preamp/hpon"));
    ASSERT_EQ(expectedOrder[2], QStringLiteral("eq/on"));

    a.apply();
    EXPECT_EQ(a.phase(), EQAssistant::Phase::applied(s));
    EXPECT_EQ(channel1Keys(r), expectedOrder);
    EXPECT_EQ(a.undoValues(), before);
    EQAssistant::Values quantized;
    for (const ProcParam& p : Processing::params(StripKind::channel))
        if (s.values.contains(p.key)) quantized.insert(p.key, p.quantize(s.values.value(p.key)));
    ASSERT_TRUE(waitUntil([&] { return simHolds(r, quantized); }, 3000));

    r.hooked.clear();
    a.undo();
    EXPECT_EQ(a.phase(), EQAssistant::Phase::idle());
    EXPECT_FALSE(a.undoValues());
    EXPECT_EQ(channel1Keys(r), expectedOrder);
    ASSERT_TRUE(waitUntil([&] { return simHolds(r, before); }, 3000));
    for (const QString& key : expectedOrder)
        EXPECT_EQ(strip.processing().values().value(key), before.value(key)) << key.toStdString();

    // A second undo has nothing left to send.
    r.hooked.clear();
    a.undo();
    EXPECT_TRUE(r.hooked.empty());
}

TEST(EQAssistantApply, ANewSuggestionAndDiscardKeepTheUndoValues) {
    Rig r;
    r.connectAndSync();
    StripState& strip = r.ch(1);
    ASSERT_TRUE(loadEQ(r, strip));
    EQAssistant a(strip, *r.console);
    a.startingPoint();
    a.apply();
    const auto undo = a.undoValues();
    ASSERT_TRUE(undo);

    a.setInstrument(Instrument::snare);
    a.startingPoint();
    a.discard();
    EXPECT_EQ(a.phase(), EQAssistant::Phase::idle());
    EXPECT_EQ(a.undoValues(), undo);

    a.undo();
    ASSERT_TRUE(waitUntil([&] { return simHolds(r, *undo); }, 3000));
}

// Offline nothing reaches the console: a suggestion stays shown rather than reading "Applied",
// and the undo values wait for the console to come back.
TEST(EQAssistantApply, NothingIsSentOrForgottenWhileOffline) {
    Rig r;
    r.connectAndSync();
    EQAssistant a(r.ch(1), *r.console);
    a.startingPoint();
    a.apply();
    const auto undo = a.undoValues();
    a.startingPoint();
    r.console->disconnect();
    r.hooked.clear();

    a.apply();
    EXPECT_EQ(a.phase().kind(), Kind::suggestion);
    EXPECT_EQ(a.undoValues(), undo);
    a.undo();
    EXPECT_EQ(a.undoValues(), undo);
    EXPECT_TRUE(r.hooked.empty());
}
