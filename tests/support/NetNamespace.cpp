#include "support/NetNamespace.h"

#include <QElapsedTimer>

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace x32::test {

namespace {

QString errorText(const char* call, int code) {
    return QString::fromUtf8(call) + QStringLiteral(": ") + QString::fromLocal8Bit(strerror(code));
}

bool writeAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= size_t(n);
    }
    return true;
}

// Forks a child that joins the namespace nsFd and runs body(outFd), exiting with its result.
// Collects what the child writes to outFd; returns the child's exit status, or absent when it
// crashed, could not join, or ran past timeoutMs (then it is killed).
std::optional<int> runForked(int nsFd, const std::function<int(int outFd)>& body,
                             QByteArray* output, int timeoutMs) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return std::nullopt;
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return std::nullopt;
    }
    if (pid == 0) {
        ::close(fds[0]);
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::setns(nsFd, CLONE_NEWNET) != 0) ::_exit(126);
        ::_exit(body(fds[1]));
    }
    ::close(fds[1]);

    QByteArray collected;
    QElapsedTimer timer;
    timer.start();
    bool timedOut = false;
    for (;;) {
        const qint64 left = timeoutMs - timer.elapsed();
        if (left <= 0) {
            timedOut = true;
            break;
        }
        pollfd p{fds[0], POLLIN, 0};
        const int ready = ::poll(&p, 1, int(left));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) continue; // loops back to the deadline check
        char chunk[4096];
        const ssize_t n = ::read(fds[0], chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break; // end of file: the child has exited or closed its end
        collected.append(chunk, n);
    }
    ::close(fds[0]);
    if (timedOut) ::kill(pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (output) *output = collected;
    if (timedOut || !WIFEXITED(status)) return std::nullopt;
    return WEXITSTATUS(status);
}

} // namespace

std::unique_ptr<NetNamespace> NetNamespace::create(QString* whyNot) {
    auto fail = [whyNot](QString reason) {
        if (whyNot) *whyNot = std::move(reason);
        return nullptr;
    };
    int ready[2];
    if (::pipe2(ready, O_CLOEXEC) != 0) return fail(errorText("pipe", errno));
    const pid_t holder = ::fork();
    if (holder < 0) {
        const int code = errno;
        ::close(ready[0]);
        ::close(ready[1]);
        return fail(errorText("fork", code));
    }
    if (holder == 0) {
        ::close(ready[0]);
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        const int code = ::unshare(CLONE_NEWNET) == 0 ? 0 : errno;
        writeAll(ready[1], reinterpret_cast<const char*>(&code), sizeof code);
        ::close(ready[1]);
        if (code != 0) ::_exit(1);
        for (;;)
            ::pause();
    }
    ::close(ready[1]);
    int code = -1;
    ssize_t n;
    do {
        n = ::read(ready[0], &code, sizeof code);
    } while (n < 0 && errno == EINTR);
    ::close(ready[0]);

    auto reap = [holder] {
        ::kill(holder, SIGKILL);
        while (::waitpid(holder, nullptr, 0) < 0 && errno == EINTR) {
        }
    };
    if (n != sizeof code) {
        reap();
        return fail(QStringLiteral("the namespace holder process died"));
    }
    if (code != 0) {
        reap();
        return fail(errorText("unshare(CLONE_NEWNET)", code));
    }
    const std::string path = "/proc/" + std::to_string(holder) + "/ns/net";
    const int nsFd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (nsFd < 0) {
        const int openError = errno;
        reap();
        return fail(errorText("open /proc/<pid>/ns/net", openError));
    }
    return std::unique_ptr<NetNamespace>(new NetNamespace(holder, nsFd));
}

NetNamespace::~NetNamespace() {
    ::kill(m_holder, SIGKILL);
    while (::waitpid(m_holder, nullptr, 0) < 0 && errno == EINTR) {
    }
    ::close(m_nsFd);
}

