#include "X32UI/models/EQAssistantStore.h"

#include "X32Kit/console/X32Console.h"
#include "X32Kit/model/StripState.h"
#include "X32Kit/model/X32Types.h"
#include "X32UI/models/EQAssistant.h"

#include <QCoreApplication>
#include <QThread>

namespace x32::ui {

std::shared_ptr<EQAssistantStore> EQAssistantStore::forConsole(X32Console& console) {
    Q_ASSERT(QThread::currentThread() == QCoreApplication::instance()->thread());
    // Held weakly: the screens own their console's store. A console gone meanwhile leaves a
    // store whose console pointer is empty, so an address used again gets a store of its own.
    static std::map<const X32Console*, std::weak_ptr<EQAssistantStore>> stores;
    std::erase_if(stores, [](const auto& entry) { return entry.second.expired(); });
    std::weak_ptr<EQAssistantStore>& slot = stores[&console];
    std::shared_ptr<EQAssistantStore> store = slot.lock();
    if (!store || store->m_console != &console) {
        store = std::make_shared<EQAssistantStore>();
        store->m_console = &console;
        slot = store;
    }
    return store;
}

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
    // "Ch 01 Kick", or "Ch 01" while the strip has no name of its own.
    QString name;
    if (const StripState* strip = listener.strip()) {
        name = defaultName(strip->kind(), strip->index());
        if (strip->displayName() != name) name += u' ' + strip->displayName().trimmed();
    }
    for (auto& [id, other] : m_assistants)
        if (other.get() != &listener &&
            other->phase().kind() == EQAssistant::Phase::Kind::listening)
            other->handOverAnalyser(name);
}

} // namespace x32::ui
