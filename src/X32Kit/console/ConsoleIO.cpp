#include "X32Kit/console/ConsoleIO.h"

#include "X32Kit/console/ConsoleAddresses.h"
#include "X32Kit/osc/NetUtil.h"
#include "X32Kit/osc/SerialQueue.h"
#include "X32Kit/osc/UDPSocket.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>

namespace x32 {

namespace {

using Clock = ConsoleIO::Clock;

Clock::duration toDuration(double seconds) {
    return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

OSCMessage query(const QString& address) {
    return OSCMessage(address);
}

OSCMessage subscription(const QString& meters) {
    return OSCMessage(QStringLiteral("/meters"),
                      {OSCArgument(meters), OSCArgument(std::int32_t(0)),
                       OSCArgument(std::int32_t(0)), OSCArgument(std::int32_t(1))});
}

const QString& xinfoAddress = ConsoleAddresses::xinfo();
const QString& infoAddress = ConsoleAddresses::info();
const QString& xremoteAddress = ConsoleAddresses::xremote();
const QString& meters0Address = ConsoleAddresses::meters0();
const QString& meters2Address = ConsoleAddresses::meters2();
const QString& meters15Address = ConsoleAddresses::meters15();

} // namespace

ConsoleIO::ConsoleIO(SerialQueue& queue, QObject* owner, std::function<int()> generation,
                     Events events, std::shared_ptr<MeterPump::Box> meters)
    : m_owner(std::make_shared<const Owner>(Owner{owner, std::move(generation), std::move(events)}))
    , m_queue(&queue)
    , m_meters(std::move(meters)) {
    Q_ASSERT(m_meters);
}

template <class F>
void ConsoleIO::toMain(int gen, F fn) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || released) return;
    QMetaObject::invokeMethod(
        app,
        [owner = m_owner, gen, fn = std::move(fn)]() mutable {
            if (owner->object && owner->generation() == gen) fn(owner->events);
        },
        Qt::QueuedConnection);
}

void ConsoleIO::assertQueue() const {
    Q_ASSERT(m_queue->isCurrent());
}

void ConsoleIO::connect(const QString& host, quint16 port, int gen) {
    assertQueue();
    if (released) return;
    std::optional<sockaddr_in> resolved;
    // Blocks, for as long as the system's resolver takes: nothing but this queue waits.
    if (!host.isEmpty()) resolved = NetUtil::resolve(host, port);
    if (released) return;
    if (!resolved) {
        const QString text = QStringLiteral("Can't find \"") + host + QLatin1Char('"');
        toMain(gen, [text](const Events& e) { e.failed(text); });
        return;
    }
    auto opened = UDPSocket::open(false, 0);
    if (auto* error = std::get_if<SocketError>(&opened)) {
        const QString text = QStringLiteral("Socket error: ") + error->description();
        toMain(gen, [text](const Events& e) { e.failed(text); });
        return;
    }
    auto sock = std::move(std::get<std::unique_ptr<UDPSocket>>(opened));
    std::weak_ptr<ConsoleIO> weak = weak_from_this();
    sock->setOnReceive([weak, gen](const QByteArray& bytes, const sockaddr_in& from) {
        auto io = weak.lock();
        if (!io || !io->destination) return;
        // Only the console itself is listened to: a datagram from any other address or port
        // is neither decoded nor taken as a sign of life.
        if (from.sin_addr.s_addr != io->destination->sin_addr.s_addr ||
            from.sin_port != io->destination->sin_port)
            return;
        io->receive(bytes, gen);
    });
    sock->setOnDrained([weak, gen] {
        if (auto io = weak.lock()) io->deliver(gen);
    });
    sock->start(*m_queue);
    socket = std::move(sock);
    destination = resolved;
    liveness.started(Clock::now());
    connectionGen = gen;
    tick = 0;
    lastSendErrno = 0;
    send(query(xinfoAddress), gen);
    send(query(infoAddress), gen);
    sendSubscriptions(gen);
    startTimer(gen);
    armLivenessCheck();
}

void ConsoleIO::send(const OSCMessage& msg, int gen) {
    enqueue(msg, gen);
}

void ConsoleIO::enqueue(const OSCMessage& msg, int gen, std::function<void()> then) {
    assertQueue();
    outgoing.push_back(Outgoing{msg, socket, destination, gen, std::move(then)});
    drain();
}

