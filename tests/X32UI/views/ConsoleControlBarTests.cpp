#include "X32UI/views/ConsoleControlBar.h"

#include "X32Kit/console/ConsoleRig.h"
#include "X32Kit/console/X32Console.h"
#include "X32UI/WidgetTestSupport.h"
#include "X32UI/controls/LitButton.h"
#include "X32UI/controls/Theme.h"
#include "X32UI/models/AppModel.h"
#include "X32UI/models/ConsoleViewState.h"
#include "X32UI/views/ScenesPopover.h"
#include "X32UI/views/SectionPicker.h"
#include "X32UI/views/ViewTestSupport.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace x32;
using namespace x32::ui;
using namespace Qt::Literals::StringLiterals;
using x32::test::ConsoleRig;
using x32::test::Host;
using x32::test::spin;
using x32::test::waitUntil;

namespace {

// A bar for the rig's console in a window, and the jumps it asked for.
struct BarFixture {
    ConsoleRig rig;
    ConsoleViewState state;
    Host host;
    ConsoleControlBar* bar;
    std::vector<MixerLayer> jumps;

    explicit BarFixture(AppModel* model = nullptr)
        : bar(new ConsoleControlBar(*rig.console, state, model,
                                    [this](MixerLayer layer) { jumps.push_back(layer); })) {
        host.add(bar);
        host.window.resize(1600, 120);
        host.window.show();
    }
    X32Console& console() { return *rig.console; }
    LitButton* wave() const { return bar->partyButton(PartyMode::wave); }
    LitButton* alternate() const { return bar->partyButton(PartyMode::alternate); }
};

std::vector<int> intWrites(const ConsoleRig& rig, const QString& address) {
    std::vector<int> values;
    for (const auto& r : rig.writes(address))
        if (const OSCArgument& a = r.message.arguments.front(); a.kind() == OSCArgument::Kind::Int)
            values.push_back(int(*a.intValue()));
    return values;
}

std::unique_ptr<X32Sim> startSim() {
    SimOptions options;
    options.port = 0;
    auto sim = std::make_unique<X32Sim>(options);
    EXPECT_TRUE(sim->start()) << sim->errorText().toStdString();
    return sim;
}

} // namespace

TEST(ConsoleControlBar, OfflineOnlyPickersStayUsable) {
    BarFixture f;
    for (int g = 1; g <= 6; ++g)
        EXPECT_FALSE(f.bar->muteGroupButton(g)->isEnabled()) << g;
    EXPECT_FALSE(f.bar->clearSoloButton()->isEnabled());
    EXPECT_FALSE(f.bar->scenesButton()->isEnabled());
    EXPECT_FALSE(f.wave()->isEnabled());
    EXPECT_FALSE(f.alternate()->isEnabled());
    EXPECT_TRUE(f.bar->sectionPicker()->isEnabled());
    EXPECT_TRUE(f.bar->mixTargetPicker()->isEnabled());
    x32::test::saveRendering(f.bar->grab().toImage(), u"ConsoleControlBar-offline"_s);

    f.rig.connectAndSync();
    for (int g = 1; g <= 6; ++g)
        EXPECT_TRUE(f.bar->muteGroupButton(g)->isEnabled()) << g;
    EXPECT_TRUE(f.bar->scenesButton()->isEnabled());
    EXPECT_TRUE(f.wave()->isEnabled());
    // The simulator starts with mute group 6 on.
    EXPECT_TRUE(f.bar->muteGroupButton(6)->isOn());
    EXPECT_FALSE(f.bar->muteGroupButton(3)->isOn());
}

TEST(ConsoleControlBar, MuteGroupClickedTwiceReadsTheGroupEachTime) {
    BarFixture f;
    f.rig.connectAndSync();
    const QString address = u"/config/mute/3"_s;
    QTest::mouseClick(f.bar->muteGroupButton(3), Qt::LeftButton);
    QTest::mouseClick(f.bar->muteGroupButton(3), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return intWrites(f.rig, address).size() >= 2; }));
    spin(100);
    EXPECT_EQ(intWrites(f.rig, address), (std::vector<int>{1, 0}));
    EXPECT_FALSE(f.bar->muteGroupButton(3)->isOn());
    EXPECT_EQ(f.rig.sim.value(address), OSCArgument(std::int32_t(0)));
}

