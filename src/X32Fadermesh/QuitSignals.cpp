#include "X32Fadermesh/QuitSignals.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QThread>

#include <cerrno>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace x32 {

namespace {

constexpr int quitSignals[] = {SIGTERM, SIGINT, SIGHUP};

// The socket pair: the handler writes into [0], the event loop reads [1]. Plain ints, as the
// handler may touch nothing else.
int gSockets[2] = {-1, -1};

extern "C" void onSignal(int signal) {
    const int saved = errno;
    const unsigned char number = static_cast<unsigned char>(signal);
    // Non-blocking: with the pair's buffer full a quit is on its way already.
    [[maybe_unused]] const ssize_t written = ::write(gSockets[0], &number, 1);
    errno = saved;
}

} // namespace

QuitSignals::QuitSignals(QObject* parent)
    : QObject(parent) {
    Q_ASSERT(QThread::currentThread() == QCoreApplication::instance()->thread());
    Q_ASSERT(gSockets[0] < 0);
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, gSockets) != 0) {
        gSockets[0] = gSockets[1] = -1;
        return;
    }
    m_notifier = new QSocketNotifier(gSockets[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &QuitSignals::readSignals);

    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    // A system call the signal lands in goes on rather than failing with EINTR somewhere in Qt.
    action.sa_flags = SA_RESTART;
    for (int signal : quitSignals)
        ::sigaction(signal, &action, nullptr);
}

QuitSignals::~QuitSignals() {
    if (!m_notifier) return;
    for (int signal : quitSignals)
        ::signal(signal, SIG_DFL);
    delete m_notifier;
    m_notifier = nullptr;
    for (int& fd : gSockets) {
        ::close(fd);
        fd = -1;
    }
}

void QuitSignals::readSignals() {
    unsigned char number = 0;
    bool any = false;
    while (::read(gSockets[1], &number, 1) == 1)
        any = true;
    // Queued like the menu's Quit: whatever is being delivered now finishes first.
    if (any)
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [] { QCoreApplication::quit(); }, Qt::QueuedConnection);
}

} // namespace x32
