#pragma once

#include <QLockFile>
#include <QObject>
#include <QString>

#include <memory>

class QLocalServer;

namespace x32 {

// One running instance per settings folder: two would each save the console list over the other's
// and talk to the same consoles. The first start holds a lock file in the settings folder and
// listens on a local socket named after that folder; a later start finds the lock taken, asks the
// running instance through the socket to bring its main window forward, and ends.
//
// Main thread only; needs the application object.
class SingleInstance : public QObject {
    Q_OBJECT

public:
    enum class Claim {
        // This is the one instance: the lock is held and the socket listens.
        first,
        // Another instance runs and was asked to come forward.
        handedOver,
        // The lock is taken but nobody answered at the socket (an instance still starting, or
        // one that hangs).
        noAnswer,
        // The settings folder cannot hold a lock file.
        unavailable,
    };

    // `settingsFolder`: the folder of the application's settings file.
    explicit SingleInstance(const QString& settingsFolder, QObject* parent = nullptr);
    ~SingleInstance() override;

    // Takes the lock or hands over to the instance that holds it; waits at most `waitMs` for that
    // instance to answer.
    Claim claim(int waitMs = 5000);

    // The lock file's path and the local socket's name for a settings folder.
    static QString lockPath(const QString& settingsFolder);
    static QString serverName(const QString& settingsFolder);

signals:
    // A later start asked this instance to bring its main window forward.
    void activationRequested();

private:
    bool listen();
    bool askRunningInstance(int waitMs);

    QString m_folder;
    QLockFile m_lock;
    std::unique_ptr<QLocalServer> m_server;
};

} // namespace x32
