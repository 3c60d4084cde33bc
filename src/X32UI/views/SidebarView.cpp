#include "X32UI/views/SidebarView.h"

#include "X32Kit/console/X32Console.h"
#include "X32Kit/console/X32Discovery.h"
#include "X32UI/controls/ElidedLabel.h"
#include "X32UI/controls/ProgressSpinner.h"
#include "X32UI/controls/SymbolLabel.h"
#include "X32UI/controls/Symbols.h"
#include "X32UI/controls/TextLabel.h"
#include "X32UI/controls/Theme.h"
#include "X32UI/models/AppModel.h"
#include "X32UI/models/SidebarListModel.h"
#include "X32UI/views/ConsoleEditor.h"
#include "X32UI/views/ConsoleRow.h"
#include "X32UI/views/OpenWindowButton.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPersistentModelIndex>
#include <QPushButton>
#include <QScrollBar>
#include <QStyleOptionMenuItem>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace x32::ui {

namespace {

constexpr int rowInset = 10;
constexpr int barPadding = 10;
constexpr int symbolPixels = 14;

const QString linkHelp = QStringLiteral(
    "Every fader, mute, solo, pan, mute-group and scene change you make on one linked console is "
    "sent to all linked consoles.");

// A row's content with the list's insets around it.
QWidget* rowWidget(QLayout* content, QWidget* parent, int vertical = 3) {
    auto* widget = new QWidget(parent);
    content->setContentsMargins(rowInset, vertical, rowInset, vertical);
    widget->setLayout(content);
    return widget;
}

// The list's clicks never swap the mixer screen by accident: a right click opens the row's menu
// without selecting the row, and a click on a title, a status line, a found console or the space
// below the rows leaves the selection as it is. A left click on a row selects it, and with Ctrl
// on the selected row clears it, as in any list.
class ConsoleList : public QListView {
    Q_OBJECT
public:
    using QListView::QListView;

protected:
    // Every selection the mouse makes (press, drag, release, double click) is decided here.
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                         const QEvent* event) const override {
        if (event &&
            (event->type() == QEvent::MouseButtonPress ||
             event->type() == QEvent::MouseButtonRelease ||
             event->type() == QEvent::MouseButtonDblClick || event->type() == QEvent::MouseMove)) {
            const bool onRow = index.isValid() && index.flags().testFlag(Qt::ItemIsSelectable);
            const auto* mouse = static_cast<const QMouseEvent*>(event);
            const bool otherButton =
                event->type() != QEvent::MouseMove && mouse->button() != Qt::LeftButton;
            if (!onRow || otherButton) return QItemSelectionModel::NoUpdate;
        }
        return QListView::selectionCommand(index, event);
    }
};

// Each row is as tall as its widget wants; the list paints only the selection behind it.
class RowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit RowDelegate(QAbstractItemView* view)
        : QStyledItemDelegate(view)
        , m_view(view) {}

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        if (const QWidget* widget = m_view->indexWidget(index)) return widget->sizeHint();
        return QStyledItemDelegate::sizeHint(option, index);
    }

private:
    QAbstractItemView* m_view;
};

// A row's menu, its destructive item drawn in red like every destructive button.
class RowMenu : public QMenu {
    Q_OBJECT
public:
    using QMenu::QMenu;
    void setDestructive(const QAction* action) { m_destructive = action; }

protected:
    void initStyleOption(QStyleOptionMenuItem* option, const QAction* action) const override {
        QMenu::initStyleOption(option, action);
        if (action != m_destructive) return;
        for (QPalette::ColorRole role :
             {QPalette::Text, QPalette::WindowText, QPalette::ButtonText})
            option->palette.setColor(role, Theme::red());
    }

private:
    const QAction* m_destructive = nullptr;
};

QString foundDetail(const DiscoveredConsole& found) {
    return found.ip + QStringLiteral(" · ") + found.model + QLatin1Char(' ') + found.firmware;
}

} // namespace

