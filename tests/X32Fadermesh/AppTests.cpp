#include "X32Fadermesh/X32FadermeshApp.h"

#include "X32Fadermesh/Updater.h"
#include "X32Kit/console/X32Console.h"
#include "X32Kit/console/X32Discovery.h"
#include "X32Kit/model/ConsoleText.h"
#include "X32UI/WidgetTestSupport.h"
#include "X32UI/controls/ElidedLabel.h"
#include "X32UI/controls/PopUpPicker.h"
#include "X32UI/models/AppModel.h"
#include "X32UI/views/ChannelEditorView.h"
#include "X32UI/views/ConsoleControlBar.h"
#include "X32UI/views/ConsoleHeader.h"
#include "X32UI/views/ConsoleView.h"
#include "X32UI/views/ConsoleWindowView.h"
#include "X32UI/views/RootView.h"
#include "X32UI/views/ScenesPopover.h"
#include "X32UI/views/SidebarView.h"
#include "support/TestSupport.h"
#include "x32sim/X32Sim.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QNetworkInterface>
#include <QPushButton>
#include <QScrollArea>
#include <QSettings>
#include <QSignalSpy>
#include <QSplitter>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using x32::Updater;
using x32::X32FadermeshApp;

namespace {

// The sidebar scans the network when the application starts with no consoles: a test that starts
// the application must not be able to reach any network but its own loopback.
bool onlyLoopback() {
    for (const QNetworkInterface& interface : QNetworkInterface::allInterfaces())
        if (!(interface.flags() & QNetworkInterface::IsLoopBack)) return false;
    return true;
}

QMenu* menuOf(QMainWindow& window, const QString& title) {
    for (QAction* action : window.menuBar()->actions())
        if (action->menu() && action->text().remove(u'&') == title) return action->menu();
    return nullptr;
}

QStringList titlesOf(QMenu* menu) {
    QStringList titles;
    for (QAction* action : menu->actions())
        titles.append(action->isSeparator() ? QStringLiteral("-") : action->text());
    return titles;
}

QAction* actionOf(QMenu* menu, const QString& text) {
    for (QAction* action : menu->actions())
        if (action->text() == text) return action;
    return nullptr;
}

class App : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(onlyLoopback()) << "run this test inside a private network namespace "
                                       "(tests/support/in-private-netns.sh)";
        // The application keeps its console list in the settings: a directory of the test's own.
        ASSERT_TRUE(settingsDir.isValid());
        // Without the names QSettings can neither read nor write a file.
        X32FadermeshApp::describeApplication();
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir.path());
        app = std::make_unique<X32FadermeshApp>(updater);
        app->start();
    }

    QTemporaryDir settingsDir;
    Updater updater{QString(), QStringLiteral("1.0")};
    std::unique_ptr<X32FadermeshApp> app;
};

TEST_F(App, StartsWithADarkMainWindow) {
    QMainWindow* main = app->mainWindow();
    ASSERT_NE(main, nullptr);
    EXPECT_TRUE(main->isVisible());
    EXPECT_EQ(main->windowTitle(), QStringLiteral("X32 Fadermesh"));
    EXPECT_EQ(main->size(), QSize(1500, 860));
    EXPECT_GE(main->minimumSize().width(), 1000);
    EXPECT_GE(main->minimumSize().height(), 600);

    EXPECT_EQ(QApplication::style()->name(), QStringLiteral("fusion"));
    EXPECT_LT(QApplication::palette().color(QPalette::Window).lightnessF(), 0.3);
    EXPECT_GT(QApplication::palette().color(QPalette::WindowText).lightnessF(), 0.7);
    EXPECT_LT(main->palette().color(QPalette::Base).lightnessF(), 0.3);
}

