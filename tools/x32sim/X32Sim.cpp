#include "x32sim/X32Sim.h"

#include "X32Kit/console/ConsoleAddresses.h"
#include "X32Kit/osc/NetUtil.h"
#include "X32Kit/osc/SerialQueue.h"
#include "X32Kit/osc/UDPSocket.h"
#include "x32sim/SimConsole.h"
#include "x32sim/SimLoss.h"
#include "x32sim/SimMeters.h"
#include "x32sim/SimSubscriptions.h"

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>

namespace x32 {

namespace {

const QString& meters0Address = ConsoleAddresses::meters0();
const QString& meters2Address = ConsoleAddresses::meters2();
const QString& meters15Address = ConsoleAddresses::meters15();
// The console's OSC server version, the first argument of its "/info" reply.
const QString serverVersion = QStringLiteral("V2.07");

// Bytes that are no OSC message: the first string does not begin with "/" or "#".
QByteArray garbageDatagram() {
    static const char bytes[] = {'\xff', '\xfe', 'n', 'o',  't',  ' ',
                                 'o',    's',    'c', '\0', '\0', '\0'};
    return QByteArray(bytes, sizeof bytes);
}

} // namespace

X32Sim::X32Sim(SimOptions options)
    : m_options(std::move(options))
    , m_console(std::make_unique<SimConsole>())
    , m_meters(std::make_unique<SimMeters>(m_options.seed))
    , m_subscriptions(std::make_unique<SimSubscriptions>())
    , m_loss(std::make_unique<SimLoss>(m_options.seed))
    , m_faults(m_options.faults)
    , m_random(m_options.seed)
    , m_queue(std::make_unique<SerialQueue>(QStringLiteral("x32sim"))) {
    m_elapsed.start();
}

X32Sim::~X32Sim() {
    stop();
    // Runs what is still queued (delayed sends find no socket) and ends the thread while every
    // member those items touch still exists.
    m_queue.reset();
}

bool X32Sim::start() {
    bool ok = false;
    m_queue->sync([&] {
        if (m_socket) {
            ok = true;
            return;
        }
        in_addr bind{};
        if (inet_pton(AF_INET, m_options.bindAddress.toLatin1().constData(), &bind) != 1) {
            m_error = QStringLiteral("invalid bind address: %1").arg(m_options.bindAddress);
            return;
        }
        auto opened = UDPSocket::open(false, m_options.port, ntohl(bind.s_addr));
        if (auto* error = std::get_if<SocketError>(&opened)) {
            m_error = error->description();
            return;
        }
        m_socket = std::move(std::get<std::unique_ptr<UDPSocket>>(opened));
        m_socket->enableReceiveTimestamps();
        m_socket->setOnReceive([this](const QByteArray& datagram, const sockaddr_in& from) {
            onDatagram(datagram, from, m_socket->receiveTimestamp());
        });
        m_socket->start(*m_queue);
        m_port = m_socket->localPort();
        m_error.clear();

        const double interval = 1.0 / m_options.meterHz;
        m_meterTimer = m_queue->makeTimer(interval, interval, [this] { meterTick(); });
        if (m_options.changeEvery > 0) {
            m_changeTimer = m_queue->makeTimer(m_options.changeEvery, m_options.changeEvery,
                                               [this] { scriptedChange(); });
        }
        if (m_faults.otherSourcePort) openAlternateSocket();
        ok = true;
    });
    return ok;
}

void X32Sim::stop() {
    if (!m_queue) return;
    m_queue->sync([&] {
        m_meterTimer.reset();
        m_changeTimer.reset();
        m_socket.reset();
        m_alternateSocket.reset();
        m_subscriptions->clear();
    });
}

bool X32Sim::openAlternateSocket() {
    Q_ASSERT(m_queue->isCurrent());
    if (m_alternateSocket) return true;
    in_addr bind{};
    inet_pton(AF_INET, m_options.bindAddress.toLatin1().constData(), &bind);
    auto opened = UDPSocket::open(false, 0, ntohl(bind.s_addr));
    if (std::holds_alternative<SocketError>(opened)) return false;
    m_alternateSocket = std::move(std::get<std::unique_ptr<UDPSocket>>(opened));
    // A client that answers the other port is served as well.
    m_alternateSocket->setOnReceive([this](const QByteArray& datagram, const sockaddr_in& from) {
        onDatagram(datagram, from, std::nullopt);
    });
    m_alternateSocket->start(*m_queue);
    return true;
}

QString X32Sim::errorText() const {
    QString text;
    m_queue->sync([&] { text = m_error; });
    return text;
}

quint16 X32Sim::port() const {
    quint16 port = 0;
    m_queue->sync([&] { port = m_port; });
    return port;
}

double X32Sim::clockIO() const {
    return double(m_elapsed.nsecsElapsed()) / 1e9 + m_clockOffset;
}

double X32Sim::now() const {
    double t = 0;
    m_queue->sync([&] { t = clockIO(); });
    return t;
}

void X32Sim::advanceClock(double seconds) {
    m_queue->sync([&] { m_clockOffset += std::max(seconds, 0.0); });
}

// --- Receiving

void X32Sim::onDatagram(const QByteArray& datagram, const sockaddr_in& fromAddress,
                        std::optional<double> arrived) {
    Q_ASSERT(m_queue->isCurrent());
    const SimEndpoint from = SimEndpoint::fromSockaddr(fromAddress);
    double t = clockIO();
    double wallArrival = 0;
    // The moment the datagram reached the socket, not the moment this queue got to it: a busy
    // queue would otherwise bunch up the times of datagrams that arrived well apart.
    if (arrived) {
        // The kernel stamps by the wall clock: its age is read against both clocks back to back.
        // A pair split by preemption would move the stamp by the time lost, so it is read again.
        double wallNow = 0;
        for (int attempt = 0; attempt < 8; ++attempt) {
            const double before = clockIO();
            timespec wall{};
            clock_gettime(CLOCK_REALTIME, &wall);
            const double after = clockIO();
            wallNow = double(wall.tv_sec) + double(wall.tv_nsec) / 1e9;
            t = (before + after) / 2;
            if (after - before < 20e-6) break;
        }
        const double age = wallNow - *arrived;
        if (age >= 0 && age < 10) t -= age;
        wallArrival = *arrived;
    } else {
        timespec wall{};
        clock_gettime(CLOCK_REALTIME, &wall);
        wallArrival = double(wall.tv_sec) + double(wall.tv_nsec) / 1e9;
    }
    const bool dropped = m_loss->lose(SimLoss::Direction::in, datagram, m_faults.dropShare);
    const std::vector<OSCMessage> messages = OSCMessage::decode(datagram);
    for (const OSCMessage& message : messages) {
        if (m_received.size() >= maxReceived) m_received.pop_front();
        m_received.push_back(Received{t, wallArrival, from, message, dropped});
    }
    if (dropped) return;
    for (const OSCMessage& message : messages)
        handle(message, from);
}

void X32Sim::handle(const OSCMessage& message, const SimEndpoint& from) {
    Q_ASSERT(m_queue->isCurrent());
    const QString& address = message.address;
    const OSCArgumentList& args = message.arguments;
    const double t = clockIO();

    if (address == QLatin1String("/xinfo")) {
        reply(from, OSCMessage(address, {localAddressFor(from), m_options.name, m_options.model,
                                         m_options.firmware}));
        return;
    }
    if (address == QLatin1String("/info")) {
        reply(from, OSCMessage(address, {serverVersion, m_options.name, m_options.model,
                                         m_options.firmware}));
        return;
    }
    if (address == QLatin1String("/xremote")) {
        m_subscriptions->renewRemote(from, t);
        return;
    }
    if (address == QLatin1String("/meters")) {
        const QString which = args.empty() ? QString() : args[0].stringValue().value_or(QString());
        if (which == meters0Address || which == meters2Address || which == meters15Address)
            m_subscriptions->renewMeters(from, which, t);
        return;
    }
    if (address == QLatin1String("/-action/clearsolo")) {
        if (!args.empty() && args[0].intValue().value_or(0) != 0)
            report(m_console->clearSolos(), from);
        return;
    }
    if (address == QLatin1String("/-action/goscene")) {
        if (args.empty()) return;
        const auto slot = args[0].intValue();
        if (!slot || *slot < 0 || *slot >= SimConsole::sceneSlots) return;
        // The console recalls it: every client hears what changed, the one that asked too.
        if (auto changes = m_console->recallScene(int(*slot))) report(*changes, std::nullopt);
        return;
    }
    if (!m_console->contains(address)) return; // the console ignores what it does not know
    if (args.empty()) {
        reply(from, OSCMessage(address, {*m_console->value(address)}));
        return;
    }
    if (m_faults.disagree.contains(address)) return;
    if (auto stored = m_console->write(address, args[0]))
        report({OSCMessage(address, {*stored})}, from);
}

// The console's own network address as the client sees it. Bound to every interface, the
// simulator asks the system which address a reply to this client leaves from.
QString X32Sim::localAddressFor(const SimEndpoint& client) const {
    if (m_options.bindAddress != QLatin1String("0.0.0.0")) return m_options.bindAddress;
    QString text = m_options.bindAddress;
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return text;
    const sockaddr_in to = client.toSockaddr();
    sockaddr_in local{};
    socklen_t length = sizeof local;
    // Connecting a datagram socket sends nothing; it only picks the route.
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length) == 0)
        text = NetUtil::ipString(local);
    ::close(fd);
    return text;
}

