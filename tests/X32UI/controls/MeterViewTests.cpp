#include "X32UI/controls/MeterView.h"

#include "X32Kit/model/MeterLevel.h"
#include "X32UI/WidgetTestSupport.h"
#include "X32UI/controls/Theme.h"
#include "support/TestSupport.h"

#include <QPaintEvent>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

#include <cmath>

using namespace x32::ui;
using x32::MeterLevel;
using x32::test::colorDistance;
using x32::test::composite;
using x32::test::linearFor;
using x32::test::PaintCounter;
using x32::test::PressedWidget;

namespace {

struct Panel {
    QWidget widget;
    Panel() { x32::test::fillBackground(widget, Theme::strip()); }

    // A meter on the panel, standing on its backdrop: opaque, so nothing beneath it repaints.
    MeterView* meter(MeterLevel& level, const QRect& geometry) {
        auto* view = new MeterView(&level, &widget);
        view->setGeometry(geometry);
        view->setBackdrop(Theme::strip());
        return view;
    }
    // Shown at `size`, on screen once it returns true.
    bool show(QSize size) {
        widget.resize(size);
        widget.show();
        return QTest::qWaitForWindowExposed(&widget);
    }
};

// The region of every paint event of the widgets it filters.
struct RegionLog : QObject {
    std::vector<QRegion> regions;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) regions.push_back(static_cast<QPaintEvent*>(e)->region());
        return false;
    }
};

} // namespace

TEST(MeterViewGeometry, MonoStereoPeaksAndLowViews) {
    const MeterView::Geometry mono(QSizeF(6, 100), false);
    EXPECT_EQ(mono.barCount(), 1);
    EXPECT_EQ(mono.barRect(0), QRectF(0, 6, 6, 94));
    EXPECT_EQ(mono.fillRect(0, 0.5f), QRectF(0, 53, 6, 47)); // 0…47 px from the bottom
    EXPECT_EQ(mono.lampRect(), QRectF(0, 0, 6, 4));          // 96…100 px from the bottom
    EXPECT_EQ(mono.fillRect(0, 1.7f).height(), 94);
    EXPECT_EQ(mono.fillRect(0, -1).height(), 0);

    const MeterView::Geometry stereo(QSizeF(11, 100), true);
    EXPECT_EQ(stereo.barCount(), 2);
    EXPECT_EQ(stereo.barRect(0), QRectF(0, 6, 5, 94));
    EXPECT_EQ(stereo.barRect(1), QRectF(6, 6, 5, 94));

    EXPECT_FALSE(mono.peakRect(0, 0.01f));
    EXPECT_FALSE(mono.peakRect(0, 0));
    EXPECT_EQ(*mono.peakRect(0, 0.5f), QRectF(0, 52.25, 6, 1.5));
    EXPECT_EQ(*mono.peakRect(0, 1.4f), QRectF(0, 5.25, 6, 1.5)); // at the top of the bar

    const MeterView::Geometry low(QSizeF(6, 5), false);
    EXPECT_EQ(low.barHeight(), 0);
    EXPECT_EQ(low.lampRect(), QRectF(0, 0, 6, 4));
}

TEST(MeterView, BurstOfChangesRepaintsOnlyThisMeterOnce) {
    Panel panel;
    MeterLevel left(false), right(false);
    // Standing on a known colour, the meters are opaque: nothing beneath them repaints.
    auto* a = panel.meter(left, {0, 0, 6, 100});
    auto* b = panel.meter(right, {10, 0, 6, 100});
    ASSERT_TRUE(panel.show({20, 100}));
    x32::test::spin(20);
    PaintCounter count({a, b, &panel.widget});

    left.update(1.0f, std::nullopt, 10.0); // level, peak and clip change at once
    left.update(0.5f, std::nullopt, 10.05);
    x32::test::spin(30);
    EXPECT_EQ(count.paints[a], 1);
    EXPECT_EQ(count.paints[b], 0);
    EXPECT_EQ(count.paints[&panel.widget], 0);

    // Rebinding drops the old meter: its changes no longer repaint this view.
    a->bind(&right);
    x32::test::spin(30);
    count.paints[a] = 0;
    left.update(0.1f, std::nullopt, 11.0);
    x32::test::spin(30);
    EXPECT_EQ(count.paints[a], 0);
    a->bind(&right); // the same meter again: nothing to do
    x32::test::spin(30);
    EXPECT_EQ(count.paints[a], 0);
}

