#pragma once

// What the screen tests on a real X server share: xdotool moves the pointer, clicks and types
// through the XTEST extension, so Qt's X11 platform delivers the events a user makes, with its own
// focus, enter and leave bookkeeping.
#include "X32UI/views/ViewTestSupport.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include <optional>

namespace x32::test {

// An application model fixture for a test program run on an X server
// (tests/support/on-x-server.sh); skipped elsewhere. The cases' steps reach into it: its helpers
// are public.
class OnXServer : public ModelFixture {
public:
    void SetUp() override {
        ModelFixture::SetUp();
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs an X server (tests/support/on-x-server.sh)";
        xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
        if (xdotool.isEmpty()) GTEST_SKIP() << "xdotool is not installed";
    }

    void xdo(const QStringList& arguments) {
        ASSERT_EQ(QProcess::execute(xdotool, arguments), 0)
            << arguments.join(QLatin1Char(' ')).toStdString();
    }

    // Moves the pointer to `at`, in `widget`'s coordinates, and waits until the screens have
    // seen it arrive there, enabled or not.
    void pointAt(const QWidget* widget, QPoint at) {
        const QPoint global = widget->mapToGlobal(at);
        // xdotool's wait for a move that moves nothing lasts 15 s.
        if (QCursor::pos() != global)
            xdo({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(global.x()),
                 QString::number(global.y())});
        ASSERT_TRUE(waitUntil([&] {
            const QWidget* under = QApplication::widgetAt(global);
            return under && under->underMouse();
        })) << "the pointer did not arrive";
    }
    void pointAt(const QWidget* widget) { pointAt(widget, widget->rect().center()); }

    // A click of the left button at `at` in `widget`, at its centre without one.
    void click(const QWidget* widget, std::optional<QPoint> at = std::nullopt) {
        pointAt(widget, at.value_or(widget->rect().center()));
        xdo({QStringLiteral("click"), QStringLiteral("1")});
    }

    // Taps keys by xdotool's names ("Return", "alt+Down"), one after the other.
    void key(const QStringList& keys) { xdo(QStringList{QStringLiteral("key")} + keys); }

    static void showAt(QWidget& window, QPoint at, QSize size) {
        window.resize(size);
        window.move(at);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    static void activate(QWidget& window) {
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    QString xdotool;
};

} // namespace x32::test