void ConsoleIO::sendVia(UDPSocket* through, const std::optional<sockaddr_in>& to,
                        const OSCMessage& msg, int gen) {
    assertQueue();
    if (!through || !to) return;
    const int result = through->send(msg.encoded(), *to);
    if (result == lastSendErrno) return;
    lastSendErrno = result;
    const QString ip = NetUtil::ipString(*to);
    toMain(gen, [result, ip](const Events& e) { e.sendResult(result, ip); });
}

void ConsoleIO::sendAll(const std::vector<OSCMessage>& msgs, int gen) {
    for (const OSCMessage& msg : msgs)
        send(msg, gen);
}

void ConsoleIO::askInfo(int gen) {
    send(query(xinfoAddress), gen);
    send(query(infoAddress), gen);
}

void ConsoleIO::setTiming(const ConsoleTiming& t) {
    timing = t;
    liveness.setTiming(t);
}

void ConsoleIO::setAnalyserSubscribed(bool on, int gen) {
    assertQueue();
    rtaActiveIO = on;
    if (on) send(subscription(meters15Address), gen);
}

void ConsoleIO::sendSubscriptions(int gen) {
    send(query(xremoteAddress), gen);
    send(subscription(meters0Address), gen);
    send(subscription(meters2Address), gen);
    if (rtaActiveIO) send(subscription(meters15Address), gen);
}

void ConsoleIO::receive(const QByteArray& bytes, int gen) {
    assertQueue();
    const std::size_t before = inbox.size();
    OSCMessage::decode(bytes, inbox);
    // Every datagram from the console is a sign of life, even one that does not decode.
    if (liveness.heard(inbox.size() > before)) {
        inboxCameOnline = true;
        // A console answering after silence may have restarted and forgotten its listeners, and
        // the last renewal may have gone out while it was away. Renewed before the main thread
        // hears of it, so they leave ahead of the synchronisation's queries: whatever the console
        // changes after answering a query is reported to this side.
        sendSubscriptions(gen);
    }
    if (inbox.size() == before) return;
    // The strips' meters reach the main thread on the pump's clock, with every other console's.
    for (std::size_t i = before; i < inbox.size();) {
        const QString& address = inbox[i].address;
        if (address == meters0Address || address == meters2Address) {
            m_meters->put(gen, std::move(inbox[i]));
            inbox.erase(inbox.begin() + qsizetype(i));
        } else {
            ++i;
        }
    }
}

void ConsoleIO::deliver(int gen) {
    assertQueue();
    if (inbox.empty() && !inboxCameOnline) return;
    // One event and one wake-up of the main thread for the whole read, however many datagrams
    // (eight replies to a chunk of queries) it brought.
    toMain(gen,
           [cameOnline = std::exchange(inboxCameOnline, false),
            msgs = std::exchange(inbox, {})](const Events& e) { e.received(cameOnline, msgs); });
}

void ConsoleIO::startTimer(int gen) {
    std::weak_ptr<ConsoleIO> weak = weak_from_this();
    timer = m_queue->makeTimer(timing.ioTick, timing.ioTick, [weak, gen] {
        if (auto io = weak.lock()) io->timerTick(gen);
    });
}

void ConsoleIO::timerTick(int gen) {
    assertQueue();
    ++tick;
    if (liveness.isOnline()) {
        if (tick % 5 == 0) sendSubscriptions(gen);
        if (tick % 3 == 0) send(query(xinfoAddress), gen);
    } else {
        send(query(xinfoAddress), gen);
        if (tick % 4 == 0) sendSubscriptions(gen);
    }
}

void ConsoleIO::armLivenessCheck() {
    const auto due = liveness.nextCheck();
    // A check due no later stays: it arms the next one when it finds nothing yet.
    if (!due || (livenessTimer && livenessDue <= *due)) return;
    livenessDue = *due;
    // Whole milliseconds, rounded up, so that it never runs before the limit has passed.
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(*due - Clock::now()).count();
    std::weak_ptr<ConsoleIO> weak = weak_from_this();
    livenessTimer = m_queue->makeTimer(double(std::max<std::int64_t>(wait, 1)) / 1000.0, 0,
                                       [weak, gen = connectionGen] {
                                           if (auto io = weak.lock()) io->checkLiveness(gen);
                                       });
}

void ConsoleIO::checkLiveness(int gen) {
    assertQueue();
    // Released with this very call's timer: the handler runs to its end.
    auto done = std::move(livenessTimer);
    switch (liveness.check(Clock::now())) {
    case ConsoleLiveness::Verdict::fellSilent:
        toMain(gen, [](const Events& e) { e.fellSilent(); });
        break;
    case ConsoleLiveness::Verdict::noAnswer:
        toMain(gen, [](const Events& e) { e.noAnswer(); });
        break;
    case ConsoleLiveness::Verdict::none:
        break;
    }
    armLivenessCheck();
}

