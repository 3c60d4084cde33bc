#include "X32UI/views/OpenWindowButton.h"

namespace x32::ui {

OpenWindowButton::OpenWindowButton(const QUuid& id, OpenWindow openWindow, QObject* parent)
    : QAction(QStringLiteral("Open in New Window"), parent)
    , m_id(id)
    , m_openWindow(std::move(openWindow)) {
    connect(this, &QAction::triggered, this, [this] {
        if (m_openWindow) m_openWindow(m_id);
    });
}

} // namespace x32::ui
