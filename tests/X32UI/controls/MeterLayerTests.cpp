#include "X32UI/controls/MeterLayer.h"

#include "X32Kit/model/MeterLevel.h"
#include "X32UI/WidgetTestSupport.h"
#include "X32UI/controls/MeterView.h"
#include "X32UI/controls/Theme.h"
#include "support/TestSupport.h"

#include <QPaintEvent>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>

using namespace x32::ui;
using x32::MeterLevel;
using x32::test::linearFor;
using x32::test::PaintCounter;
using x32::test::PressedWidget;

namespace {

// A screen in small: strips inside a holder, each with a meter standing on the strip's colour,
// the meters joined to one layer. Each meter has a twin that paints itself, bound to the same
// level, to show what the meter should look like.
struct Screen {
    QWidget window;
    QWidget* holder = new QWidget(&window);
    std::vector<std::unique_ptr<MeterLevel>> levels;
    std::vector<PressedWidget*> strips;
    std::vector<MeterView*> meters;
    std::vector<std::unique_ptr<MeterView>> twins;
    MeterLayer* layer = new MeterLayer(holder);

    Screen() {
        x32::test::fillBackground(window, Theme::background());
        // Off the window's corner, so the window's pixels and the layer's are apart.
        holder->setGeometry(3, 2, 120, 220);
        window.resize(126, 224);
    }
    void addStrip(bool stereo, QRect place) {
        levels.push_back(std::make_unique<MeterLevel>(stereo));
        auto* strip = new PressedWidget;
        strip->setParent(holder);
        x32::test::fillBackground(*strip, Theme::strip());
        strip->setGeometry(place);
        auto* meter = new MeterView(levels.back().get(), strip);
        meter->setGeometry(10, 10, stereo ? 11 : 6, place.height() - 20);
        meter->setBackdrop(Theme::strip());
        strip->show();
        layer->join(meter);
        auto twin = std::make_unique<MeterView>(levels.back().get());
        twin->setBackdrop(Theme::strip());
        twin->resize(meter->size());
        strips.push_back(strip);
        meters.push_back(meter);
        twins.push_back(std::move(twin));
    }
    QImage shown() const {
        return window.screen()
            ->grabWindow(window.winId())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    }
    // Every meter on screen shows what its twin paints.
    void expectMetersAsAlone() const {
        const QImage screen = shown();
        for (size_t i = 0; i < meters.size(); ++i) {
            const QImage alone = twins[i]->grab().toImage().convertToFormat(QImage::Format_RGB32);
            const QPoint at = meters[i]->mapTo(&window, QPoint(0, 0));
            EXPECT_EQ(screen.copy(QRect(at * screen.devicePixelRatio(), alone.size())), alone)
                << "meter " << i;
        }
    }
};

} // namespace

// Levels, peaks and the lamp change in bursts; the screen ends up showing each meter as it would
// paint alone, with one layer paint per turn and no paint of a meter widget of its own. The
// meters' tops and heights differ, so the rows they repaint fall in bands of their own.
TEST(MeterLayer, PaintsEachTurnsChangesOnceAndShowsWhatAMeterAlonePaints) {
    Screen s;
    s.addStrip(false, QRect(0, 0, 40, 220));
    s.addStrip(true, QRect(40, 7, 40, 200));
    s.addStrip(false, QRect(80, 3, 40, 213));
    s.window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&s.window));
    x32::test::spin(30);

    PaintCounter count;
    count.watch(s.layer);
    count.watch(s.holder);
    for (QWidget* w : s.strips)
        count.watch(w);
    for (QWidget* w : s.meters)
        count.watch(w);
    double t = 1.0;
    for (float p : {0.5f, 0.9f, 1.2f, 0.3f}) {
        for (auto& level : s.levels)
            level->update(linearFor(p),
                          level->isStereo() ? std::optional(linearFor(p / 2)) : std::nullopt, t);
        t += 0.05;
        x32::test::spin(20);
    }
    EXPECT_EQ(count.paints[s.layer], 4);
    // Opaque inside its mask: nothing beneath the meters repaints, and no meter paints itself.
    EXPECT_EQ(count.paints.size(), 1u);
    s.expectMetersAsAlone();

    for (int i = 0; i < 40; ++i) { // the held peaks fall, the lamps go out
        for (auto& level : s.levels)
            level->update(linearFor(0.2f),
                          level->isStereo() ? std::optional(linearFor(0.1f)) : std::nullopt,
                          t + 1.2 + i * 0.05);
        x32::test::spin(5);
    }
    x32::test::spin(30);
    ASSERT_FALSE(s.levels.front()->clip());
    s.expectMetersAsAlone();
    x32::test::saveRendering(s.shown(), QStringLiteral("meter-layer"));

    // Rendered into an image, through a painter Qt shares with every widget (the meters cannot
    // write pixels themselves there), the window looks as grabbed.
    const QImage grabbed = s.window.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const qreal dpr = grabbed.devicePixelRatio();
    QImage rendered(grabbed.size() + QSize(7, 5) * dpr, QImage::Format_ARGB32_Premultiplied);
    rendered.setDevicePixelRatio(dpr);
    rendered.fill(Qt::black);
    s.window.render(&rendered, QPoint(7, 5));
    EXPECT_EQ(rendered.copy(QRect(QPoint(7, 5) * dpr, grabbed.size()))
                  .convertToFormat(QImage::Format_RGB32),
              grabbed);
}

