#pragma once

#include "X32Kit/console/DiscoveredConsole.h"
#include "X32Kit/console/PartyMode.h"
#include "X32UI/models/SavedConsoleList.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>

#include <map>
#include <memory>
#include <optional>
#include <vector>

class QTimer;

namespace x32 {
class ConsoleLinks;
class X32Console;
class X32Discovery;
} // namespace x32

namespace x32::ui {

// The one application model every window and menu command shares: the ordered console list of
// the sidebar with its selection, the add-console sheet flag and the network scanner.
//
// With persistence the list is restored from the settings at construction (SavedConsoleList), the
// auto-connect consoles are connected, and the list is saved at once after an add or a remove and
// 300 ms after the last of a burst of edits of one console's name, host, port, link or
// auto-connect flag. The first save that fails is announced (saveFailed), once.
// Nothing is saved at quit; when the application is about to quit every console ends a running
// party.
//
// Main thread only. Every published property announces each assignment with its own signal;
// changed() announces any change of the model, and the debounced save announces one too.
class AppModel : public QObject {
    Q_OBJECT

public:
    // Milliseconds between the last edit of a console and the save it causes.
    static constexpr int saveDelayMs = 300;
    static QString defaultsKey() { return SavedConsoleList::key(); }

    explicit AppModel(bool persist, QObject* parent = nullptr);
    ~AppModel() override;
    AppModel(const AppModel&) = delete;
    AppModel& operator=(const AppModel&) = delete;

    // In sidebar order; the model owns them.
    QList<X32Console*> consoles() const;
    // The console selected in the sidebar.
    const std::optional<QUuid>& selection() const { return m_selection; }
    void setSelection(const std::optional<QUuid>& id);
    // Whether the main window shows its add-console sheet.
    bool showAddSheet() const { return m_showAddSheet; }
    void setShowAddSheet(bool show);
    X32Discovery& discovery() const { return *m_discovery; }
    bool persist() const { return m_persist; }

    // The display name is the host when name is empty (callers trim). The new console is
    // appended, connected when asked, selected and saved.
    X32Console& addConsole(const QString& name, const QString& host, quint16 port, bool connect);
    // Disconnects, unhooks and releases the console, moves the selection to the first remaining
    // console when it was selected, and saves. Not to be called from inside the console's own
    // signals: the console is gone when this returns.
    void remove(X32Console& console);
    // Writes the list now (nothing without persistence).
    void save();
    // Whether a save has failed since the model was made.
    bool hasSaveFailed() const { return m_saveFailed; }
    X32Console* console(const std::optional<QUuid>& id) const;
    // Whether a scan result is in the list already: same host text (no name resolution) and port.
    bool isKnown(const DiscoveredConsole& found) const;

    // Connect and Disconnect on the user's behalf: the choice is remembered as the console's
    // auto-connect flag for the next start.
    void connect(X32Console& console);
    void disconnect(X32Console& console);
    void connectAll();
    void disconnectAll();
    int linkedCount() const;

    // Starts (a mode) or stops (none) the party on the console, or on every linked console when
    // it is linked.
    void setParty(std::optional<PartyMode> mode, X32Console& console);

signals:
    void consolesChanged();
    void selectionChanged();
    void showAddSheetChanged();
    void changed();
    // The list could not be saved: consoles added or changed from now on are lost at quit.
    // Announced for the first failure only.
    void saveFailed();

private:
    struct SaveSubscription;

    void load();
    void wire(X32Console& console);
    void stopPartiesBeforeQuit();
    void assertMain() const;

    // main thread only
    std::vector<std::unique_ptr<X32Console>> m_consoles;
    std::optional<QUuid> m_selection;
    bool m_showAddSheet = false;
    std::unique_ptr<X32Discovery> m_discovery;
    const bool m_persist;
    SavedConsoleList m_saved;
    bool m_saveFailed = false;
    // The debounced save of each wired console, by console id.
    std::map<QUuid, std::unique_ptr<SaveSubscription>> m_observers;
    // Passes user changes and parties between the linked consoles; every console of the list is a
    // member, in list order. Declared after the list, so it unhooks the consoles before they go.
    std::unique_ptr<ConsoleLinks> m_links;
};

} // namespace x32::ui