TEST_F(App, EveryWindowHasTheMenusAndShortcuts) {
    QMainWindow* console = app->openConsoleWindow(QUuid::createUuid());
    for (QMainWindow* window : {app->mainWindow(), console}) {
        SCOPED_TRACE(window->windowTitle().toStdString());
        QMenu* file = menuOf(*window, QStringLiteral("File"));
        QMenu* consoles = menuOf(*window, QStringLiteral("Consoles"));
        QMenu* help = menuOf(*window, QStringLiteral("Help"));
        ASSERT_TRUE(file && consoles && help);
        EXPECT_EQ(titlesOf(file).mid(0, 2),
                  (QStringList{QStringLiteral("Add Console…"), QStringLiteral("Scan Network")}));
        EXPECT_EQ(titlesOf(consoles),
                  (QStringList{QStringLiteral("Connect All"), QStringLiteral("Disconnect All")}));
        EXPECT_EQ(titlesOf(help), (QStringList{QStringLiteral("About X32 Fadermesh"),
                                               QStringLiteral("Check for Updates…")}));

        EXPECT_EQ(actionOf(file, QStringLiteral("Add Console…"))->shortcut(),
                  QKeySequence(QStringLiteral("Ctrl+N")));
        EXPECT_EQ(actionOf(file, QStringLiteral("Scan Network"))->shortcut(),
                  QKeySequence(QStringLiteral("Shift+Ctrl+R")));
        QAction* updates = actionOf(help, QStringLiteral("Check for Updates…"));
        EXPECT_FALSE(updates->isEnabled()); // no update site in this build
        EXPECT_EQ(updates->menuRole(), QAction::ApplicationSpecificRole);
        EXPECT_EQ(actionOf(help, QStringLiteral("About X32 Fadermesh"))->menuRole(),
                  QAction::AboutRole);
    }
}

// The icon is built in: it shows before the desktop's icon theme knows the program.
TEST_F(App, EveryWindowHasTheApplicationIcon) {
    QMainWindow* console = app->openConsoleWindow(QUuid::createUuid());
    for (QMainWindow* window : {app->mainWindow(), console}) {
        SCOPED_TRACE(window->windowTitle().toStdString());
        const QIcon icon = window->windowIcon();
        ASSERT_FALSE(icon.isNull());
        EXPECT_TRUE(icon.availableSizes().contains(QSize(256, 256)));
        // Not Qt's blank default: the dark panel of the icon shows at its centre.
        const QImage image = icon.pixmap(QSize(64, 64)).toImage();
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(qAlpha(image.pixel(10, 32)), 255);
    }
}

// The font built into the program asks for its notice to go with it.
TEST_F(App, AboutBoxShowsTheLicenceAndTheFontNotice) {
    QString shown;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            shown = box->text();
            x32::test::saveRendering(box->grab().toImage(), QStringLiteral("AboutBox"));
            box->accept();
        }
    });
    poll.start(10);
    actionOf(menuOf(*app->mainWindow(), QStringLiteral("Help")),
             QStringLiteral("About X32 Fadermesh"))
        ->trigger();
    for (const char* part : {"X32 Fadermesh 1.0", "MIT licence", "Material Icons",
                             "Material Design Authors", "Apache License, Version 2.0"})
        EXPECT_TRUE(shown.contains(QLatin1String(part))) << part << " in: " << shown.toStdString();
}

TEST_F(App, ShortcutsWorkInEveryWindow) {
    QMenu* file = menuOf(*app->mainWindow(), QStringLiteral("File"));
    QSignalSpy add(actionOf(file, QStringLiteral("Add Console…")), &QAction::triggered);
    QSignalSpy scan(actionOf(file, QStringLiteral("Scan Network")), &QAction::triggered);

    QMainWindow* console = app->openConsoleWindow(QUuid::createUuid());
    for (QMainWindow* window : {app->mainWindow(), console}) {
        SCOPED_TRACE(window->windowTitle().toStdString());
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        const qsizetype adds = add.size();
        const qsizetype scans = scan.size();
        // Scan first: adding opens the main window's sheet, which then takes its keys.
        QTest::keyClick(window, Qt::Key_R, Qt::ControlModifier | Qt::ShiftModifier);
        QTest::keyClick(window, Qt::Key_N, Qt::ControlModifier);
        EXPECT_EQ(add.size(), adds + 1);
        EXPECT_EQ(scan.size(), scans + 1);
    }
}

