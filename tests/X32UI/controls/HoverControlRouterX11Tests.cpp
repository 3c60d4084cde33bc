// The space bar and the wheel over a fader on a real X server: xdotool presses and holds the key
// through the XTEST extension, so the server's own auto-repeat and Qt's X11 input path are what is
// tested.
#include "X32Kit/console/ConsoleRig.h"
#include "X32Kit/console/X32Console.h"
#include "X32UI/controls/FaderControl.h"
#include "X32UI/controls/HoverControlRouter.h"
#include "X32UI/views/ChannelStripView.h"
#include "X32UI/views/ConsoleView.h"
#include "support/TestSupport.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>

#include <memory>

using namespace x32;
using namespace x32::ui;
using x32::test::spin;
using x32::test::waitUntil;

namespace {

// Counts the space presses the windows receive, repeats included; installed on the application
// after the router, it sees each one before the router does.
class PressCounter : public QObject {
public:
    int presses = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (watched->isWindowType() && e->type() == QEvent::KeyPress &&
            static_cast<QKeyEvent*>(e)->key() == Qt::Key_Space)
            ++presses;
        return false;
    }
};

class SpaceOnXServer : public ::testing::Test {
protected:
    void SetUp() override {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs an X server (tests/support/on-x-server.sh)";
        xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
        if (xdotool.isEmpty()) GTEST_SKIP() << "xdotool is not installed";

        auto* layout = new QVBoxLayout(&window);
        fader = new FaderControl;
        fader->setHoverID(QStringLiteral("channel-1.fader"));
        fader->setFixedHeight(326);
        layout->addWidget(fader);
        fader->setRead([this] { return value; });
        fader->setOnChange([this](float v) { value = v; });
        fader->setToggleMute([this] { ++mutes; });
        window.setFocusPolicy(Qt::StrongFocus);
        window.resize(200, 400);
        window.move(100, 100);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        window.activateWindow();
        window.setFocus();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        QCoreApplication::instance()->installEventFilter(&counter);

        // From outside the window onto the fader, so the pointer really moves.
        xdo({QStringLiteral("mousemove"), QStringLiteral("--sync"), QStringLiteral("0"),
             QStringLiteral("0")});
        const QPoint centre = fader->mapToGlobal(fader->rect().center());
        xdo({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(centre.x()),
             QString::number(centre.y())});
        ASSERT_TRUE(waitUntil([&] {
            return HoverControlRouter::shared().isHovered(fader->hoverID(), fader);
        })) << "the pointer did not reach the fader";
    }

    void xdo(const QStringList& arguments) {
        ASSERT_EQ(QProcess::execute(xdotool, arguments), 0) << arguments.join(u' ').toStdString();
    }

    // Holds the space bar for `ms` while the application keeps handling events.
    void holdSpace(int ms) {
        xdo({QStringLiteral("keydown"), QStringLiteral("space")});
        spin(ms);
        xdo({QStringLiteral("keyup"), QStringLiteral("space")});
        spin(300);
    }

    QString xdotool;
    QWidget window;
    FaderControl* fader = nullptr;
    PressCounter counter;
    float value = 0.5f;
    int mutes = 0;
};

} // namespace

TEST_F(SpaceOnXServer, AHeldSpaceBarTogglesOnceAndEachTapToggles) {
    for (int hold = 1; hold <= 4; ++hold) {
        SCOPED_TRACE("hold " + std::to_string(hold));
        const int pressesBefore = counter.presses;
        holdSpace(1200);
        // The server repeated the key (its default delay is 660 ms at 25 a second): the repeats
        // are what must not toggle again.
        EXPECT_GT(counter.presses - pressesBefore, 3);
        EXPECT_TRUE(waitUntil([&] { return mutes >= hold; }, 3000)); // a loaded machine is late
        EXPECT_EQ(mutes, hold);
    }
    EXPECT_EQ(value, 0.5f);

    // Separate taps each toggle.
    for (int tap = 1; tap <= 3; ++tap) {
        SCOPED_TRACE("tap " + std::to_string(tap));
        xdo({QStringLiteral("key"), QStringLiteral("space")});
        EXPECT_TRUE(waitUntil([&] { return mutes >= 4 + tap; }, 3000));
        spin(250);
        EXPECT_EQ(mutes, 4 + tap);
    }
}

// One console on two mixer screens, as in the main window and the console's own window: both
// screens' faders of a strip share one hover key. A screen going away must not end the other
// screen's hover, and only the fader under the pointer lights.
TEST(HoverOnTwoScreens, AScreenGoingAwayLeavesTheOtherScreensHover) {
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs an X server (tests/support/on-x-server.sh)";
    const QString xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
    if (xdotool.isEmpty()) GTEST_SKIP() << "xdotool is not installed";
    const auto xdo = [&](const QStringList& arguments) {
        return QProcess::execute(xdotool, arguments) == 0;
    };
    auto& router = HoverControlRouter::shared();

    x32::test::ConsoleRig rig;
    rig.connectAndSync();
    StripState& strip = rig.ch(1);
    auto main = std::make_unique<ConsoleView>(*rig.console, true, nullptr);
    ConsoleView own(*rig.console, false, nullptr);
    main->resize(900, 700);
    main->move(0, 0);
    own.resize(900, 700);
    own.move(920, 0);
    main->show();
    own.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(main.get()));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&own));
    FaderControl* mainFader = main->stripView(strip)->faderControl();
    FaderControl* ownFader = own.stripView(strip)->faderControl();
    ASSERT_EQ(mainFader->hoverID(), ownFader->hoverID());

    // Over the main screen's fader first, then over the own window's.
    for (FaderControl* fader : {mainFader, ownFader}) {
        const QPoint centre = fader->mapToGlobal(fader->rect().center());
        ASSERT_TRUE(xdo({QStringLiteral("mousemove"), QStringLiteral("--sync"),
                         QString::number(centre.x()), QString::number(centre.y())}));
        ASSERT_TRUE(waitUntil([&] { return router.isHovered(fader->hoverID(), fader); }));
    }
    EXPECT_FALSE(router.isHovered(mainFader->hoverID(), mainFader));

    // The main window shows another console: its screen goes.
    main.reset();
    spin(100);
    EXPECT_TRUE(router.isHovered(ownFader->hoverID(), ownFader));

    // Wheel notches over the own window's fader, the pointer not moved, still move it.
    const float before = strip.fader();
    ASSERT_TRUE(xdo({QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("3"),
                     QStringLiteral("4")}));
    EXPECT_TRUE(waitUntil([&] { return strip.fader() > before + 0.025f; }, 3000))
        << strip.fader() << " from " << before;
}
