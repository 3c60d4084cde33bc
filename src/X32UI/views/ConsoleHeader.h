#pragma once

#include "X32UI/controls/ElidedLabel.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;
class QToolButton;

namespace x32 {
class X32Console;
}

namespace x32::ui {

class AppModel;
class Swatch;

// The bar at the top of the mixer screen: the console's connection state, name and details, a
// send-error notice, the Link switch, Connect or Disconnect, Refresh and, when asked for, the
// button that opens the console in its own window. It holds no state: it shows the console and
// calls its commands.
class ConsoleHeader : public QWidget {
    Q_OBJECT
public:
    static constexpr int noticeWidth = 420;

    // `model` may be null; Connect and Disconnect then set the console's auto-connect flag
    // themselves, as the model would.
    ConsoleHeader(X32Console& console, bool showPopOut, std::function<void()> popOut,
                  AppModel* model = nullptr, QWidget* parent = nullptr);

    // The visible items of the details line, in order ("127.0.0.1", "·", "X32 4.06", …).
    QStringList detailsLine() const;
    QLabel* stateLabel() const { return m_state; }
    QLabel* syncingLabel() const { return m_syncing; }
    QWidget* errorNotice() const { return m_notice; }
    QLabel* errorText() const { return m_noticeText; }
    QPushButton* linkSwitch() const { return m_link; }
    QPushButton* connectButton() const { return m_connect; }
    QToolButton* refreshButton() const { return m_refresh; }
    QToolButton* popOutButton() const { return m_popOut; }
    QColor statusDotColor() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void showNames();
    void showState();
    void showError();
    void showLink();
    void toggleConnection();

    X32Console& m_console;
    QPointer<AppModel> m_model;
    std::function<void()> m_popOutAction;
    Swatch* m_dot;
    ElidedLabel* m_name;
    QWidget* m_details;
    ElidedLabel* m_endpoint;
    QLabel* m_modelDot;
    ElidedLabel* m_modelText;
    QLabel* m_nameDot;
    ElidedLabel* m_consoleName;
    QLabel* m_stateDot;
    ElidedLabel* m_state;
    QLabel* m_syncing;
    QWidget* m_notice;
    QLabel* m_noticeText;
    QPushButton* m_link;
    QPushButton* m_connect;
    QToolButton* m_refresh;
    QToolButton* m_popOut = nullptr;
};

} // namespace x32::ui