// The menu commands act on the application's one model; its console list outlives the
// application, and the auto-connect consoles connect at the next start.
TEST_F(App, KeepsTheConsoleListAndTheCommandsActOnIt) {
    x32::ui::AppModel& model = app->model();
    EXPECT_TRUE(model.persist());
    model.addConsole(QStringLiteral("FOH"), QStringLiteral("127.0.0.1"), 10023, false);
    model.addConsole(QStringLiteral("Monitors"), QStringLiteral("127.0.0.1"), 10024, true);
    model.disconnectAll();
    model.connect(*model.consoles()[1]);

    app.reset();
    app = std::make_unique<X32FadermeshApp>(updater);
    app->start();
    x32::ui::AppModel& restored = app->model();
    const QList<x32::X32Console*> consoles = restored.consoles();
    ASSERT_EQ(consoles.size(), 2);
    EXPECT_EQ(consoles[0]->displayName(), QStringLiteral("FOH"));
    EXPECT_EQ(consoles[1]->displayName(), QStringLiteral("Monitors"));
    EXPECT_EQ(restored.selection(), consoles[0]->id());
    EXPECT_FALSE(consoles[0]->autoConnect());
    EXPECT_EQ(consoles[0]->state().kind(), x32::ConnectionState::Kind::disconnected);
    EXPECT_EQ(consoles[1]->state().kind(), x32::ConnectionState::Kind::connecting);

    QMainWindow& main = *app->mainWindow();
    QMenu* consolesMenu = menuOf(main, QStringLiteral("Consoles"));
    actionOf(consolesMenu, QStringLiteral("Connect All"))->trigger();
    for (x32::X32Console* console : consoles) {
        EXPECT_TRUE(console->autoConnect());
        EXPECT_EQ(console->state().kind(), x32::ConnectionState::Kind::connecting);
    }
    actionOf(consolesMenu, QStringLiteral("Disconnect All"))->trigger();
    for (x32::X32Console* console : consoles) {
        EXPECT_FALSE(console->autoConnect());
        EXPECT_EQ(console->state().kind(), x32::ConnectionState::Kind::disconnected);
    }

    QMenu* file = menuOf(main, QStringLiteral("File"));
    EXPECT_FALSE(restored.showAddSheet());
    actionOf(file, QStringLiteral("Add Console…"))->trigger();
    EXPECT_TRUE(restored.showAddSheet());

    // Only this namespace's loopback is there to scan.
    x32::X32Discovery& discovery = restored.discovery();
    QSignalSpy scanning(&discovery, &x32::X32Discovery::isScanningChanged);
    actionOf(file, QStringLiteral("Scan Network"))->trigger();
    EXPECT_TRUE(discovery.isScanning());
    actionOf(file, QStringLiteral("Scan Network"))->trigger(); // ignored while scanning
    EXPECT_EQ(scanning.size(), 1);
    EXPECT_TRUE(x32::test::waitUntil([&] { return !discovery.isScanning(); }, 6000));
}

TEST_F(App, CheckForUpdatesIsEnabledWithAnUpdateSite) {
    Updater configured(QStringLiteral("https://updates.example/x32/"), QStringLiteral("1.0"));
    X32FadermeshApp withSite(configured);
    QMenu* help = menuOf(*withSite.mainWindow(), QStringLiteral("Help"));
    EXPECT_TRUE(actionOf(help, QStringLiteral("Check for Updates…"))->isEnabled());
}

TEST_F(App, OneWindowPerConsoleBroughtToTheFront) {
    const QUuid first = QUuid::createUuid();
    const QUuid second = QUuid::createUuid();
    QMainWindow* window = app->openConsoleWindow(first);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->size(), QSize(1300, 780));
    EXPECT_GE(window->minimumSize().width(), 760);
    EXPECT_GE(window->minimumSize().height(), 520);

    QMainWindow* other = app->openConsoleWindow(second);
    EXPECT_NE(other, window);
    other->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(other));

    EXPECT_EQ(app->openConsoleWindow(first), window);
    EXPECT_TRUE(QTest::qWaitForWindowActive(window));
    EXPECT_EQ(app->consoleWindow(first), window);

    // A closed window is gone; asking again opens a fresh one.
    window->close();
    ASSERT_TRUE(x32::test::waitUntil([&] { return app->consoleWindow(first) == nullptr; }));
    QMainWindow* reopened = app->openConsoleWindow(first);
    ASSERT_NE(reopened, nullptr);
    EXPECT_TRUE(reopened->isVisible());
}

