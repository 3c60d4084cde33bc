// The EQ assistant's panel: its content in each phase, what the console's connection enables,
// Return for Apply, and renderings of every phase.
#include "X32UI/views/EQAssistantPanel.h"

#include "X32Kit/console/ConsoleRig.h"
#include "X32Kit/eq/EQAdvisor.h"
#include "X32Kit/model/EQMath.h"
#include "X32UI/WidgetTestSupport.h"
#include "X32UI/controls/DarkAppearance.h"
#include "X32UI/controls/PopUpPicker.h"
#include "X32UI/controls/Theme.h"
#include "X32UI/models/EQAssistant.h"
#include "X32UI/models/EQAssistantStore.h"
#include "X32UI/models/EQAssistantTestSupport.h"
#include "X32UI/views/ChannelEditorView.h"
#include "X32UI/views/ConsoleControlBar.h"
#include "X32UI/views/ConsoleView.h"
#include "X32UI/views/editor/EQGraph.h"
#include "X32UI/views/editor/EditorCard.h"
#include "x32sim/SimMeters.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <memory>

using namespace x32;
using namespace x32::ui;
using x32::test::spin;
using x32::test::waitUntil;
using Rig = x32::test::ConsoleRig;
using x32::test::FakeClock;
using x32::test::patientTiming;
using Kind = EQAssistant::Phase::Kind;

namespace {

// The panel as the channel editor holds it: on the editor's background, at the editor's width.
struct PanelHost {
    QWidget window;
    EQAssistantPanel* panel;

    PanelHost(EQAssistant& assistant, X32Console& console, int width = 330) {
        x32::test::fillBackground(window, Theme::background());
        auto* column = new QVBoxLayout(&window);
        column->setContentsMargins(12, 12, 12, 12);
        panel = new EQAssistantPanel(assistant, console, &window);
        column->addWidget(panel);
        column->addStretch(1);
        window.resize(width, 400);
        window.show();
    }

    QPushButton* button(const char* title) const {
        for (QPushButton* b : panel->findChildren<QPushButton*>())
            if (b->text().replace(QStringLiteral("&&"), QStringLiteral("&")) ==
                QString::fromUtf8(title))
                return b;
        ADD_FAILURE() << "no button " << title;
        return nullptr;
    }
    // Shown, as far as the panel is concerned.
    bool shows(QWidget* w) const { return w && w->isVisibleTo(panel); }
    bool shows(const char* title) const { return shows(button(title)); }
    bool enabled(const char* title) const {
        QPushButton* b = button(title);
        return b && b->isEnabled();
    }
    PopUpPicker* picker() const { return panel->findChild<PopUpPicker*>(); }
    QCheckBox* checkbox() const { return panel->findChild<QCheckBox*>(); }
    QProgressBar* progress() const { return panel->findChild<QProgressBar*>(); }
    // The visible labels' texts, top to bottom.
    QStringList texts() const {
        QList<QLabel*> labels;
        for (QLabel* l : panel->findChildren<QLabel*>())
            if (l->isVisibleTo(panel) && !l->text().isEmpty()) labels << l;
        std::stable_sort(labels.begin(), labels.end(), [this](QLabel* a, QLabel* b) {
            return a->mapTo(panel, QPoint()).y() < b->mapTo(panel, QPoint()).y();
        });
        QStringList out;
        for (QLabel* l : labels)
            out << l->text();
        return out;
    }
    void choose(const QString& entry) {
        const int index = picker()->findText(entry);
        ASSERT_GE(index, 0) << entry.toStdString();
        picker()->setCurrentIndex(index);
        emit picker()->activated(index);
    }
    void render(const QString& name) {
        QApplication::processEvents();
        // The window as tall as its content, so the rendering shows the panel and no more.
        window.resize(window.width(), window.layout()->heightForWidth(window.width()));
        QApplication::processEvents();
        x32::test::saveRendering(window.grab().toImage(), name);
    }
};

class EQAssistantPanelTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { applyDarkAppearance(*qApp); }
};

void sendFrame(X32Console& console, float dB) {
    const std::vector<std::int16_t> values(EQMath::rtaBins, std::int16_t(std::lround(dB * 256)));
    console.handle(
        OSCMessage(QStringLiteral("/meters/15"), {OSCArgument(SimMeters::int16Blob(values))}));
}

} // namespace

