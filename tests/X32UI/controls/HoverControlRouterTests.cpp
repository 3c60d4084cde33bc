#include "X32UI/WidgetTestSupport.h"
#include "X32UI/controls/FaderControl.h"
#include "X32UI/controls/HoverControlRouter.h"
#include "X32UI/controls/PanControl.h"
#include "X32UI/controls/Theme.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStyleHints>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include <vector>

using namespace x32::ui;

namespace {

// Counts the wheel and key events that get past the router into the widgets, as the page's
// scroll view or the responder chain would see them. (Events sent from a test are not spontaneous,
// so Qt delivers an ignored wheel event to the widget under the pointer without climbing further.)
class Probe : public QObject {
public:
    int passed = 0;
    void watch(QWidget* w) { w->installEventFilter(this); }

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Wheel || e->type() == QEvent::KeyPress) ++passed;
        return false;
    }
};

enum class Over { nothing, fader, pan };
enum class Window { mixer, other };

// One synthesized input event. Deltas follow the platform: pixel deltas are the precise
// (trackpad) kind; angle deltas count 120 per wheel line.
struct Input {
    enum Kind { wheel, key } kind = wheel;
    QPoint pixelDelta;
    QPoint angleDelta;
    Qt::ScrollPhase phase = Qt::NoScrollPhase;
    bool inverted = false;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    bool autoRepeat = false;
    Window window = Window::mixer;
};

Input line(int lines, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    return {Input::wheel, {}, {0, 120 * lines}, Qt::NoScrollPhase, false, mods};
}
Input pad(Qt::ScrollPhase phase, QPoint delta, bool inverted = false) {
    return {Input::wheel, delta, {}, phase, inverted};
}
Input space(Qt::KeyboardModifiers mods = Qt::NoModifier, bool repeat = false) {
    return {Input::key, {}, {}, Qt::NoScrollPhase, false, mods, repeat};
}

struct Case {
    const char* name;
    Over over;
    std::vector<Input> inputs;
    float fader;  // the fader's value afterwards (it starts at 0.5)
    float pan;    // the pan's value afterwards (it starts at 0.5)
    int passedOn; // events that reached the window's content
    int mutes;    // toggles of the hovered strip's mute
    bool stillHovered;
    bool typing = false; // a text field has the focus
};

class HoverControlRouterTest : public ::testing::Test {
protected:
    void SetUp() override {
        x32::test::fillBackground(mixer, Theme::strip());
        auto* layout = new QVBoxLayout(&mixer);
        fader = new FaderControl;
        fader->setHoverID(QStringLiteral("channel-1.fader"));
        fader->setFixedHeight(326); // a travel of 300
        pan = new PanControl;
        pan->setHoverID(QStringLiteral("channel-1.pan"));
        text = new QLineEdit;
        layout->addWidget(fader);
        layout->addWidget(pan);
        layout->addWidget(text);
        layout->addStretch();
        fader->setRead([this] { return faderValue; });
        fader->setOnChange([this](float v) { faderValue = v; });
        fader->setToggleMute([this] { ++mutes; });
        pan->setRead([this] { return panValue; });
        pan->setOnChange([this](float v) { panValue = v; });
        pan->setToggleMute([this] { ++mutes; });
        for (QWidget* w :
             {static_cast<QWidget*>(fader), static_cast<QWidget*>(pan), &mixer, &other})
            probe.watch(w);
        mixer.setFocusPolicy(Qt::StrongFocus);
        mixer.resize(200, 420);
        mixer.show();
        other.setFocusPolicy(Qt::StrongFocus);
        other.resize(100, 100);
        other.move(400, 0);
        other.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&mixer));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));
    }

    QWindow* windowOf(Window w) { return (w == Window::mixer ? mixer : other).windowHandle(); }

    QPoint centreOf(Over over) {
        QWidget* w = over == Over::fader ? static_cast<QWidget*>(fader) : pan;
        return w->mapTo(&mixer, w->rect().center());
    }

    // Moves the pointer as the platform would: away from every control, then onto one.
    void hover(Over over) {
        QTest::mouseMove(mixer.windowHandle(), QPoint(190, 410));
        if (over != Over::nothing) QTest::mouseMove(mixer.windowHandle(), centreOf(over));
    }

    void send(const Input& in, QPoint pos) {
        QWindow* window = windowOf(in.window);
        if (in.window == Window::other) pos = QPoint(50, 50);
        if (in.kind == Input::wheel) {
            QWheelEvent e(pos, window->mapToGlobal(pos), in.pixelDelta, in.angleDelta, Qt::NoButton,
                          in.modifiers, in.phase, in.inverted);
            QCoreApplication::sendEvent(window, &e);
        } else {
            QKeyEvent e(QEvent::KeyPress, Qt::Key_Space, in.modifiers, QStringLiteral(" "),
                        in.autoRepeat);
            QCoreApplication::sendEvent(window, &e);
        }
    }

    QWidget mixer;
    QWidget other;
    Probe probe;
    FaderControl* fader = nullptr;
    PanControl* pan = nullptr;
    QLineEdit* text = nullptr;
    float faderValue = 0.5f;
    float panValue = 0.5f;
    int mutes = 0;
};

} // namespace

