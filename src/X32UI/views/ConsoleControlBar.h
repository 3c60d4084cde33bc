#pragma once

#include "X32Kit/console/PartyMode.h"
#include "X32UI/controls/PopUpPicker.h"
#include "X32UI/models/MixerLayer.h"

#include <QPointer>
#include <QWidget>

#include <array>
#include <functional>
#include <vector>

class QPushButton;

namespace x32 {
class X32Console;
}

namespace x32::ui {

class AppModel;
class ConsoleViewState;
class LitButton;
class ScenesPopover;
class SectionPicker;

// The strip of controls between the console header and the strips: the section picker, the
// mix-target picker, the mute groups, the party buttons, "Clear Solo" and "Scenes" with its
// popover. It holds no state of its own: it shows the console and the screen state and changes
// them through their commands.
class ConsoleControlBar : public QWidget {
    Q_OBJECT
public:
    enum class Arrangement { oneRow, twoRows };

    static constexpr int horizontalPadding = 12;
    static constexpr int verticalPadding = 8;
    static constexpr int rowSpacing = 18;  // picker to tools in one row
    static constexpr int stackSpacing = 8; // picker above tools
    static constexpr int toolSpacing = 14;
    static constexpr int mixTargetWidth = 200;

    // `jump` scrolls the strips to a section; the picker calls it and never sets the section
    // itself. `model` may be null: the party then acts on this console alone.
    ConsoleControlBar(X32Console& console, ConsoleViewState& state, AppModel* model,
                      std::function<void(MixerLayer)> jump, QWidget* parent = nullptr);
    ~ConsoleControlBar() override;

    Arrangement arrangement() const { return m_arrangement; }
    // The arrangement the bar takes at `width`: one row when everything fits at its ideal size.
    Arrangement arrangementFor(int width) const;

    SectionPicker* sectionPicker() const { return m_picker; }
    QWidget* toolsRow() const { return m_tools; }
    PopUpPicker* mixTargetPicker() const { return m_mixTarget; }
    LitButton* muteGroupButton(int group) const { return m_muteButtons.at(std::size_t(group - 1)); }
    LitButton* partyButton(PartyMode mode) const;
    QPushButton* clearSoloButton() const { return m_clearSolo; }
    QPushButton* scenesButton() const { return m_scenes; }
    ScenesPopover* scenesPopover() const { return m_popover; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* buildMixTarget();
    QWidget* buildMuteGroups();
    QWidget* buildParty();
    void buildClearSolo();
    void buildScenes();

    void arrange();
    void showOnline();
    void showMuteGroups();
    void showSolo();
    void showParty();
    void showMixTarget();
    void showBusName(int bus);
    void showScenesPopover();
    void clickParty(PartyMode mode);

    X32Console& m_console;
    ConsoleViewState& m_state;
    QPointer<AppModel> m_model;
    std::function<void(MixerLayer)> m_jump;

    SectionPicker* m_picker;
    QWidget* m_tools;
    PopUpPicker* m_mixTarget = nullptr;
    QWidget* m_muteGroups = nullptr;
    std::array<LitButton*, 6> m_muteButtons{};
    LitButton* m_wave = nullptr;
    LitButton* m_alternate = nullptr;
    QPushButton* m_clearSolo = nullptr;
    QPushButton* m_scenes = nullptr;
    ScenesPopover* m_popover = nullptr;
    Arrangement m_arrangement = Arrangement::oneRow;
};

} // namespace x32::ui
