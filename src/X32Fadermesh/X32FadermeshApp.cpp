#include "X32Fadermesh/X32FadermeshApp.h"

#include "BuildSettings.h"
#include "X32Fadermesh/Updater.h"
#include "X32Kit/console/X32Discovery.h"
#include "X32UI/controls/Accessibility.h"
#include "X32UI/controls/DarkAppearance.h"
#include "X32UI/models/AppModel.h"
#include "X32UI/views/ConsoleWindowView.h"
#include "X32UI/views/RootView.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QKeySequence>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QSettings>
#include <QThread>
#include <QWidget>

namespace x32 {

void X32FadermeshApp::describeApplication() {
    // Settings live in ~/.config/x32-fadermesh/x32-fadermesh.conf on Linux; the desktop shows the
    // display name and matches the windows to the installed desktop file by its name.
    QCoreApplication::setOrganizationName(QStringLiteral("x32-fadermesh"));
    QCoreApplication::setOrganizationDomain(QStringLiteral("x32fadermesh.github.io"));
    QCoreApplication::setApplicationName(QStringLiteral("x32-fadermesh"));
    QCoreApplication::setApplicationVersion(QString::fromUtf8(build::version));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("X32 Fadermesh"));
    QGuiApplication::setDesktopFileName(desktopFileName());
}

QString X32FadermeshApp::settingsFolder() {
    return QFileInfo(QSettings().fileName()).absolutePath();
}