TEST_F(HoverControlRouterTest, RoutesWheelTrackpadAndSpace) {
    auto& router = HoverControlRouter::shared();
    EXPECT_TRUE(router.isInstalled()); // the fader installed it when it was shown
    const std::vector<Case> cases{
        {"wheel line up over a fader", Over::fader, {line(1)}, 0.51f, 0.5f, 0, 0, true},
        {"wheel line with Alt", Over::fader, {line(1, Qt::AltModifier)}, 0.502f, 0.5f, 0, 0, true},
        {"wheel line over a pan", Over::pan, {line(1)}, 0.5f, 0.52f, 0, 0, true},
        {"three lines down", Over::fader, {line(-3)}, 0.47f, 0.5f, 0, 0, true},
        {"precise wheel of 10 points",
         Over::fader,
         {pad(Qt::NoScrollPhase, {0, 10})},
         0.51f,
         0.5f,
         0,
         0,
         true},
        {"natural scrolling wheel up",
         Over::fader,
         {{Input::wheel, {}, {0, -120}, Qt::NoScrollPhase, true}},
         0.51f,
         0.5f,
         0,
         0,
         true},
        {"wheel over nothing", Over::nothing, {line(1)}, 0.5f, 0.5f, 1, 0, false},
        {"Shift-wheel scrolls the page and drops the hover",
         Over::fader,
         {line(1, Qt::ShiftModifier)},
         0.5f,
         0.5f,
         1,
         0,
         false},
        {"sideways wheel drops the hover",
         Over::fader,
         {{Input::wheel, {}, {120, 0}}},
         0.5f,
         0.5f,
         1,
         0,
         false},
        {"wheel in another window",
         Over::fader,
         {{Input::wheel, {}, {0, 120}, Qt::NoScrollPhase, false, {}, false, Window::other}},
         0.5f,
         0.5f,
         1,
         0,
         true},
        {"trackpad 100 points up over a 300-point travel",
         Over::fader,
         {pad(Qt::ScrollBegin, {}), pad(Qt::ScrollUpdate, {0, 40}), pad(Qt::ScrollUpdate, {0, 60}),
          pad(Qt::ScrollEnd, {})},
         1.0f,
         0.5f,
         1,
         0,
         true},
        {"trackpad with natural scrolling",
         Over::fader,
         {pad(Qt::ScrollBegin, {}), pad(Qt::ScrollUpdate, {0, -50}, true)},
         0.75f,
         0.5f,
         1,
         0,
         true},
        {"momentum after a vertical gesture is swallowed",
         Over::fader,
         {pad(Qt::ScrollBegin, {}), pad(Qt::ScrollUpdate, {0, 10}),
          pad(Qt::ScrollMomentum, {0, 30}), pad(Qt::ScrollMomentum, {0, 20})},
         0.55f,
         0.5f,
         1,
         0,
         true},
        {"sideways swipe drops the highlight and scrolls the page",
         Over::fader,
         {pad(Qt::ScrollBegin, {}), pad(Qt::ScrollUpdate, {30, 10}), pad(Qt::ScrollUpdate, {0, 40}),
          pad(Qt::ScrollMomentum, {0, 40})},
         0.5f,
         0.5f,
         4,
         0,
         false},
        {"a tie locks sideways",
         Over::fader,
         {pad(Qt::ScrollBegin, {}), pad(Qt::ScrollUpdate, {5, 5})},
         0.5f,
         0.5f,
         2,
         0,
         false},
        {"a gesture begun over nothing moves nothing",
         Over::nothing,
         {pad(Qt::ScrollBegin, {}), pad(Qt::ScrollUpdate, {0, 40})},
         0.5f,
         0.5f,
         2,
         0,
         false},
        {"space toggles the hovered strip's mute", Over::fader, {space()}, 0.5f, 0.5f, 0, 1, true},
        {"space held toggles once",
         Over::pan,
         {space(), space({}, true), space({}, true)},
         0.5f,
         0.5f,
         0,
         1,
         true},
        {"Command-space passes", Over::fader, {space(Qt::ControlModifier)}, 0.5f, 0.5f, 1, 0, true},
        {"Shift-space passes", Over::fader, {space(Qt::ShiftModifier)}, 0.5f, 0.5f, 1, 0, true},
        {"Keypad space still toggles",
         Over::fader,
         {space(Qt::KeypadModifier)},
         0.5f,
         0.5f,
         0,
         1,
         true},
        {"space over nothing passes", Over::nothing, {space()}, 0.5f, 0.5f, 1, 0, false},
        {"space while a text field is edited types a space",
         Over::fader,
         {space()},
         0.5f,
         0.5f,
         1,
         0,
         true,
         true},
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        faderValue = 0.5f;
        panValue = 0.5f;
        mutes = 0;
        probe.passed = 0;
        text->clear();
        if (c.typing)
            text->setFocus();
        else
            mixer.setFocus();
        hover(c.over);
        ASSERT_EQ(router.hoveredID().has_value(), c.over != Over::nothing);
        for (const Input& in : c.inputs)
            send(in, c.over == Over::nothing ? QPoint(190, 410) : centreOf(c.over));
        EXPECT_NEAR(faderValue, c.fader, 1e-5);
        EXPECT_NEAR(panValue, c.pan, 1e-5);
        const int typed = c.typing ? int(text->text() == QStringLiteral(" ")) : 0;
        EXPECT_EQ(probe.passed + typed, c.passedOn);
        EXPECT_EQ(mutes, c.mutes);
        EXPECT_EQ(router.hoveredID().has_value(), c.stillHovered);
        if (c.typing) {
            EXPECT_EQ(text->text(), QStringLiteral(" "));
        }
    }
}

