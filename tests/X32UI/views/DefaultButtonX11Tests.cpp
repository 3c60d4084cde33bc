// Return and the panels' default buttons in the main window on a real X server: xdotool types and
// clicks through the XTEST extension, so the key goes where the X server and Qt's X11 platform
// put the keyboard focus, through pop-up lists and all, and what it did is read at the simulator.
#include "X32Kit/console/ConsoleRig.h"
#include "X32Kit/console/X32Console.h"
#include "X32UI/controls/PopUpPicker.h"
#include "X32UI/models/AppModel.h"
#include "X32UI/models/EQAssistant.h"
#include "X32UI/views/ChannelEditorView.h"
#include "X32UI/views/ConsoleControlBar.h"
#include "X32UI/views/ConsoleHeader.h"
#include "X32UI/views/ConsoleView.h"
#include "X32UI/views/EQAssistantPanel.h"
#include "X32UI/views/EmptyStateView.h"
#include "X32UI/views/OfflineCard.h"
#include "X32UI/views/RootView.h"
#include "X32UI/views/SidebarView.h"
#include "X32UI/views/XServerTestSupport.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QListView>
#include <QPushButton>
#include <QScrollArea>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace x32;
using namespace x32::ui;
using namespace Qt::Literals::StringLiterals;
using x32::test::spin;
using x32::test::waitUntil;
using Kind = EQAssistant::Phase::Kind;

namespace {

// The main window on one console of a simulator, taking the keyboard.
class ReturnKey : public x32::test::OnXServer {
public:
    void SetUp() override {
        OnXServer::SetUp();
        if (IsSkipped()) return;
        makeModel();
        sim = startSim(u"FOH"_s);
        ASSERT_TRUE(sim);
        console = &model->addConsole(u"FOH"_s, u"127.0.0.1"_s, sim->port(), false);
        console->setTiming(x32::test::ConsoleRig::fastTiming());
    }
    void TearDown() override {
        root.reset();
        model.reset();
        sim.reset();
    }

    void showRoot() {
        root = std::make_unique<RootView>(*model);
        showAt(*root, {0, 0}, {1260, 780});
        activate(*root);
    }
    ConsoleView* screen() const { return qobject_cast<ConsoleView*>(root->detail()); }
    ConsoleHeader* header() const { return screen()->findChild<ConsoleHeader*>(); }

    void waitOnline() {
        ASSERT_TRUE(waitUntil([&] { return console->state().isOnline(); }, 3000));
        ASSERT_TRUE(waitUntil([&] { return !console->isSyncing(); }, 5000));
        ASSERT_TRUE(waitUntil([&] { return !screen()->isDimmed(); }, 3000));
    }

    // Gives `widget` the keyboard focus as Tab would.
    static void focus(QWidget* widget) {
        widget->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(waitUntil([&] { return widget->hasFocus(); }));
    }
    // Puts the keyboard in `panel` with a click at `at`, a point of it beside every control.
    void clickInto(QWidget* panel, QPoint at) {
        click(panel, at);
        ASSERT_TRUE(waitUntil([&] { return panel->hasFocus(); }));
    }
    static void focusNothing() {
        if (QWidget* focused = QApplication::focusWidget()) focused->clearFocus();
        ASSERT_EQ(QApplication::focusWidget(), nullptr);
    }
    void pressReturn() { key({u"Return"_s}); }

    // Values sent to channel 1: an applied EQ suggestion sets its EQ and low cut.
    int channelWrites() const {
        int n = 0;
        for (const auto& r : sim->receivedMessages())
            n += !r.message.arguments.empty() && r.message.address.startsWith(u"/ch/01/"_s);
        return n;
    }

    std::unique_ptr<X32Sim> sim;
    X32Console* console = nullptr;
    std::unique_ptr<RootView> root;
};

struct SuggestionCase {
    const char* name;
    std::function<void(ReturnKey&, EQAssistantPanel&)> placeFocus;
    bool applies;
    // What the key did instead, checked after it.
    std::function<void(ReturnKey&, EQAssistant&)> instead;
};

} // namespace

// With channel 1's EQ suggestion on screen, Return applies it only with the keyboard in the
// assistant's panel; a focused button answers Return itself, and a list or a picker keeps it.
TEST_F(ReturnKey, AppliesTheSuggestionOnlyFromTheAssistantsPanel) {
    console->connect();
    showRoot();
    waitOnline();
    screen()->state().setEditing(console->channels()[0]->id());
    ChannelEditorView* editor = screen()->editor();
    ASSERT_NE(editor, nullptr);
    EQAssistant& assistant = *editor->assistant();
    editor->scrollArea()->ensureWidgetVisible(editor->assistantPanel());

    const SuggestionCase cases[] = {
        {"the sidebar's console list, after a click on the selected row",
         [](ReturnKey& t, EQAssistantPanel&) {
             QListView* list = t.root->sidebar()->list();
             const QRect row = list->visualRect(t.root->sidebar()->indexOf(t.console->id()));
             t.click(list->viewport(), row.center() - QPoint(40, 0));
             ASSERT_TRUE(waitUntil([&] { return list->hasFocus(); }));
         },
         false,
         {}},
        {"the instrument picker",
         [](ReturnKey& t, EQAssistantPanel& panel) { t.focus(panel.findChild<PopUpPicker*>()); },
         false,
         {}},
        {"the assistant's Discard",
         [](ReturnKey& t, EQAssistantPanel& panel) {
             for (auto* b : panel.findChildren<QPushButton*>())
                 if (b->text() == u"Discard"_s) t.focus(b);
         },
         false,
         [](ReturnKey&, EQAssistant& a) {
             EXPECT_TRUE(waitUntil([&] { return a.phase().kind() == Kind::idle; }));
         }},
        {"the header's Disconnect",
         [](ReturnKey& t, EQAssistantPanel&) { t.focus(t.header()->connectButton()); }, false,
         [](ReturnKey& t, EQAssistant&) {
             EXPECT_TRUE(waitUntil([&] { return !t.console->state().isOnline(); }));
             EXPECT_FALSE(t.console->autoConnect());
             t.console->connect();
             t.waitOnline();
         }},
        {"the assistant's panel, after a click on it",
         [](ReturnKey& t, EQAssistantPanel& panel) {
             t.clickInto(&panel, QPoint(panel.width() - 4, 4));
         },
         true,
         {}},
    };
    for (const SuggestionCase& c : cases) {
        SCOPED_TRACE(c.name);
        if (assistant.phase().kind() != Kind::suggestion) assistant.startingPoint();
        ASSERT_EQ(assistant.phase().kind(), Kind::suggestion);
        c.placeFocus(*this, *editor->assistantPanel());
        sim->clearReceived();
        pressReturn();
        if (c.applies) {
            EXPECT_TRUE(waitUntil([&] { return assistant.phase().kind() == Kind::applied; }));
            EXPECT_TRUE(waitUntil([&] { return channelWrites() > 0; }));
            continue;
        }
        if (c.instead) c.instead(*this, assistant);
        spin(300);
        EXPECT_NE(assistant.phase().kind(), Kind::applied);
        EXPECT_EQ(channelWrites(), 0) << "the suggestion reached the console";
    }
}