TEST_F(EQAssistantPanelTest, AnUnrecognisedStripAsksForTheInstrument) {
    Rig r;
    r.connectAndSync();
    StripState& strip = r.ch(29);
    strip.setName(QString());
    EQAssistant a(strip, *r.console);
    PanelHost h(a, *r.console);

    EXPECT_EQ(h.picker()->currentText(), QStringLiteral("Choose…"));
    EXPECT_EQ(h.picker()->count(), 15);
    EXPECT_EQ(h.picker()->itemText(5), QStringLiteral("Overheads / Cymbals"));
    // 160 wide, or as wide as its longest entry needs in the font it draws with.
    EXPECT_GE(h.picker()->width(), EQAssistantPanel::pickerWidth);
    h.picker()->setCurrentIndex(5);
    EXPECT_EQ(h.picker()->shownText(), QStringLiteral("Overheads / Cymbals"));
    h.picker()->setCurrentIndex(0);
    EXPECT_TRUE(h.texts().contains(
        QStringLiteral("Not recognised from the name. Choose what this channel is.")));
    EXPECT_FALSE(h.enabled("Listen & Suggest"));
    EXPECT_FALSE(h.enabled("Starting Point"));
    h.render(QStringLiteral("eq-assistant-unrecognised"));

    h.choose(QStringLiteral("Kick"));
    EXPECT_EQ(a.instrument(), Instrument::kick);
    EXPECT_TRUE(h.texts().contains(QStringLiteral("chosen by you")));
    EXPECT_TRUE(h.enabled("Starting Point"));
    EXPECT_TRUE(h.enabled("Listen & Suggest"));
    r.console->disconnect();
    EXPECT_FALSE(h.enabled("Listen & Suggest"));
    EXPECT_TRUE(h.enabled("Starting Point"));
}

TEST_F(EQAssistantPanelTest, IdleTextsAndTooltips) {
    Rig r;
    r.ch(1).setName(QStringLiteral("Kick In"));
    EQAssistant a(r.ch(1), *r.console);
    PanelHost h(a, *r.console);
    EXPECT_EQ(h.texts().mid(2),
              QStringList({QStringLiteral("from the name “Kick In”"),
                           QStringLiteral("Listening selects this channel on the console for 5 s. "
                                          "Play the instrument while it listens.")}));
    EXPECT_TRUE(h.texts().mid(0, 2).contains(QStringLiteral("EQ ASSISTANT")));
    EXPECT_EQ(h.button("Listen & Suggest")->toolTip(),
              QStringLiteral("Selects this channel on the console and listens for 5 seconds."));
    EXPECT_EQ(h.button("Starting Point")->toolTip(),
              QStringLiteral("A typical starting EQ for this instrument, without listening."));
    EXPECT_EQ(h.checkbox()->text(), QStringLiteral("Console's RTA measures after the EQ"));
    EXPECT_EQ(
        h.checkbox()->toolTip(),
        QStringLiteral("Untick if the console's RTA is set to measure before the channel EQ."));
    EXPECT_TRUE(h.checkbox()->isChecked());
    h.checkbox()->click();
    EXPECT_FALSE(a.rtaAfterEQ());
    a.setRtaAfterEQ(true);
    EXPECT_TRUE(h.checkbox()->isChecked());
    h.render(QStringLiteral("eq-assistant-idle"));
}

TEST_F(EQAssistantPanelTest, StartingPointAppliedAndUndone) {
    Rig r;
    r.connectAndSync();
    r.ch(16).setName(QStringLiteral("Male Vox"));
    EQAssistant a(r.ch(16), *r.console);
    PanelHost h(a, *r.console);
    h.button("Starting Point")->click();
    ASSERT_EQ(a.phase().kind(), Kind::suggestion);
    const QStringList notes = a.phase().suggestion()->notes;
    ASSERT_FALSE(notes.isEmpty());
    QStringList expected{
        QStringLiteral("Starting point for male vocal (dashed line on the graph):")};
    expected << notes;
    EXPECT_EQ(h.texts().mid(3), expected);
    EXPECT_FALSE(h.shows("Listen & Suggest"));
    EXPECT_FALSE(h.shows(h.checkbox()));
    EXPECT_TRUE(h.button("Apply")->isDefault());
    h.render(QStringLiteral("eq-assistant-starting-point"));

    // Another instrument replaces the notes at once.
    h.choose(QStringLiteral("Female Vocal"));
    EXPECT_TRUE(h.texts().contains(
        QStringLiteral("Starting point for female vocal (dashed line on the graph):")));
    for (const QString& note : a.phase().suggestion()->notes)
        EXPECT_TRUE(h.texts().contains(note)) << note.toStdString();
    h.choose(QStringLiteral("Male Vocal"));

    h.button("Apply")->click();
    ASSERT_EQ(a.phase().kind(), Kind::applied);
    EXPECT_TRUE(h.texts().contains(QStringLiteral("Applied starting-point EQ for male vocal.")));
    // Choosing another instrument now changes the picker and the note, not the label.
    h.choose(QStringLiteral("Speech"));
    EXPECT_TRUE(h.texts().contains(QStringLiteral("Applied starting-point EQ for male vocal.")));
    EXPECT_EQ(h.picker()->currentText(), QStringLiteral("Speech"));
    h.render(QStringLiteral("eq-assistant-applied"));

    h.button("Undo")->click();
    EXPECT_EQ(a.phase().kind(), Kind::idle);
    EXPECT_TRUE(h.shows(h.checkbox()));
}

