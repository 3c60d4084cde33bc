#include "X32UI/views/RootView.h"

#include "X32Kit/console/X32Console.h"
#include "X32UI/models/AppModel.h"
#include "X32UI/views/ConsoleEditor.h"
#include "X32UI/views/ConsoleView.h"
#include "X32UI/views/EmptyStateView.h"
#include "X32UI/views/SidebarView.h"

#include <QSplitter>
#include <QVBoxLayout>

namespace x32::ui {

RootView::RootView(AppModel& model, QWidget* parent)
    : QWidget(parent)
    , m_model(model) {
    setObjectName(QStringLiteral("root"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    m_splitter = new QSplitter(Qt::Horizontal, this);
    m_splitter->setChildrenCollapsible(false);
    m_sidebar = new SidebarView(model, m_splitter);
    m_detailColumn = new QWidget(m_splitter);
    auto* detailLayout = new QVBoxLayout(m_detailColumn);
    detailLayout->setContentsMargins(0, 0, 0, 0);
    m_splitter->addWidget(m_sidebar);
    m_splitter->addWidget(m_detailColumn);
    m_splitter->setStretchFactor(0, 0);
    m_splitter->setStretchFactor(1, 1);
    m_splitter->setSizes({SidebarView::idealColumnWidth, 100000});
    layout->addWidget(m_splitter);

    connect(&m_model, &AppModel::selectionChanged, this, &RootView::updateDetail);
    // A removed console's mixer screen goes before the console itself does.
    connect(&m_model, &AppModel::consolesChanged, this, &RootView::updateDetail);
    connect(&m_model, &AppModel::showAddSheetChanged, this, &RootView::syncAddSheet);
    updateDetail();
}

RootView::~RootView() = default;

QSize RootView::minimumSizeHint() const {
    // An explicit minimum would override the layout's, which holds the sidebar's least width and
    // the control bar's tools: the divider then could push the sidebar off the window's edge.
    return QWidget::minimumSizeHint().expandedTo(minimumContent);
}

void RootView::setOpenWindow(std::function<void(const QUuid&)> openWindow) {
    m_openWindow = openWindow;
    m_sidebar->openWindow = std::move(openWindow);
}

void RootView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    syncAddSheet();
}

void RootView::updateDetail() {
    X32Console* console = m_model.console(m_model.selection());
    const std::optional<QUuid> wanted =
        console ? std::optional<QUuid>(console->id()) : std::nullopt;
    if (m_detail && wanted == m_shownConsole) return;

    // A fresh mixer screen for every console: nothing of the last one's scroll or panels carries
    // over. Deleted now, while its console is certain to exist.
    delete m_detail.data();
    m_shownConsole = wanted;
    QWidget* detail = nullptr;
    if (console) {
        const QUuid id = console->id();
        auto* mixer = new ConsoleView(*console, true, &m_model, m_detailColumn);
        mixer->popOut = [this, id] {
            if (m_openWindow) m_openWindow(id);
        };
        detail = mixer;
    } else {
        detail = new EmptyStateView(m_model, m_detailColumn);
    }
    m_detail = detail;
    m_detailColumn->layout()->addWidget(detail);
}

void RootView::syncAddSheet() {
    if (!m_model.showAddSheet()) {
        if (m_addSheet) m_addSheet->reject();
        return;
    }
    if (m_addSheet || !isVisible()) return;
    auto* sheet = new ConsoleEditor(m_model, nullptr, this);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    m_addSheet = sheet;
    connect(sheet, &QDialog::finished, this, [this] {
        if (m_model.showAddSheet()) m_model.setShowAddSheet(false);
    });
    sheet->open();
}

} // namespace x32::ui
