#include "X32UI/models/ConsoleViewState.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace x32::ui;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

// A screen's sections as the scroller measures them: each `width` wide and `gap` apart, the first
// starting at `firstLeft` (2 when scrolled fully left, the content's inset).
std::map<MixerLayer, QRectF> frames(qreal firstLeft, qreal width = 1000, qreal gap = 2) {
    std::map<MixerLayer, QRectF> out;
    qreal x = firstLeft;
    for (MixerLayer layer : MixerLayers::all) {
        out[layer] = QRectF(x, 0, width, 500);
        x += width + gap;
    }
    return out;
}

// The frames with `layer`'s left edge at `left`.
std::map<MixerLayer, QRectF> framesWith(MixerLayer layer, qreal left, qreal width = 1000) {
    const qreal offset = frames(0, width).at(layer).left();
    return frames(left - offset, width);
}

struct FakeClock {
    Clock::time_point now = Clock::time_point(100s);
    ConsoleViewState::Clock fn() {
        return [this] { return now; };
    }
};

} // namespace

TEST(ConsoleViewState, StartsOnTheFirstSectionAndMainMix) {
    ConsoleViewState state;
    EXPECT_EQ(state.section(), MixerLayer::inputs1);
    EXPECT_EQ(state.mixTarget(), 0);
    EXPECT_FALSE(state.sendBus());
    EXPECT_FALSE(state.showScenes());
    EXPECT_FALSE(state.editing());
    EXPECT_EQ(state.viewportWidth(), 0);
}

TEST(ConsoleViewState, SpyDoesNothingBeforeTheFirstLayout) {
    ConsoleViewState state;
    state.trackSection(framesWith(MixerLayer::buses, 0));
    EXPECT_EQ(state.section(), MixerLayer::inputs1);
    state.setViewportWidth(1000);
    state.trackSection(framesWith(MixerLayer::buses, 0));
    EXPECT_EQ(state.section(), MixerLayer::buses);
    // No frames at all: nothing to pick from.
    state.trackSection({});
    EXPECT_EQ(state.section(), MixerLayer::buses);
}

TEST(ConsoleViewState, SpyThresholds) {
    struct Row {
        const char* name;
        qreal viewport;
        std::map<MixerLayer, QRectF> frames;
        MixerLayer expected;
    };
    const Row rows[] = {
        // 0.3 × 1000 = 300 is more than 260: the threshold is 260.
        {"wide, next section at 260", 1000, framesWith(MixerLayer::inputs2, 260),
         MixerLayer::inputs2},
        {"wide, next section at 261", 1000, framesWith(MixerLayer::inputs2, 261),
         MixerLayer::inputs1},
        // 0.3 × 600 = 180.
        {"narrow, next section at 180", 600, framesWith(MixerLayer::inputs2, 180),
         MixerLayer::inputs2},
        {"narrow, next section at 181", 600, framesWith(MixerLayer::inputs2, 181),
         MixerLayer::inputs1},
        {"scrolled fully left", 1000, frames(2), MixerLayer::inputs1},
        // Several sections within the threshold: the last of them.
        {"narrow sections", 1000, frames(2, 100), MixerLayer::auxFx},
        // Everything right of the threshold: the first section all the same.
        {"all to the right", 1000, frames(500), MixerLayer::inputs1},
        // The end of the content is in view while scrolled away from the start: the last section
        // even though its left edge is far beyond the threshold.
        {"end of content in view", 1000, framesWith(MixerLayer::dca, 400, 500), MixerLayer::dca},
        {"end at the edge + 1", 1000, framesWith(MixerLayer::dca, 501, 500), MixerLayer::dca},
        {"end 1.5 beyond the edge", 1000, framesWith(MixerLayer::dca, 501.5, 500),
         MixerLayer::matrix},
        // The start barely off its inset (left edge −1) is not yet scrolled away.
        {"start at -1, end in view", 1000, frames(-1, 100), MixerLayer::auxFx},
        {"start at -1.5, end in view", 1000, frames(-1.5, 100), MixerLayer::dca},
        // At the start (left edge not below −1) the end rule does not apply, however wide the
        // window: only sections within the threshold are picked.
        {"all in view, not scrolled", 7000, frames(-1, 1000), MixerLayer::inputs1},
    };
    for (const Row& row : rows) {
        ConsoleViewState state;
        state.setViewportWidth(row.viewport);
        state.trackSection(row.frames);
        EXPECT_EQ(state.section(), row.expected) << row.name;
    }
}

