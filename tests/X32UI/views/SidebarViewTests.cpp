#include "X32UI/views/SidebarView.h"

#include "X32Kit/console/X32Console.h"
#include "X32Kit/console/X32Discovery.h"
#include "X32Kit/model/ConsoleText.h"
#include "X32Kit/osc/NetUtil.h"
#include "X32UI/WidgetTestSupport.h"
#include "X32UI/controls/Accessibility.h"
#include "X32UI/controls/Theme.h"
#include "X32UI/models/AppModel.h"
#include "X32UI/views/ConsoleEditor.h"
#include "X32UI/views/ConsoleRow.h"
#include "X32UI/views/ConsoleView.h"
#include "X32UI/views/ConsoleWindowView.h"
#include "X32UI/views/EmptyStateView.h"
#include "X32UI/views/RootView.h"
#include "X32UI/views/ViewTestSupport.h"
#include "support/NetNamespace.h"
#include "support/TestSupport.h"

#include <QAccessible>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QSplitter>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <cerrno>

using namespace x32;
using namespace Qt::Literals::StringLiterals;
using x32::test::EnteredNetNamespace;
using x32::test::joinWithVeth;
using x32::test::NetNamespace;
using x32::test::spin;
using x32::test::waitUntil;
using x32::ui::AppModel;
using x32::ui::ConsoleRow;
using x32::ui::ConsoleView;
using x32::ui::ConsoleWindowView;
using x32::ui::EmptyStateView;
using x32::ui::RootView;
using x32::ui::SidebarView;

namespace {

using Kind = ConnectionState::Kind;

QStringList titlesOf(const QMenu& menu) {
    QStringList titles;
    for (QAction* action : menu.actions())
        titles << (action->isSeparator() ? u"-"_s : action->text());
    return titles;
}

QAction* actionOf(const QMenu& menu, const QString& text) {
    for (QAction* action : menu.actions())
        if (action->text() == text) return action;
    return nullptr;
}

class MainWindowViews : public x32::test::ModelFixture {
protected:
    void TearDown() override {
        root.reset();
        model.reset();
    }

    // The main window's content on screen, as the application shows it.
    void showRoot() {
        root = std::make_unique<RootView>(*model);
        root->setOpenWindow([this](const QUuid& id) { opened << id; });
        root->resize(1300, 760);
        root->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(root.get()));
        sidebar().rebuildNow();
    }
    SidebarView& sidebar() const { return *root->sidebar(); }
    QStringList shown() const {
        sidebar().rebuildNow();
        return sidebar().shownTexts();
    }
    ConsoleRow* rowOf(const X32Console& console) const {
        const QModelIndex index = sidebar().indexOf(console.id());
        QWidget* widget = index.isValid() ? sidebar().list()->indexWidget(index) : nullptr;
        return widget ? widget->findChild<ConsoleRow*>() : nullptr;
    }
    void clickRow(const X32Console& console, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QListView* list = sidebar().list();
        const QRect rect = list->visualRect(sidebar().indexOf(console.id()));
        // Left of the link button, on the row's name.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, modifiers,
                          rect.center() - QPoint(40, 0));
    }
    bool isSelected(const X32Console& console) const {
        return sidebar().list()->selectionModel()->isSelected(sidebar().indexOf(console.id()));
    }
    bool waitForScanEnd() {
        return waitUntil([&] { return !model->discovery().isScanning(); }, 8000);
    }
    void render(const QString& name) {
        sidebar().rebuildNow();
        spin(50);
        x32::test::saveRendering(root->grab().toImage(), name);
    }

    std::unique_ptr<RootView> root;
    QList<QUuid> opened;
};