TEST_F(HoverControlRouterTest, HoverAndEndHover) {
    auto& router = HoverControlRouter::shared();
    int changes = 0;
    QObject::connect(&router, &HoverControlRouter::hoveredIDChanged, &mixer, [&] { ++changes; });
    hover(Over::fader);
    EXPECT_EQ(router.hoveredID(), fader->hoverID());
    // Moving over the same control announces nothing new.
    QTest::mouseMove(mixer.windowHandle(), centreOf(Over::fader) + QPoint(0, 5));
    EXPECT_EQ(changes, 1);
    // Entering another control replaces the first; the first one's late leave does not clear it.
    router.hover(pan->hoverTarget());
    router.endHover(fader->hoverID(), fader);
    EXPECT_EQ(router.hoveredID(), pan->hoverID());
    router.endHover(pan->hoverID(), pan);
    EXPECT_FALSE(router.hoveredID());
    EXPECT_EQ(changes, 3);
    // Hiding a hovered control ends its hover.
    hover(Over::pan);
    pan->hide();
    EXPECT_FALSE(router.hoveredID());
}

// One strip shown in two windows: two controls with one id. Each ends only its own hover, and only
// the hovered one lights.
TEST_F(HoverControlRouterTest, TwoControlsWithOneIDAreTwoControls) {
    auto& router = HoverControlRouter::shared();
    auto* twin = new FaderControl(&other);
    twin->setHoverID(fader->hoverID());
    other.show();
    hover(Over::fader);
    ASSERT_TRUE(router.isHovered(fader->hoverID(), fader));
    EXPECT_FALSE(router.isHovered(twin->hoverID(), twin));

    // The twin's end of hover, as when its window closes or shows another console, leaves the
    // hovered fader its target.
    twin->hide();
    delete twin;
    EXPECT_TRUE(router.isHovered(fader->hoverID(), fader));
    send(line(1), centreOf(Over::fader));
    EXPECT_NEAR(faderValue, 0.51f, 1e-5);

    // Hovering the twin moves the hover (and its light) to it.
    twin = new FaderControl(&other);
    twin->setHoverID(fader->hoverID());
    twin->show();
    router.hover(twin->hoverTarget());
    EXPECT_TRUE(router.isHovered(twin->hoverID(), twin));
    EXPECT_FALSE(router.isHovered(fader->hoverID(), fader));
    router.endHover(fader->hoverID(), fader);
    EXPECT_TRUE(router.isHovered(twin->hoverID(), twin));
}

TEST_F(HoverControlRouterTest, DestroyedControlsEndTheirHover) {
    auto& router = HoverControlRouter::shared();
    // An owner's read closure may reach into the owner, which goes together with the control.
    int reads = 0;
    fader->setRead([this, &reads] {
        ++reads;
        return faderValue;
    });
    hover(Over::fader);
    send(pad(Qt::ScrollBegin, {}), centreOf(Over::fader));
    send(pad(Qt::ScrollUpdate, {0, 30}), centreOf(Over::fader));
    EXPECT_EQ(reads, 1);
    delete fader;
    fader = nullptr;
    EXPECT_FALSE(router.hoveredID());
    // The gesture goes on against a control that is gone: nothing is read, nothing moves,
    // nothing crashes.
    const float before = faderValue;
    send(pad(Qt::ScrollUpdate, {0, 30}), QPoint(20, 100));
    EXPECT_EQ(faderValue, before + 0.0f);
    EXPECT_EQ(reads, 1);
}

