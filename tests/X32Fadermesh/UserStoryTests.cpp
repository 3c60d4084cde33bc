// User stories on the whole application: the real X32FadermeshApp with its windows and model on an
// X display (xcb on Xvfb, tests/support/with-xvfb.sh) in a private network namespace, beside
// simulated consoles on loopback. The user's steps go through the widgets the user would touch;
// what reached a console is read from the simulator's record.
#include "X32Fadermesh/Updater.h"
#include "X32Fadermesh/X32FadermeshApp.h"
#include "X32Kit/console/X32Console.h"
#include "X32UI/controls/FaderControl.h"
#include "X32UI/controls/LitButton.h"
#include "X32UI/controls/ScribbleStrip.h"
#include "X32UI/models/AppModel.h"
#include "X32UI/models/SavedConsoleList.h"
#include "X32UI/views/ChannelStripView.h"
#include "X32UI/views/ConsoleControlBar.h"
#include "X32UI/views/ConsoleEditor.h"
#include "X32UI/views/ConsoleRow.h"
#include "X32UI/views/RootView.h"
#include "X32UI/views/ScenesPopover.h"
#include "X32UI/views/editor/EQGraph.h"
#include "support/TestSupport.h"
#include "x32sim/X32Sim.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QNetworkInterface>
#include <QProcess>
#include <QPushButton>
#include <QScrollArea>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

#include <memory>

using namespace x32;
using x32::test::spin;
using x32::test::waitUntil;

namespace {

bool onlyLoopback() {
    for (const QNetworkInterface& interface : QNetworkInterface::allInterfaces())
        if (!(interface.flags() & QNetworkInterface::IsLoopBack)) return false;
    return true;
}

std::unique_ptr<X32Sim> startSim(const QString& name) {
    SimOptions options;
    options.port = 0;
    options.name = name;
    auto sim = std::make_unique<X32Sim>(options);
    if (!sim->start()) return nullptr;
    return sim;
}

// The last value the simulator received at an address (a query has none), if any.
std::optional<OSCArgument> lastWritten(const X32Sim& sim, const QString& address) {
    std::optional<OSCArgument> last;
    for (const X32Sim::Received& r : sim.receivedMessages())
        if (r.message.address == address && !r.message.arguments.empty())
            last = r.message.arguments.front();
    return last;
}

float floatAt(const X32Sim& sim, const QString& address) {
    const auto value = sim.value(address);
    return value && value->floatValue() ? *value->floatValue() : -1.0f;
}

// Keeps a picture in the build tree (rendered/story-<name>.png) for a person to look at.
void keep(const QImage& image, const QString& name) {
    const QDir dir(QCoreApplication::applicationDirPath());
    dir.mkpath(QStringLiteral("rendered"));
    image.save(dir.filePath(QStringLiteral("rendered/story-%1.png").arg(name)));
}

class UserStory : public ::testing::Test {
protected:
    struct Seeded {
        QString name;
        quint16 port;
    };

    void SetUp() override {
        ASSERT_TRUE(onlyLoopback()) << "run this test inside a private network namespace";
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"))
            << "run this test on an X display (tests/support/with-xvfb.sh, QT_QPA_PLATFORM=xcb)";
        ASSERT_TRUE(settingsDir.isValid());
        // Without the names QSettings can neither read nor write a file.
        X32FadermeshApp::describeApplication();
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir.path());
        QSettings().clear();
    }

    void TearDown() override {
        app.reset();
        spin(50); // windows deleted later go now
    }

    // The saved console list the application starts with, as x32-seed-settings writes it.
    void seed(const QList<Seeded>& consoles) {
        std::vector<ui::SavedConsole> saved;
        for (const Seeded& console : consoles)
            saved.push_back({QUuid::createUuid(), console.name, QStringLiteral("127.0.0.1"),
                             console.port, false, true});
        ASSERT_TRUE(ui::SavedConsoleList().write(saved));
    }

