#include "X32UI/views/ChannelEditorView.h"

#include "X32Kit/console/ConsoleRig.h"
#include "X32UI/WidgetTestSupport.h"
#include "X32UI/controls/LitButton.h"
#include "X32UI/controls/ParamSlider.h"
#include "X32UI/controls/ScribbleStrip.h"
#include "X32UI/controls/Theme.h"
#include "X32UI/views/ChannelStripView.h"
#include "X32UI/views/ConsoleView.h"
#include "X32UI/views/editor/EQGraph.h"
#include "X32UI/views/editor/EditorCard.h"
#include "support/DemoConsole.h"

#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QRegularExpression>
#include <QScrollArea>
#include <QStandardItemModel>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace x32;
using namespace Qt::Literals::StringLiterals;
using namespace x32::ui;
using x32::test::ConsoleRig;
using x32::test::sendMouse;

namespace {

QString address(const StripState& strip, const ProcParam& param) {
    return strip.paths().base + QLatin1Char('/') + param.key;
}

LitButton* button(QWidget* in, const QString& title) {
    for (LitButton* b : in->findChildren<LitButton*>())
        if (b->title() == title) return b;
    return nullptr;
}

ParamSlider* slider(QWidget* in, const ProcParam& param) {
    for (ParamSlider* s : in->findChildren<ParamSlider*>())
        if (s->param().key == param.key) return s;
    return nullptr;
}

QStringList titles(const QList<EditorCard*>& cards) {
    QStringList out;
    for (const EditorCard* c : cards)
        out << c->title();
    return out;
}

QStringList lit(QWidget* in) {
    QStringList out;
    for (LitButton* b : in->findChildren<LitButton*>())
        if (b->isOn()) out << b->title();
    return out;
}

// A connected simulator and an editor on one of its strips, shown.
struct EditorRig : ConsoleRig {
    std::unique_ptr<ChannelEditorView> view;
    int closed = 0;

    void open(StripState& strip, bool scrollable = false) {
        view = std::make_unique<ChannelEditorView>(strip, *console, nullptr, scrollable,
                                                   [this] { ++closed; });
        view->resize(ChannelEditorView::panelWidth, 900);
        view->show();
        ASSERT_TRUE(x32::test::waitUntil([&] { return strip.processing().isLoaded(); }, 5000));
    }
    // Processing values read back, then a value set as the console would report it.
    void store(StripState& strip, const ProcParam& param, float value) {
        console->setProcessing(strip, param, value);
    }
    bool received(const StripState& strip, const ProcParam& param, const OSCArgument& arg,
                  int times = 1) {
        return x32::test::waitUntil([&] { return writesOf(address(strip, param), arg) >= times; },
                                    3000);
    }
};

} // namespace