TEST_F(HoverControlRouterTest, HighlightLightsOnlyTheHoveredControl) {
    // Brightness at a spot away from the scale, the track, the cap and the pan's bar.
    auto at = [](QWidget* w, QPoint p) { return qGray(w->grab().toImage().pixel(p)); };
    const QPoint besideFader(fader->width() - 2, fader->height() - 20);
    const QPoint abovePan(pan->width() / 3, 1); // the pan's light reaches 3 px beyond its bar
    const int faderDark = at(fader, besideFader);
    const int panDark = at(pan, abovePan);

    hover(Over::fader);
    x32::test::saveRendering(fader->grab().toImage(), QStringLiteral("fader-hovered"));
    // White at 0.07: a faint light.
    EXPECT_GE(at(fader, besideFader) - faderDark, 5);
    EXPECT_LE(at(fader, besideFader) - faderDark, 25);
    EXPECT_EQ(at(pan, abovePan), panDark);

    hover(Over::pan);
    x32::test::saveRendering(pan->grab().toImage(), QStringLiteral("pan-hovered"));
    EXPECT_EQ(at(fader, besideFader), faderDark);
    EXPECT_GE(at(pan, abovePan) - panDark, 5);
}

TEST(HoverControlRouterDelta, AltWheelTurnedSidewaysByX11IsTakenBack) {
    struct Row {
        const char* name;
        QPoint pixelDelta;
        QPoint angleDelta;
        Qt::KeyboardModifiers modifiers;
        bool altTurnsSideways; // the windowing system's habit (X11 has it)
        QPointF want;          // lines for a wheel, points for precise deltas
    };
    const std::vector<Row> rows{
        {"wheel line up", {}, {0, 120}, Qt::NoModifier, true, {0, 1}},
        {"Alt-wheel line up as X11 delivers it", {}, {120, 0}, Qt::AltModifier, true, {0, 1}},
        {"Alt precise 10 points up as X11 delivers it",
         {10, 0},
         {120, 0},
         Qt::AltModifier,
         true,
         {0, 10}},
        {"sideways wheel without Alt stays sideways", {}, {120, 0}, Qt::NoModifier, true, {1, 0}},
        {"Alt-wheel sideways where Alt changes nothing",
         {},
         {120, 0},
         Qt::AltModifier,
         false,
         {1, 0}},
    };
    for (const Row& r : rows) {
        const QWheelEvent e(QPointF(5, 5), QPointF(5, 5), r.pixelDelta, r.angleDelta, Qt::NoButton,
                            r.modifiers, Qt::NoScrollPhase, false);
        EXPECT_EQ(HoverControlRouter::wheelDelta(e, r.altTurnsSideways), r.want) << r.name;
    }
}

// Under load, X11's repeat of a held space bar reaches Qt as a real release and a new press with
// the same timestamp. Those, and a press within one repeat interval of a release, are the held key
// repeating; a press after a longer pause is a second tap.
TEST_F(HoverControlRouterTest, SpaceRepeatsAreToldApartByTheirTimestamps) {
    const quint64 interval =
        quint64(1000 / QGuiApplication::styleHints()->keyboardAutoRepeatRate());
    struct Key {
        bool press;
        quint64 time;
        bool autoRepeat = false;
    };
    const struct {
        const char* name;
        std::vector<Key> keys;
        int mutes;
    } rows[] = {
        {"held, repeats flagged by Qt",
         {{true, 1000}, {false, 1660, true}, {true, 1660, true}, {false, 1700}},
         1},
        {"held, repeats arriving as release and press of one timestamp",
         {{true, 1000}, {false, 1660}, {true, 1660}, {false, 1700}, {true, 1700}, {false, 1900}},
         1},
        {"a press within one repeat interval of the release",
         {{true, 1000}, {false, 1200}, {true, 1200 + interval}, {false, 1400}},
         1},
        {"two taps", {{true, 1000}, {false, 1100}, {true, 1250}, {false, 1350}}, 2},
        {"a tap after a held key",
         {{true, 1000}, {false, 1660}, {true, 1660}, {false, 1900}, {true, 2300}, {false, 2400}},
         2},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        mutes = 0;
        mixer.setFocus();
        hover(Over::fader);
        for (const Key& k : row.keys) {
            QKeyEvent e(k.press ? QEvent::KeyPress : QEvent::KeyRelease, Qt::Key_Space,
                        Qt::NoModifier, QStringLiteral(" "), k.autoRepeat);
            e.setTimestamp(k.time);
            QCoreApplication::sendEvent(mixer.windowHandle(), &e);
        }
        EXPECT_EQ(mutes, row.mutes);
    }
}