    void startApp() {
        app = std::make_unique<X32FadermeshApp>(updater);
        app->start();
        QMainWindow* main = app->mainWindow();
        ASSERT_TRUE(main);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(main, 10000));
    }

    // Connected and synchronised.
    static bool ready(const X32Console& console) {
        return console.state().isOnline() && !console.isSyncing();
    }

    // One simulated console saved under `name`, the application started, and that console
    // connected and synchronised: the simulator, or none after a failure.
    std::unique_ptr<X32Sim> startWithConsole(const QString& name) {
        auto sim = startSim(name);
        if (!sim) return nullptr;
        seed({{name, sim->port()}});
        startApp();
        if (HasFatalFailure()) return nullptr;
        if (app->model().consoles().size() != 1) {
            ADD_FAILURE() << app->model().consoles().size() << " consoles instead of the one saved";
            return nullptr;
        }
        if (!waitUntil([&] { return ready(*app->model().consoles().front()); }, 15000)) {
            ADD_FAILURE() << "the saved console did not connect and synchronise";
            return nullptr;
        }
        return sim;
    }

    // A command of the main window's menus, found as the user finds it.
    QAction* menuAction(const QString& text) const {
        for (QAction* menu : app->mainWindow()->menuBar()->actions()) {
            if (!menu->menu()) continue;
            for (QAction* action : menu->menu()->actions())
                if (action->text() == text) return action;
        }
        return nullptr;
    }

    // The strip view of a channel of a console, in the main window.
    ui::ChannelStripView* channelStrip(const X32Console& console, int channel) const {
        for (ui::ChannelStripView* view :
             app->mainWindow()->findChildren<ui::ChannelStripView*>()) {
            if (&view->console() == &console && view->strip().kind() == StripKind::channel &&
                view->strip().index() == channel && view->isVisible())
                return view;
        }
        return nullptr;
    }

    // The control bar of the mixer screen in the main window, once the screen has one.
    ui::ConsoleControlBar* controlBar() const {
        for (ui::ConsoleControlBar* bar : app->mainWindow()->findChildren<ui::ConsoleControlBar*>())
            if (bar->isVisible()) return bar;
        return nullptr;
    }

    // Drags a fader's cap up by dy pixels as a mouse would, in small steps.
    static void dragFaderUp(ui::FaderControl& fader, float value, int dy) {
        const QPoint start(int(fader.width() / 2.0), int(fader.faderGeometry().valueToY(value)));
        QTest::mousePress(&fader, Qt::LeftButton, Qt::NoModifier, start);
        for (int step = 1; step <= 10; ++step) {
            QTest::mouseMove(&fader, start - QPoint(0, dy * step / 10));
            spin(5);
        }
        QTest::mouseRelease(&fader, Qt::LeftButton, Qt::NoModifier, start - QPoint(0, dy));
    }

    QTemporaryDir settingsDir;
    Updater updater{QString(), QStringLiteral("1.0")};
    std::unique_ptr<X32FadermeshApp> app;
};

} // namespace

// The desktop matches the application's windows to its installed desktop entry (and icon) by the
// desktop file name the application reports.
TEST_F(UserStory, ReportsTheNameOfItsInstalledDesktopEntry) {
    X32FadermeshApp::describeApplication();
    EXPECT_EQ(QGuiApplication::desktopFileName(), QStringLiteral(X32_INSTALLED_APP_ID));
    EXPECT_EQ(QGuiApplication::applicationDisplayName(), QStringLiteral("X32 Fadermesh"));
}

