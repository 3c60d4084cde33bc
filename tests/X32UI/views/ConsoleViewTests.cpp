#include "X32UI/views/ConsoleView.h"
#include "X32UI/views/OfflineCard.h"

#include "X32Kit/console/ConsoleRig.h"
#include "X32Kit/model/Processing.h"
#include "X32UI/WidgetTestSupport.h"
#include "X32UI/controls/FaderControl.h"
#include "X32UI/controls/MeterLayer.h"
#include "X32UI/controls/MeterView.h"
#include "X32UI/controls/PopUpPicker.h"
#include "X32UI/controls/ScribbleStrip.h"
#include "X32UI/controls/Theme.h"
#include "X32UI/models/EQAssistant.h"
#include "X32UI/views/ChannelEditorView.h"
#include "X32UI/views/ChannelStripView.h"
#include "X32UI/views/ConsoleControlBar.h"
#include "X32UI/views/EQAssistantPanel.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLayout>
#include <QPaintEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

using namespace x32;
using namespace x32::ui;
using namespace x32::test;

namespace {

constexpr QSize windowSize(1500, 860);

// The rig's fast timing without background polling, so that every query the simulator sees was
// asked for by a synchronisation: the screen's own requests can be counted.
X32Console::Timing quietTiming() {
    X32Console::Timing t = ConsoleRig::fastTiming();
    t.pollFirst = 1000;
    t.pollEvery = 1000;
    return t;
}

struct Screen {
    ConsoleRig rig{quietTiming()};
    std::unique_ptr<ConsoleView> view;

    explicit Screen(bool connect = true) {
        if (connect) rig.connectAndSync();
        view = std::make_unique<ConsoleView>(*rig.console, true, nullptr);
        view->resize(windowSize);
        view->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    }

    QScrollBar& bar() const { return *view->scroller()->horizontalScrollBar(); }
    qreal viewportWidth() const { return view->scroller()->viewport()->width(); }
    // Scrolls so that `layer`'s section starts `left` px right of the viewport's left edge.
    void scrollSectionTo(MixerLayer layer, int left) const {
        bar().setValue(view->sectionView(layer)->x() - left);
    }
    ChannelStripView* strip(StripState& s) const { return view->stripView(s); }
};

// Counts the paint events every widget of the application receives.
class PaintLog : public QObject {
public:
    PaintLog() { qApp->installEventFilter(this); }
    ~PaintLog() override { qApp->removeEventFilter(this); }
    std::map<QObject*, int> paints;
    // What each paint of a meter layer covered, in the layer's coordinates.
    std::map<QObject*, std::vector<QRegion>> layerPaints;
    // The painted widgets, meters and their layers aside (their levels move with the simulator's
    // meter data).
    std::set<QObject*> paintedBesidesMeters() const {
        std::set<QObject*> out;
        for (const auto& [w, n] : paints)
            if (!qobject_cast<MeterView*>(w) && !qobject_cast<MeterLayer*>(w)) out.insert(w);
        return out;
    }
    // How often the meter was painted, by itself or by its layer.
    int meterPaints(MeterView* meter) {
        int n = paints[meter];
        if (MeterLayer* layer = meter->layer()) {
            // The layer covers its holder from the holder's top left corner.
            const QRect place(meter->mapTo(layer->parentWidget(), QPoint(0, 0)), meter->size());
            for (const QRegion& r : layerPaints[layer])
                n += r.intersects(place) ? 1 : 0;
        }
        return n;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            ++paints[watched];
            if (qobject_cast<MeterLayer*>(watched))
                layerPaints[watched].push_back(static_cast<QPaintEvent*>(event)->region());
        }
        return false;
    }
};

// A processing parameter the strip's own address answers (not its headamp's).
QString processingAddress(const StripState& strip) {
    for (const ProcParam& param : Processing::params(strip.kind()))
        if (!param.isHeadamp()) return strip.paths().base + u'/' + param.key;
    return {};
}

// Shows the mixer screen at its default size with channel 1's editor open and its processing
// loaded; null when the editor does not come.
ChannelEditorView* openChannel1Editor(ConsoleRig& rig, ConsoleView& view) {
    view.resize(1500, 860);
    view.show();
    if (!QTest::qWaitForWindowExposed(&view)) return nullptr;
    view.state().setEditing(rig.ch(1).id());
    ChannelEditorView* editor = view.editor();
    if (!editor || !waitUntil([&] { return rig.ch(1).processing().isLoaded(); }, 5000))
        return nullptr;
    return editor;
}

} // namespace