// First launch: the empty list says so, a 3 s scan starts at once and shows "Scanning…", the
// detail shows the empty state, and a scan in a namespace with nothing but loopback ends with the
// orange error line alone.
TEST_F(MainWindowViews, FirstLaunchScansAndEndsWithTheScanError) {
    makeModel();
    QSignalSpy scanning(&model->discovery(), &X32Discovery::isScanningChanged);
    showRoot();
    EXPECT_TRUE(model->discovery().isScanning());
    EXPECT_EQ(scanning.size(), 1);
    EXPECT_EQ(shown(), (QStringList{u"Consoles"_s, u"None yet — scan or add by IP."_s,
                                    u"Found on Network"_s, u"Scanning…"_s}));
    EXPECT_FALSE(sidebar().scanButton()->isEnabled());
    EXPECT_EQ(sidebar().scanButton()->toolTip(), u"Find X32 / M32 consoles on this network"_s);
    EXPECT_EQ(sidebar().addButton()->toolTip(), u"Add a console by IP address"_s);

    auto* empty = qobject_cast<EmptyStateView*>(root->detail());
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(root->shownConsole(), std::nullopt);
    // The empty state's button stays enabled and starts nothing new while a scan runs.
    EXPECT_TRUE(empty->scanButton()->isEnabled());
    empty->scanButton()->click();
    EXPECT_EQ(scanning.size(), 1);

    // The splitter's sidebar column: ideal width, within its bounds.
    EXPECT_EQ(sidebar().width(), SidebarView::idealColumnWidth);
    EXPECT_EQ(sidebar().minimumWidth(), 230);
    EXPECT_EQ(sidebar().maximumWidth(), 360);
    render(u"MainWindow-empty-scanning"_s);

    ASSERT_TRUE(waitForScanEnd());
    const QString error = u"Scan failed: "_s + NetUtil::describe(ENETUNREACH) +
                          u". Check that the firewall allows the local network."_s;
    ASSERT_EQ(model->discovery().lastError(), std::optional<QString>(error));
    EXPECT_EQ(shown(), (QStringList{u"Consoles"_s, u"None yet — scan or add by IP."_s,
                                    u"Found on Network"_s, error}));
    auto* errorLabel = sidebar().findChild<QLabel*>(u"scanError"_s);
    ASSERT_NE(errorLabel, nullptr);
    EXPECT_EQ(errorLabel->palette().color(QPalette::WindowText), ui::Theme::orange());
    EXPECT_TRUE(sidebar().scanButton()->isEnabled());
    render(u"MainWindow-empty-scan-error"_s);

    // "Scan" starts the next one; "Add" and the empty state's "Add by IP…" ask for the sheet.
    sidebar().scanButton()->click();
    EXPECT_TRUE(model->discovery().isScanning());
    EXPECT_EQ(shown().last(), u"Scanning…"_s);
    empty->addButton()->click();
    EXPECT_TRUE(model->showAddSheet());
    ASSERT_TRUE(waitUntil([&] { return root->addSheet() && root->addSheet()->isVisible(); }));
    EXPECT_EQ(root->addSheet()->windowModality(), Qt::WindowModal);
    root->addSheet()->cancelButton()->click();
    EXPECT_FALSE(model->showAddSheet());
    EXPECT_TRUE(waitUntil([&] { return !root->addSheet(); }));
    sidebar().addButton()->click();
    EXPECT_TRUE(model->showAddSheet());
    ASSERT_TRUE(waitUntil([&] { return root->addSheet() != nullptr; }));
    root->addSheet()->reject();
    EXPECT_FALSE(model->showAddSheet());
    ASSERT_TRUE(waitUntil([&] { return !root->addSheet(); }));

    // With the keyboard on the empty state, Return presses its default button, "Add by IP…".
    root->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(root.get()));
    empty->setFocus();
    QTest::keyClick(empty, Qt::Key_Return);
    EXPECT_TRUE(model->showAddSheet());
    ASSERT_TRUE(waitUntil([&] { return root->addSheet() != nullptr; }));
    // Clearing the flag elsewhere closes the sheet.
    model->setShowAddSheet(false);
    EXPECT_TRUE(waitUntil([&] { return !root->addSheet(); }));
    ASSERT_TRUE(waitForScanEnd());
}

