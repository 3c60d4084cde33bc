#pragma once

// A host lookup that does not answer until the test says so, in place of the system's resolver
// for the object's lifetime: the honest shape of a name server that never replies, without a
// network. Dotted quads still resolve at once.
#include "X32Kit/osc/NetUtil.h"

#include <QDir>
#include <QFile>
#include <QString>

#include <arpa/inet.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace x32::test {

class StalledLookup {
public:
    // Lookups of `name` hang until release() (or, as a safety net so a faulty program cannot hang
    // the test run, until `giveUpAfter` has passed), then answer `answer`.
    StalledLookup(QString name, sockaddr_in answer,
                  std::chrono::seconds giveUpAfter = std::chrono::seconds(20))
        : m_state(std::make_shared<State>()) {
        auto state = m_state;
        NetUtil::setResolverForTesting(
            [state, name, answer, giveUpAfter](const QString& host,
                                               quint16 port) -> std::optional<sockaddr_in> {
                if (host != name) {
                    sockaddr_in quad{};
                    quad.sin_family = AF_INET;
                    quad.sin_port = htons(port);
                    if (inet_pton(AF_INET, host.toLatin1().constData(), &quad.sin_addr) != 1)
                        return std::nullopt;
                    return quad;
                }
                std::unique_lock lock(state->mutex);
                state->entered = true;
                state->changed.notify_all();
                if (!state->changed.wait_for(lock, giveUpAfter, [&] { return state->released; }))
                    state->timedOut = true;
                return answer;
            });
    }
    ~StalledLookup() {
        release();
        NetUtil::setResolverForTesting({});
    }
    StalledLookup(const StalledLookup&) = delete;
    StalledLookup& operator=(const StalledLookup&) = delete;

    // True once a lookup of the name is hanging.
    bool waitEntered(int ms) {
        std::unique_lock lock(m_state->mutex);
        return m_state->changed.wait_for(lock, std::chrono::milliseconds(ms),
                                         [&] { return m_state->entered; });
    }
    void release() {
        const std::lock_guard lock(m_state->mutex);
        m_state->released = true;
        m_state->changed.notify_all();
    }
    // The lookup answered only because the safety net ran out.
    bool timedOut() const {
        const std::lock_guard lock(m_state->mutex);
        return m_state->timedOut;
    }

private:
    struct State {
        std::mutex mutex;
        std::condition_variable changed;
        bool entered = false;
        bool released = false;
        bool timedOut = false;
    };
    std::shared_ptr<State> m_state;
};

inline sockaddr_in loopback(quint16 port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

// Sockets this process has open (threads' own event descriptors are not counted).
inline int openSocketCount() {
    const QDir fds(QStringLiteral("/proc/self/fd"));
    int n = 0;
    for (const QString& fd : fds.entryList(QDir::Files | QDir::System))
        n += QFile::symLinkTarget(fds.filePath(fd)).contains(QStringLiteral("socket:"));
    return n;
}

} // namespace x32::test
