#include "X32UI/controls/ParamSlider.h"

#include "X32Kit/model/Processing.h"
#include "X32UI/WidgetTestSupport.h"
#include "X32UI/controls/Theme.h"

#include <QTest>
#include <gtest/gtest.h>

#include <vector>

using namespace x32;
using namespace x32::ui;
using x32::test::sendMouse;

namespace {

constexpr int trackWidth = 220;
constexpr int sliderWidth = int(ParamSlider::captionWidth + ParamSlider::spacing) + trackWidth +
                            int(ParamSlider::spacing + ParamSlider::valueWidth);

struct Step {
    qreal dx;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
};

struct DragCase {
    const char* name;
    const ProcParam& param;
    float start;
    std::vector<Step> steps;
    std::vector<float> sent;
};

// Drags across the track from its middle. Like the editor, every value sent is stored and
// drawn again before the next event.
std::vector<float> drag(const ProcParam& param, float start, const std::vector<Step>& steps) {
    std::vector<float> sent;
    ParamSlider slider(param, start, Theme::sends(), {});
    slider.resize(sliderWidth, 16);
    slider.setOnChange([&](float v) {
        sent.push_back(v);
        slider.setValue(v);
    });
    EXPECT_EQ(slider.trackRect().width(), trackWidth);
    const QPointF origin = slider.trackRect().center();
    sendMouse(&slider, QEvent::MouseButtonPress, origin);
    for (const Step& s : steps)
        sendMouse(&slider, QEvent::MouseMove, origin + QPointF(s.dx, 0), s.modifiers);
    sendMouse(&slider, QEvent::MouseButtonRelease, origin + QPointF(steps.back().dx, 0));
    return sent;
}

} // namespace

TEST(ParamSliderTrack, FillZeroTickAndKnob) {
    const ProcParam& trim = Processing::trim(); // linear −18…+18 dB
    EXPECT_FLOAT_EQ(ParamSlider::zeroFraction(trim), 0.5f);
    const ParamSlider::Track centre(trim, 0.5f, 200);
    EXPECT_EQ(centre.fillRect().width(), 0);
    EXPECT_EQ(*centre.zeroTickRect(), QRectF(100, 2.5, 1, 11));
    const ParamSlider::Track up(trim, 0.75f, 200);
    EXPECT_EQ(up.fillRect(), QRectF(100, 5.5, 50, 5));
    EXPECT_EQ(up.knobRect(), QRectF(144.5, 2.5, 11, 11));
    EXPECT_EQ(up.grooveRect(), QRectF(0, 5.5, 200, 5));

    for (const ProcParam* p : {&Processing::gateThreshold(), &Processing::lowCutFreq()}) {
        const ParamSlider::Track t(*p, 0.3f, 200);
        EXPECT_FALSE(t.zeroTickRect()) << p->key.toStdString();
        EXPECT_EQ(t.fillRect().left(), 0) << p->key.toStdString();
        EXPECT_NEAR(t.fillRect().width(), 60, 1e-4) << p->key.toStdString();
    }

    const ProcParam& ratio = Processing::dynRatio(); // 12 options
    EXPECT_FLOAT_EQ(ParamSlider::knobFraction(ratio, 3), 3.0f / 11);
    EXPECT_FLOAT_EQ(ParamSlider::knobFraction(ratio, 40), 1);
    EXPECT_FLOAT_EQ(ParamSlider::knobFraction(trim, -0.4f), 0);
    // No division by zero on a track without width.
    EXPECT_EQ(ParamSlider::Track(trim, 1, 0).width(), 1);
}