// --- Sending

void X32Sim::reply(const SimEndpoint& to, const OSCMessage& message) {
    send(to, outgoing(message).encoded());
}

OSCMessage X32Sim::outgoing(const OSCMessage& message) const {
    const int length = m_faults.longTexts;
    if (length <= 0) return message;
    OSCMessage out = message;
    for (OSCArgument& argument : out.arguments) {
        const QStringView text = argument.stringView();
        if (argument.kind() == OSCArgument::Kind::String && !text.isEmpty())
            argument = text.toString().repeated(length / text.size() + 1).left(length);
    }
    return out;
}

void X32Sim::report(const std::vector<OSCMessage>& changes, std::optional<SimEndpoint> except) {
    Q_ASSERT(m_queue->isCurrent());
    if (changes.empty()) return;
    for (const SimEndpoint& client : m_subscriptions->remoteClients(clockIO())) {
        if (except && client == *except) continue;
        for (const OSCMessage& change : changes)
            send(client, outgoing(change).encoded());
    }
}

void X32Sim::send(const SimEndpoint& to, QByteArray datagram) {
    Q_ASSERT(m_queue->isCurrent());
    if (m_faults.silent || m_loss->lose(SimLoss::Direction::out, datagram, m_faults.dropShare))
        return;
    if (m_faults.garbage) datagram = garbageDatagram();
    if (m_faults.replyDelay > 0) {
        // A delayed send may run while the simulator is being destroyed, when the queue pointer
        // is already empty: a stopped simulator has no socket, and it sends nothing.
        m_queue->asyncAfter(m_faults.replyDelay, [this, to, datagram] {
            if (m_socket) sendNow(to, datagram);
        });
        return;
    }
    sendNow(to, datagram);
}

