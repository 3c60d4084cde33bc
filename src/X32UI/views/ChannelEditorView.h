#pragma once

#include "X32Kit/model/Processing.h"
#include "X32UI/controls/PopUpPicker.h"

#include <QMap>
#include <QWidget>

#include <functional>

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace x32 {
class StripState;
class X32Console;
} // namespace x32

namespace x32::ui {

class Swatch;

class EQAssistant;
class EQAssistantPanel;
class EQGraph;
class EditorBlocks;
class EditorCard;
class ProgressSpinner;

// The side panel of the mixer screen that edits one strip's processing: a header with the strip's
// colour, names and a close button, then one card per processing section of the strip's kind. It
// reads the strip's processing each time it comes on screen, draws what the strip's processing
// state holds and sends every edit through the console's setProcessing.
class ChannelEditorView : public QWidget {
    Q_OBJECT
public:
    static constexpr int panelWidth = 392;

    // `assistant` may be null; `close` ends the editing (the host removes the panel).
    ChannelEditorView(StripState& strip, X32Console& console, EQAssistant* assistant,
                      bool scrollable, std::function<void()> close, QWidget* parent = nullptr);

    StripState& strip() const { return m_strip; }
    EQAssistant* assistant() const { return m_assistant; }

    // The cards in column order, and the card of a section (null when the kind has none).
    QList<EditorCard*> cards() const;
    EditorCard* card(ProcSection section) const { return m_cards.value(section); }
    // The EQ card's graph, null for a kind without EQ.
    EQGraph* eqGraph() const { return m_eqGraph; }
    // The EQ assistant's panel above the EQ card: channels and aux inputs given an assistant.
    EQAssistantPanel* assistantPanel() const { return m_assistantPanel; }
    // The key source picker of the gate or the compressor; null when the strip has none.
    PopUpPicker* keySourcePicker(ProcSection section) const { return m_keyPickers.value(section); }
    QScrollArea* scrollArea() const { return m_scroll; }

    // The header's chip colour: palette entry 0 below colour 1, else the colour's low three bits.
    static const QColor& chipColor(int color);
    bool isReadingShown() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* header();
    QWidget* section(ProcSection section);
    EditorCard* preamp();
    EditorCard* delay();
    void gate(EditorCard* card);
    void dynamics(EditorCard* card);
    QWidget* key(const Processing::Key& key, ProcSection section);
    void eq(EditorCard* card);
    QWidget* band(const Processing::Band& band);
    void updateHeader();
    bool hasParam(const ProcParam& param) const;

    StripState& m_strip;
    X32Console& m_console;
    EQAssistant* m_assistant;
    std::function<void()> m_close;
    EditorBlocks* m_blocks;
    QList<ProcParam> m_params;

    Swatch* m_chip = nullptr;
    QLabel* m_name = nullptr;
    QLabel* m_defaultName = nullptr;
    ProgressSpinner* m_spinner = nullptr;
    QLabel* m_reading = nullptr;
    QScrollArea* m_scroll = nullptr;
    QMap<ProcSection, EditorCard*> m_cards;
    QMap<ProcSection, PopUpPicker*> m_keyPickers;
    EQGraph* m_eqGraph = nullptr;
    EQAssistantPanel* m_assistantPanel = nullptr;
};

} // namespace x32::ui