TEST(ParamSlider, DragLaw) {
    const ProcParam& trim = Processing::trim();
    const ProcParam& ratio = Processing::dynRatio();
    const std::vector<DragCase> cases{
        // The first event re-seeds and sends nothing.
        {"55 px right", trim, 0.5f, {{1}, {56}}, {0.75f}},
        {"55 px right with Shift", trim, 0.5f, {{1}, {56, Qt::ShiftModifier}}, {0.5375f}},
        {"Alt released mid-drag", trim, 0.5f, {{1}, {23, Qt::AltModifier}, {45}}, {0.515f, 0.615f}},
        {"past the right end and back", trim, 0.9f, {{1}, {45}, {100}, {78}}, {1.0f, 0.9f}},
        {"past the left end and back", trim, 0.1f, {{-1}, {-45}, {-23}}, {0.0f, 0.1f}},
        {"out-of-range value comes into range at once", trim, 1.3f, {{1}}, {1.0f}},
        {"choice: just under half a step", ratio, 3, {{1}, {10.5}}, {}},
        {"choice: just over half a step", ratio, 3, {{1}, {11.5}}, {4}},
        {"choice: three steps left", ratio, 3, {{-1}, {-61}}, {0}},
        {"sub-pixel movement is no drag", trim, 0.2f, {{0.4}, {0.8}}, {}},
    };
    for (const DragCase& c : cases) {
        const std::vector<float> sent = drag(c.param, c.start, c.steps);
        ASSERT_EQ(sent.size(), c.sent.size()) << c.name;
        for (size_t i = 0; i < sent.size(); ++i)
            EXPECT_NEAR(sent[i], c.sent[i], 1e-5) << c.name;
    }
}

TEST(ParamSlider, DoubleClickResetsAndToolTip) {
    const ProcParam& trim = Processing::trim();
    std::vector<float> sent;
    ParamSlider slider(trim, trim.defaultValue, Theme::sends(),
                       [&](float v) { sent.push_back(v); });
    slider.resize(sliderWidth, 16);
    QTest::mouseDClick(&slider, Qt::LeftButton, {}, slider.trackRect().center().toPoint());
    ASSERT_EQ(sent.size(), 1u); // even at the default already
    EXPECT_EQ(sent[0], trim.defaultValue);
    // The caption and the value text take no clicks.
    QTest::mouseDClick(&slider, Qt::LeftButton, {}, QPoint(10, 8));
    EXPECT_EQ(sent.size(), 1u);
    EXPECT_TRUE(slider.toolTip().startsWith(QStringLiteral("Trim: drag to change, hold ")));
    EXPECT_TRUE(
        slider.toolTip().endsWith(QStringLiteral(" for fine control, double-click to reset")));
#ifndef Q_OS_MACOS
    EXPECT_EQ(slider.toolTip(),
              QStringLiteral("Trim: drag to change, hold Shift for fine control, double-click to "
                             "reset"));
#endif
}

TEST(ParamSlider, Rendering) {
    QWidget panel;
    x32::test::fillBackground(panel, Theme::strip());
    auto* trim = new ParamSlider(Processing::trim(), 0.75f, Theme::link(), {}, &panel);
    auto* freq = new ParamSlider(Processing::lowCutFreq(), 0.46f, Theme::sends(), {}, &panel);
    auto* ratio = new ParamSlider(Processing::dynRatio(), 6, Theme::party(), {}, &panel);
    int y = 4;
    for (ParamSlider* s : {trim, freq, ratio}) {
        s->setGeometry(4, y, sliderWidth, 16);
        y += 24;
    }
    panel.resize(sliderWidth + 8, y);
    panel.show();
    const QImage image = panel.grab().toImage();
    x32::test::saveRendering(image, QStringLiteral("param-sliders"));

    // Trim at 0.75: the fill runs from the middle of the track to three quarters.
    const QRectF area = trim->trackRect().translated(trim->pos());
    const QColor fill =
        image.pixelColor(int(area.left() + trackWidth * 0.6), int(area.center().y()));
    EXPECT_LE(
        x32::test::colorDistance(
            fill, x32::test::composite(Theme::withOpacity(Theme::link(), 0.85), Theme::strip())),
        4)
        << fill.name().toStdString();
    const QColor left =
        image.pixelColor(int(area.left() + trackWidth * 0.3), int(area.center().y()));
    EXPECT_LE(
        x32::test::colorDistance(left, x32::test::composite(Theme::grey(0, 0.55), Theme::strip())),
        3);
}