// A failed console offers "Disconnect", then "Connect"; the menu's order and texts; linking one
// console shows the Link section with a count of 1.
TEST_F(MainWindowViews, ContextMenuFollowsTheConsoleAndLinkSectionCountsLinkedConsoles) {
    makeModel();
    X32Console& ghost = model->addConsole(u"Ghost"_s, u"no-such-console.invalid"_s, 10024, true);
    model->addConsole(u"Monitors"_s, u"127.0.0.1"_s, 10023, false);
    showRoot();
    EXPECT_FALSE(model->discovery().isScanning()); // consoles listed: no scan on show
    ASSERT_TRUE(waitUntil([&] { return ghost.state().kind() == Kind::failed; }, 8000));

    ConsoleRow* row = rowOf(ghost);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->name(), u"Ghost"_s);
    EXPECT_EQ(row->subtitleText(), u"no-such-console.invalid:10024 · "_s + ghost.state().label());
    EXPECT_EQ(row->dotColor(), ui::Theme::red());
    EXPECT_EQ(row->linkButton()->toolTip(), u"Link with other linked consoles"_s);

    std::unique_ptr<QMenu> menu(sidebar().contextMenu(ghost, &sidebar()));
    EXPECT_EQ(titlesOf(*menu), (QStringList{u"Disconnect"_s, u"Link"_s, u"Open in New Window"_s,
                                            u"-"_s, u"Edit…"_s, u"Remove"_s}));
    actionOf(*menu, u"Disconnect"_s)->trigger();
    EXPECT_EQ(ghost.state().kind(), Kind::disconnected);
    EXPECT_FALSE(ghost.autoConnect());
    EXPECT_EQ(row->dotColor(), ui::Theme::statusGrey());
    EXPECT_EQ(row->subtitleText(), u"no-such-console.invalid:10024 · Disconnected"_s);

    // "Remove" is destructive and drawn in red; the other items are not.
    menu->adjustSize();
    const QImage menuImage = menu->grab().toImage();
    const auto redIn = [&](const QString& title) {
        return x32::test::pixelsNear(menuImage, menu->actionGeometry(actionOf(*menu, title)),
                                     ui::Theme::red());
    };
    EXPECT_GT(redIn(u"Remove"_s), 15);
    EXPECT_EQ(redIn(u"Edit…"_s), 0);
    EXPECT_EQ(redIn(u"Link"_s), 0);
    x32::test::saveRendering(menuImage, u"Sidebar-row-menu"_s);

    menu.reset(sidebar().contextMenu(ghost, &sidebar()));
    EXPECT_EQ(titlesOf(*menu).mid(0, 2), (QStringList{u"Connect"_s, u"Link"_s}));
    actionOf(*menu, u"Open in New Window"_s)->trigger();
    EXPECT_EQ(opened, QList<QUuid>{ghost.id()});
    actionOf(*menu, u"Link"_s)->trigger();
    EXPECT_TRUE(ghost.isLinked());
    EXPECT_EQ(row->linkButton()->toolTip(), u"Linked — click to unlink"_s);
    // The Link section follows the model's announcement with its debounced save.
    ASSERT_TRUE(waitUntil([&] { return shown().contains(u"1 consoles move together"_s); }, 2000));
    auto* summary = sidebar().findChild<QWidget*>(u"linkSummary"_s);
    ASSERT_NE(summary, nullptr);
    EXPECT_EQ(summary->toolTip(),
              u"Every fader, mute, solo, pan, mute-group and scene change you make on one linked "
              "console is sent to all linked consoles."_s);
    EXPECT_EQ(shown().mid(shown().size() - 2),
              (QStringList{u"Link"_s, u"1 consoles move together"_s}));
    render(u"MainWindow-linked"_s);

    menu.reset(sidebar().contextMenu(ghost, &sidebar()));
    EXPECT_EQ(titlesOf(*menu).value(1), u"Unlink"_s);
    actionOf(*menu, u"Connect"_s)->trigger();
    EXPECT_TRUE(ghost.autoConnect());
    EXPECT_NE(ghost.state().kind(), Kind::disconnected);

    // The row's own link button flips the flag too; the section leaves with the last link.
    row = rowOf(ghost);
    row->linkButton()->click();
    EXPECT_FALSE(ghost.isLinked());
    ASSERT_TRUE(waitUntil([&] { return !shown().contains(u"Link"_s); }, 2000));

    // "Edit…" opens the edit sheet for this console; closing it ends the editing.
    menu.reset(sidebar().contextMenu(ghost, &sidebar()));
    actionOf(*menu, u"Edit…"_s)->trigger();
    EXPECT_EQ(sidebar().editing(), &ghost);
    ASSERT_NE(sidebar().editorSheet(), nullptr);
    EXPECT_EQ(sidebar().editorSheet()->nameField()->text(), u"Ghost"_s);
    sidebar().editorSheet()->cancelButton()->click();
    EXPECT_EQ(sidebar().editing(), nullptr);
}