TEST_F(EQAssistantPanelTest, ListeningShowsProgressAndStopGoesBackToIdle) {
    Rig r(patientTiming());
    r.connectAndSync();
    r.setSilent(true);
    FakeClock clock;
    EQAssistant a(r.ch(1), *r.console, clock.fn());
    PanelHost h(a, *r.console);
    h.button("Listen & Suggest")->click();
    ASSERT_EQ(a.phase().kind(), Kind::listening);
    EXPECT_TRUE(h.shows("Stop"));
    EXPECT_TRUE(h.texts().contains(QStringLiteral("Listening… play the instrument.")));
    EXPECT_FALSE(h.shows("Listen & Suggest"));
    EXPECT_TRUE(h.picker()->isEnabled());
    EXPECT_EQ(h.progress()->value(), 0);
    clock.advance(2.5);
    ASSERT_TRUE(waitUntil([&] { return h.progress()->value() == 500; }));
    h.render(QStringLiteral("eq-assistant-listening"));

    h.button("Stop")->click();
    EXPECT_EQ(a.phase().kind(), Kind::idle);
    EXPECT_TRUE(h.shows(h.checkbox()));
    EXPECT_TRUE(h.shows("Listen & Suggest"));
    EXPECT_FALSE(h.shows("Stop"));

    // No analyser data: the failure, with the idle buttons to start again.
    h.button("Listen & Suggest")->click();
    clock.advance(5);
    ASSERT_TRUE(waitUntil([&] { return a.phase().kind() == Kind::failed; }));
    EXPECT_TRUE(h.texts().contains(EQAssistant::noDataText()));
    EXPECT_FALSE(h.texts().contains(QStringLiteral(
        "Listening selects this channel on the console for 5 s. Play the instrument while it "
        "listens.")));
    EXPECT_TRUE(h.enabled("Listen & Suggest"));
    EXPECT_TRUE(h.shows(h.checkbox()));
    h.render(QStringLiteral("eq-assistant-failed"));

    // A measurement: the measured introduction.
    h.button("Listen & Suggest")->click();
    for (int i = 0; i < 30; ++i)
        sendFrame(*r.console, -20.0f + float(i % 3));
    clock.advance(5);
    ASSERT_TRUE(waitUntil([&] { return a.phase().kind() == Kind::suggestion; }));
    EXPECT_TRUE(a.phase().suggestion()->measured);
    EXPECT_TRUE(h.texts().contains(
        QStringLiteral("Suggested from what it heard (dashed line on the graph):")));
    h.render(QStringLiteral("eq-assistant-measured"));
}

TEST_F(EQAssistantPanelTest, OfflineDisablesWhatNeedsTheConsole) {
    Rig r(patientTiming());
    r.connectAndSync();
    FakeClock clock;
    EQAssistant a(r.ch(1), *r.console, clock.fn());
    PanelHost h(a, *r.console);

    h.button("Listen & Suggest")->click();
    r.console->disconnect();
    EXPECT_TRUE(h.enabled("Stop"));
    EXPECT_TRUE(h.picker()->isEnabled());
    h.button("Stop")->click();

    EXPECT_FALSE(h.enabled("Listen & Suggest"));
    EXPECT_TRUE(h.enabled("Starting Point"));
    EXPECT_TRUE(h.picker()->isEnabled());
    h.button("Starting Point")->click();
    EXPECT_FALSE(h.enabled("Apply"));
    EXPECT_TRUE(h.enabled("Discard"));
    EXPECT_TRUE(h.picker()->isEnabled());
    h.render(QStringLiteral("eq-assistant-offline-suggestion"));

    r.console->connect();
    ASSERT_TRUE(r.waitFor(ConnectionState::Kind::connected));
    EXPECT_TRUE(h.enabled("Apply"));
    h.button("Apply")->click();
    ASSERT_EQ(a.phase().kind(), Kind::applied);
    EXPECT_TRUE(h.enabled("Undo"));
    EXPECT_TRUE(h.enabled("Listen Again"));
    r.console->disconnect();
    EXPECT_FALSE(h.enabled("Undo"));
    EXPECT_FALSE(h.enabled("Listen Again"));
    EXPECT_TRUE(h.picker()->isEnabled());

    h.button("Discard"); // exists, hidden
    EXPECT_FALSE(h.shows("Discard"));
}

