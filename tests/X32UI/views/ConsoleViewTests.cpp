#include "X32UI/views/ConsoleView.h"

#include "X32Kit/console/ConsoleRig.h"
#include "X32UI/WidgetTestSupport.h"
#include "X32UI/views/ChannelStripView.h"

#include <gtest/gtest.h>

using namespace x32;
using namespace x32::ui;
using namespace x32::test;

TEST(ConsoleView, ShowsASimulatedConsole) {
    ConsoleRig rig;
    rig.connectAndSync();
    ConsoleView view(*rig.console, true, nullptr);
    view.resize(1500, 860);
    view.show();
    ASSERT_TRUE(waitUntil([&] { return rig.ch(1).meter().level() > 0; }, 3000));
    spin(200);
    saveRendering(view.grab().toImage(), QStringLiteral("console-view-online"));
}
