#pragma once

#include <QHash>
#include <QIcon>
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
    static constexpr QSize mainDefaultSize{1500, 860};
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

    // The application's icon, built in at several sizes.
    static QIcon icon();
    // The About box's text: name, version, licence and the notice of the built-in symbol font.
    static QString aboutText(const QString& version);

    // Needs a QApplication; gives it the dark look and the icon. The updater must outlive this
    // object.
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
    // The content sets its own minimum (its floor, or what its tools need where that is more).
    std::unique_ptr<QMainWindow> makeWindow(const QString& title, QWidget* content,
                                            QSize defaultSize);
    void showAbout();
    void showSaveFailed();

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