void X32Sim::sendNow(const SimEndpoint& to, const QByteArray& datagram) {
    Q_ASSERT(m_queue->isCurrent());
    UDPSocket* socket = m_socket.get();
    if (m_faults.otherSourcePort && openAlternateSocket()) socket = m_alternateSocket.get();
    if (!socket) return; // stopped meanwhile
    if (socket->send(datagram, to.toSockaddr()) == 0) ++m_sent;
}

void X32Sim::meterTick() {
    Q_ASSERT(m_queue->isCurrent());
    const double t = clockIO();
    const auto to0 = m_subscriptions->meterSubscribers(meters0Address, t);
    const auto to2 = m_subscriptions->meterSubscribers(meters2Address, t);
    const auto to15 = m_subscriptions->meterSubscribers(meters15Address, t);
    if (m_faults.noMeters || (to0.empty() && to2.empty() && to15.empty())) return;
    m_meters->advance(t, m_console->mix());
    auto stream = [&](const std::vector<SimEndpoint>& clients, const QString& address,
                      const QByteArray& blob) {
        if (clients.empty()) return;
        const QByteArray datagram = OSCMessage(address, {blob}).encoded();
        for (const SimEndpoint& client : clients)
            send(client, datagram);
    };
    stream(to0, meters0Address, SimMeters::floatBlob(m_meters->meters0()));
    stream(to2, meters2Address, SimMeters::floatBlob(m_meters->meters2()));
    if (!to15.empty())
        stream(to15, meters15Address,
               SimMeters::int16Blob(
                   m_meters->rta(m_console->selection(), m_console->selectionEQResponse())));
}

