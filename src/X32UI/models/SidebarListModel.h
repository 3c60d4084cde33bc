#pragma once

#include "X32Kit/console/DiscoveredConsole.h"

#include <QAbstractListModel>
#include <QList>
#include <QString>
#include <QUuid>

namespace x32::ui {

class AppModel;

// One row of the sidebar's list: what it stands for and what it shows.
struct SidebarRow {
    enum class Kind {
        section,     // a title: "Consoles", "Found on Network", "Link"
        empty,       // "None yet — scan or add by IP."
        console,     // a saved console
        found,       // a scan result not in the list, with "Add"
        scanning,    // "Scanning…"
        scanError,   // the scan's error text
        nothingNew,  // "No new consoles found."
        linkSummary, // "2 consoles move together"
    };

    Kind kind = Kind::section;
    // The text a reader of the list is given: a title, a status line, a found console's name.
    QString text{};
    QUuid console{};
    DiscoveredConsole found{};

    friend bool operator==(const SidebarRow&, const SidebarRow&) = default;
};

// The rows of the sidebar, worked out from the saved consoles and the scanner: "Consoles" with a
// row per console (or a line saying there are none), "Found on Network" with the results not yet
// in the list and a status line while it has something to say, and "Link" with how many consoles
// are linked. `refresh` replaces only the rows that changed, so the rows' widgets around them stay.
// A row also keeps the texts a screen reader reads for it, which its widget sets.
class SidebarListModel : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role {
        consoleIdRole = Qt::UserRole + 1, // the console a row stands for
        shownTextRole,                    // SidebarRow::text
    };

    explicit SidebarListModel(AppModel& model, QObject* parent = nullptr);

    // The scan results that are not in the console list, in the scanner's order.
    static QList<DiscoveredConsole> newResults(const AppModel& model);
    // "192.168.1.40" for a result that did not say its name.
    static QString foundName(const DiscoveredConsole& found);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // Takes Qt::AccessibleTextRole and Qt::AccessibleDescriptionRole.
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

    const SidebarRow& row(int row) const { return m_rows.at(row).row; }
    // The index of a console's row; invalid when it has none.
    QModelIndex indexOf(const QUuid& console) const;

    // Brings the rows up to date: the rows that differ from what is wanted are removed and the
    // wanted ones inserted in their place.
    void refresh();

private:
    struct Entry {
        SidebarRow row;
        QString accessibleName;
        QString accessibleDescription;
    };

    QList<SidebarRow> wantedRows() const;

    AppModel& m_model;
    QList<Entry> m_rows;
    // The last scan ended with nothing new to offer, and nothing new has been offered since:
    // "No new consoles found." stays on show until the next scan.
    bool m_nothingNewFound = false;
};

} // namespace x32::ui