// Only the rows that change are replaced: a console's row stays the same widget while the Link
// section comes and goes below it.
TEST_F(MainWindowViews, RowsOutsideAChangeKeepTheirWidgets) {
    makeModel();
    X32Console& monitors = model->addConsole(u"Monitors"_s, u"127.0.0.1"_s, 10023, false);
    showRoot();
    const QPointer<ConsoleRow> row = rowOf(monitors);
    ASSERT_NE(row, nullptr);
    monitors.setIsLinked(true);
    ASSERT_TRUE(waitUntil([&] { return shown().contains(u"Link"_s); }, 2000));
    monitors.setIsLinked(false);
    ASSERT_TRUE(waitUntil([&] { return !shown().contains(u"Link"_s); }, 2000));
    spin(50);
    EXPECT_NE(row.data(), nullptr);
    EXPECT_EQ(rowOf(monitors), row.data());
}

// Removing the selected console after confirming selects the first remaining one; the console's
// own window then says it was removed. Cancel keeps it. Clearing the selection shows the empty
// state.
TEST_F(MainWindowViews, RemovalAndSelection) {
    makeModel();
    X32Console& foh = model->addConsole(u"FOH"_s, u"10.0.0.5"_s, 10023, false);
    X32Console& monitors = model->addConsole(u"Monitors"_s, u"10.0.0.6"_s, 10024, false);
    X32Console& stage = model->addConsole(u"Stage"_s, u"10.0.0.7"_s, 10023, false);
    showRoot();
    EXPECT_EQ(model->selection(), stage.id());
    EXPECT_EQ(root->shownConsole(), stage.id());

    clickRow(monitors);
    EXPECT_EQ(model->selection(), monitors.id());
    auto* mixer = qobject_cast<ConsoleView*>(root->detail());
    ASSERT_NE(mixer, nullptr);
    EXPECT_EQ(&mixer->console(), &monitors);
    EXPECT_TRUE(mixer->showPopOut());
    mixer->popOut();
    EXPECT_EQ(opened, QList<QUuid>{monitors.id()});
    EXPECT_EQ(rowOf(monitors)->subtitleText(), u"10.0.0.6:10024 · Disconnected"_s);
    render(u"MainWindow-selected"_s);

    ConsoleWindowView window(*model, monitors.id());
    window.resize(1300, 780);
    window.show();
    EXPECT_EQ(window.minimumSizeHint().expandedTo(QSize(760, 520)), window.minimumSizeHint());
    EXPECT_EQ(window.title(), u"Monitors"_s);
    ASSERT_NE(qobject_cast<ConsoleView*>(window.mixerScreen()), nullptr);
    EXPECT_FALSE(qobject_cast<ConsoleView*>(window.mixerScreen())->showPopOut());
    QSignalSpy titles(&window, &ConsoleWindowView::titleChanged);
    monitors.setDisplayName(u"Wedges"_s);
    ASSERT_EQ(titles.size(), 1);
    EXPECT_EQ(titles.at(0).at(0).toString(), u"Wedges"_s);
    EXPECT_EQ(shown().value(2), u"Wedges"_s);

    std::unique_ptr<QMenu> menu(sidebar().contextMenu(monitors, &sidebar()));
    actionOf(*menu, u"Remove"_s)->trigger();
    QMessageBox* box = sidebar().removeConfirmation();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(sidebar().confirmRemove(), &monitors);
    EXPECT_EQ(box->windowModality(), Qt::WindowModal);
    EXPECT_EQ(box->text(), u"Remove Wedges?"_s);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(box));
    auto* remove = box->findChild<QPushButton*>(u"remove"_s);
    auto* cancel = box->findChild<QPushButton*>(u"cancel"_s);
    ASSERT_TRUE(remove && cancel);
    EXPECT_EQ(remove->text(), u"Remove"_s);
    EXPECT_EQ(cancel->text(), u"Cancel"_s);
    EXPECT_LT(remove->mapToGlobal(QPoint()).x(), cancel->mapToGlobal(QPoint()).x());
    // Destructive, drawn like "Recall Scene": red text on the button.
    EXPECT_EQ(box->buttonRole(remove), QMessageBox::DestructiveRole);
    const QImage boxImage = box->grab().toImage();
    const auto redIn = [&](const QWidget* button) {
        return x32::test::pixelsNear(boxImage, QRect(button->mapTo(box, QPoint()), button->size()),
                                     ui::Theme::red());
    };
    EXPECT_GT(redIn(remove), 15);
    EXPECT_EQ(redIn(cancel), 0);
    x32::test::saveRendering(boxImage, u"MainWindow-remove-confirmation"_s);
    QTest::keyClick(box, Qt::Key_Escape);
    EXPECT_EQ(sidebar().confirmRemove(), nullptr);
    EXPECT_EQ(model->consoles().size(), 3);
    EXPECT_TRUE(waitUntil([&] { return !sidebar().removeConfirmation(); }));

    sidebar().confirmRemoval(monitors);
    sidebar().removeConfirmation()->findChild<QPushButton*>(u"remove"_s)->click();
    EXPECT_EQ(model->consoles(), (QList<X32Console*>{&foh, &stage}));
    EXPECT_EQ(model->selection(), foh.id());
    EXPECT_EQ(root->shownConsole(), foh.id());
    EXPECT_EQ(&qobject_cast<ConsoleView*>(root->detail())->console(), &foh);
    EXPECT_EQ(window.mixerScreen(), nullptr);
    ASSERT_NE(window.removedNotice(), nullptr);
    EXPECT_EQ(window.removedNotice()->text(), u"This console was removed."_s);
    EXPECT_EQ(window.removedNotice()->alignment(), Qt::AlignCenter);
    EXPECT_TRUE(waitUntil([&] { return window.removedNotice()->geometry() == window.rect(); }));
    x32::test::saveRendering(window.grab().toImage(), u"ConsoleWindow-removed"_s);
    EXPECT_EQ(stored().size(), 2);
    EXPECT_EQ(shown(), (QStringList{u"Consoles"_s, u"FOH"_s, u"Stage"_s}));
    EXPECT_TRUE(isSelected(foh));

    // Ctrl-click on the selected row clears the list's selection.
    clickRow(foh, Qt::ControlModifier);
    EXPECT_EQ(model->selection(), std::nullopt);
    EXPECT_NE(qobject_cast<EmptyStateView*>(root->detail()), nullptr);
    EXPECT_EQ(root->shownConsole(), std::nullopt);
    // Selecting in the model selects the row and shows its mixer screen.
    model->setSelection(stage.id());
    EXPECT_TRUE(isSelected(stage));
    EXPECT_EQ(root->shownConsole(), stage.id());
    sidebar().list()->clearSelection();
    EXPECT_EQ(model->selection(), std::nullopt);
    EXPECT_NE(qobject_cast<EmptyStateView*>(root->detail()), nullptr);

    // A window for no console at all says the same.
    ConsoleWindowView nothing(*model, std::nullopt);
    EXPECT_NE(nothing.removedNotice(), nullptr);
    EXPECT_EQ(nothing.title(), u"Console"_s);
}

