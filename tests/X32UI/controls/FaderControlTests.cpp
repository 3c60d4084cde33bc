#include "X32UI/WidgetTestSupport.h"
#include "X32UI/controls/FaderControl.h"
#include "X32UI/controls/PanControl.h"
#include "X32UI/controls/Theme.h"

#include <QHBoxLayout>
#include <QTest>
#include <gtest/gtest.h>

#include <vector>

using namespace x32::ui;
using x32::test::sendMouse;

namespace {

// One pointer movement of a drag: the translation from the press, and the keys held.
struct Step {
    qreal translation;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
};

struct DragCase {
    const char* name;
    float start;
    std::vector<Step> steps;
    std::vector<float> reports;
};

// Presses at `origin`, moves through the steps along one axis, releases; returns every onChange.
template <class Control>
std::vector<float> drag(Control& control, QPointF origin, QPointF axis,
                        const std::vector<Step>& steps) {
    std::vector<float> reports;
    control.setOnChange([&](float v) { reports.push_back(v); });
    sendMouse(&control, QEvent::MouseButtonPress, origin);
    for (const Step& step : steps)
        sendMouse(&control, QEvent::MouseMove, origin + axis * step.translation, step.modifiers);
    sendMouse(&control, QEvent::MouseButtonRelease, origin + axis * steps.back().translation);
    control.setOnChange({});
    return reports;
}

void expectReports(const std::vector<float>& got, const std::vector<float>& want, const char* row) {
    ASSERT_EQ(got.size(), want.size()) << row;
    for (size_t i = 0; i < got.size(); ++i)
        EXPECT_NEAR(got[i], want[i], 1e-5) << row << ", report " << i;
}

} // namespace

TEST(FaderControlGeometry, TravelMarksAndTrack) {
    const FaderControl::Geometry g(226);
    EXPECT_EQ(g.travel(), 200);
    EXPECT_EQ(g.valueToY(0.75f), 63);
    EXPECT_EQ(g.valueToY(1), 13);
    EXPECT_EQ(g.valueToY(-0.3f), 213); // at or below 0: the bottom
    EXPECT_FLOAT_EQ(g.yToValue(63), 0.75f);
    // "∞" at the bottom of the travel, "60" a sixteenth of the travel above it.
    EXPECT_EQ(g.markY(FaderControl::marks().back().dB), 213);
    EXPECT_DOUBLE_EQ(g.markY(-60), 213 - 200.0 / 16);
    EXPECT_EQ(g.trackRect(), QRectF(29, 11, 4, 204));
    EXPECT_EQ(g.capRect(0.75f), QRectF(16, 50, 30, 26));
    // Too low for a cap: a travel of 1, never 0.
    EXPECT_EQ(FaderControl::Geometry(20).travel(), 1);
    EXPECT_EQ(FaderControl::Geometry(27).travel(), 1);
}

TEST(FaderControl, DragLaw) {
    const std::vector<DragCase> cases{
        // The movement up to the first change event is not applied.
        {"226 px, 50 px up", 0.5f, {{1}, {51}}, {0.5f, 0.75f}},
        {"226 px, 50 px up with Shift", 0.5f, {{1}, {51, Qt::ShiftModifier}}, {0.5f, 0.5375f}},
        {"226 px, 50 px up with Alt", 0.5f, {{1}, {51, Qt::AltModifier}}, {0.5f, 0.5375f}},
        {"first event reports the start", 0.3f, {{4}}, {0.3f}},
        {"Alt pressed halfway", 0.5f, {{1}, {21}, {41, Qt::AltModifier}}, {0.5f, 0.6f, 0.615f}},
        {"past the top and back", 0.9f, {{1}, {41}, {101}, {81}}, {0.9f, 1.0f, 1.0f, 0.9f}},
        {"past the bottom and back", 0.1f, {{-1}, {-61}, {-41}}, {0.1f, 0.0f, 0.1f}},
        {"out-of-range start is clamped", 1.4f, {{1}}, {1.0f}},
    };
    for (const DragCase& c : cases) {
        FaderControl fader;
        fader.resize(FaderControl::faderWidth, 226);
        fader.setValue(c.start);
        // Up is negative y on screen.
        expectReports(drag(fader, {23, 120}, {0, -1}, c.steps), c.reports, c.name);
    }
}

TEST(FaderControl, SubPixelMovementIsNoDragAndDoubleClickResets) {
    FaderControl fader;
    fader.resize(FaderControl::faderWidth, 226);
    fader.setValue(0.2f);
    EXPECT_TRUE(drag(fader, {23, 120}, {0, -1}, {{0.4}, {0.9}}).empty());

    std::vector<float> reports;
    fader.setOnChange([&](float v) { reports.push_back(v); });
    QTest::mouseDClick(&fader, Qt::LeftButton, Qt::ShiftModifier, QPoint(23, 200));
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0], 0.75f);
}