SidebarView::SidebarView(AppModel& model, QWidget* parent)
    : QWidget(parent)
    , m_model(model) {
    setObjectName(QStringLiteral("sidebar"));
    setMinimumWidth(minimumColumnWidth);
    setMaximumWidth(maximumColumnWidth);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_rows = new SidebarListModel(model, this);
    m_list = new ConsoleList(this);
    m_list->setModel(m_rows);
    m_list->setItemDelegate(new RowDelegate(m_list));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    layout->addWidget(m_list, 1);

    // The bar stays below the list; the list scrolls above it.
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(barPadding, barPadding, barPadding, barPadding);
    m_scan = new QPushButton(Symbols::icon(QStringLiteral("dot.radiowaves.left.and.right"),
                                           palette().buttonText().color()),
                             QStringLiteral("Scan"), this);
    m_scan->setToolTip(QStringLiteral("Find X32 / M32 consoles on this network"));
    m_add = new QPushButton(Symbols::icon(QStringLiteral("plus"), palette().buttonText().color()),
                            QStringLiteral("Add"), this);
    m_add->setToolTip(QStringLiteral("Add a console by IP address"));
    for (QPushButton* button : {m_scan, m_add}) {
        button->setAutoDefault(false);
        button->setFocusPolicy(Qt::TabFocus);
    }
    bar->addWidget(m_scan, 0, Qt::AlignVCenter);
    bar->addStretch(1);
    bar->addWidget(m_add, 0, Qt::AlignVCenter);
    layout->addLayout(bar);

    connect(m_scan, &QPushButton::clicked, this, &SidebarView::scan);
    connect(m_add, &QPushButton::clicked, this, [this] { m_model.setShowAddSheet(true); });

    X32Discovery& discovery = m_model.discovery();
    m_scan->setEnabled(!discovery.isScanning());
    connect(&discovery, &X32Discovery::isScanningChanged, this,
            [this] { m_scan->setEnabled(!m_model.discovery().isScanning()); });

    m_rebuild.setSingleShot(true);
    m_rebuild.setInterval(0);
    connect(&m_rebuild, &QTimer::timeout, this, &SidebarView::rebuild);
    for (void (X32Discovery::*changed)() :
         {&X32Discovery::resultsChanged, &X32Discovery::isScanningChanged,
          &X32Discovery::lastErrorChanged})
        connect(&discovery, changed, this, &SidebarView::scheduleRebuild);
    connect(&m_model, &AppModel::consolesChanged, this, &SidebarView::scheduleRebuild);
    connect(&m_model, &AppModel::changed, this, &SidebarView::scheduleRebuild);
    connect(&m_model, &AppModel::selectionChanged, this, &SidebarView::syncSelectionFromModel);
    connect(m_list->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &SidebarView::listSelectionChanged);
    connect(m_rows, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex&, int first, int last) { rowsInserted(first, last); });
    connect(m_list, &QListView::customContextMenuRequested, this, [this](const QPoint& pos) {
        const QModelIndex index = m_list->indexAt(pos);
        if (!index.isValid()) return;
        X32Console* console = m_model.console(index.data(SidebarListModel::consoleIdRole).toUuid());
        if (!console) return;
        QMenu* menu = contextMenu(*console, this);
        menu->exec(m_list->viewport()->mapToGlobal(pos));
        delete menu;
    });

    rowsInserted(0, m_rows->rowCount() - 1);
    rebuild();
}

QMenu* SidebarView::contextMenu(X32Console& console, QWidget* parent) {
    auto* menu = new RowMenu(parent);
    QPointer<X32Console> target(&console);
    const bool disconnected = console.state().kind() == ConnectionState::Kind::disconnected;
    menu->addAction(disconnected ? QStringLiteral("Connect") : QStringLiteral("Disconnect"), this,
                    [this, target, disconnected] {
                        if (!target) return;
                        if (disconnected)
                            m_model.connect(*target);
                        else
                            m_model.disconnect(*target);
                    });
    menu->addAction(console.isLinked() ? QStringLiteral("Unlink") : QStringLiteral("Link"), this,
                    [target] {
                        if (target) target->setIsLinked(!target->isLinked());
                    });
    menu->addAction(new OpenWindowButton(
        console.id(),
        [this](const QUuid& id) {
            if (openWindow) openWindow(id);
        },
        menu));
    menu->addSeparator();
    menu->addAction(QStringLiteral("Edit…"), this, [this, target] {
        if (target) edit(*target);
    });
    menu->setDestructive(menu->addAction(QStringLiteral("Remove"), this, [this, target] {
        if (target) confirmRemoval(*target);
    }));
    return menu;
}

void SidebarView::edit(X32Console& console) {
    if (m_editorSheet) return;
    m_editing = &console;
    auto* sheet = new ConsoleEditor(m_model, &console, this);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    m_editorSheet = sheet;
    connect(sheet, &QDialog::finished, this, [this] { m_editing = nullptr; });
    sheet->open();
}

