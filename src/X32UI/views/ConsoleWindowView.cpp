#include "X32UI/views/ConsoleWindowView.h"

#include "X32Kit/console/X32Console.h"
#include "X32UI/controls/Theme.h"
#include "X32UI/models/AppModel.h"
#include "X32UI/views/ConsoleView.h"

#include <QLabel>
#include <QVBoxLayout>

namespace x32::ui {

ConsoleWindowView::ConsoleWindowView(AppModel& model, std::optional<QUuid> id, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_id(std::move(id))
    , m_title(QStringLiteral("Console")) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    X32Console* console = m_model.console(m_id);
    if (!console) {
        showRemoved();
        return;
    }
    m_mixer = new ConsoleView(*console, false, &m_model, this);
    layout->addWidget(m_mixer);
    m_title = console->displayName();
    // The model announces renames with its debounced save; the console's own signal is sooner.
    connect(&m_model, &AppModel::changed, this, &ConsoleWindowView::follow);
    connect(console, &X32Console::displayNameChanged, this, &ConsoleWindowView::follow);
    // The mixer screen goes before its console does.
    connect(&m_model, &AppModel::consolesChanged, this, &ConsoleWindowView::follow);
}

QSize ConsoleWindowView::minimumSizeHint() const {
    // An explicit minimum would override the layout's: the control bar's tools must never be cut.
    return QWidget::minimumSizeHint().expandedTo(minimumContent);
}

void ConsoleWindowView::follow() {
    X32Console* console = m_model.console(m_id);
    if (!console) {
        showRemoved();
        return;
    }
    if (console->displayName() == m_title) return;
    m_title = console->displayName();
    emit titleChanged(m_title);
}

void ConsoleWindowView::showRemoved() {
    if (m_removed) return;
    delete m_mixer.data();
    m_removed = new QLabel(QStringLiteral("This console was removed."), this);
    m_removed->setObjectName(QStringLiteral("removed"));
    m_removed->setAlignment(Qt::AlignCenter);
    Theme::setTextColor(m_removed, Theme::secondaryText());
    layout()->addWidget(m_removed);
}

} // namespace x32::ui