QIcon X32FadermeshApp::icon() {
    QIcon icon;
    for (int size : {16, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/icons/x32-fadermesh-%1.png").arg(size), QSize(size, size));
    return icon;
}

QString X32FadermeshApp::aboutText(const QString& version) {
    QFile notice(QStringLiteral(":/fonts/NOTICE"));
    notice.open(QIODevice::ReadOnly);
    return QStringLiteral("X32 Fadermesh ") + version + QStringLiteral("\n\n") +
           QString::fromUtf8(notice.readAll()).trimmed();
}

X32FadermeshApp::X32FadermeshApp(Updater& updater, QObject* parent)
    : QObject(parent)
    , m_updater(updater) {
    Q_ASSERT(QThread::currentThread() == qApp->thread());
    ui::applyDarkAppearance(*qApp);
    QGuiApplication::setWindowIcon(icon());
    ui::installAccessibleInterfaces();
    // Loads the saved consoles, connects the auto-connect ones and ends parties at quit.
    m_model = std::make_unique<ui::AppModel>(true);
    createActions();
    auto* root = new ui::RootView(*m_model);
    root->setOpenWindow([this](const QUuid& id) { openConsoleWindow(id); });
    m_mainWindow = makeWindow(QStringLiteral("X32 Fadermesh"), root, mainDefaultSize);
    m_mainWindow->setObjectName(QStringLiteral("main"));
    connect(m_model.get(), &ui::AppModel::saveFailed, this, &X32FadermeshApp::showSaveFailed);
}

X32FadermeshApp::~X32FadermeshApp() {
    for (const QPointer<QMainWindow>& window : std::as_const(m_consoleWindows))
        delete window.data();
}

void X32FadermeshApp::start() {
    QGuiApplication::setQuitOnLastWindowClosed(true);
    m_mainWindow->show();
    m_updater.checkInBackground();
}

QMainWindow* X32FadermeshApp::openConsoleWindow(const QUuid& id) {
    if (QMainWindow* open = consoleWindow(id)) {
        open->show();
        open->raise();
        open->activateWindow();
        return open;
    }
    auto* content = new ui::ConsoleWindowView(*m_model, id);
    std::unique_ptr<QMainWindow> window = makeWindow(content->title(), content, consoleDefaultSize);
    connect(content, &ui::ConsoleWindowView::titleChanged, window.get(), &QWidget::setWindowTitle);
    window->setAttribute(Qt::WA_DeleteOnClose);
    QMainWindow* shown = window.release();
    m_consoleWindows.insert(id, shown);
    connect(shown, &QObject::destroyed, this, [this, id] { m_consoleWindows.remove(id); });
    shown->show();
    return shown;
}

QMainWindow* X32FadermeshApp::consoleWindow(const QUuid& id) const {
    return m_consoleWindows.value(id).data();
}

void X32FadermeshApp::addConsole() {
    m_model->setShowAddSheet(true);
}

void X32FadermeshApp::scanNetwork() {
    // Ignored by the scanner while a scan runs.
    m_model->discovery().scan(3.0, X32::defaultPort, {});
}

void X32FadermeshApp::connectAll() {
    m_model->connectAll();
}

void X32FadermeshApp::disconnectAll() {
    m_model->disconnectAll();
}

void X32FadermeshApp::checkForUpdates() {
    m_updater.check(true);
}

void X32FadermeshApp::showMainWindow() {
    m_mainWindow->setWindowState(m_mainWindow->windowState() & ~Qt::WindowMinimized);
    m_mainWindow->show();
    m_mainWindow->raise();
    m_mainWindow->activateWindow();
}

void X32FadermeshApp::createActions() {
    const auto action = [this](const QString& text, void (X32FadermeshApp::*command)()) {
        auto* created = new QAction(text, this);
        connect(created, &QAction::triggered, this, command);
        return created;
    };
    m_addConsole = action(QStringLiteral("Add Console…"), &X32FadermeshApp::addConsole);
    m_addConsole->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
    m_scanNetwork = action(QStringLiteral("Scan Network"), &X32FadermeshApp::scanNetwork);
    m_scanNetwork->setShortcut(QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_R));
    m_quit = new QAction(QStringLiteral("Quit"), this);
    m_quit->setShortcut(QKeySequence::Quit);
    m_quit->setMenuRole(QAction::QuitRole);
    connect(m_quit, &QAction::triggered, qApp, &QCoreApplication::quit, Qt::QueuedConnection);

    m_connectAll = action(QStringLiteral("Connect All"), &X32FadermeshApp::connectAll);
    m_disconnectAll = action(QStringLiteral("Disconnect All"), &X32FadermeshApp::disconnectAll);

    m_about = action(QStringLiteral("About X32 Fadermesh"), &X32FadermeshApp::showAbout);
    m_about->setMenuRole(QAction::AboutRole);
    m_checkForUpdates =
        action(QStringLiteral("Check for Updates…"), &X32FadermeshApp::checkForUpdates);
    // Goes to the application menu where the platform has one, next to About.
    m_checkForUpdates->setMenuRole(QAction::ApplicationSpecificRole);
    m_checkForUpdates->setEnabled(m_updater.isConfigured());

    // Closing the main window while a console window stays open must leave a way back to it.
    m_showMainWindow = action(QStringLiteral("X32 Fadermesh"), &X32FadermeshApp::showMainWindow);
}

void X32FadermeshApp::installMenus(QMainWindow& window) {
    QMenuBar* bar = window.menuBar();
    QMenu* file = bar->addMenu(QStringLiteral("&File"));
    file->addAction(m_addConsole);
    file->addAction(m_scanNetwork);
    file->addSeparator();
    file->addAction(m_quit);
    QMenu* consoles = bar->addMenu(QStringLiteral("&Consoles"));
    consoles->addAction(m_connectAll);
    consoles->addAction(m_disconnectAll);
    QMenu* windows = bar->addMenu(QStringLiteral("&Window"));
    windows->addAction(m_showMainWindow);
    QMenu* help = bar->addMenu(QStringLiteral("&Help"));
    help->addAction(m_about);
    help->addAction(m_checkForUpdates);
    // Shortcuts stay live where the menu bar is exported to the desktop instead of drawn.
    window.addActions({m_addConsole, m_scanNetwork, m_quit});
}

std::unique_ptr<QMainWindow> X32FadermeshApp::makeWindow(const QString& title, QWidget* content,
                                                         QSize defaultSize) {
    auto window = std::make_unique<QMainWindow>();
    window->setWindowTitle(title);
    window->setCentralWidget(content);
    installMenus(*window);
    window->resize(defaultSize);
    // A window opens with the keyboard on nothing, not on the first control Qt would pick (a
    // list, the Link switch): Return then presses the one default button on screen, such as an
    // offline console's Connect, and Tab still reaches every control.
    window->setFocus();
    return window;
}

void X32FadermeshApp::showSaveFailed() {
    // Not modal to the application: the show goes on; the model announces this once.
    auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("X32 Fadermesh"),
                                QStringLiteral("Couldn't save the console list"), QMessageBox::Ok,
                                m_mainWindow.get());
    box->setObjectName(QStringLiteral("saveFailedAlert"));
    box->setTextFormat(Qt::PlainText);
    box->setInformativeText(
        QStringLiteral("The settings file \"%1\" could not be written. Consoles added or changed "
                       "from now on are lost when X32 Fadermesh quits.")
            .arg(ui::SavedConsoleList::fileName()));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

void X32FadermeshApp::showAbout() {
    QMessageBox::about(QApplication::activeWindow(), QStringLiteral("About X32 Fadermesh"),
                       aboutText(m_updater.current()));
}

} // namespace x32