TEST(ConsoleControlBar, PartyWaitsForSyncAndTheLitButtonStaysUsable) {
    BarFixture f;
    f.console().connect();
    // The first reply starts the synchronisation, which takes longer than this check.
    ASSERT_TRUE(f.rig.waitFor(ConnectionState::Kind::connected));
    ASSERT_TRUE(f.console().isSyncing());
    EXPECT_FALSE(f.wave()->isEnabled());
    EXPECT_FALSE(f.alternate()->isEnabled());
    ASSERT_TRUE(waitUntil([&] { return !f.console().isSyncing(); }, 5000));
    EXPECT_TRUE(f.wave()->isEnabled());
    EXPECT_TRUE(f.alternate()->isEnabled());
    const float syncedFader1 = f.rig.ch(1).fader();
    const OSCArgument syncedOn1 = *f.rig.sim.value(u"/ch/01/mix/on"_s);

    QTest::mouseClick(f.wave(), Qt::LeftButton);
    ASSERT_EQ(f.console().partyMode(), PartyMode::wave);
    EXPECT_TRUE(f.wave()->isOn());
    // With a party running, a synchronisation holds nothing back.
    f.console().refresh();
    ASSERT_TRUE(f.console().isSyncing());
    EXPECT_TRUE(f.wave()->isEnabled());
    EXPECT_TRUE(f.alternate()->isEnabled());

    // The console falls silent: only the lit button can still be pressed, and stops the party.
    f.rig.setSilent(true);
    ASSERT_TRUE(f.rig.waitFor(ConnectionState::Kind::noResponse));
    EXPECT_TRUE(f.wave()->isEnabled());
    EXPECT_FALSE(f.alternate()->isEnabled());
    QTest::mouseClick(f.wave(), Qt::LeftButton);
    EXPECT_EQ(f.console().partyMode(), std::nullopt);
    EXPECT_FALSE(f.wave()->isEnabled());

    // The restore waits for the console's next answer.
    f.rig.sim.clearReceived();
    f.rig.setSilent(false);
    ASSERT_TRUE(f.rig.waitFor(ConnectionState::Kind::connected));
    ASSERT_TRUE(waitUntil([&] { return f.rig.sim.value(u"/ch/01/mix/on"_s) == syncedOn1; }));
    ASSERT_TRUE(waitUntil(
        [&] { return f.rig.sim.value(u"/ch/01/mix/fader"_s) == OSCArgument(syncedFader1); }));
}

TEST(ConsoleControlBar, AlternateWhileWaveRunsResetsTheMixTargetAndSwitches) {
    BarFixture f;
    f.rig.connectAndSync();
    const OSCArgument fader2 = *f.rig.sim.value(u"/ch/02/mix/fader"_s);
    f.state.setMixTarget(3);
    QTest::mouseClick(f.wave(), Qt::LeftButton);
    EXPECT_EQ(f.state.mixTarget(), 0);
    EXPECT_EQ(f.console().partyMode(), PartyMode::wave);
    EXPECT_EQ(f.bar->mixTargetPicker()->currentText(), u"Main LR mix"_s);

    f.state.setMixTarget(5);
    QTest::mouseClick(f.alternate(), Qt::LeftButton);
    EXPECT_EQ(f.state.mixTarget(), 0);
    EXPECT_EQ(f.console().partyMode(), PartyMode::alternate);
    EXPECT_TRUE(f.alternate()->isOn());
    EXPECT_FALSE(f.wave()->isOn());
    ASSERT_TRUE(waitUntil([&] { return !f.rig.writes(u"/ch/02/mix/fader"_s).empty(); }));

    // Pressing the lit button stops the party and puts the faders back.
    f.state.setMixTarget(5);
    QTest::mouseClick(f.alternate(), Qt::LeftButton);
    EXPECT_EQ(f.console().partyMode(), std::nullopt);
    EXPECT_EQ(f.state.mixTarget(), 5);
    ASSERT_TRUE(waitUntil([&] { return f.rig.sim.value(u"/ch/02/mix/fader"_s) == fader2; }));
}

