#pragma once

#include <QPointer>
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
// store lives, so a suggestion, a measurement and the undo values survive closing and reopening
// the channel editor. Every mixer screen of a console shares the console's store (forConsole()),
// and the store lives while one of them does.
//
// The console has one analyser: when one of the store's assistants starts listening, another
// one that is still listening hands it over and says so, whichever window either is shown in.
//
// Main thread only.
class EQAssistantStore {
public:
    // The store of the console's assistants: the one a screen of this console holds already, or a
    // new one.
    static std::shared_ptr<EQAssistantStore> forConsole(X32Console& console);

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
    // The console forConsole() made this store for.
    QPointer<X32Console> m_console;
};

} // namespace x32::ui