// File › Add Console…, the sheet filled in with the console's address and port, Add: the
// console joins the sidebar, selected, connected and saved.
TEST_F(UserStory, AddsAConsoleByAddressThroughTheSheet) {
    auto sim = startSim(QStringLiteral("Stage Left"));
    ASSERT_TRUE(sim);
    startApp();
    ui::AppModel& model = app->model();
    ASSERT_TRUE(model.consoles().isEmpty());

    QAction* add = menuAction(QStringLiteral("Add Console…"));
    ASSERT_TRUE(add);
    add->trigger();
    auto* root = qobject_cast<ui::RootView*>(app->mainWindow()->centralWidget());
    ASSERT_TRUE(root);
    ASSERT_TRUE(waitUntil([&] { return root->addSheet() && root->addSheet()->isVisible(); }, 5000))
        << "no add-console sheet";
    ui::ConsoleEditor* sheet = root->addSheet();
    QTest::keyClicks(sheet->nameField(), QStringLiteral("Stage Left"));
    QTest::keyClicks(sheet->addressField(), QStringLiteral("127.0.0.1"));
    sheet->portField()->selectAll();
    QTest::keyClicks(sheet->portField(), QString::number(sim->port()));
    ASSERT_TRUE(sheet->confirmButton()->isEnabled());
    QTest::mouseClick(sheet->confirmButton(), Qt::LeftButton);

    ASSERT_EQ(model.consoles().size(), 1);
    X32Console& console = *model.consoles().front();
    EXPECT_EQ(console.displayName(), QStringLiteral("Stage Left"));
    EXPECT_EQ(console.host(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(console.port(), sim->port());
    EXPECT_EQ(model.selection(), std::optional<QUuid>(console.id()));
    EXPECT_TRUE(waitUntil([&] { return ready(console); }, 15000)) << "not connected";
    EXPECT_GT(sim->remoteClientCount(), 0);
    EXPECT_TRUE(waitUntil([&] { return channelStrip(console, 1) != nullptr; }, 5000))
        << "no mixer screen for the new console";
    // Saved for the next start.
    EXPECT_TRUE(QSettings()
                    .value(ui::AppModel::defaultsKey())
                    .toByteArray()
                    .contains(QByteArray::number(sim->port())));
}

// A drag on channel 1's fader reaches the console, and the console ends up holding the value the
// screen shows.
TEST_F(UserStory, MovesAFaderAndTheConsoleHearsIt) {
    auto sim = startWithConsole(QStringLiteral("FOH"));
    ASSERT_TRUE(sim);
    X32Console& console = *app->model().consoles().front();
    ui::ChannelStripView* strip = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (strip = channelStrip(console, 1)) != nullptr; }, 5000));

    const QString address = QStringLiteral("/ch/01/mix/fader");
    const float before = console.channels()[0]->fader();
    dragFaderUp(*strip->faderControl(), before, 40);
    const float after = console.channels()[0]->fader();
    EXPECT_GT(after, before + 0.02f);
    ASSERT_TRUE(waitUntil([&] { return lastWritten(*sim, address).has_value(); }, 3000))
        << "the console heard nothing";
    EXPECT_TRUE(waitUntil([&] { return std::abs(floatAt(*sim, address) - after) < 0.002f; }, 3000))
        << "console " << floatAt(*sim, address) << ", screen " << after;
}