TEST(ConsoleControlBar, LinkedConsolesAllGetThePartyInListOrder) {
    AppModel model(false);
    auto simA = startSim();
    auto simC = startSim();
    auto simD = startSim();
    X32Console& a = model.addConsole(u"A"_s, u"127.0.0.1"_s, simA->port(), true);
    // Linked but never connected: what it does with a party is its own decision.
    X32Console& b = model.addConsole(u"B"_s, u"127.0.0.1"_s, 9, false);
    X32Console& c = model.addConsole(u"C"_s, u"127.0.0.1"_s, simC->port(), true);
    X32Console& d = model.addConsole(u"D"_s, u"127.0.0.1"_s, simD->port(), true);
    for (X32Console* console : {&a, &b, &c})
        console->setIsLinked(true);
    ASSERT_TRUE(waitUntil(
        [&] {
            for (X32Console* console : {&a, &c, &d})
                if (!console->state().isOnline() || console->isSyncing()) return false;
            return true;
        },
        8000));

    std::vector<QString> started;
    for (X32Console* console : model.consoles())
        QObject::connect(console, &X32Console::partyModeChanged, [&started, console] {
            if (console->partyMode()) started.push_back(console->displayName());
        });

    ConsoleViewState state;
    state.setMixTarget(2);
    Host host;
    auto* bar = new ConsoleControlBar(c, state, &model, {});
    host.add(bar);
    host.window.resize(1600, 120);
    host.window.show();
    QTest::mouseClick(bar->partyButton(PartyMode::wave), Qt::LeftButton);

    EXPECT_EQ(started, (std::vector<QString>{u"A"_s, u"C"_s}));
    EXPECT_EQ(a.partyMode(), PartyMode::wave);
    EXPECT_EQ(b.partyMode(), std::nullopt);
    EXPECT_EQ(c.partyMode(), PartyMode::wave);
    EXPECT_EQ(d.partyMode(), std::nullopt);
    EXPECT_EQ(state.mixTarget(), 0);
    // The party mutes channels 1–16 on both consoles that are connected.
    auto muted = [](const X32Sim& sim) {
        for (const auto& r : sim.receivedMessages())
            if (r.message.address == u"/ch/16/mix/on"_s && !r.message.arguments.empty() &&
                r.message.arguments.front() == OSCArgument(std::int32_t(0)))
                return true;
        return false;
    };
    EXPECT_TRUE(waitUntil([&] { return muted(*simA) && muted(*simC); }));
    EXPECT_FALSE(muted(*simD));

    // The lit button stops it everywhere.
    QTest::mouseClick(bar->partyButton(PartyMode::wave), Qt::LeftButton);
    EXPECT_EQ(a.partyMode(), std::nullopt);
    EXPECT_EQ(c.partyMode(), std::nullopt);
}