// A click never swaps the mixer screen by accident: clicks on a section title or on the space
// below the rows, a right click on another row and a drag from the selected row into the blank
// keep the selection and the very same mixer screen.
TEST_F(MainWindowViews, BlankAndRightClicksKeepTheSelectionAndTheScreen) {
    makeModel();
    X32Console& foh = model->addConsole(u"FOH"_s, u"10.0.0.5"_s, 10023, false);
    X32Console& monitors = model->addConsole(u"Monitors"_s, u"10.0.0.6"_s, 10023, false);
    showRoot();
    ASSERT_EQ(model->selection(), monitors.id());
    const QPointer<QWidget> screen = root->detail();
    ASSERT_NE(qobject_cast<ConsoleView*>(screen.data()), nullptr);

    QListView* list = sidebar().list();
    QWidget* viewport = list->viewport();
    const QPoint title = list->visualRect(list->model()->index(0, 0)).center();
    const QPoint below(viewport->width() / 2, viewport->height() - 10);
    const QPoint onFoh = list->visualRect(sidebar().indexOf(foh.id())).center() - QPoint(40, 0);
    const QPoint onMonitors =
        list->visualRect(sidebar().indexOf(monitors.id())).center() - QPoint(40, 0);
    ASSERT_FALSE(list->indexAt(below).isValid());

    const auto keeps = [&](const char* what) {
        SCOPED_TRACE(what);
        EXPECT_EQ(model->selection(), monitors.id());
        EXPECT_TRUE(isSelected(monitors));
        EXPECT_EQ(root->detail(), screen.data());
    };
    QTest::mouseClick(viewport, Qt::LeftButton, {}, title);
    keeps("click on the title");
    QTest::mouseClick(viewport, Qt::LeftButton, {}, below);
    keeps("click below the rows");
    QTest::mouseDClick(viewport, Qt::LeftButton, {}, below);
    keeps("double click below the rows");
    QTest::mouseClick(viewport, Qt::RightButton, {}, onFoh);
    keeps("right click on another row");
    QTest::mousePress(viewport, Qt::LeftButton, {}, onMonitors);
    QTest::mouseMove(viewport, below);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, below);
    keeps("drag from the row into the blank");

    // A plain click on another row still selects it.
    QTest::mouseClick(viewport, Qt::LeftButton, {}, onFoh);
    EXPECT_EQ(model->selection(), foh.id());
}

