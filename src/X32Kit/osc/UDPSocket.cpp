#include "X32Kit/osc/UDPSocket.h"

#include "X32Kit/osc/NetUtil.h"
#include "X32Kit/osc/SerialQueue.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

namespace x32 {

namespace {
constexpr int receiveBufferBytes = 1 << 20;
constexpr size_t datagramBufferBytes = 65536;
} // namespace

QString SocketError::description() const {
    return operation + QStringLiteral(" failed: ") + NetUtil::describe(code);
}

struct UDPSocket::State {
    explicit State(int socketFd)
        : fd(socketFd) {}
    const int fd;
    bool closed = false;
    ReceiveHandler onReceive;
    std::function<void()> onDrained;
    std::optional<double> stamp; // of the datagram being delivered, when stamps are on
    // Every read goes through this one buffer (queue only), made at the first read and not
    // cleared: a datagram's bytes are copied out of it before the next read.
    std::unique_ptr<char[]> buffer;
};

UDPSocket::OpenResult UDPSocket::open(bool broadcast, quint16 localPort, quint32 localAddress) {
    // Close-on-exec keeps the descriptor out of processes the application launches (browsers).
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
    if (fd < 0) return SocketError{errno, QStringLiteral("socket")};

    // Option failures are not fatal: the socket still works, only less well under bursts.
    if (broadcast) {
        const int on = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
    }
    // Bursts of replies and meter blobs must not be dropped while the queue is busy.
    const int receiveBuffer = receiveBufferBytes;
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);

    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(localPort);
    local.sin_addr.s_addr = htonl(localAddress);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
        const int code = errno;
        ::close(fd);
        return SocketError{code, QStringLiteral("bind")};
    }

    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);

    return std::unique_ptr<UDPSocket>(new UDPSocket(fd));
}

UDPSocket::UDPSocket(int fd)
    : m_state(std::make_shared<State>(fd)) {}

UDPSocket::~UDPSocket() {
    close();
}

int UDPSocket::fd() const {
    return m_state->fd;
}

bool UDPSocket::isClosed() const {
    return m_state->closed;
}

quint16 UDPSocket::localPort() const {
    sockaddr_in local{};
    socklen_t length = sizeof local;
    if (m_state->closed ||
        ::getsockname(m_state->fd, reinterpret_cast<sockaddr*>(&local), &length) != 0)
        return 0;
    return ntohs(local.sin_port);
}

void UDPSocket::setOnReceive(ReceiveHandler handler) {
    Q_ASSERT(!m_queue || m_queue->isCurrent());
    if (!m_state->closed) m_state->onReceive = std::move(handler);
}

void UDPSocket::setOnDrained(std::function<void()> handler) {
    Q_ASSERT(!m_queue);
    if (!m_state->closed) m_state->onDrained = std::move(handler);
}

void UDPSocket::start(SerialQueue& queue) {
    if (m_source || m_state->closed) return;
    m_queue = &queue;
    std::weak_ptr<State> weak = m_state;
    auto onReadable = [weak] {
        // Keeps the state alive for the whole drain, should a handler destroy the socket.
        const auto state = weak.lock();
        if (!state) return;
        if (!state->buffer)
            state->buffer = std::make_unique_for_overwrite<char[]>(datagramBufferBytes);
        char* buffer = state->buffer.get();
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(timespec))];
        bool delivered = false;
        while (!state->closed) {
            sockaddr_in from{};
            iovec io{buffer, datagramBufferBytes};
            msghdr header{};
            header.msg_name = &from;
            header.msg_namelen = sizeof from;
            header.msg_iov = &io;
            header.msg_iovlen = 1;
            header.msg_control = control;
            header.msg_controllen = sizeof control;
            const ssize_t count = ::recvmsg(state->fd, &header, 0);
            // Nothing more to read, an error, or an empty datagram: the source fires again
            // for whatever is still queued.
            if (count <= 0) break;
            state->stamp.reset();
            for (cmsghdr* c = CMSG_FIRSTHDR(&header); c; c = CMSG_NXTHDR(&header, c)) {
                if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_TIMESTAMPNS) {
                    timespec ts{};
                    std::memcpy(&ts, CMSG_DATA(c), sizeof ts);
                    state->stamp = double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
                }
            }
            // Copied per datagram: the previous call may have replaced or cleared it.
            const ReceiveHandler handler = state->onReceive;
            if (handler) {
                handler(QByteArray(buffer, qsizetype(count)), from);
                delivered = true;
            }
        }
        if (delivered && !state->closed) {
            const std::function<void()> drained = state->onDrained;
            if (drained) drained();
        }
    };
    // Holds the number, not the socket: the socket may be gone when the cancel runs.
    auto onCancel = [fd = m_state->fd] { ::close(fd); };
    m_source = queue.makeReadSource(m_state->fd, std::move(onReadable), std::move(onCancel));
}

int UDPSocket::send(const QByteArray& datagram, const sockaddr_in& to) {
    Q_ASSERT(!m_queue || m_queue->isCurrent());
    if (m_state->closed) return EBADF;
    const ssize_t sent = ::sendto(m_state->fd, datagram.constData(), size_t(datagram.size()), 0,
                                  reinterpret_cast<const sockaddr*>(&to), sizeof to);
    return sent >= 0 ? 0 : errno;
}

void UDPSocket::enableReceiveTimestamps() {
    const int on = 1;
    ::setsockopt(m_state->fd, SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof on);
}

std::optional<double> UDPSocket::receiveTimestamp() const {
    return m_state->stamp;
}

void UDPSocket::close() {
    if (m_state->closed) return;
    Q_ASSERT(!m_queue || m_queue->isCurrent());
    m_state->closed = true;
    m_state->onReceive = nullptr;
    m_state->onDrained = nullptr;
    if (m_source) {
        m_source->cancel(); // its cancel handler closes the descriptor on the queue
        m_source.reset();
    } else {
        ::close(m_state->fd);
    }
}

} // namespace x32