TEST(ConsoleView, EveryStripOnceInItsSectionWithMainInTheMasterColumn) {
    Screen screen;
    ConsoleView& view = *screen.view;
    X32Console& console = *screen.rig.console;
    const std::pair<MixerLayer, const char16_t*> titles[] = {
        {MixerLayer::inputs1, u"INPUTS 1\u201316"},
        {MixerLayer::inputs2, u"INPUTS 17\u201332"},
        {MixerLayer::auxFx, u"AUX IN \u00b7 FX RETURNS"},
        {MixerLayer::buses, u"MIX BUSES"},
        {MixerLayer::matrix, u"MATRIX \u00b7 MONO"},
        {MixerLayer::dca, u"DCA GROUPS"},
    };
    int previousRight = -1;
    for (const auto& [layer, title] : titles) {
        EXPECT_EQ(view.sectionTitle(layer)->text(), QString::fromUtf16(title));
        const auto strips = MixerLayers::strips(layer, console);
        QWidget* section = view.sectionView(layer);
        EXPECT_GT(section->x(), previousRight);
        previousRight = section->geometry().right();
        for (StripState* s : strips) {
            ChannelStripView* strip = view.stripView(*s);
            ASSERT_NE(strip, nullptr) << s->id().toStdString();
            EXPECT_TRUE(section->isAncestorOf(strip));
            EXPECT_EQ(strip->width(), 70);
            EXPECT_FALSE(strip->sendBus());
        }
    }
    EXPECT_EQ(view.sectionView(MixerLayer::inputs1)->x(), 2);
    EXPECT_EQ(view.stripView(*console.main()), nullptr);
    ChannelStripView* master = view.masterStripView();
    ASSERT_NE(master, nullptr);
    EXPECT_EQ(&master->strip(), console.main());
    EXPECT_EQ(master->width(), 80);
    EXPECT_EQ(view.masterLabel()->text(), QStringLiteral(" "));
    EXPECT_EQ(view.state().section(), MixerLayer::inputs1);
    EXPECT_FALSE(view.isDimmed());

    // The highlight: the current section's title bright, the others faint.
    auto titleColor = [&](MixerLayer l) {
        return view.sectionTitle(l)->palette().color(QPalette::WindowText);
    };
    EXPECT_EQ(titleColor(MixerLayer::inputs1), Theme::grey(1, 0.9));
    EXPECT_EQ(titleColor(MixerLayer::buses), Theme::grey(1, 0.35));

    // Named, coloured strips with their meters moving.
    ASSERT_TRUE(waitUntil([&] { return screen.rig.ch(1).meter().level() > 0; }, 3000));
    spin(300);
    const QImage image = view.grab().toImage();
    saveRendering(image, QStringLiteral("console-view-online"));
}

TEST(ConsoleView, SpyFollowsTheRealScrollPosition) {
    Screen screen;
    ConsoleViewState& state = screen.view->state();
    EXPECT_EQ(state.viewportWidth(), screen.viewportWidth());
    const int threshold = int(std::min(0.3 * screen.viewportWidth(), 260.0));
    ASSERT_EQ(threshold, 260);

    screen.scrollSectionTo(MixerLayer::inputs2, threshold + 1);
    EXPECT_EQ(state.section(), MixerLayer::inputs1);
    screen.scrollSectionTo(MixerLayer::inputs2, threshold);
    EXPECT_EQ(state.section(), MixerLayer::inputs2);
    screen.scrollSectionTo(MixerLayer::buses, 0);
    EXPECT_EQ(state.section(), MixerLayer::buses);
    const auto frames = screen.view->sectionFrames();
    EXPECT_EQ(frames.at(MixerLayer::buses).left(), 0);

    // Scrolled fully right, the DCA section never reaches the threshold in this window: the
    // end of the content being in view picks it.
    screen.bar().setValue(screen.bar().maximum());
    EXPECT_GT(screen.view->sectionFrames().at(MixerLayer::dca).left(), threshold);
    EXPECT_EQ(state.section(), MixerLayer::dca);
    // The end rule allows 1 px: the content's right edge (the DCA section and its 2-px inset)
    // just past the viewport still counts as in view, a pixel further no longer does.
    const auto scrollDcaRightTo = [&](qreal right) {
        const qreal now = screen.view->sectionFrames().at(MixerLayer::dca).right();
        screen.bar().setValue(screen.bar().value() + int(now - right));
    };
    scrollDcaRightTo(screen.viewportWidth() + 1);
    EXPECT_EQ(state.section(), MixerLayer::dca);
    scrollDcaRightTo(screen.viewportWidth() + 2);
    // Then the threshold rule: in this window the matrix section starts just past it.
    const auto f = screen.view->sectionFrames();
    ASSERT_GT(f.at(MixerLayer::matrix).left(), threshold);
    ASSERT_LE(f.at(MixerLayer::buses).left(), threshold);
    EXPECT_EQ(state.section(), MixerLayer::buses);

    // Fully left: the first section 2 px in, as the content's inset puts it.
    screen.bar().setValue(0);
    EXPECT_EQ(screen.view->sectionFrames().at(MixerLayer::inputs1).left(), 2);
    EXPECT_EQ(state.section(), MixerLayer::inputs1);

    // A narrower window: the spy runs on the resize and the threshold is 30 % of it.
    screen.view->resize(700, 860);
    ASSERT_TRUE(waitUntil([&] { return state.viewportWidth() == screen.viewportWidth(); }));
    const int narrow = int(0.3 * screen.viewportWidth());
    ASSERT_LT(narrow, 260);
    screen.scrollSectionTo(MixerLayer::auxFx, narrow + 1);
    EXPECT_EQ(state.section(), MixerLayer::inputs2);
    screen.scrollSectionTo(MixerLayer::auxFx, narrow);
    EXPECT_EQ(state.section(), MixerLayer::auxFx);
}

