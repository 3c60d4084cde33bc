#include "X32UI/views/SidebarView.h"

#include "X32Kit/console/X32Console.h"
#include "X32Kit/console/X32Discovery.h"
#include "X32UI/controls/ProgressSpinner.h"
#include "X32UI/controls/Symbols.h"
#include "X32UI/controls/Theme.h"
#include "X32UI/models/AppModel.h"
#include "X32UI/views/ConsoleEditor.h"
#include "X32UI/views/ConsoleRow.h"
#include "X32UI/views/OpenWindowButton.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPersistentModelIndex>
#include <QPushButton>
#include <QScrollBar>
#include <QStyleOptionMenuItem>
#include <QVBoxLayout>

namespace x32::ui {

namespace {

constexpr int kRowInset = 10;
constexpr int kBarPadding = 10;
constexpr int kSymbolPixels = 14;

// The console a row stands for, and the text a reader of the list is given for each row.
constexpr int kConsoleIdRole = Qt::UserRole + 1;
constexpr int kShownTextRole = Qt::UserRole + 2;

const QString kLinkHelp = QStringLiteral(
    "Every fader, mute, solo, pan, mute-group and scene change you make on one linked console is "
    "sent to all linked consoles.");

QLabel* makeLabel(const QString& text, Theme::TextStyle style, const QColor& color,
                  QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(Theme::textFont(style, parent));
    Theme::setTextColor(label, color);
    return label;
}

// A row's content with the list's insets around it.
QWidget* rowWidget(QLayout* content, QWidget* parent, int vertical = 3) {
    auto* widget = new QWidget(parent);
    content->setContentsMargins(kRowInset, vertical, kRowInset, vertical);
    widget->setLayout(content);
    return widget;
}

// The list's clicks never swap the mixer screen by accident: a right click opens the row's menu
// without selecting the row, and a click on a title, a status line, a found console or the space
// below the rows leaves the selection as it is. A left click on a row selects it, and with Ctrl
// on the selected row clears it, as in any list.
class ConsoleList : public QListWidget {
public:
    using QListWidget::QListWidget;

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
        return QListWidget::selectionCommand(index, event);
    }
};

// A row's menu, its destructive item drawn in red like every destructive button.
class RowMenu : public QMenu {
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

QString foundName(const DiscoveredConsole& found) {
    return found.name.isEmpty() ? found.ip : found.name;
}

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

    m_list = new ConsoleList(this);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    layout->addWidget(m_list, 1);

    // The bar stays below the list; the list scrolls above it.
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(kBarPadding, kBarPadding, kBarPadding, kBarPadding);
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
    connect(&discovery, &X32Discovery::isScanningChanged, this, [this] {
        const bool scanning = m_model.discovery().isScanning();
        m_scan->setEnabled(!scanning);
        m_nothingNewFound = !scanning && newResults(m_model).isEmpty();
    });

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
    connect(m_list, &QListWidget::itemSelectionChanged, this, &SidebarView::listSelectionChanged);
    connect(m_list, &QListWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        QListWidgetItem* item = m_list->itemAt(pos);
        if (!item) return;
        X32Console* console = m_model.console(item->data(kConsoleIdRole).toUuid());
        if (!console) return;
        QMenu* menu = contextMenu(*console, this);
        menu->exec(m_list->viewport()->mapToGlobal(pos));
        delete menu;
    });

    rebuild();
}

QList<DiscoveredConsole> SidebarView::newResults(const AppModel& model) {
    QList<DiscoveredConsole> fresh;
    for (const DiscoveredConsole& found : model.discovery().results())
        if (!model.isKnown(found)) fresh.append(found);
    return fresh;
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
    box->setText(QStringLiteral("Remove ") + console.displayName() + QStringLiteral("?"));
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
        X32Console* console = m_confirmRemove.data();
        m_confirmRemove = nullptr;
        if (clicked == remove && console) m_model.remove(*console);
    });
    connect(box, &QDialog::finished, this, [this] { m_confirmRemove = nullptr; });
    box->open();
}

QStringList SidebarView::shownTexts() const {
    QStringList texts;
    for (int row = 0; row < m_list->count(); ++row) {
        QListWidgetItem* item = m_list->item(row);
        // A console's name as its row shows it now, renames included.
        const QWidget* widget = m_list->itemWidget(item);
        const auto* consoleRow = widget ? widget->findChild<const ConsoleRow*>() : nullptr;
        texts << (consoleRow ? consoleRow->name() : item->data(kShownTextRole).toString());
    }
    return texts;
}