// Closing the main window while a console window stays open: the Window menu brings it back.
TEST_F(App, TheWindowMenuShowsTheMainWindowAgain) {
    QMainWindow* console = app->openConsoleWindow(QUuid::createUuid());
    QMainWindow* main = app->mainWindow();
    for (QMainWindow* window : {main, console}) {
        QMenu* windows = menuOf(*window, QStringLiteral("Window"));
        ASSERT_NE(windows, nullptr);
        EXPECT_EQ(titlesOf(windows), QStringList{QStringLiteral("X32 Fadermesh")});
    }
    QStringList menus;
    for (QAction* action : main->menuBar()->actions())
        menus << action->text().remove(u'&');
    EXPECT_EQ(menus, (QStringList{QStringLiteral("File"), QStringLiteral("Consoles"),
                                  QStringLiteral("Window"), QStringLiteral("Help")}));

    // Closing the main window leaves the application running with the console window.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    main->close();
    EXPECT_FALSE(main->isVisible());
    actionOf(menuOf(*console, QStringLiteral("Window")), QStringLiteral("X32 Fadermesh"))
        ->trigger();
    EXPECT_TRUE(main->isVisible());
    EXPECT_TRUE(QTest::qWaitForWindowActive(main));

    // A minimised main window comes back too.
    main->showMinimized();
    actionOf(menuOf(*console, QStringLiteral("Window")), QStringLiteral("X32 Fadermesh"))
        ->trigger();
    EXPECT_FALSE(main->isMinimized());
    EXPECT_TRUE(main->isVisible());
    console->close();
}

// Settings go to a conventional place (~/.config/x32-fadermesh/x32-fadermesh.conf on Linux), under
// the keys they always had; the desktop sees the display name and the desktop file.
TEST(AppIdentity, SettingsLiveUnderALowerCaseNameAndTheDesktopKnowsTheApplication) {
    X32FadermeshApp::describeApplication();
    EXPECT_EQ(QCoreApplication::applicationName(), QStringLiteral("x32-fadermesh"));
    EXPECT_EQ(QCoreApplication::organizationName(), QStringLiteral("x32-fadermesh"));
    EXPECT_FALSE(QCoreApplication::organizationDomain().isEmpty());
    EXPECT_EQ(QGuiApplication::applicationDisplayName(), QStringLiteral("X32 Fadermesh"));
    EXPECT_EQ(QGuiApplication::desktopFileName(), X32FadermeshApp::desktopFileName());

    QTemporaryDir config;
    ASSERT_TRUE(config.isValid());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, config.path());
    {
        QSettings settings;
        EXPECT_EQ(settings.fileName(),
                  config.path() + QStringLiteral("/x32-fadermesh/x32-fadermesh.conf"));
        settings.setValue(Updater::skippedKey(), QStringLiteral("2.0"));
        settings.setValue(x32::ui::AppModel::defaultsKey(), QByteArray("[]"));
    }
    QSettings file(config.path() + QStringLiteral("/x32-fadermesh/x32-fadermesh.conf"),
                   QSettings::IniFormat);
    EXPECT_EQ(file.value(QStringLiteral("updates.skippedVersion")).toString(),
              QStringLiteral("2.0"));
    EXPECT_EQ(file.value(QStringLiteral("savedConsoles.v1")).toByteArray(), QByteArray("[]"));
}

// Consoles added while the list cannot be saved would be lost at quit: the main window says so,
// once a session.
TEST_F(App, TheMainWindowSaysOnceWhenTheListCannotBeSaved) {
    app.reset();
    // A folder where the settings file should be: neither read nor written, whoever runs this.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir.path());
    ASSERT_TRUE(QDir().mkpath(QSettings().fileName()));
    app = std::make_unique<X32FadermeshApp>(updater);
    app->start();
    const auto alerts = [&] {
        return app->mainWindow()->findChildren<QMessageBox*>(QStringLiteral("saveFailedAlert"));
    };
    EXPECT_TRUE(alerts().isEmpty());
    app->model().addConsole(QStringLiteral("FOH"), QStringLiteral("127.0.0.1"), 10023, false);
    ASSERT_EQ(alerts().size(), 1);
    QMessageBox* alert = alerts().front();
    EXPECT_TRUE(alert->isVisible());
    EXPECT_EQ(alert->text(), QStringLiteral("Couldn't save the console list"));
    EXPECT_TRUE(alert->informativeText().contains(QSettings().fileName()));
    x32::test::saveRendering(alert->grab().toImage(), QStringLiteral("save-failed-alert"));
    alert->accept();
    x32::test::spin(50);
    app->model().addConsole(QStringLiteral("Mon"), QStringLiteral("127.0.0.1"), 10024, false);
    x32::test::spin(50);
    EXPECT_TRUE(alerts().isEmpty());
}

