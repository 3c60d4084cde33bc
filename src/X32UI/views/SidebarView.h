#pragma once

#include "X32Kit/console/DiscoveredConsole.h"
#include "X32Kit/console/X32Console.h"
#include "X32UI/views/ConsoleEditor.h"

#include <QMessageBox>
#include <QModelIndex>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QUuid>
#include <QWidget>

#include <functional>

class QListView;
class QMenu;
class QPushButton;

namespace x32::ui {

class AppModel;
class SidebarListModel;

// The main window's console list: the saved consoles ("Consoles", one ConsoleRow each, selection
// bound to the model's), the scan results not yet in the list ("Found on Network", each with
// "Add", and a status line), how many consoles are linked ("Link"), and a bottom bar with "Scan"
// and "Add". A row's context menu connects, links, opens, edits or removes its console; editing
// opens the console editor sheet and removing asks first. Starts a scan the first time it is shown
// with no consoles. "Found on Network" shows while a scan runs, with a scan error, with new
// results, and after a scan that found nothing new, to say so.
//
// Rows follow their consoles at once; the list's rows (a SidebarListModel, one widget per row) are
// brought up to date after the model or the scanner announce a change (coalesced to once per pass
// of the event loop).
class SidebarView : public QWidget {
    Q_OBJECT

public:
    static constexpr int minimumColumnWidth = 230;
    static constexpr int idealColumnWidth = 260;
    static constexpr int maximumColumnWidth = 360;

    explicit SidebarView(AppModel& model, QWidget* parent = nullptr);

    // Opens the window of a console (or brings it forward); set by the application.
    std::function<void(const QUuid&)> openWindow;

    // The context menu of a console's row, in this order: "Connect" or "Disconnect", "Link" or
    // "Unlink", "Open in New Window", a separator, "Edit…", "Remove". The caller owns it.
    QMenu* contextMenu(X32Console& console, QWidget* parent);
    // Opens the editor sheet for a console (the row's "Edit…").
    void edit(X32Console& console);
    // Asks whether to remove a console (the row's "Remove").
    void confirmRemoval(X32Console& console);

    // The console whose editor sheet is open, and the sheet.
    X32Console* editing() const { return m_editing.data(); }
    ConsoleEditor* editorSheet() const { return m_editorSheet.data(); }
    // The console whose removal waits for an answer, and the question.
    X32Console* confirmRemove() const { return m_confirmRemove.data(); }
    QMessageBox* removeConfirmation() const { return m_removeBox.data(); }

    QListView* list() const { return m_list; }
    SidebarListModel* rows() const { return m_rows; }
    QPushButton* scanButton() const { return m_scan; }
    QPushButton* addButton() const { return m_add; }
    // The texts of the list from top to bottom (section titles, rows' names, status line), for a
    // reader that wants to know what is shown.
    QStringList shownTexts() const;
    // The index of a console's row in the list; invalid when it has none.
    QModelIndex indexOf(const QUuid& id) const;
    // Builds the list now instead of at the next pass of the event loop.
    void rebuildNow();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void scheduleRebuild();
    void rebuild();
    void rowsInserted(int first, int last);
    void syncSelectionFromModel();
    void listSelectionChanged();
    void addFound(const DiscoveredConsole& found);
    void scan();

    AppModel& m_model;
    SidebarListModel* m_rows = nullptr;
    QListView* m_list = nullptr;
    QPushButton* m_scan = nullptr;
    QPushButton* m_add = nullptr;
    QTimer m_rebuild;
    bool m_syncingSelection = false;
    bool m_shownOnce = false;

    QPointer<X32Console> m_editing;
    QPointer<ConsoleEditor> m_editorSheet;
    QPointer<X32Console> m_confirmRemove;
    QPointer<QMessageBox> m_removeBox;
};

} // namespace x32::ui