TEST(ConsoleControlBar, ClearSoloFollowsASoloFromTheConsole) {
    BarFixture f;
    f.rig.connectAndSync();
    QPushButton* clear = f.bar->clearSoloButton();
    EXPECT_FALSE(clear->isEnabled());
    const QRect area = clear->geometry().translated(f.bar->toolsRow()->pos());
    EXPECT_LT(x32::test::pixelsNear(f.bar->grab().toImage(), area, Theme::solo()), 5);

    ASSERT_TRUE(f.rig.sim.setValue(u"/-stat/solosw/05"_s, std::int32_t(1)));
    ASSERT_TRUE(waitUntil([&] { return f.console().anySolo(); }));
    EXPECT_TRUE(clear->isEnabled());
    const QImage soloed = f.bar->grab().toImage();
    x32::test::saveRendering(soloed, u"ConsoleControlBar-solo"_s);
    // Its title and symbol turn solo yellow.
    EXPECT_GT(x32::test::pixelsNear(soloed, area, Theme::solo()), 20);

    // A solo left on a console that went offline: disabled, and drawn so, not in full yellow.
    f.console().disconnect();
    ASSERT_TRUE(f.console().anySolo());
    EXPECT_FALSE(clear->isEnabled());
    const QImage offline = f.bar->grab().toImage();
    x32::test::saveRendering(offline, u"ConsoleControlBar-solo-offline"_s);
    EXPECT_LT(x32::test::pixelsNear(offline, area, Theme::solo()), 5);
    f.console().connect();
    ASSERT_TRUE(f.rig.waitFor(ConnectionState::Kind::connected));
    ASSERT_TRUE(waitUntil([&] { return clear->isEnabled(); }));

    QTest::mouseClick(clear, Qt::LeftButton);
    EXPECT_TRUE(waitUntil([&] { return !f.rig.writes(u"/-action/clearsolo"_s).empty(); }));
    EXPECT_FALSE(f.console().anySolo());
    EXPECT_FALSE(clear->isEnabled());
}

TEST(ConsoleControlBar, ArrangementFollowsTheWidth) {
    BarFixture f;
    f.rig.connectAndSync();
    QWidget* tools = f.bar->toolsRow();
    SectionPicker* picker = f.bar->sectionPicker();
    const QSize toolsSize = tools->sizeHint();

    ASSERT_EQ(f.bar->arrangement(), ConsoleControlBar::Arrangement::oneRow);
    EXPECT_EQ(picker->x(), 12);
    EXPECT_EQ(tools->geometry().right(), f.bar->width() - 12 - 1);
    EXPECT_NEAR(picker->geometry().center().y(), tools->geometry().center().y(), 1);
    EXPECT_LE(picker->width(), SectionPicker::maxWidth);
    const int oneRowHeight = f.bar->height();
    x32::test::saveRendering(f.bar->grab().toImage(), u"ConsoleControlBar-one-row"_s);

    // Just too narrow for one row: the picker moves above the tools, both left-aligned.
    const int oneRowWidth = f.bar->sizeHint().width();
    f.host.window.resize(oneRowWidth - 1, 120);
    ASSERT_TRUE(waitUntil([&] { return f.bar->width() == oneRowWidth - 1; }));
    ASSERT_EQ(f.bar->arrangement(), ConsoleControlBar::Arrangement::twoRows);
    EXPECT_EQ(picker->x(), 12);
    EXPECT_EQ(tools->x(), 12);
    EXPECT_EQ(tools->y(), picker->geometry().bottom() + 1 + 8);
    EXPECT_EQ(tools->size(), toolsSize);
    EXPECT_GT(f.bar->height(), oneRowHeight);
    EXPECT_LE(f.bar->geometry().bottom(), f.host.window.height());

    // Narrower still: the tools keep their size.
    f.host.window.resize(toolsSize.width() + 24, 120);
    ASSERT_TRUE(waitUntil([&] { return f.bar->width() == toolsSize.width() + 24; }));
    EXPECT_EQ(tools->size(), toolsSize);
    EXPECT_GE(f.host.window.minimumSizeHint().width(), toolsSize.width() + 24);
    x32::test::saveRendering(f.bar->grab().toImage(), u"ConsoleControlBar-two-rows"_s);

    f.host.window.resize(1600, 120);
    ASSERT_TRUE(waitUntil([&] { return f.bar->width() == 1600; }));
    EXPECT_EQ(f.bar->arrangement(), ConsoleControlBar::Arrangement::oneRow);
    EXPECT_EQ(f.bar->height(), oneRowHeight);
}