// Strips scrolled out of the viewport keep their meters from asking for a repaint on every
// meter frame; scrolled back, a meter that moved meanwhile shows its latest level.
TEST(ConsoleView, MetersOutOfTheViewportRestAndCatchUpWhenScrolledBack) {
    Screen screen(false);
    X32Console& console = *screen.rig.console;
    MeterView* first = screen.strip(*console.channels().front())->meterView();
    MeterView* last = screen.strip(*console.buses().back())->meterView();
    ASSERT_TRUE(waitUntil([&] { return first->isInView(); }));
    EXPECT_FALSE(last->isInView());
    EXPECT_TRUE(screen.view->masterStripView()->meterView()->isInView());

    PaintLog log;
    console.buses().back()->meter().update(0.5f, std::nullopt, 10);
    spin(50);
    EXPECT_EQ(log.meterPaints(last), 0);
    screen.bar().setValue(screen.bar().maximum());
    EXPECT_TRUE(last->isInView());
    EXPECT_FALSE(first->isInView());
    ASSERT_TRUE(waitUntil([&] { return log.meterPaints(last) > 0; }));

    // Partly in view counts as in view.
    const QWidget* strip = screen.strip(*console.channels().front());
    screen.bar().setValue(strip->mapTo(screen.view->scroller()->widget(), QPoint(0, 0)).x() +
                          strip->width() - 1);
    EXPECT_TRUE(first->isInView());
    screen.bar().setValue(screen.bar().value() + 1);
    EXPECT_FALSE(first->isInView());
}

TEST(ConsoleView, JumpAnimatesToTheSectionWithTheSpyPaused) {
    Screen screen;
    ConsoleView& view = *screen.view;
    // The pause is measured on a clock the test moves; the animation runs in real time.
    auto now = std::chrono::steady_clock::time_point(std::chrono::hours(1));
    view.state().setClock([&] { return now; });
    QSignalSpy changes(&view.state(), &ConsoleViewState::sectionChanged);
    QElapsedTimer clock;
    clock.start();
    view.jump(MixerLayer::buses);
    EXPECT_EQ(view.state().section(), MixerLayer::buses);
    EXPECT_EQ(view.state().spyPausedUntil(), now + ConsoleViewState::spyPause);
    // On its way the scroll passes the input sections; the highlight stays.
    const int target = view.sectionView(MixerLayer::buses)->x();
    ASSERT_TRUE(waitUntil([&] { return screen.bar().value() == target; }, 3000));
    EXPECT_GE(clock.elapsed(), 300);
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(view.sectionFrames().at(MixerLayer::buses).left(), 0);
    // Still within the pause, a scroll does not move the highlight either.
    screen.bar().setValue(0);
    EXPECT_EQ(view.state().section(), MixerLayer::buses);
    // After it the spy reads the real positions again.
    now += ConsoleViewState::spyPause;
    screen.bar().setValue(1);
    EXPECT_EQ(view.state().section(), MixerLayer::inputs1);

    // The DCA section cannot reach the left edge: the scroll stops at the end of its range, and
    // the end-of-content rule keeps the highlight there once the pause is over.
    view.jump(MixerLayer::dca);
    ASSERT_TRUE(waitUntil([&] { return screen.bar().value() == screen.bar().maximum(); }, 3000));
    EXPECT_EQ(view.state().section(), MixerLayer::dca);
    now += ConsoleViewState::spyPause;
    screen.bar().setValue(screen.bar().maximum() - 1);
    EXPECT_EQ(view.state().section(), MixerLayer::dca);

    // The first section: 2 px of content inset ahead of it, so its jump ends 2 px in.
    view.jump(MixerLayer::inputs1);
    ASSERT_TRUE(waitUntil([&] { return screen.bar().value() == 2; }, 3000));
}