TEST(ConsoleViewState, SpyUsesOnlyTheSectionsItWasGiven) {
    ConsoleViewState state;
    state.setViewportWidth(1000);
    auto f = framesWith(MixerLayer::buses, 100);
    f.erase(MixerLayer::inputs1);
    f.erase(MixerLayer::buses);
    state.trackSection(f);
    // auxFx is the last given section within the threshold.
    EXPECT_EQ(state.section(), MixerLayer::auxFx);
}

TEST(ConsoleViewState, SpyWritesOnlyOnChange) {
    ConsoleViewState state;
    QSignalSpy changes(&state, &ConsoleViewState::sectionChanged);
    state.setViewportWidth(1000);
    for (qreal left = 2; left > -740; left -= 7) // inputs2 stays right of 260
        state.trackSection(frames(left));
    EXPECT_EQ(changes.count(), 0);
    state.trackSection(framesWith(MixerLayer::inputs2, 200));
    state.trackSection(framesWith(MixerLayer::inputs2, 150));
    EXPECT_EQ(changes.count(), 1);
}

TEST(ConsoleViewState, JumpHighlightsAtOnceAndPausesTheSpy) {
    FakeClock clock;
    ConsoleViewState state(clock.fn());
    state.setViewportWidth(1000);
    state.beginJump(MixerLayer::dca);
    EXPECT_EQ(state.section(), MixerLayer::dca);
    EXPECT_EQ(state.spyPausedUntil(), clock.now + 800ms);
    // The frames the scroll animation reports on its way pass other sections.
    for (auto t : {0ms, 100ms, 350ms, 799ms}) {
        clock.now = Clock::time_point(100s) + t;
        state.trackSection(framesWith(MixerLayer::inputs2, 100));
        EXPECT_EQ(state.section(), MixerLayer::dca) << t.count() << " ms";
    }
    clock.now = Clock::time_point(100s) + 800ms;
    state.trackSection(framesWith(MixerLayer::inputs2, 100));
    EXPECT_EQ(state.section(), MixerLayer::inputs2);
    // A second jump pauses again from its own time.
    state.beginJump(MixerLayer::auxFx);
    clock.now += 500ms;
    state.trackSection(framesWith(MixerLayer::inputs2, 100));
    EXPECT_EQ(state.section(), MixerLayer::auxFx);
}

TEST(ConsoleViewState, MixTargetAndEditing) {
    ConsoleViewState state;
    QSignalSpy targets(&state, &ConsoleViewState::mixTargetChanged);
    QSignalSpy edits(&state, &ConsoleViewState::editingChanged);
    state.setMixTarget(3);
    state.setMixTarget(3);
    EXPECT_EQ(state.sendBus(), 3);
    state.setMixTarget(0);
    EXPECT_FALSE(state.sendBus());
    EXPECT_EQ(targets.count(), 2);

    state.toggleEditing(QStringLiteral("channel-5"));
    EXPECT_EQ(state.editing(), QStringLiteral("channel-5"));
    state.toggleEditing(QStringLiteral("channel-6"));
    EXPECT_EQ(state.editing(), QStringLiteral("channel-6"));
    state.toggleEditing(QStringLiteral("channel-6"));
    EXPECT_FALSE(state.editing());
    EXPECT_EQ(edits.count(), 3);
}