TEST_F(EQAssistantPanelTest, ReturnApplies) {
    Rig r;
    r.connectAndSync();
    EQAssistant a(r.ch(1), *r.console);
    PanelHost h(a, *r.console);
    h.window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&h.window));

    // Without a suggestion Return does nothing.
    QTest::keyClick(&h.window, Qt::Key_Return);
    EXPECT_EQ(a.phase().kind(), Kind::idle);

    a.startingPoint();
    // Not while offline either.
    r.console->disconnect();
    QTest::keyClick(&h.window, Qt::Key_Return);
    EXPECT_EQ(a.phase().kind(), Kind::suggestion);
    r.console->connect();
    ASSERT_TRUE(r.waitFor(ConnectionState::Kind::connected));

    // With no control holding the key, Return applies.
    h.window.setFocus();
    QTest::keyClick(&h.window, Qt::Key_Return);
    EXPECT_EQ(a.phase().kind(), Kind::applied);
    ASSERT_TRUE(waitUntil([&] { return !r.hooked.empty(); }));

    a.undo();
    a.startingPoint();
    QTest::keyClick(&h.window, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(a.phase().kind(), Kind::applied);
}

namespace {

// Chooses the next item of `picker` with the keyboard: Down and Return on the closed picker, or
// Alt+Down to open its list, Down and Return in the list.
// Gives `widget` the keyboard focus in its active window.
void focus(QWidget* widget) {
    // A closed pop-up list may leave no window active on the offscreen platform.
    ASSERT_TRUE(waitUntil([] { return !QApplication::activePopupWidget(); }));
    widget->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(widget->window()));
    widget->setFocus();
    ASSERT_TRUE(waitUntil([&] { return widget->hasFocus(); }));
}

void chooseNextWithKeyboard(QComboBox* picker, bool inList) {
    focus(picker);
    if (!inList) {
        QTest::keyClick(picker, Qt::Key_Down);
        QTest::keyClick(picker, Qt::Key_Return);
        return;
    }
    QTest::keyClick(picker, Qt::Key_Down, Qt::AltModifier);
    QAbstractItemView* list = picker->view();
    ASSERT_TRUE(waitUntil([&] { return list->isVisible(); }));
    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return !list->isVisible(); }));
}

int eqWrites(const std::vector<LinkedChange>& hooked) {
    return int(std::count_if(hooked.begin(), hooked.end(), [](const LinkedChange& c) {
        return c.param && c.param->key.startsWith(QStringLiteral("eq/"));
    }));
}

} // namespace