TEST(ConsoleView, SendsModeReusesTheStripViewsAndAsksForTheBusOnce) {
    Screen screen;
    ConsoleView& view = *screen.view;
    X32Console& console = *screen.rig.console;
    ConsoleRig& rig = screen.rig;
    StripState& ch1 = rig.ch(1);
    ChannelStripView* ch1View = view.stripView(ch1);
    const QString send3 = ch1.paths().send(3);
    EXPECT_EQ(rig.queries(send3), 0);

    view.state().setMixTarget(3);
    EXPECT_EQ(view.stripView(ch1), ch1View);
    EXPECT_EQ(ch1View->sendBus(), 3);
    EXPECT_TRUE(ch1View->isSendsMode());
    EXPECT_EQ(view.stripView(*console.buses()[0])->sendBus(), 3);
    EXPECT_FALSE(view.stripView(*console.buses()[0])->isSendsMode());
    EXPECT_EQ(&view.masterStripView()->strip(), console.buses()[2]);
    EXPECT_FALSE(view.masterStripView()->sendBus());
    EXPECT_EQ(view.masterStripView()->width(), 80);
    EXPECT_EQ(view.masterLabel()->text(), QStringLiteral("BUS MASTER"));
    EXPECT_EQ(view.masterLabel()->palette().color(QPalette::WindowText), Theme::sends());

    // The sends to bus 3 are asked for, once.
    ASSERT_TRUE(waitUntil([&] { return rig.queries(send3) >= 1; }, 3000));
    ASSERT_TRUE(waitUntil([&] { return !console.isSyncing(); }, 3000));
    EXPECT_EQ(rig.queries(send3), 1);
    EXPECT_EQ(rig.queries(rig.ch(32).paths().send(3)), 1);
    EXPECT_EQ(rig.queries(ch1.paths().send(4)), 0);
    // The simulator's send levels arrive on the faders.
    ASSERT_TRUE(waitUntil([&] { return ch1.sends()[2] > 0; }, 3000));
    EXPECT_FLOAT_EQ(ch1View->faderControl()->value(), ch1.sends()[2]);
    spin(200);
    saveRendering(view.grab().toImage(), QStringLiteral("console-view-sends-bus3"));

    // A drag on channel 1 sets its send to bus 3 on the console.
    FaderControl& fader = *ch1View->faderControl();
    const float before = ch1.sends()[2];
    const QPointF start(fader.width() / 2.0, fader.height() / 2.0);
    sendMouse(&fader, QEvent::MouseButtonPress, start);
    sendMouse(&fader, QEvent::MouseMove, start + QPointF(0, 2));
    sendMouse(&fader, QEvent::MouseMove, start + QPointF(0, 42));
    sendMouse(&fader, QEvent::MouseButtonRelease, start + QPointF(0, 42));
    EXPECT_LT(ch1.sends()[2], before);
    ASSERT_TRUE(waitUntil([&] { return rig.writes(send3).size() >= 1; }, 3000));

    // Back to Main LR: a blank label and Main in the master column; nothing more is asked for.
    view.state().setMixTarget(0);
    EXPECT_EQ(view.masterLabel()->text(), QStringLiteral(" "));
    EXPECT_EQ(&view.masterStripView()->strip(), console.main());
    EXPECT_FALSE(ch1View->sendBus());
    spin(200);
    EXPECT_EQ(rig.queries(send3), 1);
}