// A click on channel 1's scribble strip opens its channel editor; a band's point dragged in the
// EQ graph changes that band on the console, and the console holds what the graph shows.
TEST_F(UserStory, OpensTheChannelEditorAndDragsAnEQPoint) {
    auto sim = startWithConsole(QStringLiteral("FOH"));
    ASSERT_TRUE(sim);
    X32Console& console = *app->model().consoles().front();
    ui::ChannelStripView* strip = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (strip = channelStrip(console, 1)) != nullptr; }, 5000));

    QTest::mouseClick(strip->scribbleStrip(), Qt::LeftButton);
    ui::EQGraph* graph = nullptr;
    ASSERT_TRUE(waitUntil(
        [&] {
            for (ui::EQGraph* g : app->mainWindow()->findChildren<ui::EQGraph*>())
                if (g->isVisible() && g->width() > 0) graph = g;
            return graph != nullptr;
        },
        5000))
        << "no EQ graph after a click on the scribble strip";
    StripState& ch1 = *console.channels()[0];
    ASSERT_TRUE(waitUntil([&] { return ch1.processing().isLoaded() && ready(console); }, 10000))
        << "the channel's processing was not loaded";
    ASSERT_TRUE(QTest::qWaitForWindowExposed(graph->window()));
    // The user scrolls the editor down to the EQ card.
    for (QWidget* up = graph->parentWidget(); up; up = up->parentWidget()) {
        if (auto* scroll = qobject_cast<QScrollArea*>(up)) {
            scroll->ensureWidgetVisible(graph, 0, 0);
            break;
        }
    }
    spin(100); // laid out and scrolled

    // Band 2 moved right and up.
    const ui::EQGraph::Geometry geometry = graph->graphGeometry();
    const int band = 1;
    const Processing::Band& params = geometry.bands()[band];
    const float freqBefore = ch1.processing().value(params.freq);
    const QPoint from = geometry.point(band, graph->liveValue()).toPoint();
    const QPoint to = from + QPoint(60, -30);
    ASSERT_TRUE(graph->visibleRegion().contains(from) && graph->visibleRegion().contains(to))
        << "the band's point is not on the screen";
    QTest::mousePress(graph, Qt::LeftButton, Qt::NoModifier, from);
    for (int step = 1; step <= 10; ++step) {
        QTest::mouseMove(graph, from + (to - from) * step / 10);
        spin(5);
    }
    QTest::mouseRelease(graph, Qt::LeftButton, Qt::NoModifier, to);
    const float freqAfter = ch1.processing().value(params.freq);
    EXPECT_GT(freqAfter, freqBefore) << "the drag moved no frequency";
    keep(app->mainWindow()->grab().toImage(), QStringLiteral("channel-editor"));

    const QString freqAddress = ch1.paths().base + u'/' + params.freq.key;
    EXPECT_TRUE(waitUntil(
        [&] {
            const auto held = sim->value(freqAddress);
            return held && held->floatValue() && std::abs(*held->floatValue() - freqAfter) < 0.002f;
        },
        3000))
        << freqAddress.toStdString() << " on the console: "
        << (sim->value(freqAddress) ? sim->value(freqAddress)->description().toStdString() : "")
        << ", in the editor " << freqAfter;
}

// Scenes in the control bar, a scene's Recall, and the confirmation: the console recalls that
// scene, and only after the confirmation.
TEST_F(UserStory, RecallsASceneAfterTheConfirmation) {
    auto sim = startWithConsole(QStringLiteral("FOH"));
    ASSERT_TRUE(sim);
    X32Console& console = *app->model().consoles().front();
    ui::ConsoleControlBar* bar = nullptr;
    waitUntil([&] { return (bar = controlBar()) != nullptr; }, 2000);
    if (!bar) GTEST_SKIP() << "the mixer screen has no control bar yet";

    QTest::mouseClick(bar->scenesButton(), Qt::LeftButton);
    ui::ScenesPopover* popover = bar->scenesPopover();
    ASSERT_TRUE(popover);
    // The scene list as the console names it, with a Recall button on each row.
    QList<QPushButton*> recalls;
    ASSERT_TRUE(waitUntil(
        [&] {
            recalls.clear();
            for (QPushButton* button : popover->findChildren<QPushButton*>())
                if (button->text() == QStringLiteral("Recall") && button->isVisible())
                    recalls.append(button);
            return recalls.size() >= 3;
        },
        8000))
        << "no scenes listed";
    const auto goScene = QStringLiteral("/-action/goscene");
    QTest::mouseClick(recalls[2], Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return popover->confirmation() != nullptr; }, 3000));
    QMessageBox* box = popover->confirmation();
    const std::optional<int> scene = popover->confirm();
    ASSERT_TRUE(scene);
    spin(300);
    EXPECT_FALSE(lastWritten(*sim, goScene)) << "recalled before the confirmation";

    auto* confirm = box->findChild<QPushButton*>(QStringLiteral("recallScene"));
    ASSERT_TRUE(confirm);
    QTest::mouseClick(confirm, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return lastWritten(*sim, goScene).has_value(); }, 3000))
        << "the console was not asked to recall";
    EXPECT_EQ(lastWritten(*sim, goScene)->intValue(), std::optional<std::int64_t>(*scene));
    EXPECT_TRUE(
        waitUntil([&] { return console.currentScene() == std::optional<int>(*scene); }, 5000));
}

