// Mixer screens whose consoles go offline and come back while the pointer stays still, on a real X
// server: xdotool moves the pointer, turns the wheel and taps the space bar through the XTEST
// extension, so Qt's own enter, leave and under-mouse bookkeeping is what the controls see, and
// what the wheel and the space bar did is read at the simulators.
#include "X32Kit/console/ConsoleRig.h"
#include "X32Kit/console/X32Console.h"
#include "X32Kit/model/StripState.h"
#include "X32UI/controls/ContinuousControl.h"
#include "X32UI/controls/FaderControl.h"
#include "X32UI/controls/HoverControlRouter.h"
#include "X32UI/models/AppModel.h"
#include "X32UI/views/ChannelStripView.h"
#include "X32UI/views/ConsoleView.h"
#include "X32UI/views/OfflineCard.h"
#include "X32UI/views/XServerTestSupport.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

using namespace x32;
using namespace x32::ui;
using namespace Qt::Literals::StringLiterals;
using x32::test::spin;
using x32::test::waitUntil;

namespace {

// What the wheel and the space bar must reach once the screen has settled: the control under the
// pointer, the address its value goes to and the address of its strip's mute.
struct Reach {
    ContinuousControl* control = nullptr;
    QString valueAddress;
    QString muteAddress;
};

// The last number the simulator received at `address`.
std::optional<float> lastWrite(const X32Sim& sim, const QString& address) {
    std::optional<float> last;
    for (const auto& r : sim.receivedMessages())
        if (r.message.address == address && !r.message.arguments.empty())
            last = r.message.arguments.front().floatValue();
    return last;
}

// Writes to any strip since the simulator last forgot what it received.
int stripWrites(const X32Sim& sim) {
    int n = 0;
    for (const auto& r : sim.receivedMessages()) {
        const QString& a = r.message.address;
        n += !r.message.arguments.empty() &&
             (a.startsWith(u"/ch/"_s) || a.startsWith(u"/bus/"_s) || a.startsWith(u"/main/"_s));
    }
    return n;
}

class StillPointer : public x32::test::OnXServer {
public:
    // Three wheel notches up and a tap of the space bar, the pointer not moved: each must reach
    // `reach`'s control, or, without one, no strip.
    void expectWheelAndSpaceReach(const Reach& reach, X32Sim& sim, X32Console& console) {
        sim.clearReceived();
        if (!reach.control) {
            xdo({u"click"_s, u"--repeat"_s, u"3"_s, u"--delay"_s, u"60"_s, u"4"_s});
            spin(300);
            EXPECT_EQ(stripWrites(sim), 0) << "the wheel moved a control not under the pointer";
            return;
        }
        // The notches step from the console's own value, once its answer has arrived (the
        // synchronisation after coming back may still run).
        const auto read = reach.control->hoverTarget().read;
        ASSERT_TRUE(waitUntil([&] {
            const auto value = sim.value(reach.valueAddress);
            return value && value->floatValue() == read();
        }));
        const float before = read();
        const float expected = before + 3 * 0.01f;
        xdo({u"click"_s, u"--repeat"_s, u"3"_s, u"--delay"_s, u"60"_s, u"4"_s});
        EXPECT_TRUE(waitUntil([&] {
            const auto written = lastWrite(sim, reach.valueAddress);
            return written && std::abs(*written - expected) < 1e-4f;
        })) << "three notches from "
            << before << " reached " << lastWrite(sim, reach.valueAddress).value_or(-1) << " at "
            << reach.valueAddress.toStdString();

        StripState* strip = nullptr;
        for (StripState* s : console.allStrips())
            if (s->paths().on == reach.muteAddress) strip = s;
        ASSERT_NE(strip, nullptr);
        const bool wasOn = strip->on();
        xdo({u"key"_s, u"space"_s});
        EXPECT_TRUE(waitUntil([&] {
            const auto written = lastWrite(sim, reach.muteAddress);
            return written && *written == (wasOn ? 0 : 1);
        })) << "the space bar did not toggle "
            << reach.muteAddress.toStdString();
    }
};

// One console on one screen; each case starts online, on the main mix, with the pointer on the
// header.
class OneConsole : public StillPointer {
public:
    void SetUp() override {
        StillPointer::SetUp();
        if (IsSkipped()) return;
        rig.emplace();
        rig->connectAndSync();
        view = std::make_unique<ConsoleView>(*rig->console, true, nullptr);
        showAt(*view, {0, 0}, {1200, 760});
        activate(*view);
    }
    void TearDown() override {
        view.reset();
        rig.reset();
    }