TEST(ConsoleView, SelectingAStripTogglesItsEditor) {
    Screen screen;
    ConsoleView& view = *screen.view;
    StripState& ch5 = screen.rig.ch(5);
    StripState& ch6 = screen.rig.ch(6);
    EXPECT_FALSE(view.editorSlot()->isVisibleTo(&view));

    QTest::mouseClick(view.stripView(ch5)->scribbleStrip(), Qt::LeftButton);
    EXPECT_EQ(view.state().editing(), QStringLiteral("channel-5"));
    EXPECT_EQ(view.editingStrip(), &ch5);
    EXPECT_TRUE(view.stripView(ch5)->isSelected());
    EXPECT_TRUE(view.editorSlot()->isVisibleTo(&view));

    QTest::mouseClick(view.stripView(ch6)->scribbleStrip(), Qt::LeftButton);
    EXPECT_EQ(view.editingStrip(), &ch6);
    EXPECT_FALSE(view.stripView(ch5)->isSelected());
    EXPECT_TRUE(view.stripView(ch6)->isSelected());

    QTest::mouseClick(view.stripView(ch6)->scribbleStrip(), Qt::LeftButton);
    EXPECT_FALSE(view.state().editing());
    EXPECT_FALSE(view.stripView(ch6)->isSelected());
    EXPECT_FALSE(view.editorSlot()->isVisibleTo(&view));

    // The master column's strip selects too; a DCA never does; an unknown id opens nothing.
    QTest::mouseClick(view.masterStripView()->scribbleStrip(), Qt::LeftButton);
    EXPECT_EQ(view.state().editing(), QStringLiteral("main-1"));
    EXPECT_TRUE(view.masterStripView()->isSelected());
    QTest::mouseClick(view.stripView(*screen.rig.console->dcas()[0])->scribbleStrip(),
                      Qt::LeftButton);
    EXPECT_EQ(view.state().editing(), QStringLiteral("main-1"));
    view.state().setEditing(QStringLiteral("channel-99"));
    EXPECT_EQ(view.editingStrip(), nullptr);
    EXPECT_FALSE(view.editorSlot()->isVisibleTo(&view));
}

// Eight consoles reconnecting at once change state many times over: between offline states
// (disconnected, connecting, no response) only the card changes, and of the dimmed strip area
// beneath, a whole screen of strips, only what the card uncovers is repainted.
TEST(ConsoleView, OfflineStateChangesRepaintOnlyWhereTheCardWas) {
    Screen screen(false);
    ConsoleView& view = *screen.view;
    ConsoleRig& rig = screen.rig;
    rig.setSilent(true);
    spin(100);
    ASSERT_TRUE(view.isDimmed());

    // What the strip area painted and where the card has been, in the screen's coordinates.
    struct Watch : QObject {
        ConsoleView& view;
        QRegion painted, card;
        explicit Watch(ConsoleView& v)
            : view(v)
            , card(v.offlineCardSlot()->geometry()) {
            qApp->installEventFilter(this);
        }
        ~Watch() override { qApp->removeEventFilter(this); }
        bool eventFilter(QObject* watched, QEvent* event) override {
            auto* widget = qobject_cast<QWidget*>(watched);
            if (!widget) return false;
            if (event->type() == QEvent::Paint &&
                (widget == view.stripArea() || view.stripArea()->isAncestorOf(widget)))
                painted += static_cast<QPaintEvent*>(event)->region().translated(
                    widget->mapTo(&view, QPoint(0, 0)));
            if (widget == view.offlineCardSlot()) card += widget->geometry();
            return false;
        }
    } watch(view);
    rig.console->connect();
    ASSERT_TRUE(rig.waitFor(ConnectionState::Kind::noResponse));
    rig.console->disconnect();
    spin(100);
    EXPECT_TRUE(view.isDimmed());
    EXPECT_FALSE(view.stripArea()->isEnabled());
    const QRegion outside = watch.painted - watch.card;
    EXPECT_TRUE(outside.isEmpty())
        << outside.boundingRect().width() << "x" << outside.boundingRect().height()
        << " px painted beside the card";
}

// Consoles going offline together (Connect All) dim their screens in turns, input handled
// between any two whole strip areas painted.
TEST(ConsoleView, ScreensOfConsolesGoingOfflineTogetherDimInTurns) {
    Screen first, second;
    spin(50);
    ASSERT_FALSE(first.view->isDimmed());
    ASSERT_FALSE(second.view->isDimmed());
    first.rig.console->disconnect();
    second.rig.console->disconnect();
    EXPECT_TRUE(first.view->isDimmed());
    EXPECT_FALSE(second.view->isDimmed());
    EXPECT_TRUE(second.view->stripArea()->isEnabled());
    EXPECT_TRUE(waitUntil([&] { return second.view->isDimmed(); }, 500));
    EXPECT_FALSE(second.view->stripArea()->isEnabled());
}

