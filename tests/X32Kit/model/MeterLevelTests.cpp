#include "X32Kit/model/MeterLevel.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include <cmath>
#include <functional>
#include <limits>

using namespace x32;

TEST(MeterLevel, Position) {
    struct Row {
        float linear, position;
    };
    const Row rows[] = {
        {1, 1},
        {4, 1},
        {0.5f, 0.9f},
        {0.1f, 0.665f},
        {0.01f, 0.335f},
        {0.001f, 0},
        {0.00001f, 0},
        {0, 0},
        {-1, 0},
        {std::nanf(""), 0},
        {std::numeric_limits<float>::infinity(), 1},
        {0.0011f, 0.015f},
    };
    for (const Row& r : rows)
        EXPECT_FLOAT_EQ(MeterLevel::position(r.linear), r.position) << r.linear;
    EXPECT_EQ(MeterLevel::floorDB, -60);
}

// A screen listens to changed() alone; a value's own notice still reaches whoever connects to it,
// however late, and whatever else listens meanwhile.
TEST(MeterLevel, ValueNoticesReachLateListeners) {
    MeterLevel m(true);
    QSignalSpy changed(&m, &MeterLevel::changed);
    QObject other;
    QObject::connect(&m, &QObject::destroyed, &other, [] {});
    m.update(0.5f, 0.5f, 0);
    EXPECT_EQ(changed.count(), 1);
    QSignalSpy peakR(&m, &MeterLevel::peakRChanged), clip(&m, &MeterLevel::clipChanged);
    QSignalSpy level(&m, &MeterLevel::levelChanged);
    m.update(1, 1, 0.1);
    EXPECT_EQ(level.count(), 1);
    EXPECT_EQ(peakR.count(), 1);
    EXPECT_EQ(clip.count(), 1);
    EXPECT_EQ(changed.count(), 2);

    // Listened to, let go of while the meter moves, and listened to again.
    int notices = 0;
    auto connection = QObject::connect(&m, &MeterLevel::changed, [&] { ++notices; });
    m.update(0.2f, 0.2f, 0.2);
    QObject::disconnect(connection);
    m.update(0.3f, 0.3f, 0.3);
    QObject::connect(&m, &MeterLevel::changed, [&] { ++notices; });
    m.update(0.4f, 0.4f, 0.4);
    EXPECT_EQ(notices, 2);
    EXPECT_EQ(changed.count(), 5);
}

// Watchers are told once per update that changed anything, and at a reset, each once however
// often added; one may remove another while they are told.
TEST(MeterLevel, WatchersAreToldOfEveryChange) {
    struct Counting : MeterLevel::Watcher {
        int told = 0;
        std::function<void()> also;
        void meterChanged(const MeterLevel&) override {
            ++told;
            if (also) also();
        }
    };
    MeterLevel m(false);
    Counting a, b;
    m.addWatcher(&a);
    m.addWatcher(&a);
    m.addWatcher(&b);
    m.update(0.5f, std::nullopt, 0);
    m.update(0.5f, std::nullopt, 0.05); // nothing moves
    EXPECT_EQ(a.told, 1);
    EXPECT_EQ(b.told, 1);

    a.also = [&] { m.removeWatcher(&b); };
    m.update(0.9f, std::nullopt, 0.1);
    EXPECT_EQ(a.told, 2);
    EXPECT_EQ(b.told, 1);
    a.also = nullptr;
    m.reset();
    EXPECT_EQ(a.told, 3);
    m.removeWatcher(&a);
    m.update(0.2f, std::nullopt, 0.2);
    EXPECT_EQ(a.told, 3);
}

TEST(MeterLevel, PeakHoldsThenFallsPerUpdate) {
    MeterLevel m(false);
    QSignalSpy level(&m, &MeterLevel::levelChanged), peak(&m, &MeterLevel::peakChanged);
    m.update(1, std::nullopt, 0);
    EXPECT_EQ(m.level(), 1);
    EXPECT_EQ(m.peak(), 1);
    m.update(0, std::nullopt, 0.1);
    EXPECT_EQ(m.level(), 0);
    EXPECT_EQ(m.peak(), 1);
    m.update(0, std::nullopt, 1.2); // exactly 1.2 s: still held
    EXPECT_EQ(m.peak(), 1);
    EXPECT_EQ(level.count(), 2);
    EXPECT_EQ(peak.count(), 1);

    float expected = 1;
    double now = 1.25;
    int updates = 0;
    while (m.peak() > 0) {
        m.update(0, std::nullopt, now);
        now += 0.05;
        expected = std::max(0.0f, expected - 0.015f);
        ASSERT_FLOAT_EQ(m.peak(), expected) << "after " << updates;
        ASSERT_LT(++updates, 100);
    }
    EXPECT_EQ(updates, 67); // 1 / 0.015, rounded up
    EXPECT_EQ(peak.count(), 1 + updates);
    m.update(0, std::nullopt, now);
    EXPECT_EQ(peak.count(), 1 + updates) << "nothing left to fall";
    EXPECT_EQ(level.count(), 2);
}