// The scan reaches a simulator across a veth pair from a namespace of its own. A result at a saved
// console's IPv4 address and port is not offered; one whose console is saved under a host name is.
// "Add" on a result adds, connects, selects and saves it.
TEST_F(MainWindowViews, FoundOnNetworkOffersOnlyConsolesNotInTheList) {
    X32_NET_NAMESPACE_OR_SKIP(consoleSide);
    X32_NET_NAMESPACE_OR_SKIP(scanSide);
    QString error;
    ASSERT_TRUE(joinWithVeth(*consoleSide, u"console0"_s, u"10.77.0.1/24"_s, *scanSide, u"scan0"_s,
                             u"10.77.0.2/24"_s, &error))
        << error.toStdString();
    ASSERT_TRUE(scanSide->execAll({u"ip route add default dev scan0"_s}, &error))
        << error.toStdString();

    std::unique_ptr<X32Sim> sim;
    {
        EnteredNetNamespace inside(*consoleSide);
        ASSERT_TRUE(inside.entered());
        SimOptions options;
        options.bindAddress = u"0.0.0.0"_s;
        options.port = X32::defaultPort;
        options.name = u"Stage"_s;
        options.model = u"M32"_s;
        options.firmware = u"4.11"_s;
        sim = std::make_unique<X32Sim>(options);
        ASSERT_TRUE(sim->start()) << sim->errorText().toStdString();
    }
    // The model's scanner and consoles live in the scan side's namespace.
    X32Console* foh = nullptr;
    {
        EnteredNetNamespace inside(*scanSide);
        ASSERT_TRUE(inside.entered());
        makeModel();
        foh = &model->addConsole(u"FOH"_s, u"10.77.0.1"_s, X32::defaultPort, false);
        model->addConsole(u"Monitors"_s, u"10.77.0.9"_s, 10024, false);
    }
    showRoot();
    sidebar().scanButton()->click();
    ASSERT_TRUE(model->discovery().isScanning());
    ASSERT_TRUE(waitForScanEnd());
    const DiscoveredConsole found{u"10.77.0.1"_s, 10023, u"Stage"_s, u"M32"_s, u"4.11"_s};
    ASSERT_EQ(model->discovery().results(), QList<DiscoveredConsole>{found});
    EXPECT_EQ(shown(), (QStringList{u"Consoles"_s, u"FOH"_s, u"Monitors"_s, u"Found on Network"_s,
                                    u"No new consoles found."_s}));

    // Saved under a host name, the same console is offered again.
    foh->setHost(u"foh.example"_s);
    ASSERT_TRUE(waitUntil([&] { return shown().contains(u"Stage"_s); }, 2000));
    EXPECT_EQ(shown(), (QStringList{u"Consoles"_s, u"FOH"_s, u"Monitors"_s, u"Found on Network"_s,
                                    u"Stage"_s}));
    auto* add = sidebar().findChild<QPushButton*>(u"addFound"_s);
    ASSERT_NE(add, nullptr);
    bool detailShown = false;
    for (QLabel* label : sidebar().findChildren<QLabel*>())
        detailShown = detailShown || label->text() == u"10.77.0.1 · M32 4.11"_s;
    EXPECT_TRUE(detailShown);
    render(u"MainWindow-found"_s);

    // A peer answering with texts of 10,000 characters is offered cut to the sidebar's width,
    // its "Add" whole beside them.
    const QSize rootSize = root->size();
    sim->setFaults([] {
        SimFaults faults;
        faults.longTexts = 10000;
        return faults;
    }());
    sidebar().scanButton()->click();
    ASSERT_TRUE(waitForScanEnd());
    ASSERT_EQ(model->discovery().results().size(), 1);
    EXPECT_EQ(model->discovery().results().front().name.size(), consoleTextLimit);
    sidebar().rebuildNow();
    spin(50);
    render(u"MainWindow-found-long-texts"_s);
    EXPECT_EQ(root->size(), rootSize);
    add = sidebar().findChild<QPushButton*>(u"addFound"_s);
    ASSERT_NE(add, nullptr);
    QWidget* viewport = sidebar().list()->viewport();
    EXPECT_TRUE(viewport->rect().contains(QRect(add->mapTo(viewport, QPoint()), add->size())));
    sim->setFaults({});
    sidebar().scanButton()->click();
    ASSERT_TRUE(waitForScanEnd());
    ASSERT_EQ(model->discovery().results(), QList<DiscoveredConsole>{found});
    sidebar().rebuildNow();
    add = sidebar().findChild<QPushButton*>(u"addFound"_s);
    ASSERT_NE(add, nullptr);

    {
        EnteredNetNamespace inside(*scanSide);
        add->click();
    }
    const QList<X32Console*> consoles = model->consoles();
    ASSERT_EQ(consoles.size(), 3);
    X32Console& added = *consoles.last();
    EXPECT_EQ(added.displayName(), u"Stage"_s);
    EXPECT_EQ(added.host(), u"10.77.0.1"_s);
    EXPECT_EQ(added.port(), 10023);
    EXPECT_TRUE(added.autoConnect());
    EXPECT_EQ(model->selection(), added.id());
    EXPECT_EQ(stored().size(), 3);
    EXPECT_TRUE(waitUntil([&] { return added.state().isOnline(); }, 5000));
    // The scan found something new, which is now in the list: nothing says it found nothing.
    EXPECT_EQ(shown(), (QStringList{u"Consoles"_s, u"FOH"_s, u"Monitors"_s, u"Stage"_s}));
    EXPECT_EQ(rowOf(added)->dotColor(), ui::Theme::green());
    EXPECT_EQ(rowOf(added)->subtitleText(), u"10.77.0.1 · M32"_s);
    render(u"MainWindow-added-connected"_s);
    root.reset();
    model.reset();
}

} // namespace

