// The store of one mixer screen's EQ assistants, against the console simulator.
#include "X32UI/models/EQAssistantStore.h"

#include "X32Kit/console/ConsoleRig.h"
#include "X32UI/models/EQAssistant.h"

#include <gtest/gtest.h>

using namespace x32;
using namespace x32::ui;
using x32::test::waitUntil;
using Rig = x32::test::ConsoleRig;
using Kind = EQAssistant::Phase::Kind;

namespace {

const QString selidx = QStringLiteral("/-stat/selidx");

OSCArgument i32(int v) {
    return OSCArgument(std::int32_t(v));
}

} // namespace

TEST(EQAssistantStore, OneAssistantPerStripMadeOnFirstUse) {
    Rig r;
    r.ch(1).setName(QStringLiteral("Kick"));
    EQAssistantStore store;
    EXPECT_EQ(store.existing(r.ch(1).id()), nullptr);
    EQAssistant& kick = store.assistant(r.ch(1), *r.console);
    kick.startingPoint();
    EXPECT_EQ(&store.assistant(r.ch(1), *r.console), &kick);
    EXPECT_EQ(store.existing(r.ch(1).id()), &kick);
    EXPECT_EQ(store.assistant(r.ch(1), *r.console).phase().kind(), Kind::suggestion);
    EXPECT_NE(&store.assistant(r.ch(2), *r.console), &kick);
    EXPECT_NE(&store.assistant(*r.console->auxIns()[0], *r.console), &kick);
    EXPECT_EQ(store.count(), 3);

    // Another console's screen has a store of its own.
    EQAssistantStore other;
    EXPECT_NE(&other.assistant(r.ch(1), *r.console), &kick);
}

// The console has one analyser: listening on a second strip stops the first strip's listening
// and the first selection is what comes back at the end.
TEST(EQAssistantStore, ASecondListeningStopsTheFirst) {
    Rig r;
    ASSERT_TRUE(r.sim.setValue(selidx, i32(9)));
    r.connectAndSync();
    EQAssistantStore store;
    EQAssistant& kick = store.assistant(r.ch(1), *r.console);
    EQAssistant& snare = store.assistant(r.ch(2), *r.console);
    kick.listen();
    ASSERT_TRUE(waitUntil([&] { return r.sim.value(selidx) == i32(0); }));
    snare.listen();
    // The listening taken over says so.
    EXPECT_EQ(kick.phase().kind(), Kind::failed);
    EXPECT_TRUE(kick.phase().failure().startsWith(QStringLiteral("Stopped: Ch 02")))
        << kick.phase().failure().toStdString();
    EXPECT_EQ(snare.phase().kind(), Kind::listening);
    ASSERT_TRUE(waitUntil([&] { return r.sim.value(selidx) == i32(1); }));
    EXPECT_EQ(r.writesOf(selidx, i32(9)), 0) << "the analyser went straight to the next strip";
    snare.cancelListening();
    ASSERT_TRUE(waitUntil([&] { return r.sim.value(selidx) == i32(9); }));
}

// Every screen of a console shares one store, so a listening started in one window takes the
// analyser from a listening in the other, which says which strip took it. Another console, and a
// console shown again after its screens were gone, get a store of their own.
TEST(EQAssistantStore, OneStorePerConsoleAcrossItsScreens) {
    Rig r;
    r.ch(1).setName(QStringLiteral("Kick"));
    r.ch(5).setName(QStringLiteral("Snare"));
    r.connectAndSync();
    std::shared_ptr<EQAssistantStore> mainWindow = EQAssistantStore::forConsole(*r.console);
    std::shared_ptr<EQAssistantStore> ownWindow = EQAssistantStore::forConsole(*r.console);
    ASSERT_EQ(mainWindow, ownWindow);
    EQAssistant& snare = mainWindow->assistant(r.ch(5), *r.console);
    EQAssistant& kick = ownWindow->assistant(r.ch(1), *r.console);
    snare.listen();
    ASSERT_EQ(snare.phase().kind(), Kind::listening);
    kick.listen();
    EXPECT_EQ(kick.phase().kind(), Kind::listening);
    EXPECT_EQ(snare.phase(),
              EQAssistant::Phase::failed(EQAssistant::takenOverText(QStringLiteral("Ch 01 Kick"))));
    EXPECT_EQ(
        EQAssistant::takenOverText(QStringLiteral("Ch 01 Kick")),
        QStringLiteral("Stopped: Ch 01 Kick is listening now. The console has one analyser."));
    kick.cancelListening();

    Rig other;
    EXPECT_NE(EQAssistantStore::forConsole(*other.console), mainWindow);
    const EQAssistantStore* before = mainWindow.get();
    mainWindow.reset();
    EXPECT_EQ(EQAssistantStore::forConsole(*r.console).get(), before);
    ownWindow.reset();
    EXPECT_EQ(EQAssistantStore::forConsole(*r.console)->count(), 0);
}