void ConsoleIO::pace(const QStringList& addresses, int gen) {
    assertQueue();
    for (const QString& address : addresses)
        paced.emplace_back(query(address), gen);
    drain();
}

void ConsoleIO::drain() {
    assertQueue();
    while (!outgoing.empty() || !paced.empty()) {
        // The window is measured from the moment each datagram had left: on the receiving side
        // the oldest of the last queryChunk arrived before that moment, the next arrives after
        // `free`. A query also leaves the window's last places to what goes first.
        const std::size_t kept =
            outgoing.empty()
                ? std::size_t(ConsoleTiming::queryChunk - ConsoleTiming::queriesPerWindow)
                : 0;
        const auto free =
            lastSends[(oldestSend + kept) % lastSends.size()] + toDuration(timing.queryPacing);
        const auto now = Clock::now();
        if (now < free) {
            scheduleDrain(free - now);
            return;
        }
        if (!outgoing.empty()) {
            Outgoing next = std::move(outgoing.front());
            outgoing.pop_front();
            // A socket closed meanwhile sends nothing, so the datagram takes no room.
            if (next.socket && !next.socket->isClosed()) {
                sendVia(next.socket.get(), next.destination, next.message, next.gen);
                // Only what asks the current connection's console for a value is owed an answer.
                recordSend(next.socket == socket && next.message.arguments.empty() &&
                           next.message.address != xremoteAddress);
            }
            if (next.then) next.then();
        } else {
            const auto [message, gen] = std::move(paced.front());
            paced.pop_front();
            if (!socket || !destination) continue;
            sendVia(socket.get(), destination, message, gen);
            recordSend(true);
        }
    }
}

void ConsoleIO::recordSend(bool query) {
    const auto now = Clock::now();
    lastSends[oldestSend] = now;
    oldestSend = (oldestSend + 1) % lastSends.size();
    if (!query) return;
    liveness.asked(now);
    armLivenessCheck();
}

void ConsoleIO::scheduleDrain(Clock::duration wait) {
    // Whole milliseconds, rounded up: a timer that fires early only reschedules the rest. Held
    // strongly: what was handed over before the console's release (the restore burst at quit)
    // still goes out.
    const double seconds =
        std::ceil(std::chrono::duration<double, std::milli>(wait).count()) / 1000.0;
    // Every hand-over drains at once, so only the latest timer is still needed.
    m_queue->asyncAfter(seconds, [self = shared_from_this(), timer = ++drainTimers] {
        if (timer == self->drainTimers) self->drain();
    });
}

void ConsoleIO::teardown() {
    assertQueue();
    // Queries for this connection are of no use to the next one, which asks for itself.
    paced.clear();
    timer.reset();
    livenessTimer.reset();
    if (socket) socket->setOnReceive({});
    inbox.clear();
    inboxCameOnline = false;
    socket.reset(); // closed here, or by the last burst group that still holds it
    destination.reset();
}

void ConsoleIO::burst(const std::vector<std::vector<OSCMessage>>& groups, int copies, int gen) {
    assertQueue();
    for (int copy = 0; copy < copies; ++copy)
        for (const auto& group : groups)
            bursts.push_back(BurstGroup{group, socket, destination, gen});
    if (!burstRunning) burstStep();
}

void ConsoleIO::burstStep() {
    assertQueue();
    if (bursts.empty()) {
        burstRunning = false;
        for (auto& waiter : std::exchange(burstWaiters, {}))
            waiter();
        return;
    }
    burstRunning = true;
    const BurstGroup group = std::move(bursts.front());
    bursts.pop_front();
    // Held strongly: a burst queued before the console's release (the restore at quit) still
    // goes out in full.
    auto pauseThenNext = [self = shared_from_this()] {
        self->m_queue->asyncAfter(self->timing.burstPause, [self] { self->burstStep(); });
    };
    if (group.messages.empty()) {
        pauseThenNext();
        return;
    }
    for (std::size_t i = 0; i < group.messages.size(); ++i) {
        const bool last = i + 1 == group.messages.size();
        outgoing.push_back(Outgoing{group.messages[i], group.socket, group.destination, group.gen,
                                    last ? std::function<void()>(pauseThenNext) : nullptr});
    }
    drain();
}

void ConsoleIO::whenBurstsDone(std::function<void()> done) {
    assertQueue();
    if (burstRunning || !bursts.empty())
        burstWaiters.push_back(std::move(done));
    else
        done();
}

} // namespace x32
