#include "X32Kit/model/Processing.h"
#include "X32Kit/model/StripState.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

using namespace x32;

namespace {

QString q(const char* s) {
    return QString::fromUtf8(s);
}

} // namespace

TEST(StripState, InitialState) {
    StripState ch5(StripKind::channel, 5);
    EXPECT_EQ(ch5.kind(), StripKind::channel);
    EXPECT_EQ(ch5.index(), 5);
    EXPECT_EQ(ch5.id(), q("channel-5"));
    EXPECT_EQ(ch5.paths(), StripPaths(StripKind::channel, 5));
    EXPECT_TRUE(ch5.name().isEmpty());
    EXPECT_EQ(ch5.color(), 0);
    EXPECT_EQ(ch5.fader(), 0);
    EXPECT_TRUE(ch5.on());
    EXPECT_FALSE(ch5.isMuted());
    EXPECT_EQ(ch5.pan(), 0.5f);
    EXPECT_FALSE(ch5.solo());
    EXPECT_EQ(ch5.sends(), StripState::Sends{});
    EXPECT_FALSE(ch5.meter().isStereo());
    EXPECT_TRUE(ch5.processing().values().isEmpty());
    EXPECT_FALSE(ch5.processing().isLoaded());
    EXPECT_EQ(ch5.processing().headamp(), std::nullopt);
    EXPECT_EQ(ch5.label(), q("5"));
    EXPECT_EQ(ch5.displayName(), q("Ch 05"));

    EXPECT_TRUE(StripState(StripKind::main, 1).meter().isStereo());
    EXPECT_EQ(StripState(StripKind::main, 1).id(), q("main-1"));
    EXPECT_EQ(StripState(StripKind::auxIn, 8).id(), q("auxIn-8"));
    EXPECT_EQ(StripState(StripKind::dca, 3).id(), q("dca-3"));
    EXPECT_EQ(StripState(StripKind::mono, 1).label(), q("M/C"));
}

TEST(StripState, DisplayName) {
    StripState s(StripKind::fxReturn, 6);
    struct Row {
        const char* name;
        const char* shown;
    };
    const Row rows[] = {{"", "FX 3R"},    {"  ", "FX 3R"},    {" \t ", "FX 3R"},
                        {" Vox", " Vox"}, {"Kick ", "Kick "}, {"\n", "\n"}};
    for (const Row& r : rows) {
        s.setName(q(r.name));
        EXPECT_EQ(s.displayName(), q(r.shown)) << '"' << r.name << '"';
    }
}

TEST(StripState, EveryAssignmentIsAnnouncedAlsoWhenUnchanged) {
    StripState s(StripKind::channel, 1);
    QSignalSpy name(&s, &StripState::nameChanged), color(&s, &StripState::colorChanged),
        fader(&s, &StripState::faderChanged), on(&s, &StripState::onChanged),
        pan(&s, &StripState::panChanged), solo(&s, &StripState::soloChanged),
        sends(&s, &StripState::sendsChanged);
    for (int i = 0; i < 2; ++i) {
        s.setName(q("Kick"));
        s.setColor(3);
        s.setFader(0.75f);
        s.setOn(false);
        s.setPan(0.5f); // equal to the initial value
        s.setSolo(false);
        s.setSend(7, 0.25f);
    }
    s.setSends(StripState::Sends{});
    for (const QSignalSpy* spy : {&name, &color, &fader, &on, &pan, &solo})
        EXPECT_EQ(spy->count(), 2);
    EXPECT_EQ(sends.count(), 3);
    EXPECT_EQ(s.name(), q("Kick"));
    EXPECT_EQ(s.color(), 3);
    EXPECT_EQ(s.fader(), 0.75f);
    EXPECT_TRUE(s.isMuted());

    s.setSend(16, 1);
    s.setSend(1, 0.5f);
    EXPECT_EQ(s.sends()[15], 1);
    EXPECT_EQ(s.sends()[0], 0.5f);
    s.setSend(0, 1);
    s.setSend(17, 1);
    EXPECT_EQ(sends.count(), 5) << "buses outside 1…16 are ignored";
}

TEST(StripState, PropertiesAreVisibleToQt) {
    StripState s(StripKind::bus, 2);
    s.setFader(0.5f);
    EXPECT_EQ(s.property("fader").toFloat(), 0.5f);
    EXPECT_EQ(s.property("id").toString(), q("bus-2"));
    EXPECT_TRUE(s.setProperty("name", q("Mon")));
    EXPECT_EQ(s.name(), q("Mon"));
    EXPECT_FALSE(s.meter().property("level").isNull());
}