TEST(ConsoleView, OfflineDimsTheStripAreaAndAsksAgainWhenBackOnline) {
    Screen screen;
    ConsoleView& view = *screen.view;
    ConsoleRig& rig = screen.rig;
    X32Console& console = *rig.console;
    // Bus 3 on the faders, channel 5's editor open; bus 4's sends and channel 6's processing were
    // loaded too, but the screen does not show them: they show what the console asks by itself.
    view.state().setMixTarget(3);
    view.state().toggleEditing(QStringLiteral("channel-5"));
    console.requestSends(4);
    console.loadProcessing(rig.ch(5));
    console.loadProcessing(rig.ch(6));
    ASSERT_TRUE(waitUntil([&] { return !console.isSyncing(); }, 5000));
    const QImage online = view.grab().toImage();

    // A plain stand-in in the offline card's place, so its pixels show whether it is dimmed.
    delete view.offlineCardSlot()->findChild<OfflineCard*>();
    auto* card = new QWidget;
    card->setFixedSize(200, 100);
    fillBackground(*card, QColor(200, 30, 30));
    view.offlineCardSlot()->layout()->addWidget(card);

    console.disconnect();
    ASSERT_TRUE(rig.waitFor(ConnectionState::Kind::disconnected));
    EXPECT_TRUE(view.isDimmed());
    EXPECT_FALSE(view.stripArea()->isEnabled());
    EXPECT_FALSE(view.stripView(rig.ch(1))->isEnabled());
    EXPECT_TRUE(view.offlineCardSlot()->isVisible());
    EXPECT_TRUE(view.offlineCardSlot()->isEnabled());
    spin(100);
    const QImage offline = view.grab().toImage();
    saveRendering(offline, QStringLiteral("console-view-offline"));

    // The card lies undimmed over the middle of the strip area.
    const QRect area = view.stripArea()->geometry();
    EXPECT_LE((view.offlineCardSlot()->geometry().center() - area.center()).manhattanLength(), 2);
    EXPECT_LE(colorDistance(offline.pixelColor(area.center()), QColor(200, 30, 30)), 1);
    // Everything else in the area is drawn at 0.4 over the background. The meters fell to zero
    // with the disconnect, so compare a scribble strip and the fader scale.
    for (QWidget* part : {static_cast<QWidget*>(view.stripView(rig.ch(2))->scribbleStrip()),
                          static_cast<QWidget*>(view.stripView(rig.ch(2))->faderControl())}) {
        const QPoint p = part->mapTo(&view, QPoint(part->width() / 2, 4));
        const QColor was = online.pixelColor(p);
        const QColor expected = composite(Theme::withOpacity(was, 0.4), Theme::background());
        EXPECT_LE(colorDistance(offline.pixelColor(p), expected), 2)
            << was.name().toStdString() << " " << offline.pixelColor(p).name().toStdString();
    }

    // Connecting, then connected: the screen asks again for what it shows. A connect forgets
    // what was loaded, so bus 4's sends and channel 6's processing, which the screen does not
    // show, are not asked for.
    const QString send3 = rig.ch(1).paths().send(3), send4 = rig.ch(1).paths().send(4);
    const QString proc5 = processingAddress(rig.ch(5)), proc6 = processingAddress(rig.ch(6));
    const int s3 = rig.queries(send3), s4 = rig.queries(send4);
    const int p5 = rig.queries(proc5), p6 = rig.queries(proc6);
    console.connect();
    ASSERT_TRUE(rig.waitFor(ConnectionState::Kind::connected));
    EXPECT_FALSE(view.isDimmed());
    EXPECT_TRUE(view.stripArea()->isEnabled());
    EXPECT_FALSE(view.offlineCardSlot()->isVisible());
    ASSERT_TRUE(waitUntil([&] { return !console.isSyncing(); }, 5000));
    spin(100);
    EXPECT_GE(rig.queries(send3), s3 + 1);
    EXPECT_GE(rig.queries(proc5), p5 + 1);
    EXPECT_EQ(rig.queries(send4), s4);
    EXPECT_EQ(rig.queries(proc6), p6);
    // Once: the same online state announced again asks for nothing more.
    const int s3a = rig.queries(send3), p5a = rig.queries(proc5);
    emit console.stateChanged();
    emit console.stateChanged();
    spin(100);
    EXPECT_EQ(rig.queries(send3), s3a);
    EXPECT_EQ(rig.queries(proc5), p5a);

    // No response while connected: dimmed again, and nothing is asked for.
    const int s3b = rig.queries(send3), p5b = rig.queries(proc5);
    rig.setSilent(true);
    ASSERT_TRUE(rig.waitFor(ConnectionState::Kind::noResponse, 5000));
    EXPECT_TRUE(view.isDimmed());
    spin(100);
    EXPECT_EQ(rig.queries(send3), s3b);
    EXPECT_EQ(rig.queries(proc5), p5b);
}

