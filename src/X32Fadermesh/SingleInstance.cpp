#include "X32Fadermesh/SingleInstance.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>

namespace x32 {

namespace {

// What a later start sends; the running instance answers with the same byte once it has brought
// its window forward.
constexpr char activate = 'A';

} // namespace

SingleInstance::SingleInstance(const QString& settingsFolder, QObject* parent)
    : QObject(parent)
    , m_folder(settingsFolder)
    , m_lock(lockPath(settingsFolder)) {
    // Never stale while this process lives; a dead holder's lock is taken over at once.
    m_lock.setStaleLockTime(0);
}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::lockPath(const QString& settingsFolder) {
    return QDir(settingsFolder).filePath(QStringLiteral("x32-fadermesh.lock"));
}

QString SingleInstance::serverName(const QString& settingsFolder) {
    // Socket names are short (a path of at most 107 bytes): a digest of the folder stands for it.
    const QByteArray digest = QCryptographicHash::hash(QDir(settingsFolder).absolutePath().toUtf8(),
                                                       QCryptographicHash::Sha256);
    return QStringLiteral("x32-fadermesh-") + QString::fromLatin1(digest.toHex().left(24));
}

SingleInstance::Claim SingleInstance::claim(int waitMs) {
    if (!QDir().mkpath(m_folder)) return Claim::unavailable;
    if (m_lock.tryLock(0)) return listen() ? Claim::first : Claim::unavailable;
    if (m_lock.error() != QLockFile::LockFailedError) return Claim::unavailable;
    return askRunningInstance(waitMs) ? Claim::handedOver : Claim::noAnswer;
}

bool SingleInstance::listen() {
    m_server = std::make_unique<QLocalServer>();
    // Only this user may ask; a socket left by an instance that died is ours to replace, since the
    // lock says no other instance runs.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    QLocalServer::removeServer(serverName(m_folder));
    if (!m_server->listen(serverName(m_folder))) return false;
    connect(m_server.get(), &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = m_server->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                if (!socket->readAll().contains(activate)) return;
                emit activationRequested();
                socket->write(&activate, 1);
                socket->disconnectFromServer();
            });
        }
    });
    return true;
}

bool SingleInstance::askRunningInstance(int waitMs) {
    const QDeadlineTimer deadline(waitMs);
    // The running instance may hold the lock a moment before it listens: try again until the
    // deadline.
    while (!deadline.hasExpired()) {
        QLocalSocket socket;
        socket.connectToServer(serverName(m_folder));
        if (socket.waitForConnected(int(std::max<qint64>(1, deadline.remainingTime())))) {
            socket.write(&activate, 1);
            if (!socket.waitForBytesWritten(int(std::max<qint64>(1, deadline.remainingTime()))))
                return false;
            while (socket.bytesAvailable() == 0 &&
                   socket.waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime())))) {
            }
            return socket.readAll().contains(activate);
        }
        QThread::msleep(50);
    }
    return false;
}

} // namespace x32
