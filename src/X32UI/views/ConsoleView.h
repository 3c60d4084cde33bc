#pragma once

#include "X32Kit/console/ConnectionState.h"
#include "X32UI/models/ConsoleViewState.h"
#include "X32UI/models/MixerLayer.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <vector>

class QBoxLayout;
class QLabel;
class QPropertyAnimation;
class QScrollArea;

namespace x32 {
class StripState;
class X32Console;
} // namespace x32

namespace x32::ui {

class AppModel;
class ChannelEditorView;
class ChannelStripView;
class EQAssistantStore;

// The mixer screen of one console: header, control bar and the strip area, where a horizontal
// scroller holds every strip in six sections, beside the channel editor's place and the master
// column. A scroll spy keeps the highlighted section in step with the section under the left part
// of the viewport; jump() scrolls to a section. While the console is not online the strip area is
// dimmed and takes no input, with the offline card over it.
//
// Every strip view is built once, with the screen; a change of mix target hands the existing
// views their new send bus.
class ConsoleView : public QWidget {
    Q_OBJECT
public:
    static constexpr int sectionStripWidth = 70;
    static constexpr int masterStripWidth = 80;
    static constexpr qreal offlineOpacity = 0.4;
    static constexpr int jumpMs = 350;

    ConsoleView(X32Console& console, bool showPopOut, AppModel* model, QWidget* parent = nullptr);
    ~ConsoleView() override;

    X32Console& console() const { return m_console; }
    bool showPopOut() const { return m_showPopOut; }
    AppModel* model() const { return m_model; }
    ConsoleViewState& state() { return m_state; }
    const ConsoleViewState& state() const { return m_state; }

    // Opens, or brings forward, this console's own window; the window wiring sets it.
    std::function<void()> popOut;

    // Highlights `layer` at once and scrolls its section to the scroller's left edge (as far as
    // the scroll range allows) in 0.35 s; the spy rests meanwhile.
    void jump(MixerLayer layer);

    // The strip whose editor is open: the strip `state().editing()` names, if any.
    StripState* editingStrip() const;

    // Each section's frame, measured from the scroller's visible top-left corner.
    std::map<MixerLayer, QRectF> sectionFrames() const;

    // The parts, for the window's wiring and for tests.
    QScrollArea* scroller() const { return m_scroller; }
    QWidget* sectionView(MixerLayer layer) const;
    QLabel* sectionTitle(MixerLayer layer) const;
    QWidget* stripArea() const { return m_stripArea; }
    ChannelStripView* stripView(const StripState& strip) const;
    // The strip shown in the master column: Main LR, or bus n's while its sends are on the faders.
    ChannelStripView* masterStripView() const;
    QLabel* masterLabel() const { return m_masterLabel; }
    bool isDimmed() const;

    // Slots that other parts of the screen fill.
    QWidget* offlineCardSlot() const { return m_offlineCardSlot; }
    QWidget* editorSlot() const { return m_editorSlot; }
    // The open channel editor, or null.
    ChannelEditorView* editor() const { return m_editor; }
    // The console's EQ assistants, one per strip that has been edited on any of its screens.
    EQAssistantStore& assistants() const { return *m_assistants; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildStripArea();
    QWidget* buildSection(MixerLayer layer);
    QWidget* buildMasterColumn();
    ChannelStripView* makeStrip(StripState& strip, std::optional<int> sendBus, int width);
    ChannelStripView* masterStrip(StripState& strip);

    void spy();
    void trackMetersInView();
    void mixTargetChanged();
    void showMixTarget();
    void editingChanged();
    void sectionChanged();
    void consoleStateChanged();
    void updateOnline();
    void placeOverlays();

    X32Console& m_console;
    bool m_showPopOut;
    AppModel* m_model;
    ConsoleViewState m_state;

    QWidget* m_stripArea = nullptr;
    QScrollArea* m_scroller = nullptr;
    std::map<MixerLayer, QWidget*> m_sections;
    std::map<MixerLayer, QLabel*> m_sectionTitles;
    std::vector<ChannelStripView*> m_sectionStrips;
    QWidget* m_editorSlot = nullptr;
    QWidget* m_editorDivider = nullptr;
    ChannelEditorView* m_editor = nullptr;
    QLabel* m_masterLabel = nullptr;
    QBoxLayout* m_masterStack = nullptr;
    std::map<const StripState*, ChannelStripView*> m_masterStrips;
    class DimOverlay;
    DimOverlay* m_dim = nullptr;
    QWidget* m_offlineCardSlot = nullptr;
    QPropertyAnimation* m_jumpAnimation = nullptr;
    ConnectionState m_lastState;
    // One EQAssistant per strip, created on first use, so an assistant survives its editor
    // closing. Shared with every other screen of this console, so the console's one analyser
    // has one listening whatever window it starts in.
    std::shared_ptr<EQAssistantStore> m_assistants;
};

} // namespace x32::ui