TEST(ConsoleView, AFaderChangeRepaintsThatFaderAndItsLevelTextOnly) {
    Screen screen;
    ConsoleView& view = *screen.view;
    ConsoleRig& rig = screen.rig;
    StripState& ch5 = rig.ch(5);
    spin(300);
    PaintLog log;
    // Meter data alone repaint only meters.
    spin(300);
    EXPECT_TRUE(log.paintedBesidesMeters().empty());
    EXPECT_FALSE(log.paints.empty()) << "the meters should be moving";

    log.paints.clear();
    rig.console->setFader(ch5, ch5.fader() > 0.5f ? 0.2f : 0.8f);
    spin(100);
    ChannelStripView* strip = view.stripView(ch5);
    const std::set<QObject*> expected{strip->faderControl(), strip->levelTextView()};
    EXPECT_EQ(log.paintedBesidesMeters(), expected);

    // A value reported again unchanged repaints nothing.
    log.paints.clear();
    ch5.setFader(ch5.fader());
    ch5.setPan(ch5.pan());
    ch5.setOn(ch5.on());
    spin(100);
    EXPECT_TRUE(log.paintedBesidesMeters().empty());

    // Muting repaints the strip (its tint), nothing behind it and no other strip.
    log.paints.clear();
    rig.console->setOn(ch5, !ch5.on());
    spin(100);
    EXPECT_EQ(log.paints.count(strip), 1);
    for (QObject* w : log.paintedBesidesMeters()) {
        auto* widget = qobject_cast<QWidget*>(w);
        ASSERT_NE(widget, nullptr);
        EXPECT_TRUE(widget == strip || strip->isAncestorOf(widget))
            << widget->metaObject()->className();
    }
    rig.console->setOn(ch5, !ch5.on());
}

// Two screens of one console, as in the main window and the console's own window: one store of
// assistants, so an editor opened on a strip in either shows the same assistant, and a listening
// started in one takes the analyser from a listening in the other, whose panel says so.
TEST(ConsoleView, ScreensOfOneConsoleShareTheirAssistants) {
    Screen screen;
    screen.rig.ch(1).setName(QStringLiteral("Kick"));
    screen.rig.ch(5).setName(QStringLiteral("Snare"));
    ConsoleView second(*screen.rig.console, false, nullptr);
    second.resize(windowSize);
    second.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&second));
    EXPECT_EQ(&second.assistants(), &screen.view->assistants());
    screen.view->state().setEditing(screen.rig.ch(5).id());
    second.state().setEditing(screen.rig.ch(1).id());
    ASSERT_TRUE(screen.view->editor() && second.editor());
    EQAssistant* snare = screen.view->editor()->assistant();
    EQAssistant* kick = second.editor()->assistant();
    ASSERT_TRUE(snare && kick);
    snare->listen();
    ASSERT_EQ(snare->phase().kind(), EQAssistant::Phase::Kind::listening);
    kick->listen();
    EXPECT_EQ(kick->phase().kind(), EQAssistant::Phase::Kind::listening);
    const QString note = EQAssistant::takenOverText(QStringLiteral("Ch 01 Kick"));
    EXPECT_EQ(snare->phase(), EQAssistant::Phase::failed(note));
    QApplication::processEvents();
    bool shown = false;
    for (const QLabel* label : screen.view->editor()->assistantPanel()->findChildren<QLabel*>())
        shown = shown || (label->isVisibleTo(screen.view.get()) && label->text() == note);
    EXPECT_TRUE(shown) << "the panel does not show the note";
    x32::test::saveRendering(screen.view->editor()->assistantPanel()->grab().toImage(),
                             QStringLiteral("eq-assistant-taken-over"));
    kick->cancelListening();

    ConsoleRig otherConsole;
    ConsoleView other(*otherConsole.console, false, nullptr);
    EXPECT_NE(&other.assistants(), &screen.view->assistants());
}