// A click on one of the header's buttons leaves the keyboard where it was: a later Return, meant
// for no button, does not press the clicked one again.
TEST_F(ReturnKey, AClickedHeaderButtonIsNotPressedAgainByReturn) {
    console->connect();
    showRoot();
    waitOnline();
    focusNothing();
    auto* link = header()->findChild<QPushButton*>(u"link"_s);
    click(link);
    ASSERT_TRUE(waitUntil([&] { return console->isLinked(); }));
    pressReturn();
    spin(300);
    EXPECT_TRUE(console->isLinked());
}

// On a disconnected console's screen, choosing a Faders item with Return leaves the console
// alone, however the list was opened; Return on the offline card, or with nothing focused,
// connects.
TEST_F(ReturnKey, ConnectsOnlyFromTheOfflineCard) {
    showRoot();
    ASSERT_TRUE(waitUntil([&] { return screen()->isDimmed(); }));
    PopUpPicker* faders = screen()->findChild<ConsoleControlBar*>()->mixTargetPicker();
    auto* card = screen()->findChild<OfflineCard*>();
    ASSERT_TRUE(card->connectButton()->isVisible());

    const std::pair<const char*, std::function<void()>> openings[] = {
        {"opened by a click", [&] { click(faders); }},
        {"opened from the keyboard",
         [&] {
             focus(faders);
             key({u"alt+Down"_s});
         }},
    };
    for (const auto& [name, open] : openings) {
        SCOPED_TRACE(name);
        const int before = faders->currentIndex();
        open();
        ASSERT_TRUE(waitUntil([&] { return faders->view()->isVisible(); }));
        key({u"Down"_s, u"Return"_s});
        ASSERT_TRUE(waitUntil([&] { return !faders->view()->isVisible(); }));
        EXPECT_NE(faders->currentIndex(), before);
        spin(300);
        EXPECT_EQ(console->state().kind(), ConnectionState::Kind::disconnected);
        EXPECT_TRUE(sim->receivedMessages().empty()) << "the console was asked to connect";
        // Return again on the picker, closed, keeps to the picker.
        pressReturn();
        spin(300);
        EXPECT_EQ(console->state().kind(), ConnectionState::Kind::disconnected);
    }

    const std::pair<const char*, std::function<void()>> connecting[] = {
        {"a click on the card",
         [&] { clickInto(card, card->cardRect().topLeft() + QPoint(8, 8)); }},
        {"nothing focused", [&] { focusNothing(); }},
    };
    for (const auto& [name, placeFocus] : connecting) {
        SCOPED_TRACE(name);
        placeFocus();
        pressReturn();
        EXPECT_TRUE(waitUntil([&] { return console->state().isOnline(); }, 3000));
        EXPECT_TRUE(console->autoConnect());
        model->disconnect(*console);
        ASSERT_TRUE(waitUntil([&] { return card->connectButton()->isVisible(); }));
    }
}

// With no console selected, Return adds one from the empty state, and not from another button or
// the list.
TEST_F(ReturnKey, AddsOnlyFromTheEmptyState) {
    model->setSelection(std::nullopt);
    showRoot();
    auto* empty = qobject_cast<EmptyStateView*>(root->detail());
    ASSERT_NE(empty, nullptr);

    const std::pair<const char*, std::function<void()>> elsewhere[] = {
        {"the empty state's Scan Network", [&] { focus(empty->scanButton()); }},
        {"the sidebar's list", [&] { focus(root->sidebar()->list()); }},
    };
    for (const auto& [name, placeFocus] : elsewhere) {
        SCOPED_TRACE(name);
        placeFocus();
        pressReturn();
        spin(300);
        EXPECT_FALSE(model->showAddSheet());
    }

    const std::pair<const char*, std::function<void()>> adding[] = {
        {"a click on the empty state", [&] { clickInto(empty, QPoint(8, 8)); }},
        {"nothing focused", [&] { focusNothing(); }},
    };
    for (const auto& [name, placeFocus] : adding) {
        SCOPED_TRACE(name);
        placeFocus();
        pressReturn();
        EXPECT_TRUE(waitUntil([&] { return model->showAddSheet(); }));
        model->setShowAddSheet(false);
        ASSERT_TRUE(waitUntil([&] { return !root->addSheet(); }));
        activate(*root);
    }
}