void SidebarView::confirmRemoval(X32Console& console) {
    if (m_removeBox) return;
    m_confirmRemove = &console;
    auto* box = new QMessageBox(this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    box->setIcon(QMessageBox::Warning);
    box->setText(QStringLiteral("Remove ") + TextLabel::elidedText(console.displayName(), box) +
                 QStringLiteral("?"));
    // The destructive role comes before the cancel role in every platform's button order, so
    // "Remove" stays first.
    QPushButton* remove = box->addButton(QStringLiteral("Remove"), QMessageBox::DestructiveRole);
    remove->setObjectName(QStringLiteral("remove"));
    QPalette destructive = remove->palette();
    destructive.setColor(QPalette::ButtonText, Theme::red());
    remove->setPalette(destructive);
    QPushButton* cancel = box->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    cancel->setObjectName(QStringLiteral("cancel"));
    box->setEscapeButton(cancel);
    // A stray Return during a show keeps the console.
    box->setDefaultButton(cancel);
    m_removeBox = box;
    connect(box, &QMessageBox::buttonClicked, this, [this, remove](QAbstractButton* clicked) {
        X32Console* confirmed = m_confirmRemove.data();
        m_confirmRemove = nullptr;
        if (clicked == remove && confirmed) m_model.remove(*confirmed);
    });
    connect(box, &QDialog::finished, this, [this] { m_confirmRemove = nullptr; });
    box->open();
}

QStringList SidebarView::shownTexts() const {
    QStringList texts;
    for (int row = 0; row < m_rows->rowCount(); ++row) {
        const QModelIndex index = m_rows->index(row);
        // A console's name as its row shows it now, renames included.
        const QWidget* widget = m_list->indexWidget(index);
        const auto* consoleRow = widget ? widget->findChild<const ConsoleRow*>() : nullptr;
        texts << (consoleRow ? consoleRow->name()
                             : index.data(SidebarListModel::shownTextRole).toString());
    }
    return texts;
}

QModelIndex SidebarView::indexOf(const QUuid& id) const {
    return m_rows->indexOf(id);
}

void SidebarView::rebuildNow() {
    m_rebuild.stop();
    rebuild();
}

void SidebarView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (m_shownOnce) return;
    m_shownOnce = true;
    if (m_model.consoles().isEmpty()) scan();
}

void SidebarView::scheduleRebuild() {
    m_rebuild.start();
}

void SidebarView::rebuild() {
    const int scrolled = m_list->verticalScrollBar()->value();
    m_syncingSelection = true;
    m_rows->refresh();
    m_syncingSelection = false;
    syncSelectionFromModel();
    m_list->verticalScrollBar()->setValue(scrolled);
}

