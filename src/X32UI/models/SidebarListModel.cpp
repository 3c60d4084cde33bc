#include "X32UI/models/SidebarListModel.h"

#include "X32Kit/console/X32Console.h"
#include "X32Kit/console/X32Discovery.h"
#include "X32UI/models/AppModel.h"

#include <algorithm>

namespace x32::ui {

SidebarListModel::SidebarListModel(AppModel& model, QObject* parent)
    : QAbstractListModel(parent)
    , m_model(model) {
    connect(&model.discovery(), &X32Discovery::isScanningChanged, this, [this] {
        m_nothingNewFound = !m_model.discovery().isScanning() && newResults(m_model).isEmpty();
    });
    for (const SidebarRow& row : wantedRows())
        m_rows.append({row, {}, {}});
}

QList<DiscoveredConsole> SidebarListModel::newResults(const AppModel& model) {
    QList<DiscoveredConsole> fresh;
    for (const DiscoveredConsole& found : model.discovery().results())
        if (!model.isKnown(found)) fresh.append(found);
    return fresh;
}

QString SidebarListModel::foundName(const DiscoveredConsole& found) {
    return found.name.isEmpty() ? found.ip : found.name;
}

int SidebarListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant SidebarListModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid)) return {};
    const Entry& entry = m_rows.at(index.row());
    const SidebarRow& shown = entry.row;
    switch (role) {
    case consoleIdRole:
        return shown.kind == SidebarRow::Kind::console ? QVariant(shown.console) : QVariant();
    case shownTextRole:
        return shown.text;
    case Qt::AccessibleTextRole:
        return entry.accessibleName.isEmpty() ? QVariant() : QVariant(entry.accessibleName);
    case Qt::AccessibleDescriptionRole:
        return entry.accessibleDescription.isEmpty() ? QVariant()
                                                     : QVariant(entry.accessibleDescription);
    default:
        // The rows' widgets show everything; the list paints only the selection behind them.
        return {};
    }
}

Qt::ItemFlags SidebarListModel::flags(const QModelIndex& index) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid)) return Qt::NoItemFlags;
    // Only a console's row can be selected; titles and status lines take no clicks.
    return m_rows.at(index.row()).row.kind == SidebarRow::Kind::console
               ? Qt::ItemIsEnabled | Qt::ItemIsSelectable
               : Qt::NoItemFlags;
}

bool SidebarListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid)) return false;
    Entry& entry = m_rows[index.row()];
    QString* text = role == Qt::AccessibleTextRole          ? &entry.accessibleName
                    : role == Qt::AccessibleDescriptionRole ? &entry.accessibleDescription
                                                            : nullptr;
    if (!text) return false;
    if (*text != value.toString()) {
        *text = value.toString();
        emit dataChanged(index, index, {role});
    }
    return true;
}

QModelIndex SidebarListModel::indexOf(const QUuid& console) const {
    for (int row = 0; row < m_rows.size(); ++row)
        if (m_rows[row].row.kind == SidebarRow::Kind::console && m_rows[row].row.console == console)
            return index(row);
    return {};
}

QList<SidebarRow> SidebarListModel::wantedRows() const {
    using Kind = SidebarRow::Kind;
    const auto section = [](const QString& title) {
        return SidebarRow{.kind = Kind::section, .text = title};
    };
    QList<SidebarRow> rows{section(QStringLiteral("Consoles"))};
    const QList<X32Console*> consoles = m_model.consoles();
    if (consoles.isEmpty())
        rows << SidebarRow{.kind = Kind::empty,
                           .text = QStringLiteral("None yet — scan or add by IP.")};
    for (const X32Console* console : consoles)
        rows << SidebarRow{.kind = Kind::console, .console = console->id()};

    const X32Discovery& discovery = m_model.discovery();
    const QList<DiscoveredConsole> fresh = newResults(m_model);
    if (discovery.isScanning() || discovery.lastError() || !fresh.isEmpty() || m_nothingNewFound) {
        rows << section(QStringLiteral("Found on Network"));
        for (const DiscoveredConsole& found : fresh)
            rows << SidebarRow{.kind = Kind::found, .text = foundName(found), .found = found};
        if (discovery.isScanning())
            rows << SidebarRow{.kind = Kind::scanning, .text = QStringLiteral("Scanning…")};
        else if (discovery.lastError())
            rows << SidebarRow{.kind = Kind::scanError, .text = *discovery.lastError()};
        else if (fresh.isEmpty())
            rows << SidebarRow{.kind = Kind::nothingNew,
                               .text = QStringLiteral("No new consoles found.")};
    }
    if (const int linked = m_model.linkedCount(); linked > 0)
        rows << section(QStringLiteral("Link"))
             << SidebarRow{.kind = Kind::linkSummary,
                           .text =
                               QString::number(linked) + QStringLiteral(" consoles move together")};
    return rows;
}

void SidebarListModel::refresh() {
    // A result offered since the scan (one it found, or one that became new when a saved console
    // moved away from its address) means the scan did find something.
    if (!newResults(m_model).isEmpty()) m_nothingNewFound = false;
    const QList<SidebarRow> wanted = wantedRows();
    const auto same = [&](qsizetype row, qsizetype wantedRow) {
        return m_rows[row].row == wanted[wantedRow];
    };

    // Rows the old and the new list share at the top and at the bottom stay as they are.
    const qsizetype shorter = std::min(m_rows.size(), wanted.size());
    qsizetype top = 0;
    while (top < shorter && same(top, top))
        ++top;
    if (top == m_rows.size() && top == wanted.size()) return;
    qsizetype bottom = 0;
    while (bottom < shorter - top && same(m_rows.size() - 1 - bottom, wanted.size() - 1 - bottom))
        ++bottom;

    if (const qsizetype gone = m_rows.size() - top - bottom; gone > 0) {
        beginRemoveRows({}, int(top), int(top + gone - 1));
        m_rows.remove(top, gone);
        endRemoveRows();
    }
    if (const qsizetype added = wanted.size() - top - bottom; added > 0) {
        beginInsertRows({}, int(top), int(top + added - 1));
        for (qsizetype row = top; row < top + added; ++row)
            m_rows.insert(row, Entry{wanted[row], {}, {}});
        endInsertRows();
    }
}

} // namespace x32::ui
