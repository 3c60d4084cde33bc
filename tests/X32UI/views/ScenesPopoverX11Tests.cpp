// The scenes popover on a real X server: xdotool clicks through the XTEST extension, so what is
// tested is how the server and Qt's X11 platform close a popup on an outside click and hand that
// click on, which synthesized events never show.
#include "X32Kit/console/ConsoleRig.h"
#include "X32Kit/console/X32Console.h"
#include "X32UI/WidgetTestSupport.h"
#include "X32UI/controls/Popover.h"
#include "X32UI/models/ConsoleViewState.h"
#include "X32UI/views/ConsoleControlBar.h"
#include "X32UI/views/ScenesPopover.h"
#include "X32UI/views/ViewTestSupport.h"

#include <QGuiApplication>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <QTest>
#include <gtest/gtest.h>

using namespace x32;
using namespace x32::ui;
using namespace Qt::Literals::StringLiterals;
using x32::test::ConsoleRig;
using x32::test::Host;
using x32::test::spin;
using x32::test::waitUntil;

namespace {

class ScenesOnXServer : public ::testing::Test {
protected:
    void SetUp() override {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs an X server (tests/support/on-x-server.sh)";
        xdotool = QStandardPaths::findExecutable(u"xdotool"_s);
        if (xdotool.isEmpty()) GTEST_SKIP() << "xdotool is not installed";
        rig.connectAndSync();
        bar = new ConsoleControlBar(*rig.console, state, nullptr, {});
        host.add(bar);
        host.window.resize(1100, 120);
        host.window.move(20, 20);
        host.window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&host.window));
    }

    // A real click at the centre of `widget` (or at `offset` inside it).
    void click(QWidget* widget, std::optional<QPoint> offset = std::nullopt) {
        const QPoint p = widget->mapToGlobal(offset.value_or(widget->rect().center()));
        ASSERT_EQ(QProcess::execute(xdotool, {u"mousemove"_s, QString::number(p.x()),
                                              QString::number(p.y()), u"click"_s, u"1"_s}),
                  0);
    }
    ScenesPopover* popover() const { return bar->scenesPopover(); }
    QWidget* row(const QString& number) const {
        return popover()->findChild<QWidget*>(u"scene"_s + number);
    }

    QString xdotool;
    ConsoleRig rig;
    ConsoleViewState state;
    Host host;
    ConsoleControlBar* bar = nullptr;
};

} // namespace

TEST_F(ScenesOnXServer, TheButtonTogglesAndAnOutsideClickCloses) {
    click(bar->scenesButton());
    ASSERT_TRUE(waitUntil([&] { return popover()->isVisible(); }, 5000));
    EXPECT_TRUE(state.showScenes());

    // The click on its own button closes it, and is not handed on to open it again.
    click(bar->scenesButton());
    ASSERT_TRUE(waitUntil([&] { return !popover()->isVisible(); }, 5000));
    spin(500);
    EXPECT_FALSE(popover()->isVisible());
    EXPECT_FALSE(state.showScenes());

    click(bar->scenesButton());
    ASSERT_TRUE(waitUntil([&] { return popover()->isVisible(); }, 5000));
    // A click on an empty part of the bar closes it too.
    click(bar, QPoint(bar->width() - 10, 6));
    ASSERT_TRUE(waitUntil([&] { return !popover()->isVisible(); }, 5000));
    EXPECT_FALSE(state.showScenes());
    // The next click on the button opens it again at once.
    click(bar->scenesButton());
    EXPECT_TRUE(waitUntil([&] { return popover()->isVisible(); }, 5000));
}

TEST_F(ScenesOnXServer, RecallThroughTheConfirmation) {
    click(bar->scenesButton());
    ASSERT_TRUE(waitUntil([&] { return row(u"04"_s) && row(u"04"_s)->isVisible(); }, 5000));
    // The list is rebuilt as the names come in, and a new row is laid out only on a later turn
    // of the event loop: the button is where it stays once every name is in and the last
    // rebuild has settled.
    ASSERT_TRUE(waitUntil([&] { return !rig.console->isSyncing(); }, 5000));
    spin(200);
    click(row(u"04"_s)->findChild<QPushButton*>(u"recall"_s));
    QMessageBox* box = nullptr;
    ASSERT_TRUE(waitUntil(
        [&] {
            box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            return box && box->isVisible();
        },
        5000));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(box));
    // The dialog took the popover's place.
    EXPECT_FALSE(popover()->isVisible());
    EXPECT_EQ(box->text(), u"Recall scene 04?"_s);
    EXPECT_EQ(rig.writes(u"/-action/goscene"_s).size(), 0u);

    QAbstractButton* recall = nullptr;
    for (QAbstractButton* b : box->buttons())
        if (b->text() == u"Recall Scene"_s) recall = b;
    ASSERT_TRUE(recall);
    click(recall);
    ASSERT_TRUE(waitUntil([&] { return !rig.writes(u"/-action/goscene"_s).empty(); }, 5000));
    spin(300);
    ASSERT_EQ(rig.writes(u"/-action/goscene"_s).size(), 1u);
    EXPECT_EQ(rig.writes(u"/-action/goscene"_s).front().message.arguments.front(),
              OSCArgument(std::int32_t(4)));
}

// Plain Xvfb runs no compositing manager: the popover is cut to its panel's shape, so what lies
// around the panel shows through instead of an opaque black rectangle.
TEST_F(ScenesOnXServer, WithoutACompositorThePanelHasNoBlackFrame) {
    ASSERT_FALSE(Popover::translucencyWorks());
    const QColor beneath(200, 60, 60);
    x32::test::fillBackground(host.window, beneath);
    host.window.resize(1100, 700);
    spin(200);
    click(bar->scenesButton());
    ASSERT_TRUE(waitUntil([&] { return popover()->isVisible(); }, 5000));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(popover()));
    spin(300);
    EXPECT_FALSE(popover()->isTranslucent());

    const QRect frame = popover()->geometry();
    ASSERT_TRUE(host.window.geometry().contains(frame)) << "the popover must lie over the window";
    const QImage shot = popover()
                            ->screen()
                            ->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height())
                            .toImage();
    x32::test::saveRendering(shot, u"scenes-popover-no-compositor"_s);
    // The corners around the rounded panel show the window beneath (its bar at the top); the
    // panel is drawn inside.
    const QImage under =
        host.window.grab(QRect(host.window.mapFromGlobal(frame.topLeft()), frame.size())).toImage();
    for (const QPoint corner :
         {QPoint(1, 1), QPoint(frame.width() - 2, 1), QPoint(1, frame.height() - 2),
          QPoint(frame.width() - 2, frame.height() - 2)}) {
        SCOPED_TRACE(corner.x() * 10000 + corner.y());
        EXPECT_LT(x32::test::colorDistance(shot.pixelColor(corner), under.pixelColor(corner)), 10);
    }
    const QPoint inside(frame.width() / 2, frame.height() / 2);
    EXPECT_GT(x32::test::colorDistance(shot.pixelColor(inside), beneath), 60);
    EXPECT_GT(x32::test::colorDistance(shot.pixelColor(inside), Qt::black), 20);
}