// The layout moves a strip, hides one, adds one and destroys one: each meter shows at its new
// place, and where a meter stood before shows what lies beneath.
TEST(MeterLayer, FollowsMetersThatMoveHideComeAndGo) {
    Screen s;
    s.addStrip(false, QRect(0, 0, 40, 220));
    s.addStrip(true, QRect(40, 0, 40, 220));
    s.window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&s.window));
    for (auto& level : s.levels)
        level->update(linearFor(0.8f), std::optional(linearFor(0.7f)), 1.0);
    x32::test::spin(30);
    const QRect firstPlace(s.meters[0]->mapTo(&s.window, QPoint(0, 0)), s.meters[0]->size());

    s.strips[0]->move(80, 0);
    x32::test::spin(30);
    s.expectMetersAsAlone();
    // Where the first meter stood is empty window background now.
    const QImage moved = s.shown();
    EXPECT_LE(x32::test::colorDistance(moved.pixelColor(firstPlace.center()), Theme::background()),
              1);

    s.strips[1]->hide();
    x32::test::spin(30);
    const QPoint hiddenAt = s.meters[1]->mapTo(&s.window, QPoint(3, 150));
    EXPECT_LE(x32::test::colorDistance(s.shown().pixelColor(hiddenAt), Theme::background()), 1);
    s.strips[1]->show();

    // Widgets added to the holder later lie beneath the layer: a strip whose meter joins the
    // layer, and a panel over the moved strip.
    s.addStrip(false, QRect(0, 0, 40, 220));
    s.levels.back()->update(linearFor(0.6f), std::nullopt, 1.0);
    x32::test::spin(30);
    auto* panel = new QWidget;
    x32::test::fillBackground(*panel, Qt::red);
    panel->setParent(s.holder);
    panel->setGeometry(80, 100, 40, 20);
    panel->show();
    x32::test::spin(30);
    s.expectMetersAsAlone();

    // A meter destroyed with its strip is never painted again.
    delete s.strips[1];
    s.strips.erase(s.strips.begin() + 1);
    s.meters.erase(s.meters.begin() + 1);
    s.twins.erase(s.twins.begin() + 1);
    s.levels[1]->update(linearFor(0.1f), std::optional(linearFor(0.1f)), 1.05);
    s.layer->update();
    x32::test::spin(30);
    s.expectMetersAsAlone();
}