// The mixer screen with a suggestion shown: a Return that confirms a picker, a field or a dialog
// sends no EQ to the console; a Return that no control takes applies the suggestion.
TEST_F(EQAssistantPanelTest, OnlyAReturnNoControlTakesApplies) {
    Rig r;
    r.connectAndSync();
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    auto* view = new ConsoleView(*r.console, true, nullptr);
    auto* field = new QLineEdit;
    column->addWidget(view);
    column->addWidget(field);
    window.resize(1500, 860);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    view->state().setEditing(r.ch(1).id());
    ChannelEditorView* editor = view->editor();
    ASSERT_NE(editor, nullptr);
    EQAssistant& a = *editor->assistant();
    a.startingPoint();
    ASSERT_EQ(a.phase().kind(), Kind::suggestion);

    const auto pickers = std::to_array<std::pair<const char*, QComboBox*>>({
        {"instrument", editor->assistantPanel()->findChild<PopUpPicker*>()},
        {"compressor key source", editor->keySourcePicker(ProcSection::dynamics)},
        {"Faders", view->findChild<ConsoleControlBar*>()->mixTargetPicker()},
    });
    for (const auto& [name, picker] : pickers) {
        for (bool inList : {false, true}) {
            SCOPED_TRACE(std::string(name) + (inList ? ", in its list" : ", closed"));
            ASSERT_NE(picker, nullptr);
            const int before = picker->currentIndex();
            chooseNextWithKeyboard(picker, inList);
            EXPECT_NE(picker->currentIndex(), before);
            spin(100);
            EXPECT_EQ(eqWrites(r.hooked), 0);
            // Choosing an instrument makes a new suggestion; the others keep it.
            EXPECT_EQ(a.phase().kind(), Kind::suggestion);
        }
    }

    {
        SCOPED_TRACE("a field");
        focus(field);
        QTest::keyClicks(field, QStringLiteral("Kick"));
        QTest::keyClick(field, Qt::Key_Return);
        spin(100);
        EXPECT_EQ(eqWrites(r.hooked), 0);
    }
    {
        SCOPED_TRACE("a dialog");
        QMessageBox dialog(QMessageBox::Question, QStringLiteral("Sure?"), QStringLiteral("Sure?"),
                           QMessageBox::Ok | QMessageBox::Cancel, &window);
        dialog.setDefaultButton(QMessageBox::Ok);
        dialog.open();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
        QTest::keyClick(dialog.focusWidget() ? dialog.focusWidget() : &dialog, Qt::Key_Return);
        ASSERT_TRUE(waitUntil([&] { return !dialog.isVisible(); }));
        EXPECT_EQ(dialog.result(), QMessageBox::Ok);
        spin(100);
        EXPECT_EQ(eqWrites(r.hooked), 0);
        EXPECT_EQ(a.phase().kind(), Kind::suggestion);
    }

    // On the panel itself Return still applies.
    focus(editor->assistantPanel());
    QTest::keyClick(editor->assistantPanel(), Qt::Key_Return);
    EXPECT_EQ(a.phase().kind(), Kind::applied);
    EXPECT_TRUE(waitUntil([&] { return eqWrites(r.hooked) > 0; }));
}

// The store keeps the assistant while the editor closes: a new panel for the strip shows the same
// suggestion.
TEST_F(EQAssistantPanelTest, TheStoreKeepsTheAssistantAcrossPanels) {
    Rig r;
    r.ch(3).setName(QStringLiteral("HiHat"));
    EQAssistantStore store;
    {
        PanelHost h(store.assistant(r.ch(3), *r.console), *r.console);
        h.button("Starting Point")->click();
    }
    PanelHost h(store.assistant(r.ch(3), *r.console), *r.console);
    EXPECT_TRUE(h.shows("Apply"));
    EXPECT_TRUE(h.texts().contains(
        QStringLiteral("Starting point for hi-hat (dashed line on the graph):")));
    EXPECT_EQ(h.picker()->currentText(), QStringLiteral("Hi-Hat"));
}

// --- In the channel editor

namespace {

// The editor's column from the top of the assistant's panel to the bottom of the EQ graph.
void renderPanelAndGraph(ChannelEditorView& editor, const QString& name) {
    editor.resize(ChannelEditorView::panelWidth, editor.sizeHint().height());
    QApplication::processEvents();
    EQAssistantPanel* panel = editor.assistantPanel();
    EQGraph* graph = editor.eqGraph();
    const QPoint top = panel->mapTo(&editor, QPoint(0, 0));
    const QPoint bottom = graph->mapTo(&editor, QPoint(0, graph->height()));
    const QRect area(0, top.y() - 10, editor.width(), bottom.y() - top.y() + 20);
    x32::test::saveRendering(editor.grab(area).toImage(), name);
}

} // namespace