// The widgets of new rows.
void SidebarView::rowsInserted(int first, int last) {
    using Kind = SidebarRow::Kind;
    for (int index = first; index <= last; ++index) {
        const SidebarRow& row = m_rows->row(index);
        const auto place = [&](QLayout* content, int vertical = 3) {
            QWidget* widget = rowWidget(content, this, vertical);
            m_list->setIndexWidget(m_rows->index(index), widget);
            return widget;
        };
        switch (row.kind) {
        case Kind::section: {
            QFont font = Theme::textFont(Theme::TextStyle::subheadline, this);
            font.setWeight(QFont::DemiBold);
            auto* content = new QHBoxLayout;
            content->addWidget(TextLabel::plain(row.text, font, Theme::secondaryText(), this));
            place(content, 6);
            break;
        }
        case Kind::empty: {
            auto* content = new QHBoxLayout;
            auto* label =
                TextLabel::plain(row.text, Theme::textFont(Theme::TextStyle::callout, this),
                                 Theme::secondaryText(), this);
            label->setWordWrap(true);
            content->addWidget(label);
            place(content);
            break;
        }
        case Kind::console: {
            X32Console* console = m_model.console(row.console);
            if (!console) break;
            auto* content = new QHBoxLayout;
            auto* consoleRow = new ConsoleRow(*console, this);
            content->addWidget(consoleRow);
            place(content, 0);
            // A screen reader reads the list's items, not the widgets shown on them. The row
            // outlives its item by a turn of the event loop when its row is removed.
            const QPersistentModelIndex at(m_rows->index(index));
            const auto describe = [rows = m_rows, at, consoleRow] {
                if (!at.isValid()) return;
                rows->setData(at, consoleRow->accessibleName(), Qt::AccessibleTextRole);
                rows->setData(at, consoleRow->accessibleDescription(),
                              Qt::AccessibleDescriptionRole);
            };
            describe();
            connect(consoleRow, &ConsoleRow::refreshed, consoleRow, describe);
            break;
        }
        case Kind::found: {
            const DiscoveredConsole found = row.found;
            auto* content = new QHBoxLayout;
            content->setSpacing(8);
            auto* texts = new QVBoxLayout;
            texts->setSpacing(1);
            QFont nameFont = Theme::textFont(Theme::TextStyle::body, this);
            nameFont.setWeight(QFont::Medium);
            // The row is as wide as it asks to be: the texts ask for none of it, as in a
            // console's row, and take what the "Add" button leaves.
            for (ElidedLabel* label :
                 {TextLabel::elided(row.text, nameFont, palette().windowText().color(), this),
                  TextLabel::elided(foundDetail(found),
                                    Theme::textFont(Theme::TextStyle::caption, this),
                                    Theme::secondaryText(), this)}) {
                label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
                texts->addWidget(label);
            }
            content->addLayout(texts, 1);
            auto* addButton = new QPushButton(QStringLiteral("Add"), this);
            addButton->setObjectName(QStringLiteral("addFound"));
            addButton->setAutoDefault(false);
            addButton->setFont(Theme::textFont(Theme::TextStyle::caption, this));
            connect(addButton, &QPushButton::clicked, this, [this, found] { addFound(found); });
            content->addWidget(addButton, 0, Qt::AlignVCenter);
            place(content);
            break;
        }
        case Kind::scanning: {
            auto* content = new QHBoxLayout;
            content->setSpacing(6);
            content->addWidget(new ProgressSpinner(12, this), 0, Qt::AlignVCenter);
            content->addWidget(TextLabel::plain(row.text,
                                                Theme::textFont(Theme::TextStyle::body, this),
                                                Theme::secondaryText(), this));
            content->addStretch(1);
            place(content);
            break;
        }
        case Kind::scanError: {
            auto* content = new QHBoxLayout;
            auto* label = TextLabel::plain(
                row.text, Theme::textFont(Theme::TextStyle::caption, this), Theme::orange(), this);
            label->setObjectName(QStringLiteral("scanError"));
            label->setWordWrap(true);
            content->addWidget(label);
            place(content);
            break;
        }
        case Kind::nothingNew: {
            auto* content = new QHBoxLayout;
            content->addWidget(TextLabel::plain(row.text,
                                                Theme::textFont(Theme::TextStyle::caption, this),
                                                Theme::secondaryText(), this));
            place(content);
            break;
        }
        case Kind::linkSummary: {
            auto* content = new QHBoxLayout;
            content->setSpacing(4);
            content->addWidget(
                new SymbolLabel(QStringLiteral("link"), Theme::link(), symbolPixels, this), 0,
                Qt::AlignVCenter);
            content->addWidget(TextLabel::plain(row.text,
                                                Theme::textFont(Theme::TextStyle::caption, this),
                                                Theme::link(), this),
                               0, Qt::AlignVCenter);
            content->addStretch(1);
            QWidget* widget = place(content);
            widget->setObjectName(QStringLiteral("linkSummary"));
            widget->setToolTip(linkHelp);
            break;
        }
        }
    }
}

void SidebarView::syncSelectionFromModel() {
    m_syncingSelection = true;
    const QModelIndex index = m_model.selection() ? indexOf(*m_model.selection()) : QModelIndex();
    if (index.isValid()) {
        m_list->setCurrentIndex(index);
        m_list->selectionModel()->select(index, QItemSelectionModel::Select);
    } else {
        m_list->clearSelection();
    }
    m_syncingSelection = false;
}

void SidebarView::listSelectionChanged() {
    if (m_syncingSelection) return;
    const QModelIndexList selected = m_list->selectionModel()->selectedIndexes();
    std::optional<QUuid> id;
    if (!selected.isEmpty()) id = selected.first().data(SidebarListModel::consoleIdRole).toUuid();
    if (id != m_model.selection()) m_model.setSelection(id);
}

void SidebarView::addFound(const DiscoveredConsole& found) {
    m_model.addConsole(SidebarListModel::foundName(found), found.ip, found.port, true);
}

void SidebarView::scan() {
    m_model.discovery().scan();
}

} // namespace x32::ui

#include "SidebarView.moc"