// A meter writes its pixels itself where the window's pixels allow it; a widget lying over the
// meters (as an offline screen's card does) keeps its own pixels through every meter frame.
TEST(MeterLayer, LeavesWhatLiesOverTheMetersAlone) {
    Screen s;
    s.addStrip(false, QRect(0, 0, 40, 220));
    s.addStrip(true, QRect(40, 0, 40, 220));
    auto* card = new QWidget(&s.window);
    x32::test::fillBackground(*card, Qt::red);
    card->setGeometry(5, 60, 70, 80); // over the lower half of both meters' upper rows
    s.window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&s.window));
    card->raise();
    double t = 1.0;
    for (float p : {0.95f, 0.2f, 0.7f, 1.2f}) {
        for (auto& level : s.levels)
            level->update(linearFor(p),
                          level->isStereo() ? std::optional(linearFor(p)) : std::nullopt, t);
        t += 0.05;
        x32::test::spin(20);
    }
    const QImage screen = s.shown();
    const qreal dpr = screen.devicePixelRatio();
    for (int y = card->y(); y < card->y() + card->height(); y += 3)
        for (int x = card->x(); x < card->x() + card->width(); x += 3)
            ASSERT_LE(x32::test::colorDistance(screen.pixelColor(QPoint(x, y) * dpr), Qt::red), 1)
                << x << "," << y;
    // Below the card the meters show as alone.
    const QImage alone = s.twins[0]->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRect below(QPoint(0, 150) * dpr, QSize(6, 50) * dpr);
    const QPoint at = s.meters[0]->mapTo(&s.window, QPoint(0, 0)) * dpr;
    EXPECT_EQ(screen.copy(below.translated(at)), alone.copy(below));
}

TEST(MeterLayer, ClicksReachTheStripsBeneath) {
    Screen s;
    s.addStrip(false, QRect(0, 0, 40, 220));
    s.window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&s.window));
    x32::test::spin(30);
    const QPoint onMeter = s.meters[0]->mapTo(&s.window, QPoint(3, 50));
    const QPoint besideMeter = s.strips[0]->mapTo(&s.window, QPoint(30, 50));
    for (QPoint at : {onMeter, besideMeter})
        QTest::mouseClick(s.window.windowHandle(), Qt::LeftButton, {}, at);
    EXPECT_EQ(s.strips[0]->presses, 2);
}

// The region the layer repaints covers exactly the rectangles asked for, in Qt's own form (which
// Qt's region arithmetic relies on but does not check): rows in bands, each band's rectangles of
// one height, sorted and apart, and equal bands one above the other merged into one.
TEST(MeterLayer, BuildsTheRegionOfItsRequestsInQtsForm) {
    std::mt19937 random(7);
    const auto pick = [&random](int lo, int hi) {
        return std::uniform_int_distribution<int>(lo, hi)(random);
    };
    for (int round = 0; round < 300; ++round) {
        std::vector<QRect> rects;
        const int count = pick(1, 12);
        for (int i = 0; i < count; ++i) {
            // Mostly meters' bands of 16 rows, some at odd rows; overlaps, repeats and
            // neighbours touching at an edge included.
            const int left = pick(0, 12) * 8;
            const int top = pick(0, 1) ? pick(0, 8) * 16 : pick(0, 130);
            rects.emplace_back(left, top, pick(1, 3) * 4, pick(1, 3) * 16);
        }
        const QRegion built = MeterLayer::bandedRegion(rects);
        QRegion expected;
        for (const QRect& r : rects)
            expected += r;
        const QRect bounds = expected.boundingRect();
        for (int y = bounds.top(); y <= bounds.bottom(); ++y)
            for (int x = bounds.left(); x <= bounds.right(); ++x)
                ASSERT_EQ(built.contains(QPoint(x, y)), expected.contains(QPoint(x, y)))
                    << "round " << round << " at " << x << "," << y;

        const std::vector<QRect> parts(built.begin(), built.end());
        for (size_t i = 1; i < parts.size(); ++i) {
            const QRect& a = parts[i - 1];
            const QRect& b = parts[i];
            if (a.top() == b.top()) {
                EXPECT_EQ(a.bottom(), b.bottom()) << "round " << round;
                EXPECT_LT(a.right() + 1, b.left()) << "round " << round;
            } else {
                EXPECT_GT(b.top(), a.bottom()) << "round " << round;
            }
        }
    }
    // Two requests for one meter, one band below the other, make one rectangle.
    EXPECT_EQ(MeterLayer::bandedRegion({QRect(10, 0, 6, 16), QRect(10, 16, 6, 16)}).rectCount(), 1);
}