TEST_F(EQAssistantPanelTest, TheGraphDrawsThePreviewAndTheSpectrum) {
    Rig r;
    r.connectAndSync();
    StripState& strip = r.ch(1);
    EQAssistant a(strip, *r.console);
    a.setListenDuration(1.5);
    ChannelEditorView editor(strip, *r.console, &a, false, {});
    editor.show();
    ASSERT_TRUE(waitUntil([&] { return strip.processing().isLoaded(); }, 5000));
    EQAssistantPanel* panel = editor.assistantPanel();
    EQGraph* graph = editor.eqGraph();
    ASSERT_NE(panel, nullptr);
    ASSERT_NE(graph, nullptr);
    // Directly above the EQ card, 10 apart.
    editor.resize(ChannelEditorView::panelWidth, editor.sizeHint().height());
    QApplication::processEvents();
    EditorCard* card = editor.card(ProcSection::eq);
    EXPECT_EQ(card->mapTo(&editor, QPoint()).y() -
                  (panel->mapTo(&editor, QPoint()).y() + panel->height()),
              10);
    EXPECT_EQ(panel->width(), card->width());
    EXPECT_FALSE(graph->preview());
    EXPECT_FALSE(graph->spectrum());
    renderPanelAndGraph(editor, QStringLiteral("eq-assistant-editor-idle"));

    a.startingPoint();
    EXPECT_EQ(graph->preview(), a.preview());
    renderPanelAndGraph(editor, QStringLiteral("eq-assistant-editor-starting-point"));

    a.listen();
    EXPECT_FALSE(graph->preview());
    ASSERT_TRUE(waitUntil([&] { return a.phase().progress() > 0.4; }, 3000));
    renderPanelAndGraph(editor, QStringLiteral("eq-assistant-editor-listening"));
    ASSERT_TRUE(waitUntil([&] { return a.phase().kind() == Kind::suggestion; }, 5000));
    ASSERT_TRUE(a.phase().suggestion()->measured);
    ASSERT_TRUE(graph->spectrum());
    EXPECT_EQ(QList<float>(graph->spectrum()->begin(), graph->spectrum()->end()), *a.spectrum());
    EXPECT_EQ(graph->preview(), a.preview());
    renderPanelAndGraph(editor, QStringLiteral("eq-assistant-editor-measured"));

    // Applied: the spectrum stays, the dashed curve goes.
    a.apply();
    EXPECT_FALSE(graph->preview());
    EXPECT_TRUE(graph->spectrum());
    ASSERT_TRUE(waitUntil([&] { return r.hooked.size() > 5; }));
    renderPanelAndGraph(editor, QStringLiteral("eq-assistant-editor-applied"));
}

TEST_F(EQAssistantPanelTest, TheMixerScreenKeepsOneAssistantPerStrip) {
    Rig r;
    r.connectAndSync();
    ConsoleView view(*r.console, true, nullptr);
    view.resize(1500, 860);
    view.show();

    view.state().setEditing(r.ch(1).id());
    ASSERT_NE(view.editor(), nullptr);
    EQAssistant* kick = view.editor()->assistant();
    ASSERT_NE(kick, nullptr);
    EXPECT_EQ(view.assistants().existing(r.ch(1).id()), kick);
    ASSERT_NE(view.editor()->assistantPanel(), nullptr);
    EXPECT_EQ(view.editor()->assistantPanel()->assistant(), kick);
    kick->startingPoint();
    EXPECT_EQ(view.editor()->eqGraph()->preview(), kick->preview());

    // Closed and opened again: the same assistant, still showing its suggestion.
    view.state().setEditing(std::nullopt);
    view.state().setEditing(r.ch(2).id());
    EXPECT_NE(view.editor()->assistant(), kick);
    view.state().setEditing(r.ch(1).id());
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(view.editor()->assistant(), kick);
    EXPECT_EQ(kick->phase().kind(), Kind::suggestion);
    EXPECT_EQ(view.editor()->eqGraph()->preview(), kick->preview());
    EXPECT_EQ(view.editor()->assistantPanel()->findChild<QComboBox*>()->currentText(),
              QStringLiteral("Kick"));
    // The mixer screen with the editor scrolled down to the assistant.
    ASSERT_TRUE(waitUntil([&] { return r.ch(1).processing().isLoaded(); }, 5000));
    QApplication::processEvents();
    QScrollArea* scroll = view.editor()->scrollArea();
    scroll->verticalScrollBar()->setValue(
        view.editor()->assistantPanel()->mapTo(scroll->widget(), QPoint()).y() - 10);
    spin(100);
    x32::test::saveRendering(view.grab().toImage(), QStringLiteral("eq-assistant-console-view"));

    // Aux inputs have the panel; FX returns and buses only the EQ card.
    view.state().setEditing(r.console->auxIns()[0]->id());
    EXPECT_NE(view.editor()->assistantPanel(), nullptr);
    for (StripState* strip : {r.console->fxReturns()[0], r.console->buses()[0]}) {
        view.state().setEditing(strip->id());
        EXPECT_EQ(view.editor()->assistantPanel(), nullptr);
        EXPECT_NE(view.editor()->eqGraph(), nullptr);
    }

    // Another screen of the same console (its own window) shares the store: the same assistant.
    ConsoleView other(*r.console, false, nullptr);
    other.state().setEditing(r.ch(1).id());
    EXPECT_EQ(other.editor()->assistant(), kick);
    EXPECT_EQ(other.editor()->assistant()->phase().kind(), Kind::suggestion);
}