TEST(MeterLevel, FallStopsAtTheLevelAndASteadySampleRenewsTheHold) {
    MeterLevel m(false);
    m.update(1, std::nullopt, 0);
    m.update(0.5f, std::nullopt, 2); // level 0.9, peak falls from 1 to 0.985
    EXPECT_FLOAT_EQ(m.peak(), 0.985f);
    for (int i = 0; i < 10; ++i)
        m.update(0.5f, std::nullopt, 2.1 + i * 0.05);
    EXPECT_FLOAT_EQ(m.peak(), 0.9f);
    EXPECT_FLOAT_EQ(m.level(), 0.9f);
    // Steady at 0.9: the peak hold is renewed on every update, so a drop now holds 1.2 s again.
    m.update(0.5f, std::nullopt, 10);
    m.update(0.1f, std::nullopt, 11.1);
    EXPECT_FLOAT_EQ(m.peak(), 0.9f);
    m.update(0.1f, std::nullopt, 11.3);
    EXPECT_FLOAT_EQ(m.peak(), 0.885f);
}

TEST(MeterLevel, ClipLampHoldsForOneAndAHalfSeconds) {
    MeterLevel m(true);
    QSignalSpy clip(&m, &MeterLevel::clipChanged);
    m.update(0.5f, 0.5f, 0);
    EXPECT_FALSE(m.clip());
    EXPECT_EQ(clip.count(), 0);
    m.update(0.1f, 0.999f, 1); // a right sample clips too
    EXPECT_TRUE(m.clip());
    m.update(0.1f, 0.1f, 2);
    m.update(0.1f, 0.1f, 2.49);
    EXPECT_TRUE(m.clip());
    EXPECT_EQ(clip.count(), 1);
    m.update(0.1f, 0.1f, 2.5);
    EXPECT_FALSE(m.clip());
    EXPECT_EQ(clip.count(), 2);
    m.update(0.999f, std::nullopt, 3);
    EXPECT_TRUE(m.clip());
    m.update(0.998f, std::nullopt, 4.6);
    EXPECT_FALSE(m.clip());
}

TEST(MeterLevel, RightSampleIsOptional) {
    MeterLevel m(true);
    m.update(0.5f, 0.1f, 0);
    EXPECT_FLOAT_EQ(m.levelR(), 0.665f);
    QSignalSpy levelR(&m, &MeterLevel::levelRChanged), peakR(&m, &MeterLevel::peakRChanged);
    m.update(0.01f, std::nullopt, 5);
    EXPECT_FLOAT_EQ(m.levelR(), 0.665f);
    EXPECT_FLOAT_EQ(m.peakR(), 0.665f);
    EXPECT_EQ(levelR.count() + peakR.count(), 0);
    m.update(0.01f, 0.01f, 6);
    EXPECT_FLOAT_EQ(m.levelR(), 0.335f);
}

// A view redraws on changed() alone: one notice per update that moved anything, however many
// values it moved, and none for an update that moved nothing.
TEST(MeterLevel, ChangedComesOncePerUpdateThatChangesAnything) {
    MeterLevel m(true);
    QSignalSpy changed(&m, &MeterLevel::changed);
    m.update(1, 1, 0); // level, peak, both right-hand values and the lamp
    EXPECT_EQ(changed.count(), 1);
    m.update(1, 1, 0.05); // nothing moves
    EXPECT_EQ(changed.count(), 1);
    m.update(0.5f, std::nullopt, 0.1); // the left level only
    EXPECT_EQ(changed.count(), 2);
    m.update(0.5f, std::nullopt, 1.3); // the held left peak starts to fall
    EXPECT_EQ(changed.count(), 3);
    m.update(0.5f, 0.998f, 1.6); // the lamp goes out, the peak falls on: still one notice
    EXPECT_FALSE(m.clip());
    EXPECT_EQ(changed.count(), 4);
    m.reset();
    EXPECT_EQ(changed.count(), 5);
}

TEST(MeterLevel, ResetAnnouncesEverythingAndKeepsTheClipTime) {
    MeterLevel m(true);
    m.update(1, 1, 10);
    ASSERT_TRUE(m.clip());
    QSignalSpy level(&m, &MeterLevel::levelChanged), peak(&m, &MeterLevel::peakChanged),
        levelR(&m, &MeterLevel::levelRChanged), peakR(&m, &MeterLevel::peakRChanged),
        clip(&m, &MeterLevel::clipChanged);
    m.reset();
    EXPECT_EQ(m.level() + m.peak() + m.levelR() + m.peakR(), 0);
    EXPECT_FALSE(m.clip());
    m.reset(); // unchanged values are still announced
    for (const QSignalSpy* spy : {&level, &peak, &levelR, &peakR, &clip})
        EXPECT_EQ(spy->count(), 2);
    m.update(0.01f, 0.01f, 11); // the last clip is 1 s old: lit again
    EXPECT_TRUE(m.clip());
    m.update(0.01f, 0.01f, 11.6);
    EXPECT_FALSE(m.clip());
}