    FaderControl* fader(int channel) const {
        return view->stripView(rig->ch(channel))->faderControl();
    }
    Reach channelFader(int channel) const {
        const StripState& strip = rig->ch(channel);
        return {fader(channel), strip.paths().fader, strip.paths().on};
    }

    void pointAtHeader() { pointAt(view.get(), {view->width() / 2, 4}); }

    void goOffline() {
        rig->console->disconnect();
        ASSERT_TRUE(waitUntil([&] { return view->isDimmed(); }));
    }
    void comeBack() {
        rig->console->connect();
        ASSERT_TRUE(rig->waitFor(ConnectionState::Kind::connected));
        settle();
    }
    // Back online and taking input; the synchronisation may still run, as at a show.
    void settle() {
        ASSERT_TRUE(waitUntil([&] { return !view->isDimmed(); }, 3000));
    }

    std::optional<x32::test::ConsoleRig> rig;
    std::unique_ptr<ConsoleView> view;
};

struct OneConsoleCase {
    const char* name;
    // Takes the screen and the pointer through the change; answers what the wheel must reach.
    std::function<Reach(OneConsole&)> change;
};

} // namespace

// A control dimmed, hidden or given another identity under a pointer that no longer moves takes
// the hover back once it can be worked again; one the pointer has left does not keep it.
TEST_F(OneConsole, TheControlUnderAStillPointerTakesTheWheelAndSpaceBarBack) {
    const std::vector<OneConsoleCase> cases = {
        {"offline and back, the pointer resting on the fader throughout",
         [](OneConsole& t) {
             t.pointAt(t.fader(1));
             t.goOffline();
             // Dimmed, the strips take no input, the wheel and the space bar included.
             EXPECT_FALSE(HoverControlRouter::shared().hoveredID());
             t.comeBack();
             return t.channelFader(1);
         }},
        {"offline and back, the pointer arriving on the dimmed fader",
         [](OneConsole& t) {
             t.goOffline();
             t.pointAt(t.fader(1));
             t.comeBack();
             return t.channelFader(1);
         }},
        {"silent and answering again, the pointer arriving on the dimmed fader",
         [](OneConsole& t) {
             t.rig->setSilent(true);
             EXPECT_TRUE(waitUntil([&] { return t.view->isDimmed(); }, 3000));
             t.pointAt(t.fader(1));
             t.rig->setSilent(false);
             t.settle();
             return t.channelFader(1);
         }},
        {"offline, the pointer moving to another dimmed fader",
         [](OneConsole& t) {
             t.pointAt(t.fader(1));
             t.goOffline();
             t.pointAt(t.fader(2));
             t.comeBack();
             return t.channelFader(2);
         }},
        {"offline, the pointer leaving the strips",
         [](OneConsole& t) {
             t.pointAt(t.fader(1));
             t.goOffline();
             t.pointAtHeader();
             t.comeBack();
             return Reach{};
         }},
        {"the offline card lifting from a fader under the pointer",
         [](OneConsole& t) {
             t.goOffline();
             const auto* card = t.view->offlineCardSlot()->findChild<OfflineCard*>();
             const QRect cardRect(card->mapToGlobal(card->cardRect().topLeft()),
                                  card->cardRect().size());
             int covered = 0;
             QRect under;
             for (int n = 1; n <= 16 && !covered; ++n) {
                 const FaderControl* f = t.fader(n);
                 under = QRect(f->mapToGlobal(QPoint()), f->size()) & cardRect;
                 if (!under.isEmpty()) covered = n;
             }
             EXPECT_NE(covered, 0) << "the card covers no fader";
             if (!covered) return Reach{};
             t.pointAt(card, card->mapFromGlobal(under.center()));
             t.comeBack();
             return t.channelFader(covered);
         }},
        {"the master strip hidden and shown again",
         [](OneConsole& t) {
             FaderControl* master = t.view->masterStripView()->faderControl();
             t.pointAt(master);
             // Bus 3's master takes Main LR's place, and then gives it back.
             t.view->state().setMixTarget(3);
             FaderControl* bus = t.view->masterStripView()->faderControl();
             EXPECT_TRUE(waitUntil(
                 [&] { return HoverControlRouter::shared().isHovered(bus->hoverID(), bus); }));
             t.view->state().setMixTarget(0);
             const StripState& main = *t.rig->console->main();
             return Reach{master, main.paths().fader, main.paths().on};
         }},
        {"the fader turning to a bus's send",
         [](OneConsole& t) {
             t.pointAt(t.fader(1));
             t.view->state().setMixTarget(3);
             const StripState& strip = t.rig->ch(1);
             return Reach{t.fader(1), strip.paths().send(3), strip.paths().on};
         }},
    };
    auto& router = HoverControlRouter::shared();
    for (const OneConsoleCase& c : cases) {
        SCOPED_TRACE(c.name);
        view->state().setMixTarget(0);
        pointAtHeader();
        ASSERT_FALSE(router.hoveredID());
        const Reach reach = c.change(*this);
        if (reach.control)
            EXPECT_TRUE(router.isHovered(reach.control->hoverID(), reach.control))
                << "the control under the pointer is not lit";
        else
            EXPECT_FALSE(router.hoveredID()) << "a control the pointer left is still lit";
        expectWheelAndSpaceReach(reach, rig->sim, *rig->console);
    }
}