TEST_F(App, QuitsWhenTheLastWindowCloses) {
    QMainWindow* console = app->openConsoleWindow(QUuid::createUuid());
    bool runningWithConsoleWindowOnly = false;
    QTimer::singleShot(0, app->mainWindow(), [&] { app->mainWindow()->close(); });
    QTimer::singleShot(200, console, [&] {
        runningWithConsoleWindowOnly = !app->mainWindow()->isVisible() && console->isVisible();
        console->close();
    });
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(2); });
    guard.start(10000);
    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_TRUE(runningWithConsoleWindowOnly);
}

} // namespace

namespace {

// The main window holds the sidebar and the selected console's mixer screen, whose pop-out opens
// the console's own window; that window's title follows the console's name.
TEST_F(App, WindowsShowTheConsoleViews) {
    x32::ui::AppModel& model = app->model();
    x32::X32Console& console =
        model.addConsole(QStringLiteral("FOH"), QStringLiteral("127.0.0.1"), 10099, false);
    auto* root = qobject_cast<x32::ui::RootView*>(app->mainWindow()->centralWidget());
    ASSERT_NE(root, nullptr);
    auto* mixer = qobject_cast<x32::ui::ConsoleView*>(root->detail());
    ASSERT_NE(mixer, nullptr);
    ASSERT_TRUE(mixer->popOut);
    mixer->popOut();
    QMainWindow* window = app->consoleWindow(console.id());
    ASSERT_NE(window, nullptr);
    EXPECT_NE(qobject_cast<x32::ui::ConsoleWindowView*>(window->centralWidget()), nullptr);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("FOH"));
    console.setDisplayName(QStringLiteral("Front of House"));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Front of House"));
    mixer->popOut();
    EXPECT_EQ(app->consoleWindow(console.id()), window);
}

// Each window opens with the keyboard on nothing: Return presses the default button on screen, the
// empty state's "Add by IP…" and an offline console's Connect, rather than the first control.
TEST_F(App, WindowsOpenWithReturnOnTheirDefaultButton) {
    QMainWindow* main = app->mainWindow();
    main->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(main));
    EXPECT_EQ(QApplication::focusWidget(), main);
    QTest::keyClick(main, Qt::Key_Return);
    EXPECT_TRUE(app->model().showAddSheet());
    app->model().setShowAddSheet(false);

    x32::X32Console& console =
        app->model().addConsole(QStringLiteral("FOH"), QStringLiteral("127.0.0.1"), 10099, false);
    QMainWindow* window = app->openConsoleWindow(console.id());
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    EXPECT_EQ(QApplication::focusWidget(), window);
    QTest::keyClick(window, Qt::Key_Return);
    EXPECT_NE(console.state().kind(), x32::ConnectionState::Kind::disconnected);
    EXPECT_FALSE(console.isLinked());
}

} // namespace

namespace {

// Whether every tool of the window's control bar is drawn whole inside the window.
void expectToolsWhole(QMainWindow& window) {
    auto* bar = window.findChild<x32::ui::ConsoleControlBar*>();
    ASSERT_NE(bar, nullptr);
    QWidget* tools = bar->toolsRow();
    EXPECT_EQ(tools->width(), tools->sizeHint().width());
    for (QWidget* tool : {static_cast<QWidget*>(bar->scenesButton()),
                          static_cast<QWidget*>(bar->clearSoloButton())}) {
        SCOPED_TRACE(tool->objectName().toStdString());
        EXPECT_GE(tool->width(), tool->sizeHint().width());
        const QRect onWindow(tool->mapTo(&window, QPoint()), tool->size());
        EXPECT_TRUE(QRect(QPoint(), window.size()).contains(onWindow))
            << onWindow.x() << "+" << onWindow.width() << " in " << window.width();
    }
}

} // namespace

