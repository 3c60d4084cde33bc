#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <netinet/in.h>

#include <functional>
#include <memory>
#include <optional>
#include <variant>

namespace x32 {

class ReadSource;
class SerialQueue;

// Why a socket could not be opened.
struct SocketError {
    int code = 0;      // errno at the failing call
    QString operation; // "socket" or "bind"

    // "bind failed: Address already in use"
    QString description() const;
};

// An IPv4 datagram socket bound to all interfaces, read on a serial queue chosen by its owner.
//
// Threading: once start() has run, the socket is confined to that queue. onReceive is called
// there, and the owner calls send(), close(), setOnReceive() and the destructor there too. Before
// start() the socket may be used from the thread that opened it. The queue must outlive the
// socket: closing a reading socket hands the descriptor to the queue, which closes it.
//
// The descriptor is closed exactly once: by the read source's cancel handler when reading had
// started, otherwise by close() or the destructor.
class UDPSocket {
public:
    using ReceiveHandler = std::function<void(const QByteArray& datagram, const sockaddr_in& from)>;
    using OpenResult = std::variant<std::unique_ptr<UDPSocket>, SocketError>;

    // Creates and binds the socket (localPort 0: an ephemeral port chosen by the system). Only the
    // socket and bind calls can fail; the result then holds the error and no descriptor is left
    // open. localAddress (host byte order) narrows the bind to one interface address; the console
    // simulator uses it to stay on loopback. Usage:
    //     auto opened = UDPSocket::open(false, 0);
    //     if (auto* error = std::get_if<SocketError>(&opened)) { ...error->description()... }
    //     socket = std::move(std::get<std::unique_ptr<UDPSocket>>(opened));
    static OpenResult open(bool broadcast, quint16 localPort, quint32 localAddress = INADDR_ANY);

    ~UDPSocket(); // close()
    UDPSocket(const UDPSocket&) = delete;
    UDPSocket& operator=(const UDPSocket&) = delete;

    // Called for each datagram (at most 65,536 bytes; empty datagrams are not delivered). May be
    // set before or after start(). The handler may close or even destroy the socket; the datagrams
    // still queued are then not delivered.
    void setOnReceive(ReceiveHandler handler);
    // Called once after each read of the socket has handed onReceive every datagram that was
    // waiting (one or more), so an owner can pass on a read's datagrams together. Set it before
    // start().
    void setOnDrained(std::function<void()> handler);

    // Begins reading on `queue`. A second call, or a call after close(), does nothing.
    void start(SerialQueue& queue);

    // Sends one datagram (an empty one too). Returns 0, the errno of a failing sendto, or EBADF
    // without sending when the socket is closed. No retry, no partial-send handling.
    int send(const QByteArray& datagram, const sockaddr_in& to);

    // Stops delivery, releases the handler at once and the descriptor; later calls do nothing.
    void close();

    // Asks the system to stamp each datagram when it arrives; inside onReceive,
    // receiveTimestamp() then gives that moment (system clock, seconds since 1970). The simulator
    // uses it to measure senders' pacing without the delay of its own queue.
    void enableReceiveTimestamps();
    std::optional<double> receiveTimestamp() const;

    bool isClosed() const;
    // The bound local port in host byte order (0 when it cannot be read).
    quint16 localPort() const;
    int fd() const;

private:
    struct State;
    explicit UDPSocket(int fd);

    // Shared with the read handler, which holds it weakly: the socket may be destroyed while the
    // read source still exists, even from inside onReceive.
    std::shared_ptr<State> m_state;
    std::unique_ptr<ReadSource> m_source; // absent until start(), absent again after close()
    SerialQueue* m_queue = nullptr;       // set by start(); the confining queue
};

} // namespace x32