TEST(PanControl, GeometryAndToolTip) {
    const PanControl::Geometry g(100);
    EXPECT_EQ(g.deflectionRect(0.5f).width(), 0);
    EXPECT_EQ(g.deflectionRect(0.25f), QRectF(25, 2, 25, 6));
    EXPECT_EQ(g.deflectionRect(1.0f), QRectF(50, 2, 50, 6));
    EXPECT_EQ(g.centreLine(), QRectF(50, 0, 1, 10));
    EXPECT_EQ(g.knobRect(0.25f), QRectF(23.5, 0, 3, 10));
    EXPECT_EQ(PanControl::toolTipText(0.25f),
              QStringLiteral("Pan L50 \u2014 drag, double-click to centre"));

    PanControl pan;
    pan.setValue(0.75f);
    EXPECT_EQ(pan.toolTip(), QStringLiteral("Pan R50 \u2014 drag, double-click to centre"));
    EXPECT_EQ(pan.height(), 16); // 10 px of slider and the highlight's 3 px on each side
}

TEST(PanControl, DragLawAndDoubleClick) {
    const std::vector<DragCase> cases{
        {"100 px, 50 px right", 0.5f, {{1}, {51}}, {0.5f, 1.0f}},
        {"25 px left", 0.5f, {{-1}, {-26}}, {0.5f, 0.25f}},
        {"25 px right with Shift", 0.5f, {{1}, {26, Qt::ShiftModifier}}, {0.5f, 0.55f}},
        {"25 px right with Alt", 0.5f, {{1}, {26, Qt::AltModifier}}, {0.5f, 0.55f}},
        {"past the left end and back", 0.1f, {{-1}, {-31}, {-21}}, {0.1f, 0.0f, 0.1f}},
    };
    for (const DragCase& c : cases) {
        PanControl pan;
        pan.resize(100 + 2 * PanControl::highlightOutset, 16);
        pan.setValue(c.start);
        expectReports(drag(pan, {50, 8}, {1, 0}, c.steps), c.reports, c.name);
    }

    PanControl pan;
    pan.resize(106, 16);
    pan.setValue(0.1f);
    std::vector<float> reports;
    pan.setOnChange([&](float v) { reports.push_back(v); });
    QTest::mouseDClick(&pan, Qt::LeftButton, Qt::AltModifier, QPoint(40, 8));
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0], 0.5f);
}

TEST(FaderControl, Rendering) {
    QWidget strip;
    x32::test::fillBackground(strip, Theme::strip());
    auto* layout = new QHBoxLayout(&strip);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* fader = new FaderControl;
    fader->setValue(0.3f); // the cap clear of the upper ticks
    auto* tinted = new FaderControl;
    tinted->setValue(0.4f);
    tinted->setTint(Theme::sends());
    layout->addWidget(fader);
    layout->addWidget(tinted);
    strip.resize(2 * FaderControl::faderWidth, 226);
    strip.show();
    const QImage image = strip.grab().toImage();
    x32::test::saveRendering(image, QStringLiteral("faders"));

    const QColor background = Theme::strip();
    // The 0 dB tick runs to x = 25 and is brighter; the +5 tick ends at x = 22.
    const int unityRow = int(fader->faderGeometry().markY(0));
    const QColor unity = image.pixelColor(23, unityRow);
    EXPECT_LE(
        x32::test::colorDistance(unity, x32::test::composite(Theme::grey(1, 0.7), background)), 3)
        << unity.name().toStdString();
    const int plusFiveRow = int(fader->faderGeometry().markY(5));
    EXPECT_LE(x32::test::colorDistance(image.pixelColor(23, plusFiveRow), background), 2);
    EXPECT_LE(x32::test::colorDistance(image.pixelColor(18, plusFiveRow),
                                       x32::test::composite(Theme::grey(1, 0.3), background)),
              3);
    // The tinted cap's middle line is the tint.
    const QRectF cap = tinted->faderGeometry().capRect(0.4f);
    const QColor line =
        image.pixelColor(FaderControl::faderWidth + int(cap.center().x()), int(cap.center().y()));
    EXPECT_LE(x32::test::colorDistance(line, Theme::sends()), 3) << line.name().toStdString();

    PanControl pan;
    pan.resize(52, 16);
    pan.setValue(0.25f);
    x32::test::saveRendering(pan.grab().toImage(), QStringLiteral("pan"));
}
