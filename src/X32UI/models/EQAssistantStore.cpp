#include "X32UI/models/EQAssistantStore.h"

#include "X32Kit/model/StripState.h"
#include "X32UI/models/EQAssistant.h"

namespace x32::ui {

EQAssistantStore::EQAssistantStore() = default;
EQAssistantStore::~EQAssistantStore() = default;

EQAssistant& EQAssistantStore::assistant(StripState& strip, X32Console& console) {
    auto& slot = m_assistants[strip.id()];
    if (!slot) {
        slot = std::make_unique<EQAssistant>(strip, console);
        EQAssistant* made = slot.get();
        // Announced before the analyser is started: the other assistant lets go of it, and the
        // second start keeps the selection the first one saved.
        QObject::connect(made, &EQAssistant::listeningStarting, made,
                         [this, made] { listeningStarted(*made); });
    }
    return *slot;
}

EQAssistant* EQAssistantStore::existing(const QString& stripId) const {
    const auto it = m_assistants.find(stripId);
    return it == m_assistants.end() ? nullptr : it->second.get();
}

void EQAssistantStore::listeningStarted(const EQAssistant& listener) {
    for (auto& [id, other] : m_assistants)
        if (other.get() != &listener &&
            other->phase().kind() == EQAssistant::Phase::Kind::listening)
            other->handOverAnalyser();
}

} // namespace x32::ui