namespace {

// Linked consoles, each on a simulator and a screen of its own, and the first also on the main
// screen, laid over the others: Consoles ▸ Disconnect All and Connect All take every screen
// offline and back at once, and the screens take turns at dimming.
class ConnectAll : public StillPointer {
protected:
    static constexpr int consoleCount = 4;

    void SetUp() override {
        StillPointer::SetUp();
        if (IsSkipped()) return;
        model = std::make_unique<AppModel>(false);
        for (int k = 1; k <= consoleCount; ++k) {
            sims.push_back(startSim(u"Sim %1"_s.arg(k)));
            ASSERT_TRUE(sims.back());
            X32Console& console = model->addConsole(u"Console %1"_s.arg(k), u"127.0.0.1"_s,
                                                    sims.back()->port(), false);
            console.setTiming(x32::test::ConsoleRig::fastTiming());
            console.setIsLinked(true);
        }
        consoles = model->consoles();
        model->connectAll();
        settle(true);
        for (int k = 0; k < consoleCount; ++k) {
            own.push_back(std::make_unique<ConsoleView>(*consoles[k], false, model.get()));
            showAt(*own.back(), {640 * (k % 2), 400 * (k / 2)}, {640, 400});
        }
        main = std::make_unique<ConsoleView>(*consoles[0], true, model.get());
        showAt(*main, {0, 0}, {1200, 760});
        activate(*main);
    }
    void TearDown() override {
        main.reset();
        own.clear();
        model.reset();
        sims.clear();
    }

    std::vector<ConsoleView*> screens() const {
        std::vector<ConsoleView*> all;
        if (main) all.push_back(main.get());
        for (const auto& view : own)
            all.push_back(view.get());
        return all;
    }
    void settle(bool synchronised = false) {
        for (X32Console* console : consoles) {
            ASSERT_TRUE(waitUntil([&] { return console->state().isOnline(); }, 3000));
            if (synchronised) {
                ASSERT_TRUE(waitUntil([&] { return !console->isSyncing(); }, 5000));
            }
        }
        for (ConsoleView* screen : screens())
            ASSERT_TRUE(waitUntil([&] { return !screen->isDimmed(); }, 3000));
    }
    void disconnectAll() {
        model->disconnectAll();
        for (ConsoleView* screen : screens())
            ASSERT_TRUE(waitUntil([&] { return screen->isDimmed(); }, 3000));
    }
    FaderControl* mainFader() const {
        return main->stripView(*consoles[0]->channels()[0])->faderControl();
    }

    std::vector<std::unique_ptr<X32Sim>> sims;
    QList<X32Console*> consoles;
    std::vector<std::unique_ptr<ConsoleView>> own;
    std::unique_ptr<ConsoleView> main;
};

struct ConnectAllCase {
    const char* name;
    bool pointerFirst; // the pointer rests on the fader before Disconnect All
};

} // namespace

TEST_F(ConnectAll, TheFaderUnderAStillPointerTakesTheWheelAndSpaceBarBack) {
    const ConnectAllCase cases[] = {
        {"the pointer resting on the fader throughout", true},
        {"the pointer arriving on the dimmed fader", false},
    };
    for (const ConnectAllCase& c : cases) {
        SCOPED_TRACE(c.name);
        pointAt(main.get(), {main->width() / 2, 4});
        if (c.pointerFirst) pointAt(mainFader());
        disconnectAll();
        if (!c.pointerFirst) pointAt(mainFader());
        model->connectAll();
        settle();
        EXPECT_TRUE(HoverControlRouter::shared().isHovered(mainFader()->hoverID(), mainFader()));
        const StripState& strip = *consoles[0]->channels()[0];
        expectWheelAndSpaceReach({mainFader(), strip.paths().fader, strip.paths().on}, *sims[0],
                                 *consoles[0]);
    }
}