// At the default size the control bar takes one row. At its least width each window still shows
// every tool of the control bar whole, and the
// sidebar's divider cannot push the sidebar off the main window's edge.
TEST_F(App, WindowsAtTheirLeastWidthCutNoTool) {
    x32::ui::AppModel& model = app->model();
    model.addConsole(QStringLiteral("FOH"), QStringLiteral("127.0.0.1"), 10023, false);
    QMainWindow* main = app->mainWindow();
    QApplication::processEvents();
    auto* bar = main->findChild<x32::ui::ConsoleControlBar*>();
    ASSERT_NE(bar, nullptr);
    // At the default size the section picker and the tools share one row.
    ASSERT_EQ(main->size(), X32FadermeshApp::mainDefaultSize);
    EXPECT_EQ(bar->arrangement(), x32::ui::ConsoleControlBar::Arrangement::oneRow);
    expectToolsWhole(*main);
    x32::test::saveRendering(bar->grab().toImage(), QStringLiteral("control-bar-default-width"));

    main->resize(1, 1);
    QApplication::processEvents();
    EXPECT_GE(main->width(), 1000);
    expectToolsWhole(*main);
    x32::test::saveRendering(main->grab().toImage(), QStringLiteral("main-window-least-width"));

    auto* splitter = main->findChild<QSplitter*>();
    ASSERT_NE(splitter, nullptr);
    // The divider dragged far to the left and far to the right.
    for (int by : {-300, 600}) {
        SCOPED_TRACE(by);
        QWidget* handle = splitter->handle(1);
        const QPoint grip = handle->rect().center();
        QTest::mousePress(handle, Qt::LeftButton, {}, grip);
        QTest::mouseMove(handle, grip + QPoint(by / 2, 0));
        QTest::mouseMove(handle, grip + QPoint(by, 0));
        QTest::mouseRelease(handle, Qt::LeftButton, {}, grip + QPoint(by, 0));
        QApplication::processEvents();
        EXPECT_EQ(splitter->widget(0)->x(), 0);
        EXPECT_GE(splitter->widget(0)->width(), x32::ui::SidebarView::minimumColumnWidth);
        expectToolsWhole(*main);
    }

    QMainWindow* window = app->openConsoleWindow(model.consoles().front()->id());
    ASSERT_NE(window, nullptr);
    window->resize(1, 1);
    QApplication::processEvents();
    EXPECT_GE(window->width(), 760);
    expectToolsWhole(*window);
    x32::test::saveRendering(window->grab().toImage(),
                             QStringLiteral("console-window-least-width"));
}

namespace {

// Every button of `window` that is not scrolled inside a list or the strips, drawn whole inside
// `window`; `what` names the window in the failure.
void expectButtonsWhole(QWidget& window, const char* what) {
    int seen = 0;
    for (QAbstractButton* button : window.findChildren<QAbstractButton*>()) {
        if (!button->isVisibleTo(&window)) continue;
        bool scrolled = false;
        for (QWidget* w = button->parentWidget(); w && w != &window; w = w->parentWidget())
            if (qobject_cast<QAbstractScrollArea*>(w)) scrolled = true;
        if (scrolled) continue;
        ++seen;
        const QRect onWindow(button->mapTo(&window, QPoint()), button->size());
        EXPECT_TRUE(QRect(QPoint(), window.size()).contains(onWindow))
            << what << ": " << button->objectName().toStdString() << " \""
            << button->text().toStdString() << "\" at " << onWindow.x() << "+" << onWindow.width()
            << " in " << window.width();
    }
    EXPECT_GT(seen, 0) << what;
}

void expectSize(const QWidget& window, QSize size) {
    EXPECT_EQ(window.width(), size.width());
    EXPECT_EQ(window.height(), size.height());
}

} // namespace