// Every pop-up picker of the mixer screen leaves the wheel to what lies beneath: over the editor's
// pickers the editor column scrolls, and no picker changes its choice.
TEST(ConsoleViewPickers, TheWheelNeverChangesAPicker) {
    ConsoleRig rig;
    rig.connectAndSync();
    ConsoleView view(*rig.console, true, nullptr);
    ChannelEditorView* editor = openChannel1Editor(rig, view);
    ASSERT_NE(editor, nullptr);
    QApplication::processEvents();
    QScrollBar* column = editor->scrollArea()->verticalScrollBar();

    const QList<QComboBox*> pickers = view.findChildren<QComboBox*>();
    // Faders, the instrument, the gate's and the compressor's key source and key filter type.
    EXPECT_EQ(pickers.size(), 6);
    for (QComboBox* picker : pickers) {
        SCOPED_TRACE(picker->accessibleName().toStdString());
        EXPECT_NE(qobject_cast<PopUpPicker*>(picker), nullptr);
        const bool inEditor = editor->isAncestorOf(picker);
        if (inEditor) {
            // In sight, with room to scroll either way.
            editor->scrollArea()->ensureWidgetVisible(picker, 0, 200);
            QApplication::processEvents();
        }
        const int index = picker->currentIndex();
        const int scrolled = column->value();
        wheel(picker, -1);
        EXPECT_EQ(picker->currentIndex(), index);
        if (inEditor) {
            EXPECT_GT(column->value(), scrolled);
        }
    }
    EXPECT_EQ(view.state().mixTarget(), 0);
    // Nothing reached the console either.
    EXPECT_TRUE(rig.hooked.empty());
}

// Pickers keep to the editor's column: a key-source strip with a very long name is elided, and in
// a large system font the pickers still show their values whole.
TEST(ConsoleViewPickers, PickersKeepToTheEditorAndShowTheirValuesWhole) {
    const QFont appFont = QApplication::font();
    for (qreal scale : {1.0, 1.6}) {
        SCOPED_TRACE(scale);
        QFont font = appFont;
        font.setPointSizeF(appFont.pointSizeF() * scale);
        QApplication::setFont(font);
        ConsoleRig rig;
        rig.connectAndSync();
        rig.ch(5).setName(QStringLiteral("Kick ") + QString(90, QLatin1Char('W')));
        ConsoleView view(*rig.console, true, nullptr);
        ChannelEditorView* editor = openChannel1Editor(rig, view);
        ASSERT_NE(editor, nullptr);
        rig.console->setProcessing(rig.ch(1), Processing::dynKey().source, 5.0f);
        rig.console->setProcessing(rig.ch(1), Processing::dynKey().filterType, 1.0f);
        QApplication::processEvents();

        PopUpPicker* key = editor->keySourcePicker(ProcSection::dynamics);
        ASSERT_EQ(key->currentText(), QStringLiteral("Ch 05 · ") + rig.ch(5).name());
        EXPECT_TRUE(key->shownText().endsWith(QChar(0x2026))) << key->shownText().toStdString();
        // Nothing in the column is wider than the editor shows it.
        EXPECT_EQ(editor->width(), ChannelEditorView::panelWidth);
        QWidget* column = editor->scrollArea()->widget();
        EXPECT_LE(column->width(), editor->scrollArea()->viewport()->width());
        const QRect onColumn(key->mapTo(column, QPoint()), key->size());
        EXPECT_LE(onColumn.right(), column->width());

        PopUpPicker* types = nullptr;
        for (PopUpPicker* picker : editor->findChildren<PopUpPicker*>())
            if (picker->accessibleName() == QStringLiteral("Key filter type") &&
                picker->currentText() == QStringLiteral("Low Cut 12"))
                types = picker;
        ASSERT_NE(types, nullptr);
        EXPECT_EQ(types->shownText(), QStringLiteral("Low Cut 12"));
        PopUpPicker* faders = view.findChild<ConsoleControlBar*>()->mixTargetPicker();
        EXPECT_EQ(faders->shownText(), QStringLiteral("Main LR mix"));

        editor->scrollArea()->ensureWidgetVisible(key, 0, 150);
        QApplication::processEvents();
        x32::test::saveRendering(editor->grab().toImage(),
                                 scale == 1.0 ? QStringLiteral("editor-long-key-source")
                                              : QStringLiteral("editor-large-font"));
        if (scale != 1.0)
            x32::test::saveRendering(view.findChild<ConsoleControlBar*>()->grab().toImage(),
                                     QStringLiteral("control-bar-large-font"));
    }
    QApplication::setFont(appFont);
}
