#include "X32Kit/model/Processing.h"
#include "X32Kit/model/ProcessingState.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include <cmath>

using namespace x32;

TEST(ProcessingState, ValuesAndDefaults) {
    ProcessingState s;
    const ProcParam& trim = Processing::trim();
    EXPECT_EQ(s.value(trim), trim.defaultValue);
    EXPECT_TRUE(s.isOn(Processing::eqOn())); // default 1
    EXPECT_FALSE(s.isOn(Processing::gateOn()));
    s.set(trim.key, 0.25f);
    EXPECT_EQ(s.value(trim), 0.25f);
    EXPECT_EQ(s.values().size(), 1);
    s.set(Processing::gateOn().key, 0.5f);
    EXPECT_TRUE(s.isOn(Processing::gateOn()));
    s.set(Processing::gateOn().key, 0.49f);
    EXPECT_FALSE(s.isOn(Processing::gateOn()));
}

TEST(ProcessingState, AnnouncesOnlyChangesAndLoadsOnce) {
    ProcessingState s;
    QSignalSpy values(&s, &ProcessingState::valuesChanged);
    QSignalSpy loaded(&s, &ProcessingState::isLoadedChanged);
    const QString key = Processing::dynThreshold().key;

    struct Step {
        float value;
        int valuesAfter;
    };
    const Step steps[] = {{0.5f, 1}, {0.5f, 1},          {0.75f, 2},        {-0.0f, 3},
                          {0.0f, 3}, {std::nanf(""), 4}, {std::nanf(""), 5}};
    for (const Step& step : steps) {
        s.set(key, step.value);
        EXPECT_EQ(values.count(), step.valuesAfter) << step.value;
        EXPECT_TRUE(s.isLoaded());
        EXPECT_EQ(loaded.count(), 1);
    }
}

TEST(ProcessingState, EqualFirstValueStillMarksLoaded) {
    // The state may already hold a value (written locally) when the first reply arrives.
    ProcessingState s;
    QSignalSpy loaded(&s, &ProcessingState::isLoadedChanged);
    s.set(Processing::eqOn().key, 1);
    EXPECT_EQ(loaded.count(), 1);
    s.set(Processing::eqOn().key, 1);
    EXPECT_EQ(loaded.count(), 1);
}

TEST(ProcessingState, HeadampAnnouncesEveryAssignment) {
    ProcessingState s;
    QSignalSpy headamp(&s, &ProcessingState::headampChanged);
    s.setHeadamp(3);
    s.setHeadamp(3);
    EXPECT_EQ(s.headamp(), 3);
    s.setHeadamp(std::nullopt);
    EXPECT_EQ(headamp.count(), 3);
    EXPECT_EQ(s.headamp(), std::nullopt);
    EXPECT_FALSE(s.isLoaded());
}

TEST(ProcessingState, CopiesOfValuesStayUnchanged) {
    ProcessingState s;
    s.set(QStringLiteral("eq/1/g"), 0.5f);
    const QHash<QString, float> copy = s.values();
    s.set(QStringLiteral("eq/1/g"), 0.5f);
    s.set(QStringLiteral("eq/1/g"), 0.75f);
    EXPECT_EQ(copy.value(QStringLiteral("eq/1/g")), 0.5f);
    EXPECT_EQ(s.values().value(QStringLiteral("eq/1/g")), 0.75f);
}
