#include "X32UI/models/AppModel.h"

#include "X32Kit/console/ConsoleLinks.h"
#include "X32Kit/console/X32Console.h"
#include "X32Kit/console/X32Discovery.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

#include <algorithm>

namespace x32::ui {

// One console's debounced save: its five saved properties restart the timer; it saves when the
// timer runs out. Destroying it cancels a save still waiting.
struct AppModel::SaveSubscription {
    QTimer timer;
    std::vector<QMetaObject::Connection> connections;

    ~SaveSubscription() {
        for (const QMetaObject::Connection& connection : connections)
            QObject::disconnect(connection);
    }
};

AppModel::AppModel(bool persist, QObject* parent)
    : QObject(parent)
    , m_discovery(std::make_unique<X32Discovery>())
    , m_persist(persist)
    , m_links(std::make_unique<ConsoleLinks>()) {
    assertMain();
    if (m_persist) load();
    m_selection = m_consoles.empty() ? std::nullopt : std::optional(m_consoles.front()->id());
    for (const auto& console : m_consoles)
        if (console->autoConnect()) console->connect();
    // The connection goes with this object, so a released model hears nothing.
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this,
                     &AppModel::stopPartiesBeforeQuit);
}

AppModel::~AppModel() {
    m_observers.clear();
    m_links.reset();
}

void AppModel::assertMain() const {
    Q_ASSERT(QThread::currentThread() == thread());
}

QList<X32Console*> AppModel::consoles() const {
    QList<X32Console*> list;
    list.reserve(qsizetype(m_consoles.size()));
    for (const auto& console : m_consoles)
        list.append(console.get());
    return list;
}

void AppModel::setSelection(const std::optional<QUuid>& id) {
    assertMain();
    m_selection = id;
    emit selectionChanged();
    emit changed();
}

void AppModel::setShowAddSheet(bool show) {
    assertMain();
    m_showAddSheet = show;
    emit showAddSheetChanged();
    emit changed();
}

void AppModel::load() {
    for (const SavedConsole& saved : m_saved.read()) {
        m_consoles.push_back(std::make_unique<X32Console>(
            saved.id, saved.name, saved.host, saved.port, saved.linked, saved.autoConnect));
        wire(*m_consoles.back());
    }
}

void AppModel::save() {
    assertMain();
    if (!m_persist) return;
    std::vector<SavedConsole> consoles;
    consoles.reserve(m_consoles.size());
    for (const auto& console : m_consoles)
        consoles.push_back(SavedConsole{console->id(), console->displayName(), console->host(),
                                        console->port(), console->isLinked(),
                                        console->autoConnect()});
    if (m_saved.write(consoles) || m_saveFailed) return;
    m_saveFailed = true;
    emit saveFailed();
}

void AppModel::wire(X32Console& console) {
    m_links->add(console);

    auto subscription = std::make_unique<SaveSubscription>();
    QTimer& timer = subscription->timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    timer.setInterval(saveDelayMs);
    QObject::connect(&timer, &QTimer::timeout, this, [this] {
        emit changed();
        save();
    });
    // Every assignment counts, also one that leaves the value as it was.
    for (void (X32Console::*edited)() :
         {&X32Console::displayNameChanged, &X32Console::hostChanged, &X32Console::portChanged,
          &X32Console::isLinkedChanged, &X32Console::autoConnectChanged})
        subscription->connections.push_back(
            QObject::connect(&console, edited, &timer, [&timer] { timer.start(); }));
    m_observers[console.id()] = std::move(subscription);
}

X32Console& AppModel::addConsole(const QString& name, const QString& host, quint16 port,
                                 bool connect) {
    assertMain();
    auto created = std::make_unique<X32Console>(QUuid::createUuid(), name.isEmpty() ? host : name,
                                                host, port, false, connect);
    X32Console& console = *created;
    m_consoles.push_back(std::move(created));
    wire(console);
    emit consolesChanged();
    emit changed();
    if (connect) console.connect();
    setSelection(console.id());
    save();
    return console;
}

void AppModel::remove(X32Console& console) {
    assertMain();
    console.disconnect();
    m_links->remove(console);
    const QUuid id = console.id();
    // By id, as wiring replaced any earlier subscription under the same id.
    m_observers.erase(id);
    std::unique_ptr<X32Console> removed;
    for (auto it = m_consoles.begin(); it != m_consoles.end(); ++it) {
        if (it->get() == &console) {
            removed = std::move(*it);
            m_consoles.erase(it);
            break;
        }
    }
    emit consolesChanged();
    emit changed();
    if (m_selection == id)
        setSelection(m_consoles.empty() ? std::nullopt : std::optional(m_consoles.front()->id()));
    save();
}

X32Console* AppModel::console(const std::optional<QUuid>& id) const {
    if (!id) return nullptr;
    for (const auto& console : m_consoles)
        if (console->id() == *id) return console.get();
    return nullptr;
}

bool AppModel::isKnown(const DiscoveredConsole& found) const {
    return std::any_of(m_consoles.cbegin(), m_consoles.cend(), [&](const auto& console) {
        return console->host() == found.ip && console->port() == found.port;
    });
}

void AppModel::connect(X32Console& console) {
    assertMain();
    console.setAutoConnect(true);
    console.connect();
}

void AppModel::disconnect(X32Console& console) {
    assertMain();
    console.setAutoConnect(false);
    console.disconnect();
}

void AppModel::connectAll() {
    for (const auto& console : m_consoles)
        connect(*console);
}

void AppModel::disconnectAll() {
    for (const auto& console : m_consoles)
        disconnect(*console);
}

int AppModel::linkedCount() const {
    return int(std::count_if(m_consoles.cbegin(), m_consoles.cend(),
                             [](const auto& console) { return console->isLinked(); }));
}

void AppModel::setParty(std::optional<PartyMode> mode, X32Console& console) {
    assertMain();
    m_links->setParty(mode, console);
}

void AppModel::stopPartiesBeforeQuit() {
    // Nothing is saved here: an edit whose save is still waiting is lost with the process.
    for (const auto& console : m_consoles)
        console->stopPartyBeforeQuit();
}

} // namespace x32::ui
