#include "X32Kit/console/X32Discovery.h"

#include "X32Kit/model/ConsoleText.h"
#include "X32Kit/osc/NetUtil.h"
#include "X32Kit/osc/OSC.h"
#include "X32Kit/osc/SerialQueue.h"
#include "X32Kit/osc/UDPSocket.h"

#include <QThread>

#include <arpa/inet.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <vector>

namespace x32 {

namespace {

constexpr std::array<double, 3> passTimes{0.0, 0.7, 1.4};

// By address as a number (127.0.0.9 before 127.0.0.10); a text that is no dotted quad, which a
// reply never gives, after every address.
bool addressBefore(const DiscoveredConsole& a, const DiscoveredConsole& b) {
    const std::optional<quint32> x = NetUtil::ipv4Number(a.ip);
    const std::optional<quint32> y = NetUtil::ipv4Number(b.ip);
    if (x && y) return *x < *y;
    if (x || y) return bool(x);
    return a.ip < b.ip;
}

QString stringArgument(const OSCMessage& message, std::size_t index) {
    if (message.arguments.size() <= index) return {};
    return consoleText(message.arguments[index].stringValue().value_or(QString()));
}

} // namespace

// I/O queue only.
struct X32Discovery::IO {
    std::shared_ptr<UDPSocket> socket; // the running scan's, absent between scans
    // Set by the release (any thread may read it): a scan still looking up its targets closes its
    // socket and sends nothing.
    std::atomic<bool> released{false};
};

X32Discovery::X32Discovery(QObject* parent)
    : QObject(parent)
    , m_queue(std::make_unique<SerialQueue>(queueLabel()))
    , m_io(std::make_shared<IO>()) {}

X32Discovery::~X32Discovery() {
    assertMain();
    // The queue's last reference to the I/O state goes with this item; scan steps still waiting
    // find it gone and stop. Nothing here waits for the queue: a target's host lookup may hold it.
    m_io->released = true;
    m_queue->async([io = std::move(m_io)] {
        if (io->socket) io->socket->close();
    });
    SerialQueue::retire(std::move(m_queue));
}

void X32Discovery::assertMain() const {
    Q_ASSERT(QThread::currentThread() == thread());
}

void X32Discovery::setResults(const QList<DiscoveredConsole>& value) {
    m_results = value;
    emit resultsChanged();
}

void X32Discovery::setIsScanning(bool value) {
    m_isScanning = value;
    emit isScanningChanged();
}

void X32Discovery::setLastError(const std::optional<QString>& value) {
    m_lastError = value;
    emit lastErrorChanged();
}

void X32Discovery::scan(double duration, quint16 port, const QStringList& extraTargets) {
    assertMain();
    if (m_isScanning) return;
    setIsScanning(true);
    setLastError(std::nullopt);
    setResults({});
    QPointer<X32Discovery> self(this);
    std::weak_ptr<IO> io = m_io;
    SerialQueue* queue = m_queue.get();
    queue->async([self, io, queue, duration, port, extraTargets] {
        scanIO(self, io, *queue, duration, port, extraTargets);
    });
}

void X32Discovery::scanIO(const QPointer<X32Discovery>& self, const std::weak_ptr<IO>& io,
                          SerialQueue& queue, double duration, quint16 port,
                          const QStringList& extraTargets) {
    std::shared_ptr<IO> state = io.lock();
    if (!state) return;

    auto opened = UDPSocket::open(true, 0);
    if (const auto* error = std::get_if<SocketError>(&opened)) {
        onMain(self, [self, text = error->description()] {
            self->setLastError(text);
            self->setIsScanning(false);
        });
        return;
    }
    std::shared_ptr<UDPSocket> socket = std::move(std::get<std::unique_ptr<UDPSocket>>(opened));
    socket->setOnReceive([self](const QByteArray& datagram, const sockaddr_in& from) {
        const QString ip = NetUtil::ipString(from);
        const quint16 fromPort = ntohs(from.sin_port);
        for (const OSCMessage& message : OSCMessage::decode(datagram)) {
            if (message.address != QLatin1String("/xinfo")) continue;
            // The first argument is the address the console believes it has: the sender's
            // address is the one that reaches it.
            DiscoveredConsole found{ip, fromPort, stringArgument(message, 1),
                                    stringArgument(message, 2), stringArgument(message, 3)};
            onMain(self, [self, found = std::move(found)] { self->addResult(found); });
        }
    });
    socket->start(queue);
    state->socket = socket;

    QStringList targets = NetUtil::broadcastAddresses();
    targets.append(QStringLiteral("255.255.255.255"));
    targets.append(extraTargets);
    std::vector<sockaddr_in> destinations;
    for (const QString& target : std::as_const(targets))
        if (const auto resolved = NetUtil::resolve(target, port)) destinations.push_back(*resolved);
    if (state->released) {
        socket->close();
        state->socket.reset();
        return;
    }

    const QByteArray query = OSCMessage(QStringLiteral("/xinfo")).encoded();
    // The first send error of the whole scan; only this scan's steps touch it.
    auto firstError = std::make_shared<int>(0);
    for (const double at : passTimes) {
        queue.asyncAfter(at, [socket, destinations, query, firstError] {
            // A scan shorter than the passes has closed its socket already.
            if (socket->isClosed()) return;
            for (const sockaddr_in& destination : destinations) {
                const int result = socket->send(query, destination);
                if (result != 0 && *firstError == 0) *firstError = result;
            }
        });
    }
    queue.asyncAfter(duration, [socket, io, self, firstError] {
        socket->close();
        if (std::shared_ptr<IO> live = io.lock()) live->socket.reset();
        onMain(self, [self, error = *firstError] { self->finishScan(error); });
    });
}

void X32Discovery::addResult(const DiscoveredConsole& console) {
    assertMain();
    const QString id = console.id();
    const bool known = std::any_of(m_results.cbegin(), m_results.cend(),
                                   [&](const DiscoveredConsole& r) { return r.id() == id; });
    if (known) return;
    QList<DiscoveredConsole> results = m_results;
    results.append(console);
    std::stable_sort(results.begin(), results.end(), addressBefore);
    setResults(results);
}

void X32Discovery::finishScan(int sendError) {
    assertMain();
    setIsScanning(false);
    // A scan that found a console did reach the network, whatever else failed on the way.
    if (m_results.isEmpty() && sendError != 0)
        setLastError(QStringLiteral("Scan failed: ") + NetUtil::describe(sendError) +
                     QStringLiteral(". Check that the firewall allows the local network."));
}

} // namespace x32
