#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QUuid>

#include <memory>

class QAction;
class QMainWindow;
class QWidget;

namespace x32 {

class Updater;
namespace ui {
class AppModel;
}

// The application as the desktop sees it: the main window, one window per console (at most one
// for each console identifier), and the menu commands, which are the same in every window.
// Quits when its last window closes. Lives on the main thread.
class X32FadermeshApp : public QObject {
    Q_OBJECT

public:
    static constexpr QSize mainMinimumSize{1000, 600};
    static constexpr QSize mainDefaultSize{1500, 860};
    static constexpr QSize consoleMinimumSize{760, 520};
    static constexpr QSize consoleDefaultSize{1300, 780};

    // Names the application and its version for the desktop and for its settings; called before
    // the QApplication is made.
    static void describeApplication();
    // The folder of the settings file (one instance runs per folder); needs describeApplication().
    static QString settingsFolder();
    // The name of the installed desktop file, without ".desktop".
    static QString desktopFileName() {
        return QStringLiteral("io.github.x32fadermesh.x32fadermesh");
    }

    // Needs a QApplication; gives it the dark look. The updater must outlive this object.
    explicit X32FadermeshApp(Updater& updater, QObject* parent = nullptr);
    ~X32FadermeshApp() override;

    // Launching has finished: shows the main window and schedules the background update check.
    void start();

    QMainWindow* mainWindow() const { return m_mainWindow.get(); }
    // Opens the window of a console, or brings its open window to the front.
    QMainWindow* openConsoleWindow(const QUuid& id);
    // The open window of a console, or null.
    QMainWindow* consoleWindow(const QUuid& id) const;

    // The one application model, shared by every window; made with the application.
    ui::AppModel& model() const { return *m_model; }

    // Menu commands. "Add Console…" asks the main window for its add-console sheet.
    void addConsole();
    void scanNetwork();
    void connectAll();
    void disconnectAll();
    void checkForUpdates();
    // The Window menu's entry: shows the main window again, also after it was closed.
    void showMainWindow();

private:
    void createActions();
    void installMenus(QMainWindow& window);
    std::unique_ptr<QMainWindow> makeWindow(const QString& title, QWidget* content,
                                            QSize contentMinimum, QSize defaultSize);
    void showAbout();

    // main thread only
    Updater& m_updater;
    std::unique_ptr<ui::AppModel> m_model;
    QAction* m_addConsole = nullptr;
    QAction* m_scanNetwork = nullptr;
    QAction* m_quit = nullptr;
    QAction* m_connectAll = nullptr;
    QAction* m_disconnectAll = nullptr;
    QAction* m_about = nullptr;
    QAction* m_checkForUpdates = nullptr;
    QAction* m_showMainWindow = nullptr;
    std::unique_ptr<QMainWindow> m_mainWindow;
    // Closed console windows delete themselves and drop out of here.
    QHash<QUuid, QPointer<QMainWindow>> m_consoleWindows;
};

} // namespace x32