bool NetNamespace::exec(const QStringList& argv, QString* output, int timeoutMs) {
    if (argv.isEmpty()) return false;
    // Built before the fork: the child only execs.
    std::vector<QByteArray> storage;
    for (const QString& arg : argv)
        storage.push_back(arg.toLocal8Bit());
    std::vector<char*> args;
    for (QByteArray& arg : storage)
        args.push_back(arg.data());
    args.push_back(nullptr);
    // Test environments do not always have the administrator directories on PATH.
    const QByteArray inSbin = "/usr/sbin/" + storage.front();
    const QByteArray inRootSbin = "/sbin/" + storage.front();

    QByteArray collected;
    const auto status = runForked(
        m_nsFd,
        [&](int outFd) {
            ::dup2(outFd, STDOUT_FILENO);
            ::dup2(outFd, STDERR_FILENO);
            ::execvp(args[0], args.data());
            if (!storage.front().contains('/')) {
                ::execv(inSbin.constData(), args.data());
                ::execv(inRootSbin.constData(), args.data());
            }
            return 127;
        },
        &collected, timeoutMs);
    if (output) {
        *output = QString::fromLocal8Bit(collected);
        if (!status) output->append(QStringLiteral("(did not finish)"));
    }
    return status == 0;
}

bool NetNamespace::execAll(const QStringList& commandLines, QString* error) {
    for (const QString& line : commandLines) {
        QString output;
        if (!exec(line.split(u' ', Qt::SkipEmptyParts), &output)) {
            if (error) *error = line + QStringLiteral(": ") + output.trimmed();
            return false;
        }
    }
    return true;
}

bool NetNamespace::waitForLinkUp(const QString& link, int timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    const QStringList show = {QStringLiteral("ip"),   QStringLiteral("-o"),  QStringLiteral("link"),
                              QStringLiteral("show"), QStringLiteral("dev"), link};
    for (;;) {
        QString output;
        if (exec(show, &output) && output.contains(QStringLiteral(" state UP "))) return true;
        if (timer.elapsed() >= timeoutMs) return false;
        ::usleep(10 * 1000);
    }
}

std::optional<QByteArray> NetNamespace::runInChild(const std::function<QByteArray()>& fn,
                                                   int timeoutMs) {
    QByteArray collected;
    const auto status = runForked(
        m_nsFd,
        [&fn](int outFd) {
            const QByteArray result = fn();
            return writeAll(outFd, result.constData(), size_t(result.size())) ? 0 : 1;
        },
        &collected, timeoutMs);
    if (status != 0) return std::nullopt;
    return collected;
}

bool NetNamespace::enterOnThisThread() {
    return ::setns(m_nsFd, CLONE_NEWNET) == 0;
}

EnteredNetNamespace::EnteredNetNamespace(NetNamespace& ns)
    : m_previous(::open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC)) {
    // Without the way back the thread would stay inside: better not to go in at all.
    if (m_previous >= 0) m_entered = ns.enterOnThisThread();
}

EnteredNetNamespace::~EnteredNetNamespace() {
    if (m_entered && ::setns(m_previous, CLONE_NEWNET) != 0) std::abort();
    if (m_previous >= 0) ::close(m_previous);
}

bool joinWithVeth(NetNamespace& a, const QString& nameA, const QString& cidrA, NetNamespace& b,
                  const QString& nameB, const QString& cidrB, QString* error) {
    auto waitUp = [error](NetNamespace& ns, const QString& link) {
        if (ns.waitForLinkUp(link)) return true;
        if (error) *error = link + QStringLiteral(" did not come up");
        return false;
    };
    return a.execAll({QStringLiteral("ip link add %1 type veth peer name %2 netns %3")
                          .arg(nameA, nameB, QString::number(b.holderPid())),
                      QStringLiteral("ip addr add %1 dev %2").arg(cidrA, nameA),
                      QStringLiteral("ip link set %1 up").arg(nameA)},
                     error) &&
           b.execAll({QStringLiteral("ip addr add %1 dev %2").arg(cidrB, nameB),
                      QStringLiteral("ip link set %1 up").arg(nameB)},
                     error) &&
           waitUp(a, nameA) && waitUp(b, nameB);
}

bool netNamespacesRequired() {
    return ::geteuid() == 0;
}

} // namespace x32::test