QListWidgetItem* SidebarView::itemOf(const QUuid& id) const {
    for (int row = 0; row < m_list->count(); ++row)
        if (m_list->item(row)->data(kConsoleIdRole).toUuid() == id) return m_list->item(row);
    return nullptr;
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

QStringList SidebarView::wantedKeys() const {
    QStringList keys{QStringLiteral("section:Consoles")};
    const QList<X32Console*> consoles = m_model.consoles();
    if (consoles.isEmpty()) keys << QStringLiteral("empty");
    for (const X32Console* console : consoles)
        keys << QStringLiteral("console:") + console->id().toString();

    const X32Discovery& discovery = m_model.discovery();
    const QList<DiscoveredConsole> fresh = newResults(m_model);
    if (discovery.isScanning() || discovery.lastError() || !fresh.isEmpty() || m_nothingNewFound) {
        keys << QStringLiteral("section:Found on Network");
        for (const DiscoveredConsole& found : fresh)
            keys << QStringList{QStringLiteral("found:") + found.id(), found.name, found.model,
                                found.firmware}
                        .join(QLatin1Char('\t'));
        if (discovery.isScanning())
            keys << QStringLiteral("status:scanning");
        else if (discovery.lastError())
            keys << QStringLiteral("status:error:") + *discovery.lastError();
        else if (fresh.isEmpty())
            keys << QStringLiteral("status:none");
    }
    if (const int linked = m_model.linkedCount(); linked > 0)
        keys << QStringLiteral("section:Link") << QStringLiteral("link:") + QString::number(linked);
    return keys;
}

void SidebarView::rebuild() {
    // A result offered since the scan (one it found, or one that became new when a saved console
    // moved away from its address) means the scan did find something.
    if (!newResults(m_model).isEmpty()) m_nothingNewFound = false;
    const QStringList keys = wantedKeys();
    if (keys == m_keys) return;
    m_keys = keys;

    const int scrolled = m_list->verticalScrollBar()->value();
    m_syncingSelection = true;
    m_list->clear();
    const QList<DiscoveredConsole> fresh = newResults(m_model);
    qsizetype nextFound = 0;

    const auto add = [this](QWidget* widget, const QString& shown, Qt::ItemFlags flags) {
        auto* item = new QListWidgetItem(m_list);
        item->setFlags(flags);
        item->setData(kShownTextRole, shown);
        item->setSizeHint(widget->sizeHint());
        m_list->setItemWidget(item, widget);
        return item;
    };
    const auto section = [&](const QString& title) {
        QFont font = Theme::textFont(Theme::TextStyle::subheadline, this);
        font.setWeight(QFont::DemiBold);
        auto* label = makeLabel(title, Theme::TextStyle::subheadline, Theme::secondaryText(), this);
        label->setFont(font);
        auto* content = new QHBoxLayout;
        content->addWidget(label);
        add(rowWidget(content, this, 6), title, Qt::NoItemFlags);
    };

    for (const QString& key : keys) {
        if (key.startsWith(QLatin1String("section:"))) {
            section(key.mid(8));
        } else if (key == QLatin1String("empty")) {
            const QString text = QStringLiteral("None yet — scan or add by IP.");
            auto* content = new QHBoxLayout;
            auto* label = makeLabel(text, Theme::TextStyle::callout, Theme::secondaryText(), this);
            label->setWordWrap(true);
            content->addWidget(label);
            add(rowWidget(content, this), text, Qt::NoItemFlags);
        } else if (key.startsWith(QLatin1String("console:"))) {
            X32Console* console = m_model.console(QUuid(key.mid(8)));
            if (!console) continue;
            auto* row = new ConsoleRow(*console, this);
            auto* content = new QHBoxLayout;
            content->addWidget(row);
            QListWidgetItem* item = add(rowWidget(content, this, 0), QString(),
                                        Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            item->setData(kConsoleIdRole, console->id());
            // A screen reader reads the list's items, not the widgets shown on them. The row
            // outlives its item by a turn of the event loop when the list is rebuilt.
            const QPersistentModelIndex index(m_list->model()->index(m_list->row(item), 0));
            const auto describe = [model = m_list->model(), index, row] {
                if (!index.isValid()) return;
                model->setData(index, row->accessibleName(), Qt::AccessibleTextRole);
                model->setData(index, row->accessibleDescription(), Qt::AccessibleDescriptionRole);
            };
            describe();
            connect(row, &ConsoleRow::refreshed, row, describe);
        } else if (key.startsWith(QLatin1String("found:"))) {
            const DiscoveredConsole found = fresh.value(nextFound++);
            auto* content = new QHBoxLayout;
            content->setSpacing(8);
            auto* texts = new QVBoxLayout;
            texts->setSpacing(1);
            QFont nameFont = Theme::textFont(Theme::TextStyle::body, this);
            nameFont.setWeight(QFont::Medium);
            auto* name = makeLabel(foundName(found), Theme::TextStyle::body,
                                   palette().windowText().color(), this);
            name->setFont(nameFont);
            texts->addWidget(name);
            texts->addWidget(makeLabel(foundDetail(found), Theme::TextStyle::caption,
                                       Theme::secondaryText(), this));
            content->addLayout(texts, 1);
            auto* addButton = new QPushButton(QStringLiteral("Add"), this);
            addButton->setObjectName(QStringLiteral("addFound"));
            addButton->setAutoDefault(false);
            addButton->setFont(Theme::textFont(Theme::TextStyle::caption, this));
            connect(addButton, &QPushButton::clicked, this, [this, found] { addFound(found); });
            content->addWidget(addButton, 0, Qt::AlignVCenter);
            add(rowWidget(content, this), foundName(found), Qt::NoItemFlags);
        } else if (key == QLatin1String("status:scanning")) {
            const QString text = QStringLiteral("Scanning…");
            auto* content = new QHBoxLayout;
            content->setSpacing(6);
            content->addWidget(new ProgressSpinner(12, this), 0, Qt::AlignVCenter);
            content->addWidget(
                makeLabel(text, Theme::TextStyle::body, Theme::secondaryText(), this));
            content->addStretch(1);
            add(rowWidget(content, this), text, Qt::NoItemFlags);
        } else if (key.startsWith(QLatin1String("status:error:"))) {
            const QString text = key.mid(13);
            auto* content = new QHBoxLayout;
            auto* label = makeLabel(text, Theme::TextStyle::caption, Theme::orange(), this);
            label->setObjectName(QStringLiteral("scanError"));
            label->setWordWrap(true);
            content->addWidget(label);
            add(rowWidget(content, this), text, Qt::NoItemFlags);
        } else if (key == QLatin1String("status:none")) {
            const QString text = QStringLiteral("No new consoles found.");
            auto* content = new QHBoxLayout;
            content->addWidget(
                makeLabel(text, Theme::TextStyle::caption, Theme::secondaryText(), this));
            add(rowWidget(content, this), text, Qt::NoItemFlags);
        } else if (key.startsWith(QLatin1String("link:"))) {
            const QString text = key.mid(5) + QStringLiteral(" consoles move together");
            auto* content = new QHBoxLayout;
            content->setSpacing(4);
            auto* symbol = new QLabel(Symbols::glyph(QStringLiteral("link")), this);
            symbol->setFont(Symbols::font(kSymbolPixels, this));
            Theme::setTextColor(symbol, Theme::link());
            content->addWidget(symbol, 0, Qt::AlignVCenter);
            content->addWidget(makeLabel(text, Theme::TextStyle::caption, Theme::link(), this), 0,
                               Qt::AlignVCenter);
            content->addStretch(1);
            QWidget* widget = rowWidget(content, this);
            widget->setObjectName(QStringLiteral("linkSummary"));
            widget->setToolTip(kLinkHelp);
            add(widget, text, Qt::NoItemFlags);
        }
    }
    m_syncingSelection = false;
    syncSelectionFromModel();
    m_list->verticalScrollBar()->setValue(scrolled);
}

void SidebarView::syncSelectionFromModel() {
    m_syncingSelection = true;
    QListWidgetItem* item = m_model.selection() ? itemOf(*m_model.selection()) : nullptr;
    if (item) {
        m_list->setCurrentItem(item);
        item->setSelected(true);
    } else {
        m_list->clearSelection();
    }
    m_syncingSelection = false;
}

void SidebarView::listSelectionChanged() {
    if (m_syncingSelection) return;
    const QList<QListWidgetItem*> selected = m_list->selectedItems();
    std::optional<QUuid> id;
    if (!selected.isEmpty()) id = selected.first()->data(kConsoleIdRole).toUuid();
    if (id != m_model.selection()) m_model.setSelection(id);
}

void SidebarView::addFound(const DiscoveredConsole& found) {
    m_model.addConsole(foundName(found), found.ip, found.port, true);
}

void SidebarView::scan() {
    m_model.discovery().scan();
}

} // namespace x32::ui