TEST(MeterView, OutOfViewAsksForNoRepaintAndCatchesUpBackInView) {
    Panel panel;
    MeterLevel level(false);
    auto* meter = panel.meter(level, {0, 0, 6, 100});
    ASSERT_TRUE(panel.show({10, 100}));
    x32::test::spin(20);
    PaintCounter count({meter});

    meter->setInView(false);
    level.update(1.0f, std::nullopt, 10.0);
    level.update(0.5f, std::nullopt, 10.05);
    x32::test::spin(30);
    EXPECT_EQ(count.paints[meter], 0);
    meter->setInView(true); // changed meanwhile: drawn once with the latest values
    x32::test::spin(30);
    EXPECT_EQ(count.paints[meter], 1);

    meter->setInView(false);
    meter->setInView(true); // nothing changed while away: nothing to draw
    x32::test::spin(30);
    EXPECT_EQ(count.paints[meter], 1);
    level.update(0.1f, std::nullopt, 10.1);
    x32::test::spin(30);
    EXPECT_EQ(count.paints[meter], 2);
}

// A change repaints the rows it moves, not the whole meter; what the screen then holds is what a
// full paint of the final values draws, after rises, falls, a falling peak and the lamp.
TEST(MeterView, RepaintsOnlyTheRowsAChangeMovesAndShowsWhatAFullPaintShows) {
    Panel panel;
    MeterLevel mono(false), stereo(true);
    auto* a = panel.meter(mono, {4, 4, 6, 200});
    auto* b = panel.meter(stereo, {14, 4, 11, 200});
    ASSERT_TRUE(panel.show({29, 208}));
    mono.update(linearFor(0.5f), std::nullopt, 1.0);
    x32::test::spin(30);

    RegionLog log;
    a->installEventFilter(&log);
    mono.update(linearFor(0.52f), std::nullopt, 1.05); // level and peak rise by 2/100 of the bar
    x32::test::spin(30);
    ASSERT_EQ(log.regions.size(), 1u);
    const QRect repainted = log.regions[0].boundingRect();
    // The moved rows, widened to whole bands of 16 rows so that meters side by side share them:
    // two bands at most of the 200.
    EXPECT_LE(repainted.height(), 32);
    EXPECT_EQ(repainted.top() % 16, 0);

    double t = 1.1;
    const float steps[][2] = {{0.9f, 0.7f}, {0.3f, 0.95f}, {1.2f, 0.1f}, {0.2f, 0.2f}};
    for (const auto& [left, right] : steps) {
        mono.update(linearFor(left), std::nullopt, t);
        stereo.update(linearFor(left), linearFor(right), t);
        t += 0.05;
        x32::test::spin(30);
    }
    for (int i = 0; i < 40; ++i) { // the held peaks fall, the lamp goes out
        mono.update(linearFor(0.2f), std::nullopt, t + 1.2 + i * 0.05);
        stereo.update(linearFor(0.2f), linearFor(0.25f), t + 1.2 + i * 0.05);
        x32::test::spin(5);
    }
    x32::test::spin(30);
    ASSERT_FALSE(mono.clip());
    const QImage screen = panel.widget.screen()
                              ->grabWindow(panel.widget.winId())
                              .toImage()
                              .convertToFormat(QImage::Format_RGB32);
    for (MeterView* meter : {a, b}) {
        const QImage full = meter->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QImage shown =
            screen.copy(QRect(meter->pos() * screen.devicePixelRatio(), full.size()));
        EXPECT_EQ(shown, full) << "meter at x " << meter->x();
    }
}

// A level moving far below a falling peak line repaints the rows of each, not every row between.
TEST(MeterView, RepaintsALevelAndAFarPeakLineApart) {
    Panel panel;
    MeterLevel mono(false);
    auto* meter = panel.meter(mono, {4, 4, 6, 200});
    ASSERT_TRUE(panel.show({14, 208}));
    mono.update(linearFor(0.9f), std::nullopt, 1.0);
    mono.update(linearFor(0.2f), std::nullopt, 1.05); // the peak line holds at 0.9
    x32::test::spin(30);

    RegionLog log;
    meter->installEventFilter(&log);
    mono.update(linearFor(0.22f), std::nullopt, 2.5); // the level rises, the peak line falls
    x32::test::spin(30);
    ASSERT_EQ(log.regions.size(), 1u);
    const QRegion& region = log.regions[0];
    int rows = 0;
    for (const QRect& r : region)
        rows += r.height();
    EXPECT_EQ(region.rectCount(), 2);
    EXPECT_LE(rows, 64);
    EXPECT_GT(region.boundingRect().height(), 100);
}