TEST(ConsoleControlBar, SectionPickerJumpsAndFollowsTheSpy) {
    BarFixture f;
    SectionPicker* picker = f.bar->sectionPicker();
    EXPECT_EQ(picker->toolTip(), u"Jump to a section — the highlight follows as you scroll"_s);
    QTest::mouseClick(picker->segment(MixerLayer::dca), Qt::LeftButton);
    EXPECT_EQ(f.jumps, (std::vector<MixerLayer>{MixerLayer::dca}));
    // Choosing only asks for the jump; the highlight comes from the screen's state.
    EXPECT_EQ(f.state.section(), MixerLayer::inputs1);
    EXPECT_EQ(picker->selected(), MixerLayer::inputs1);
    f.state.beginJump(MixerLayer::buses);
    EXPECT_EQ(picker->selected(), MixerLayer::buses);
    EXPECT_EQ(picker->segment(MixerLayer::auxFx)->text(), u"Aux / FX"_s);
}

TEST(ConsoleControlBar, MixTargetEntriesFollowTheBusNames) {
    BarFixture f;
    QComboBox* combo = f.bar->mixTargetPicker();
    ASSERT_EQ(combo->count(), 18);
    EXPECT_EQ(combo->itemText(0), u"Main LR mix"_s);
    EXPECT_FALSE(combo->itemData(1).isValid()); // the divider
    EXPECT_EQ(combo->itemText(2), u"Sends → Bus 1"_s);
    EXPECT_EQ(combo->itemText(17), u"Sends → Bus 16"_s);
    EXPECT_EQ(combo->parentWidget()->width(), ConsoleControlBar::mixTargetWidth);

    f.rig.connectAndSync();
    EXPECT_EQ(combo->itemText(4), u"Sends → Mon Gtr"_s);
    ASSERT_TRUE(f.rig.sim.setValue(u"/bus/03/config/name"_s, u"Wedges"_s));
    EXPECT_TRUE(waitUntil([&] { return combo->itemText(4) == u"Sends → Wedges"_s; }));
    ASSERT_TRUE(f.rig.sim.setValue(u"/bus/03/config/name"_s, u" "_s));
    EXPECT_TRUE(waitUntil([&] { return combo->itemText(4) == u"Sends → Bus 3"_s; }));

    // Choosing an entry sets the mix target; the target shows in the picker.
    combo->setCurrentIndex(4);
    emit combo->activated(4);
    EXPECT_EQ(f.state.mixTarget(), 3);
    f.state.setMixTarget(0);
    EXPECT_EQ(combo->currentIndex(), 0);
}

TEST(ConsoleControlBar, ScenesButtonTogglesThePopover) {
    BarFixture f;
    f.rig.connectAndSync();
    ScenesPopover* popover = f.bar->scenesPopover();
    QTest::mouseClick(f.bar->scenesButton(), Qt::LeftButton);
    EXPECT_TRUE(f.state.showScenes());
    ASSERT_TRUE(waitUntil([&] { return popover->isVisible(); }));
    // It hangs below the button, on the screen, and grows when the scene names arrive.
    const QPoint buttonBottom = f.bar->scenesButton()->mapToGlobal(
        QPoint(f.bar->scenesButton()->width() / 2, f.bar->scenesButton()->height()));
    EXPECT_LE(popover->geometry().top(), buttonBottom.y());
    EXPECT_GE(popover->geometry().top(), buttonBottom.y() - Popover::margin);
    EXPECT_TRUE(popover->screen()->geometry().contains(popover->geometry()));
    EXPECT_TRUE(waitUntil([&] { return popover->height() > ScenesPopover::listHeight; }));
    EXPECT_GE(popover->geometry().top(), buttonBottom.y() - Popover::margin);
    x32::test::saveRendering(popover->grab().toImage(), u"ScenesPopover-from-bar"_s);

    f.state.setShowScenes(false);
    EXPECT_FALSE(popover->isVisible());
    f.state.setShowScenes(true);
    ASSERT_TRUE(popover->isVisible());
    // Closed from outside (a click elsewhere, Escape): the state follows.
    popover->close();
    EXPECT_FALSE(f.state.showScenes());
}