// A screen reader finds each console row in the sidebar and reads it by the console's name and
// state, and its link button by what a click does.
TEST_F(MainWindowViews, ScreenReadersReadRowsAndLinkButtons) {
    x32::ui::installAccessibleInterfaces();
    makeModel();
    X32Console& monitors = model->addConsole(u"Monitors"_s, u"127.0.0.1"_s, 10023, false);
    showRoot();
    ConsoleRow* row = rowOf(monitors);
    ASSERT_NE(row, nullptr);

    std::vector<QAccessibleInterface*> tree{QAccessible::queryAccessibleInterface(&sidebar())};
    for (std::size_t i = 0; i < tree.size(); ++i)
        for (int c = 0; c < tree[i]->childCount(); ++c)
            if (QAccessibleInterface* child = tree[i]->child(c)) tree.push_back(child);
    // The list's item of the console, which a screen reader reads.
    const auto item = [&](const QString& name) -> QAccessibleInterface* {
        for (QAccessibleInterface* i : tree)
            if (i->role() == QAccessible::ListItem && i->text(QAccessible::Name) == name) return i;
        return nullptr;
    };
    QAccessibleInterface* listed = item(u"Monitors"_s);
    ASSERT_NE(listed, nullptr);
    EXPECT_EQ(listed->text(QAccessible::Description), u"Disconnected · 127.0.0.1"_s);
    QAccessibleInterface* link = QAccessible::queryAccessibleInterface(row->linkButton());
    EXPECT_EQ(link->role(), QAccessible::Button);
    EXPECT_EQ(link->text(QAccessible::Name), u"Link with other linked consoles"_s);

    monitors.setIsLinked(true);
    monitors.setDisplayName(u"Wedges"_s);
    EXPECT_EQ(link->text(QAccessible::Name), u"Linked — click to unlink"_s);
    EXPECT_EQ(sidebar().indexOf(monitors.id()).data(Qt::AccessibleTextRole), u"Wedges"_s);
    // Every button of the sidebar says what it is.
    for (QAccessibleInterface* i : tree) {
        if (i->role() != QAccessible::Button) continue;
        EXPECT_FALSE(i->text(QAccessible::Name).isEmpty());
    }
}