TEST(MeterView, ClicksReachWhatLiesBeneath) {
    Panel panel;
    auto* beneath = new PressedWidget;
    beneath->setParent(&panel.widget);
    beneath->setGeometry(0, 0, 40, 100);
    MeterLevel level(false);
    auto* meter = new MeterView(&level, &panel.widget);
    meter->setGeometry(10, 0, 6, 100);
    panel.widget.resize(40, 100);
    panel.widget.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel.widget));
    QTest::mouseClick(panel.widget.windowHandle(), Qt::LeftButton, {}, QPoint(12, 50));
    EXPECT_EQ(beneath->presses, 1);
}

TEST(MeterView, Rendering) {
    Panel panel;
    MeterLevel half(false), clipping(false), stereo(true);
    half.update(linearFor(0.5f), std::nullopt, 1.0);
    ASSERT_FLOAT_EQ(half.level(), 0.5f);
    clipping.update(1.0f, std::nullopt, 1.0);
    stereo.update(linearFor(0.8f), linearFor(0.6f), 1.0);
    auto* a = new MeterView(&half, &panel.widget);
    auto* b = new MeterView(&clipping, &panel.widget);
    auto* c = new MeterView(&stereo, &panel.widget);
    a->setGeometry(4, 4, 6, 100);
    b->setGeometry(14, 4, 6, 100);
    c->setGeometry(24, 4, 11, 100);
    panel.widget.resize(39, 108);
    panel.widget.show();
    const QImage image = panel.widget.grab().toImage();
    x32::test::saveRendering(image, QStringLiteral("meters"));

    const QColor under = Theme::strip();
    const QColor empty = composite(Theme::grey(0, 0.6), under);
    // At 0.5 the scale shows over the lower half of the 94-px bar: rows 53…99 of the view.
    const QPoint origin = a->pos();
    for (int y : {10, 30, 50})
        EXPECT_LE(colorDistance(image.pixelColor(origin + QPoint(3, y)), empty), 2) << y;
    for (int y : {55, 75, 99}) {
        const QColor lit = image.pixelColor(origin + QPoint(3, y));
        EXPECT_GT(lit.green(), 150) << y << " " << lit.name().toStdString();
    }
    // The bottom is the scale's first colour; the lamp is dark while nothing clips.
    EXPECT_LE(colorDistance(image.pixelColor(origin + QPoint(3, 99)),
                            QColor::fromRgbF(0.15f, 0.75f, 0.30f)),
              6);
    EXPECT_LE(colorDistance(image.pixelColor(origin + QPoint(3, 2)),
                            composite(Theme::grey(1, 0.08), under)),
              2);
    // A clipping meter lights its lamp red, and its full bar ends in red at the top.
    const QPoint clipOrigin = b->pos();
    EXPECT_LE(colorDistance(image.pixelColor(clipOrigin + QPoint(3, 2)),
                            QColor::fromRgbF(0.93f, 0.22f, 0.20f)),
              2);
    EXPECT_LE(colorDistance(image.pixelColor(clipOrigin + QPoint(3, 8)),
                            QColor::fromRgbF(1.0f, 0.20f, 0.15f)),
              3);
    // The stereo meter's bars stand 1 px apart.
    EXPECT_LE(colorDistance(image.pixelColor(c->pos() + QPoint(5, 99)), under), 1);

    // On their backdrop the meters draw the same picture themselves.
    for (MeterView* view : {a, b, c})
        view->setBackdrop(Theme::strip());
    const QImage opaque = panel.widget.grab().toImage();
    for (MeterView* view : {a, b, c}) {
        const QRect r = view->geometry();
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                ASSERT_LE(colorDistance(opaque.pixelColor(x, y), image.pixelColor(x, y)), 1)
                    << x << "," << y;
    }
}
