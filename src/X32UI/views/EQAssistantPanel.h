#pragma once

#include "X32Kit/eq/EQSuggestion.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

namespace x32 {
class X32Console;
}

namespace x32::ui {

class EQAssistant;
class PopUpPicker;

// The EQ assistant's box above the EQ card of a channel or aux input: which instrument it works
// for and why, the instrument picker, and the actions of the assistant's current phase. The
// suggested curve itself is drawn by the EQ graph below; the panel lists the suggestion's notes.
//
// The panel keeps no state of its own: it shows the assistant's phase, instrument, note and
// analyser setting and the console's connection state, and hands every action to the assistant.
class EQAssistantPanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int pickerWidth = 160;

    EQAssistantPanel(EQAssistant& assistant, X32Console& console, QWidget* parent = nullptr);
    ~EQAssistantPanel() override;

    EQAssistant* assistant() const { return m_assistant; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void buildHeader(QVBoxLayout* column);
    void buildInstrumentRow(QVBoxLayout* column);
    QWidget* buildIdlePage();
    QWidget* buildListeningPage();
    QWidget* buildSuggestionPage();
    QWidget* buildAppliedPage();

    void showPhase();
    void showInstrument();
    void showNotes(const EQSuggestion& suggestion);
    void updateEnables();
    void alignNoteBaseline();

    QPointer<EQAssistant> m_assistant;
    QPointer<X32Console> m_console;

    PopUpPicker* m_picker = nullptr;
    QLabel* m_note = nullptr;

    QWidget* m_idlePage = nullptr;
    QPushButton* m_listen = nullptr;
    QPushButton* m_startingPoint = nullptr;
    QLabel* m_idleText = nullptr;
    QWidget* m_failure = nullptr;
    QLabel* m_failureText = nullptr;
    QCheckBox* m_rtaAfterEQ = nullptr;

    QWidget* m_listeningPage = nullptr;
    QProgressBar* m_progress = nullptr;
    QPushButton* m_stop = nullptr;

    QWidget* m_suggestionPage = nullptr;
    QLabel* m_intro = nullptr;
    QWidget* m_notes = nullptr;
    QVBoxLayout* m_notesColumn = nullptr;
    std::optional<QStringList> m_shownNotes;
    QPushButton* m_apply = nullptr;
    QPushButton* m_discard = nullptr;

    QWidget* m_appliedPage = nullptr;
    QLabel* m_appliedText = nullptr;
    QPushButton* m_undo = nullptr;
    QPushButton* m_listenAgain = nullptr;
};

} // namespace x32::ui
