#pragma once

#include <QAction>
#include <QUuid>

#include <functional>

namespace x32::ui {

// "Open in New Window" for one console: asks the application to open that console's window, or to
// bring it forward when it is open already.
class OpenWindowButton : public QAction {
    Q_OBJECT

public:
    using OpenWindow = std::function<void(const QUuid&)>;

    OpenWindowButton(const QUuid& id, OpenWindow openWindow, QObject* parent = nullptr);

    const QUuid& id() const { return m_id; }

private:
    QUuid m_id;
    OpenWindow m_openWindow;
};

} // namespace x32::ui