TEST(ChannelEditorView, CardsFollowTheStripKind) {
    const auto console = DemoConsole::make();
    struct Case {
        StripState* strip;
        QStringList cards;
    };
    const std::vector<Case> cases{
        {console->channels()[0], {u"Preamp"_s, u"Delay"_s, u"Gate"_s, u"Compressor"_s, u"EQ"_s}},
        {console->auxIns()[0], {u"Preamp"_s, u"EQ"_s}},
        {console->fxReturns()[0], {u"EQ"_s}},
        {console->buses()[0], {u"Compressor"_s, u"EQ"_s}},
        {console->matrices()[0], {u"Compressor"_s, u"EQ"_s}},
        {console->main(), {u"Compressor"_s, u"EQ"_s}},
        {console->mono(), {u"Compressor"_s, u"EQ"_s}},
        {console->dcas()[0], {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.strip->id().toStdString());
        ChannelEditorView view(*c.strip, *console, nullptr, true, {});
        EXPECT_EQ(titles(view.cards()), c.cards);
        EXPECT_EQ(view.width(), 392);
        if (EditorCard* preamp = view.card(ProcSection::preamp)) {
            EXPECT_EQ(preamp->switchButton(), nullptr);
        }
        if (EditorCard* eq = view.card(ProcSection::eq)) {
            EXPECT_EQ(eq->switchButton()->title(),
                      c.strip->processing().isOn(Processing::eqOn()) ? u"ON"_s : u"OFF"_s);
        }
        // The gate is a channel's only; the compressor's key source picker is there where the
        // strip's kind has a key source.
        EXPECT_EQ(view.keySourcePicker(ProcSection::gate) != nullptr,
                  c.strip->kind() == StripKind::channel);
        bool hasKeySource = false;
        for (const ProcParam& p : Processing::params(c.strip->kind()))
            hasKeySource |= p.key == Processing::dynKey().source.key;
        EXPECT_EQ(view.keySourcePicker(ProcSection::dynamics) != nullptr, hasKeySource);
    }
}

TEST(ChannelEditorView, HeaderChipNamesAndClose) {
    const auto console = DemoConsole::make();
    StripState& strip = *console->channels()[4];
    int closed = 0;
    ChannelEditorView view(strip, *console, nullptr, false, [&] { ++closed; });
    view.resize(ChannelEditorView::panelWidth, 300);
    struct Case {
        int color;
        int palette;
    };
    for (const Case c : {Case{9, 1}, Case{1, 1}, Case{15, 7}, Case{0, 0}, Case{-3, 0}}) {
        SCOPED_TRACE(c.color);
        strip.setColor(c.color);
        EXPECT_EQ(ChannelEditorView::chipColor(c.color), Theme::x32Palette()[c.palette]);
        // The chip: 5 px wide from the 12-px inset, vertically centred in the header.
        const QImage image = view.grab().toImage();
        EXPECT_LE(
            x32::test::colorDistance(image.pixelColor(14, 22), Theme::x32Palette()[c.palette]), 2);
    }
    strip.setName(QStringLiteral("Snare Top"));
    QStringList texts;
    for (QLabel* l : view.findChildren<QLabel*>())
        texts << l->text();
    EXPECT_TRUE(texts.contains(u"Snare Top"_s));
    EXPECT_TRUE(texts.contains(defaultName(StripKind::channel, 5)));

    QToolButton* close = nullptr;
    for (QToolButton* b : view.findChildren<QToolButton*>())
        if (b->toolTip() == u"Close the channel editor"_s) close = b;
    ASSERT_NE(close, nullptr);
    close->click();
    EXPECT_EQ(closed, 1);
}

TEST(ChannelEditorView, ReadingShowsOnlyWhileOnlineAndNotLoaded) {
    ConsoleRig rig;
    StripState& strip = rig.ch(3);
    const auto readingLabel = [](ChannelEditorView& v) -> QLabel* {
        for (QLabel* l : v.findChildren<QLabel*>())
            if (l->text() == QStringLiteral("Reading\u2026")) return l;
        return nullptr;
    };
    {
        // Offline: nothing is being read, so nothing says so.
        ChannelEditorView view(strip, *rig.console, nullptr, false, {});
        view.show();
        ASSERT_NE(readingLabel(view), nullptr);
        EXPECT_FALSE(readingLabel(view)->isVisible());
        EXPECT_FALSE(view.isReadingShown());
    }
    rig.connectAndSync();
    ASSERT_FALSE(strip.processing().isLoaded());
    ChannelEditorView view(strip, *rig.console, nullptr, false, {});
    EXPECT_TRUE(view.isReadingShown());
    EXPECT_EQ(rig.queries(address(strip, Processing::gateOn())), 0);
    view.show();
    EXPECT_TRUE(readingLabel(view)->isVisible());
    // Coming on screen reads the strip's processing; the header then stops saying so.
    ASSERT_TRUE(x32::test::waitUntil([&] { return strip.processing().isLoaded(); }, 5000));
    EXPECT_FALSE(readingLabel(view)->isVisible());
    EXPECT_GE(rig.queries(address(strip, Processing::gateOn())), 1);
    // And again each time it comes back on screen.
    const int before = rig.queries(address(strip, Processing::gateOn()));
    view.hide();
    view.show();
    EXPECT_TRUE(x32::test::waitUntil(
        [&] { return rig.queries(address(strip, Processing::gateOn())) > before; }, 3000));
}

TEST(ChannelEditorView, PreampRowsFollowTheHeadamp) {
    EditorRig rig;
    rig.connectAndSync();
    {
        rig.open(rig.ch(1));
        EditorCard* preamp = rig.view->card(ProcSection::preamp);
        ASSERT_TRUE(x32::test::waitUntil(
            [&] { return rig.ch(1).processing().headamp().has_value(); }, 3000));
        EXPECT_TRUE(slider(preamp, Processing::headampGain())->isVisibleTo(preamp));
        EXPECT_TRUE(button(preamp, u"48V"_s)->isVisibleTo(preamp));
        EXPECT_EQ(button(preamp, u"48V"_s)->toolTip(),
                  u"Phantom power for this channel's preamp. Changes here are not sent to linked "_s
                  u"consoles."_s);
    }
    {
        // Channel 28 has no headamp: the note replaces gain and 48V once the processing is read.
        StripState& click = rig.ch(28);
        rig.open(click);
        EditorCard* preamp = rig.view->card(ProcSection::preamp);
        EXPECT_FALSE(slider(preamp, Processing::headampGain())->isVisibleTo(preamp));
        EXPECT_FALSE(button(preamp, u"48V"_s)->isVisibleTo(preamp));
        bool note = false;
        for (QLabel* l : preamp->findChildren<QLabel*>())
            note |= l->isVisibleTo(preamp) &&
                    l->text() == u"This channel's source has no preamp on this console, so only "_s
                                 u"trim applies."_s;
        EXPECT_TRUE(note);
    }
    {
        // An aux input: trim and polarity only.
        rig.open(*rig.console->auxIns()[0]);
        EditorCard* preamp = rig.view->card(ProcSection::preamp);
        QStringList visible;
        for (ParamSlider* s : preamp->findChildren<ParamSlider*>())
            if (s->isVisibleTo(preamp)) visible << s->param().key;
        for (LitButton* b : preamp->findChildren<LitButton*>())
            if (b->isVisibleTo(preamp)) visible << b->title();
        EXPECT_EQ(visible,
                  QStringList({Processing::trim().key, QStringLiteral("\u00d8 Polarity")}));
    }
}

TEST(ChannelEditorView, LowCutSlopeAndFrequencyRow) {
    EditorRig rig;
    rig.connectAndSync();
    StripState& strip = rig.ch(2);
    rig.open(strip);
    EditorCard* preamp = rig.view->card(ProcSection::preamp);
    rig.store(strip, Processing::lowCutSlope(), 1);
    EXPECT_EQ(lit(preamp).filter(QRegularExpression(u"^(12|18|24)$"_s)), QStringList{u"18"_s});
    rig.sim.clearReceived();
    // The lit slope button sends its index again.
    button(preamp, u"18"_s)->click();
    EXPECT_TRUE(rig.received(strip, Processing::lowCutSlope(), OSCArgument(std::int32_t(1))));

    ParamSlider* freq = slider(preamp, Processing::lowCutFreq());
    rig.store(strip, Processing::lowCutOn(), 0);
    EXPECT_DOUBLE_EQ(opacity(freq), 0.5);
    // Dimmed, and still operable.
    const QPointF mid = freq->trackRect().center();
    sendMouse(freq, QEvent::MouseButtonDblClick, mid);
    EXPECT_TRUE(rig.received(
        strip, Processing::lowCutFreq(),
        OSCArgument(Processing::lowCutFreq().quantize(Processing::lowCutFreq().defaultValue))));
    rig.store(strip, Processing::lowCutOn(), 1);
    EXPECT_DOUBLE_EQ(opacity(freq), 1.0);
}

TEST(ChannelEditorView, DelayCard) {
    EditorRig rig;
    rig.connectAndSync();
    StripState& strip = rig.ch(4);
    rig.open(strip);
    EditorCard* delay = rig.view->card(ProcSection::delay);
    const ProcParam& time = Processing::delayTime();

    rig.store(strip, Processing::delayOn(), 0);
    EXPECT_DOUBLE_EQ(opacity(delay->content()), EditorCard::dimmedOpacity);
    // The switch sits outside the dimmed rows.
    ASSERT_NE(delay->switchButton(), nullptr);
    EXPECT_FALSE(delay->content()->isAncestorOf(delay->switchButton()));
    EXPECT_EQ(delay->switchButton()->title(), u"OFF"_s);
    EXPECT_DOUBLE_EQ(opacity(delay->switchButton()), 1.0);
    delay->switchButton()->click();
    EXPECT_TRUE(rig.received(strip, Processing::delayOn(), OSCArgument(std::int32_t(1))));
    EXPECT_DOUBLE_EQ(opacity(delay->content()), 1.0);
    EXPECT_EQ(delay->switchButton()->title(), u"ON"_s);

    rig.store(strip, time, time.wire(10));
    QStringList texts;
    for (QLabel* l : delay->findChildren<QLabel*>())
        texts << l->text();
    EXPECT_TRUE(texts.contains(QStringLiteral("3.43 m \u00b7 11.3 ft")))
        << texts.join(u'|').toStdString();

    // At 500 ms u"+0.1"_s asks for more than the top; the console side clamps it to 500 ms.
    rig.store(strip, time, 1);
    ASSERT_TRUE(rig.received(strip, time, OSCArgument(1.0f)));
    button(delay, u"+0.1"_s)->click();
    EXPECT_TRUE(rig.received(strip, time, OSCArgument(1.0f), 2));
    EXPECT_EQ(strip.processing().value(time), 1.0f);
    button(delay, QStringLiteral("\u22120.1"))->click();
    const float down = time.quantize(1.0f - 1.0f / float(time.steps - 1));
    EXPECT_TRUE(rig.received(strip, time, OSCArgument(down)));
    EXPECT_NEAR(time.real(down), 499.9, 1e-3);
}

TEST(ChannelEditorView, GateModeButtons) {
    EditorRig rig;
    rig.connectAndSync();
    StripState& strip = rig.ch(6);
    rig.open(strip);
    EditorCard* gate = rig.view->card(ProcSection::gate);
    const ProcParam& mode = Processing::gateMode();
    const QStringList modes{u"EXP2"_s, u"EXP3"_s, u"EXP4"_s, u"GATE"_s, u"DUCK"_s};
    const auto litMode = [&] {
        QStringList out;
        for (const QString& m : modes)
            if (button(gate, m)->isOn()) out << m;
        return out;
    };
    rig.store(strip, mode, 3);
    EXPECT_EQ(litMode(), QStringList{u"GATE"_s});
    rig.sim.clearReceived();
    button(gate, u"DUCK"_s)->click();
    EXPECT_TRUE(rig.received(strip, mode, OSCArgument(std::int32_t(4))));
    EXPECT_EQ(litMode(), QStringList{u"DUCK"_s});
    button(gate, u"GATE"_s)->click();
    EXPECT_TRUE(rig.received(strip, mode, OSCArgument(std::int32_t(3))));
    button(gate, u"GATE"_s)->click();
    EXPECT_TRUE(rig.received(strip, mode, OSCArgument(std::int32_t(3)), 2));

    // A stored value rounds half away from zero; one that is not a finite whole number lights
    // nothing.
    struct Case {
        float value;
        QStringList lit;
    };
    for (const Case& c :
         {Case{2.5f, {u"GATE"_s}}, Case{1.49f, {u"EXP3"_s}}, Case{-0.4f, {u"EXP2"_s}},
          Case{-0.5f, {}}, Case{std::numeric_limits<float>::quiet_NaN(), {}},
          Case{std::numeric_limits<float>::infinity(), {}}, Case{3e12f, {}}}) {
        SCOPED_TRACE(c.value);
        strip.processing().set(mode.key, c.value);
        EXPECT_EQ(litMode(), c.lit);
    }

    // Switching the gate off dims every row, the key block included.
    rig.store(strip, Processing::gateOn(), 0);
    EXPECT_DOUBLE_EQ(opacity(gate->content()), EditorCard::dimmedOpacity);
    EXPECT_TRUE(gate->content()->isAncestorOf(rig.view->keySourcePicker(ProcSection::gate)));
}

TEST(ChannelEditorView, RatioDragStepsWholeOptions) {
    EditorRig rig;
    rig.connectAndSync();
    StripState& strip = rig.ch(7);
    rig.open(strip);
    const ProcParam& ratio = Processing::dynRatio();
    rig.store(strip, ratio, 6);
    ASSERT_TRUE(rig.received(strip, ratio, OSCArgument(std::int32_t(6))));
    ParamSlider* s = slider(rig.view->card(ProcSection::dynamics), ratio);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(ratio.format(s->value()), u"4.0:1"_s);
    const qreal option = s->trackRect().width() / 11;
    const QPointF start = s->trackRect().center();
    rig.sim.clearReceived();
    std::vector<float> sent;
    sendMouse(s, QEvent::MouseButtonPress, start);
    sendMouse(s, QEvent::MouseMove, start + QPointF(2, 0));
    sendMouse(s, QEvent::MouseMove, start + QPointF(2 + option * 0.45, 0));
    EXPECT_EQ(ratio.format(s->value()), u"4.0:1"_s);
    sendMouse(s, QEvent::MouseMove, start + QPointF(2 + option * 0.55, 0));
    EXPECT_EQ(ratio.format(s->value()), u"5.0:1"_s);
    sendMouse(s, QEvent::MouseButtonRelease, start + QPointF(2 + option * 0.55, 0));
    EXPECT_TRUE(rig.received(strip, ratio, OSCArgument(std::int32_t(7))));
    EXPECT_EQ(rig.writes(address(strip, ratio)).size(), 1u);
}

TEST(ChannelEditorView, KeySourcePicker) {
    EditorRig rig;
    rig.connectAndSync();
    StripState& strip = rig.ch(1);
    rig.open(strip);
    QComboBox* picker = rig.view->keySourcePicker(ProcSection::gate);
    ASSERT_NE(picker, nullptr);

    // Self first, then four titled sections of 32, 8, 8 and 16 sources.
    int items = 0;
    QStringList sections;
    QList<int> counts;
    for (int row = 0; row < picker->count(); ++row) {
        const QVariant v = picker->itemData(row, Qt::UserRole);
        if (v.isValid()) {
            EXPECT_EQ(v.toInt(), items) << "row " << row;
            ++items;
            if (!counts.isEmpty()) ++counts.last();
        } else if (!picker->itemText(row).isEmpty()) {
            sections << picker->itemText(row);
            counts << 0;
            EXPECT_FALSE(static_cast<QStandardItemModel*>(picker->model())->item(row)->isEnabled());
        }
    }
    EXPECT_EQ(items, 65);
    EXPECT_EQ(sections, QStringList({u"Channels"_s, u"Aux In"_s, u"FX Returns"_s, u"Mix Buses"_s}));
    EXPECT_EQ(counts, QList<int>({32, 8, 8, 16}));
    const auto text = [&](int index) { return picker->itemText(picker->findData(index)); };
    EXPECT_EQ(text(0), u"Self (Kick)"_s);
    EXPECT_EQ(text(2), QStringLiteral("Ch 02 \u00b7 Snare"));
    EXPECT_EQ(text(42), u"FX 1R"_s + (rig.console->fxReturns()[1]->name().trimmed().isEmpty()
                                          ? QString()
                                          : QStringLiteral(" \u00b7 ") +
                                                rig.console->fxReturns()[1]->name().trimmed()));
    EXPECT_EQ(text(64), u"Bus 16"_s);

    // Renamed live, trimmed of blanks; a name of blanks only leaves the fixed label.
    rig.sim.setValue(rig.ch(5).paths().name, OSCArgument(QStringLiteral("  Kick In\t")));
    rig.sim.setValue(rig.ch(7).paths().name, OSCArgument(QStringLiteral("   ")));
    rig.sim.setValue(strip.paths().name, OSCArgument(QStringLiteral("Bass Drum")));
    ASSERT_TRUE(x32::test::waitUntil([&] { return rig.ch(7).name() == u"   "_s; }, 3000));
    ASSERT_TRUE(x32::test::waitUntil([&] { return strip.name() == u"Bass Drum"_s; }, 3000));
    EXPECT_EQ(text(5), QStringLiteral("Ch 05 \u00b7 Kick In"));
    EXPECT_EQ(text(7), u"Ch 07"_s);
    EXPECT_EQ(text(0), u"Self (Bass Drum)"_s);

    // The stored source is the current item; one without an item selects none.
    const ProcParam& source = Processing::gateKey().source;
    rig.store(strip, source, 49);
    EXPECT_TRUE(picker->currentText().startsWith(u"Bus 01"_s));
    strip.processing().set(source.key, 70);
    EXPECT_EQ(picker->currentIndex(), -1);
    // Choosing an item sends its index.
    rig.sim.clearReceived();
    const int row = picker->findData(33);
    picker->setCurrentIndex(row);
    emit picker->activated(row);
    EXPECT_TRUE(rig.received(strip, source, OSCArgument(std::int32_t(33))));

    // Key filter: the frequency row is dimmed while the filter is off and still sends.
    EditorCard* gate = rig.view->card(ProcSection::gate);
    const Processing::Key& key = Processing::gateKey();
    ParamSlider* freq = nullptr;
    for (ParamSlider* s : gate->findChildren<ParamSlider*>())
        if (s->param().key == key.filterFreq.key) freq = s;
    ASSERT_NE(freq, nullptr);
    rig.store(strip, key.filterOn, 0);
    EXPECT_DOUBLE_EQ(opacity(freq), 0.5);
    button(gate, u"Key Filter"_s)->click();
    EXPECT_TRUE(rig.received(strip, key.filterOn, OSCArgument(std::int32_t(1))));
    EXPECT_DOUBLE_EQ(opacity(freq), 1.0);
    QComboBox* type = nullptr;
    for (QComboBox* c : gate->findChildren<QComboBox*>())
        if (c->accessibleName() == u"Key filter type"_s) type = c;
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(type->width(), 130);
    EXPECT_EQ(type->count(), 9);
    rig.store(strip, key.filterType, 4);
    EXPECT_EQ(type->currentText(), u"Band Q 1"_s);
}

TEST(ChannelEditorView, BusCompressorMatchesTheChannels) {
    EditorRig rig;
    rig.connectAndSync();
    const auto rows = [](EditorCard* card) {
        QStringList out;
        for (ParamSlider* s : card->findChildren<ParamSlider*>())
            out << s->param().label;
        for (LitButton* b : card->findChildren<LitButton*>())
            if (b != card->switchButton()) out << b->title();
        return out;
    };
    rig.open(rig.ch(1));
    const QStringList channel = rows(rig.view->card(ProcSection::dynamics));
    EXPECT_EQ(channel.mid(0, 9),
              QStringList({u"Threshold"_s, u"Ratio"_s, u"Knee"_s, u"Makeup"_s, u"Attack"_s,
                           u"Hold"_s, u"Release"_s, u"Mix"_s, u"Freq"_s}))
        << channel.join(u',').toStdString();
    StripState& bus = *rig.console->buses()[2];
    rig.open(bus);
    EXPECT_EQ(rows(rig.view->card(ProcSection::dynamics)), channel);
    EXPECT_NE(rig.view->keySourcePicker(ProcSection::dynamics), nullptr);
    // It edits the bus.
    rig.sim.clearReceived();
    button(rig.view->card(ProcSection::dynamics), u"RMS"_s)->click();
    EXPECT_TRUE(rig.received(bus, Processing::dynDetector(), OSCArgument(std::int32_t(1))));
}

TEST(ChannelEditorView, ScrollsWhenAsked) {
    const auto console = DemoConsole::make();
    ChannelEditorView scrolling(*console->channels()[0], *console, nullptr, true, {});
    EXPECT_NE(scrolling.scrollArea(), nullptr);
    ChannelEditorView fixed(*console->channels()[0], *console, nullptr, false, {});
    EXPECT_EQ(fixed.scrollArea(), nullptr);
}

TEST(ChannelEditorView, Renderings) {
    EditorRig rig;
    rig.connectAndSync();
    StripState& strip = rig.ch(16);
    rig.open(strip);
    ASSERT_TRUE(
        x32::test::waitUntil([&] { return strip.processing().headamp().has_value(); }, 3000));
    rig.store(strip, Processing::gateOn(), 1);
    rig.store(strip, Processing::delayOn(), 0);
    rig.store(strip, Processing::eqOn(), 1);
    rig.store(strip, Processing::band(2, 4).type, 2);
    rig.store(strip, Processing::band(2, 4).gain, Processing::band(2, 4).gain.wire(-4));
    rig.store(strip, Processing::band(3, 4).gain, Processing::band(3, 4).gain.wire(5));
    rig.view->resize(ChannelEditorView::panelWidth, rig.view->sizeHint().height());
    QApplication::processEvents();
    x32::test::saveRendering(rig.view->grab().toImage(), u"ChannelEditor-channel"_s);

    rig.open(*rig.console->buses()[0]);
    rig.view->resize(ChannelEditorView::panelWidth, rig.view->sizeHint().height());
    QApplication::processEvents();
    x32::test::saveRendering(rig.view->grab().toImage(), u"ChannelEditor-bus"_s);

    // Scrolling, as the mixer screen shows it.
    rig.open(rig.ch(2), true);
    ASSERT_TRUE(
        x32::test::waitUntil([&] { return rig.ch(2).processing().headamp().has_value(); }, 3000));
    rig.view->resize(ChannelEditorView::panelWidth, 700);
    QApplication::processEvents();
    x32::test::saveRendering(rig.view->grab().toImage(), u"ChannelEditor-scrolling"_s);
}

TEST(ChannelEditorView, HostedByTheConsoleView) {
    ConsoleRig rig;
    rig.connectAndSync();
    ConsoleView view(*rig.console, true, nullptr);
    view.resize(1500, 860);
    view.show();
    const auto clickStrip = [&](StripState& strip) {
        ChannelStripView* strip_view = view.stripView(strip);
        ASSERT_NE(strip_view, nullptr);
        ScribbleStrip* scribble = strip_view->findChild<ScribbleStrip*>();
        ASSERT_NE(scribble, nullptr);
        QTest::mouseClick(scribble, Qt::LeftButton, {}, scribble->rect().center());
        QApplication::processEvents();
    };
    EXPECT_EQ(view.editor(), nullptr);
    EXPECT_FALSE(view.editorSlot()->isVisible());

    clickStrip(rig.ch(3));
    ASSERT_NE(view.editor(), nullptr);
    EXPECT_EQ(&view.editor()->strip(), &rig.ch(3));
    EXPECT_TRUE(view.editor()->isVisible());
    EXPECT_EQ(view.editor()->width(), ChannelEditorView::panelWidth);
    EXPECT_NE(view.editor()->scrollArea(), nullptr);
    ASSERT_TRUE(x32::test::waitUntil([&] { return rig.ch(3).processing().isLoaded(); }, 5000));
    x32::test::spin(100);
    x32::test::saveRendering(view.grab().toImage(), u"ConsoleView-editor"_s);

    // Another strip moves the editor there, with a panel of its own.
    const QPointer<ChannelEditorView> first = view.editor();
    clickStrip(rig.ch(5));
    ASSERT_NE(view.editor(), nullptr);
    EXPECT_EQ(&view.editor()->strip(), &rig.ch(5));
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());

    // The open strip closes it.
    clickStrip(rig.ch(5));
    EXPECT_EQ(view.editor(), nullptr);
    EXPECT_FALSE(view.editorSlot()->isVisible());
    EXPECT_EQ(view.state().editing(), std::nullopt);

    // So does the panel's close button.
    clickStrip(rig.ch(1));
    ASSERT_NE(view.editor(), nullptr);
    for (QToolButton* b : view.editor()->findChildren<QToolButton*>())
        if (b->toolTip() == u"Close the channel editor"_s) b->click();
    EXPECT_EQ(view.editor(), nullptr);
    EXPECT_EQ(view.state().editing(), std::nullopt);
    EXPECT_FALSE(view.editorSlot()->isVisible());
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