void X32Sim::scriptedChange() {
    Q_ASSERT(m_queue->isCurrent());
    report({m_console->randomChange(m_random)}, std::nullopt);
}

// --- The console's surface

bool X32Sim::setValue(const QString& address, const OSCArgument& value) {
    bool ok = false;
    m_queue->sync([&] {
        if (auto stored = m_console->setOnConsole(address, value)) {
            report({OSCMessage(address, {*stored})}, std::nullopt);
            ok = true;
        }
    });
    return ok;
}

std::optional<OSCArgument> X32Sim::value(const QString& address) const {
    std::optional<OSCArgument> v;
    m_queue->sync([&] { v = m_console->value(address); });
    return v;
}

bool X32Sim::recallScene(int slot) {
    bool ok = false;
    m_queue->sync([&] {
        if (auto changes = m_console->recallScene(slot)) {
            report(*changes, std::nullopt);
            ok = true;
        }
    });
    return ok;
}

void X32Sim::clearSolos() {
    m_queue->sync([&] { report(m_console->clearSolos(), std::nullopt); });
}

OSCMessage X32Sim::makeRandomChange() {
    OSCMessage change;
    m_queue->sync([&] {
        change = m_console->randomChange(m_random);
        report({change}, std::nullopt);
    });
    return change;
}

// --- Faults and records

void X32Sim::setFaults(const SimFaults& faults) {
    m_queue->sync([&] {
        if (faults.dropShare != m_faults.dropShare) m_loss->restart();
        m_faults = faults;
    });
}

SimFaults X32Sim::faults() const {
    SimFaults f;
    m_queue->sync([&] { f = m_faults; });
    return f;
}

std::vector<X32Sim::Received> X32Sim::receivedMessages() const {
    std::vector<Received> copy;
    m_queue->sync([&] { copy.assign(m_received.begin(), m_received.end()); });
    return copy;
}

void X32Sim::clearReceived() {
    m_queue->sync([&] { m_received.clear(); });
}

int X32Sim::receivedCount(const QString& address) const {
    int n = 0;
    m_queue->sync([&] {
        n = int(std::count_if(m_received.begin(), m_received.end(),
                              [&](const Received& r) { return r.message.address == address; }));
    });
    return n;
}

int X32Sim::remoteClientCount() const {
    int n = 0;
    m_queue->sync([&] { n = int(m_subscriptions->remoteClients(clockIO()).size()); });
    return n;
}

int X32Sim::meterSubscriberCount(const QString& meterAddress) const {
    int n = 0;
    m_queue->sync(
        [&] { n = int(m_subscriptions->meterSubscribers(meterAddress, clockIO()).size()); });
    return n;
}

quint64 X32Sim::sentDatagramCount() const {
    quint64 n = 0;
    m_queue->sync([&] { n = m_sent; });
    return n;
}

} // namespace x32