// A peer that answers with texts of 10,000 characters where a console's are a few words: name,
// model, firmware, strip, bus and scene names. The windows keep their size and their least size,
// every button stays whole on them, and the texts are cut where there is no room for them.
TEST_F(App, ConsoleTextsSizeNoWindow) {
    x32::SimOptions options;
    options.port = 0;
    options.faults.longTexts = 10000;
    options.faults.noMeters = true;
    x32::X32Sim sim(options);
    ASSERT_TRUE(sim.start()) << sim.errorText().toStdString();

    x32::ui::AppModel& model = app->model();
    QMainWindow* main = app->mainWindow();
    // The longest name a console found on the network can give it.
    const QString found = QString(x32::consoleTextLimit, u'W');
    x32::X32Console& console =
        model.addConsole(found, QStringLiteral("127.0.0.1"), sim.port(), false);
    QApplication::processEvents();
    main->resize(1, 1);
    QApplication::processEvents();
    const QSize least = main->size();
    main->resize(X32FadermeshApp::mainDefaultSize);

    model.connect(console);
    ASSERT_TRUE(x32::test::waitUntil(
        [&] {
            return !console.firmware().isEmpty() && !console.consoleName().isEmpty() &&
                   console.channels()[0]->name().size() == x32::consoleTextLimit &&
                   console.buses()[0]->name().size() == x32::consoleTextLimit;
        },
        5000));
    x32::test::spin(100);
    expectSize(*main, X32FadermeshApp::mainDefaultSize);
    expectButtonsWhole(*main, "main window");
    auto* header = main->findChild<x32::ui::ConsoleHeader*>();
    ASSERT_NE(header, nullptr);
    auto* name = header->findChild<x32::ui::ElidedLabel*>(QStringLiteral("name"));
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->text(), found);
    EXPECT_TRUE(name->isElided());
    const QImage shot = main->grab().toImage();
    EXPECT_EQ(shot.size(), main->size() * shot.devicePixelRatio());
    x32::test::saveRendering(shot, QStringLiteral("long-texts-main-window"));

    main->resize(1, 1);
    QApplication::processEvents();
    expectSize(*main, least);
    expectButtonsWhole(*main, "main window at its least size");
    x32::test::saveRendering(main->grab().toImage(),
                             QStringLiteral("long-texts-main-window-least"));
    main->resize(X32FadermeshApp::mainDefaultSize);
    QApplication::processEvents();

    // The channel editor, its key source list among them.
    auto* mixer = main->findChild<x32::ui::ConsoleView*>();
    ASSERT_NE(mixer, nullptr);
    mixer->state().setEditing(console.channels()[0]->id());
    QApplication::processEvents();
    ASSERT_NE(mixer->editor(), nullptr);
    expectSize(*main, X32FadermeshApp::mainDefaultSize);
    expectButtonsWhole(*mixer->editor(), "channel editor");
    // Its cards keep to the column: none is cut at the right edge.
    auto* cards = mixer->editor()->findChild<QScrollArea*>();
    ASSERT_NE(cards, nullptr);
    EXPECT_LE(cards->widget()->width(), cards->viewport()->width());
    x32::test::saveRendering(main->grab().toImage(), QStringLiteral("long-texts-editor"));
    for (x32::ui::PopUpPicker* picker :
         {mixer->editor()->keySourcePicker(x32::ProcSection::gate),
          main->findChild<x32::ui::ConsoleControlBar*>()->mixTargetPicker()}) {
        ASSERT_NE(picker, nullptr);
        picker->showPopup();
        QWidget* list = picker->view()->window();
        EXPECT_LE(list->width(), picker->popupWidthLimit());
        picker->hidePopup();
    }

    // The scene list.
    auto* bar = main->findChild<x32::ui::ConsoleControlBar*>();
    bar->scenesButton()->click();
    x32::ui::ScenesPopover* scenes = bar->scenesPopover();
    ASSERT_NE(scenes, nullptr);
    ASSERT_TRUE(x32::test::waitUntil(
        [&] {
            const auto* row = scenes->findChild<QWidget*>(QStringLiteral("scene99"));
            return row && row->isVisible();
        },
        3000));
    QApplication::processEvents();
    expectSize(*main, X32FadermeshApp::mainDefaultSize);
    for (QAbstractButton* recall : scenes->findChildren<QAbstractButton*>(QStringLiteral("recall")))
        EXPECT_LE(recall->mapTo(scenes, QPoint(recall->width(), 0)).x(), scenes->width());
    x32::test::saveRendering(scenes->grab().toImage(), QStringLiteral("long-texts-scenes"));
}