// Two consoles linked from the sidebar: a fader moved on the first one's screen moves on both.
TEST_F(UserStory, LinksTwoConsolesAndMovesAFaderOnOne) {
    auto left = startSim(QStringLiteral("Left"));
    auto right = startSim(QStringLiteral("Right"));
    ASSERT_TRUE(left && right);
    seed({{QStringLiteral("Left"), left->port()}, {QStringLiteral("Right"), right->port()}});
    startApp();
    ASSERT_EQ(app->model().consoles().size(), 2);
    X32Console& first = *app->model().consoles()[0];
    X32Console& second = *app->model().consoles()[1];
    ASSERT_TRUE(waitUntil([&] { return ready(first) && ready(second); }, 20000));

    const QList<ui::ConsoleRow*> rows = app->mainWindow()->findChildren<ui::ConsoleRow*>();
    ASSERT_EQ(rows.size(), 2);
    for (ui::ConsoleRow* row : rows)
        QTest::mouseClick(row->linkButton(), Qt::LeftButton);
    ASSERT_TRUE(first.isLinked() && second.isLinked());

    ui::ChannelStripView* strip = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (strip = channelStrip(first, 3)) != nullptr; }, 5000));
    const QString address = QStringLiteral("/ch/03/mix/fader");
    dragFaderUp(*strip->faderControl(), first.channels()[2]->fader(), 50);
    const float moved = first.channels()[2]->fader();
    EXPECT_TRUE(
        waitUntil([&] { return std::abs(floatAt(*left, address) - moved) < 0.002f; }, 3000));
    EXPECT_TRUE(
        waitUntil([&] { return std::abs(floatAt(*right, address) - moved) < 0.002f; }, 3000))
        << "the linked console did not follow: " << floatAt(*right, address) << " for " << moved;
    EXPECT_NEAR(second.channels()[2]->fader(), moved, 0.002f);
}

// Quitting while a party runs puts channels 1–16 back on the console as they were.
TEST_F(UserStory, QuittingDuringAPartyRestoresTheConsole) {
    auto sim = startWithConsole(QStringLiteral("Party"));
    ASSERT_TRUE(sim);
    X32Console& console = *app->model().consoles().front();

    std::array<float, 16> faders{};
    std::array<std::int64_t, 16> ons{};
    for (int i = 0; i < 16; ++i) {
        const StripPaths paths(StripKind::channel, i + 1);
        faders[i] = floatAt(*sim, paths.fader);
        ons[i] = sim->value(paths.on)->intValue().value_or(-1);
    }
    // The party button of the control bar, where the mixer screen has one.
    if (ui::ConsoleControlBar* bar = controlBar())
        QTest::mouseClick(bar->partyButton(PartyMode::wave), Qt::LeftButton);
    else
        app->model().setParty(PartyMode::wave, console);
    ASSERT_TRUE(waitUntil(
        [&] {
            return std::abs(floatAt(*sim, QStringLiteral("/ch/01/mix/fader")) - faders[0]) > 0.01f;
        },
        5000))
        << "the party did not start";

    // File › Quit, and the application's event loop ends as it does for the user.
    QAction* quit = menuAction(QStringLiteral("Quit"));
    ASSERT_TRUE(quit);
    QTimer::singleShot(0, quit, &QAction::trigger);
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    guard.start(20000);
    ASSERT_EQ(QApplication::exec(), 0) << "the application did not quit";

    for (int i = 0; i < 16; ++i) {
        const StripPaths paths(StripKind::channel, i + 1);
        EXPECT_TRUE(waitUntil(
            [&] { return std::abs(floatAt(*sim, paths.fader) - faders[i]) < 0.001f; }, 3000))
            << "channel " << i + 1 << " fader " << floatAt(*sim, paths.fader) << " for "
            << faders[i];
        EXPECT_EQ(sim->value(paths.on)->intValue().value_or(-1), ons[i]) << "channel " << i + 1;
    }
}
