#pragma once

#include <QString>

#include <map>
#include <memory>

namespace x32 {
class StripState;
class X32Console;
} // namespace x32

namespace x32::ui {

class EQAssistant;

// One EQ assistant per strip of one console, created on first use and kept for as long as the
// store lives (the console's mixer screen owns it), so a suggestion, a measurement and the undo
// values survive closing and reopening the channel editor.
//
// The console has one analyser: when one of the store's assistants starts listening, another
// one that is still listening hands it over and returns to idle.
class EQAssistantStore {
public:
    EQAssistantStore();
    ~EQAssistantStore();
    EQAssistantStore(const EQAssistantStore&) = delete;
    EQAssistantStore& operator=(const EQAssistantStore&) = delete;

    // The strip's assistant, made with the strip and console when there is none yet.
    EQAssistant& assistant(StripState& strip, X32Console& console);
    // The strip's assistant when one has been made.
    EQAssistant* existing(const QString& stripId) const;
    int count() const { return int(m_assistants.size()); }

private:
    void listeningStarted(const EQAssistant& listener);

    std::map<QString, std::unique_ptr<EQAssistant>> m_assistants;
};

} // namespace x32::ui
