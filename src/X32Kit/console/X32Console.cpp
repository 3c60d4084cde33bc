#include "X32Kit/console/X32Console.h"

#include "X32Kit/console/ConsoleAddresses.h"
#include "X32Kit/console/ConsoleIO.h"
#include "X32Kit/console/PartyRunner.h"
#include "X32Kit/console/RouteTable.h"
#include "X32Kit/console/SyncScheduler.h"
#include "X32Kit/console/WriteTracker.h"
#include "X32Kit/model/X32Types.h"
#include "X32Kit/osc/NetUtil.h"
#include "X32Kit/osc/SerialQueue.h"

#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <cmath>

namespace x32 {

using IO = ConsoleIO;

namespace {

const QString& selidxAddress = ConsoleAddresses::selection();
const QString& sceneCurrentAddress = ConsoleAddresses::sceneCurrent();

} // namespace

// Construction and release

X32Console::X32Console(QUuid id, QString displayName, QString host, quint16 port, bool isLinked,
                       bool autoConnect, QObject* parent)
    : QObject(parent)
    , m_id(id)
    , m_displayName(std::move(displayName))
    , m_host(std::move(host))
    , m_port(port)
    , m_isLinked(isLinked)
    , m_autoConnect(autoConnect) {
    m_queue = std::make_unique<SerialQueue>(queueLabel());
    // What the I/O side reports; each runs on the main thread for the current connection only.
    ConsoleIO::Events events;
    events.failed = [this](const QString& text) { setState(ConnectionState::failed(text)); };
    events.received = [this](bool cameOnline, const std::vector<OSCMessage>& messages) {
        if (cameOnline) firstReply();
        for (const OSCMessage& msg : messages)
            handle(msg);
    };
    events.sendResult = [this](int err, const QString& ip) { setSendError(err, ip); };
    events.fellSilent = [this] {
        setState(ConnectionState::noResponse());
        resetMeters();
    };
    events.noAnswer = [this] {
        if (m_state.kind() == ConnectionState::Kind::connecting)
            setState(ConnectionState::noResponse());
    };
    m_meterPump = &MeterPump::shared();
    m_meterBox = m_meterPump->open([this](const std::vector<MeterPump::Datagram>& datagrams) {
        for (const MeterPump::Datagram& datagram : datagrams)
            if (datagram.generation == m_generation) handleMeters(datagram.message);
    });
    m_io = std::make_shared<ConsoleIO>(
        *m_queue, this, [this] { return m_generation; }, std::move(events), m_meterBox);

    auto make = [this](StripKind kind, std::vector<StripState*>& into) {
        for (int n = 1; n <= count(kind); ++n) {
            m_ownedStrips.push_back(std::make_unique<StripState>(kind, n));
            into.push_back(m_ownedStrips.back().get());
        }
    };
    make(StripKind::channel, m_channels);
    make(StripKind::auxIn, m_auxIns);
    make(StripKind::fxReturn, m_fxReturns);
    make(StripKind::bus, m_buses);
    make(StripKind::matrix, m_matrices);
    make(StripKind::dca, m_dcas);
    m_ownedStrips.push_back(std::make_unique<StripState>(StripKind::main, 1));
    m_main = m_ownedStrips.back().get();
    m_ownedStrips.push_back(std::make_unique<StripState>(StripKind::mono, 1));
    m_mono = m_ownedStrips.back().get();
    for (const auto* list : {&m_channels, &m_auxIns, &m_fxReturns, &m_buses, &m_matrices})
        m_allStrips.insert(m_allStrips.end(), list->begin(), list->end());
    m_allStrips.push_back(m_main);
    m_allStrips.push_back(m_mono);
    m_allStrips.insert(m_allStrips.end(), m_dcas.begin(), m_dcas.end());

    m_routes = std::make_unique<RouteTable>(m_allStrips);

    SyncScheduler::Hooks hooks;
    hooks.ask = [this](const QStringList& addresses) { sendQueries(addresses); };
    hooks.syncingChanged = [this](bool syncing) { setIsSyncing(syncing); };
    hooks.mayCheck = [this] { return isConnected(); };
    hooks.log = [this](const QString& line) {
        if (m_trafficLog) m_trafficLog(line);
    };
    m_sync = std::make_unique<SyncScheduler>(std::move(hooks));
    m_writes = std::make_unique<WriteTracker>();
    m_flushTimer = std::make_unique<QTimer>();
    m_flushTimer->setSingleShot(true);
    m_flushTimer->setTimerType(Qt::PreciseTimer);
    QObject::connect(m_flushTimer.get(), &QTimer::timeout, this, [this] { flush(); });

    PartyRunner::Port party;
    party.connected = [this] { return isConnected(); };
    party.write = [this](const OSCMessage& msg) { transmit(msg, true); };
    party.burst = [this](const std::vector<std::vector<OSCMessage>>& groups, int copies) {
        sendBurst(groups, copies);
    };
    party.modeChanged = [this](const OptionalPartyMode& mode) { setPartyMode(mode); };
    m_party = std::make_unique<PartyRunner>(
        std::vector<StripState*>(m_channels.begin(), m_channels.begin() + 16), std::move(party));
    m_party->setFrameInterval(m_timing.partyFrame);
    m_writes->setTiming(m_timing);
    m_sync->setTiming(m_timing);
}

X32Console::~X32Console() {
    if (m_meterPump) m_meterPump->close(m_meterBox);
    m_sync.reset();
    m_pollTimer.reset();
    m_party.reset();
    // Nothing here waits for the I/O queue: a host lookup may hold it for many seconds. The I/O
    // state goes with a last item that closes the socket and stops the timer after whatever was
    // queued before (a restore burst among it); the queue then ends by itself.
    std::shared_ptr<IO> io = std::move(m_io);
    io->markReleased();
    m_queue->async([io]() mutable {
        io->teardown();
        io.reset();
    });
    SerialQueue::retire(std::move(m_queue));
}

QString X32Console::queueLabel() const {
    return QStringLiteral("x32.console.") + m_id.toString(QUuid::WithoutBraces).toUpper().left(8);
}

void X32Console::assertMain() const {
    Q_ASSERT(QThread::currentThread() == thread());
}

void X32Console::onIO(std::function<void(IO&)> work) {
    std::weak_ptr<IO> weak = m_io;
    m_queue->async([weak, work = std::move(work)] {
        if (auto io = weak.lock()) work(*io);
    });
}

void X32Console::setTiming(const Timing& timing) {
    assertMain();
    m_timing = timing;
    m_sync->setTiming(timing);
    m_writes->setTiming(timing);
    m_party->setFrameInterval(timing.partyFrame);
    onIO([timing](IO& io) { io.setTiming(timing); });
}

// Published properties

void X32Console::setDisplayName(const QString& value) {
    m_displayName = value;
    emit displayNameChanged();
}

void X32Console::setHost(const QString& value) {
    m_host = value;
    emit hostChanged();
}

void X32Console::setPort(quint16 value) {
    m_port = value;
    emit portChanged();
}

void X32Console::setIsLinked(bool value) {
    m_isLinked = value;
    emit isLinkedChanged();
}

void X32Console::setAutoConnect(bool value) {
    m_autoConnect = value;
    emit autoConnectChanged();
}

void X32Console::setState(const ConnectionState& value) {
    m_state = value;
    emit stateChanged();
}

void X32Console::setLastError(const OptionalText& value) {
    m_lastError = value;
    emit lastErrorChanged();
}

void X32Console::setIsSyncing(bool value) {
    m_isSyncing = value;
    emit isSyncingChanged();
}

void X32Console::setPartyMode(const OptionalPartyMode& value) {
    m_partyMode = value;
    emit partyModeChanged();
}

QString X32Console::endpointDescription() const {
    if (m_port == X32::defaultPort) return m_host;
    return m_host + QLatin1Char(':') + QString::number(m_port);
}

// Lifecycle

void X32Console::connect() {
    assertMain();
    teardown();
    const int gen = ++m_generation;
    setState(ConnectionState::connecting());
    setLastError(std::nullopt);
    m_sendsBusesLoaded.clear();
    m_processingLoaded.clear();
    m_pendingLinkedGain.clear();
    resetSync();

    // Blanks and tabs only: a line break in the host is not silently dropped.
    const QString host = NetUtil::trimBlanks(m_host);
    const quint16 port = m_port;

    onIO([host, port, gen](IO& io) { io.connect(host, port, gen); });
}

void X32Console::disconnect() {
    assertMain();
    m_party->stop(5);
    teardown();
    ++m_generation;
    setState(ConnectionState::disconnected());
    setLastError(std::nullopt);
    resetSync();
    resetMeters();
}

void X32Console::teardown() {
    // Values still gathered belong to the connection that ends.
    m_flushTimer->stop();
    m_writes->clearPending();
    onIO([](IO& io) { io.teardown(); });
}

void X32Console::resetSync() {
    m_pollTimer.reset();
    m_pollList.clear();
    m_pollIndex = 0;
    m_writes->clearConfirms();
    m_sync->reset();
}

void X32Console::resetMeters() {
    for (StripState* strip : m_allStrips)
        strip->meter().reset();
}

void X32Console::firstReply() {
    // Announced first: values waiting for this reply (a linked console's changes) are sent before
    // the synchronisation below asks for the console's own.
    setState(ConnectionState::connected());
    setLastError(std::nullopt);
    m_party->restorePending();
    askInfo();
    startSync(syncAddresses());
    startPolling();
}

QString X32Console::sendErrorText(int errorNumber, const QString& ip) {
    QString text = QStringLiteral("Can't send to ") + ip + QStringLiteral(": ") +
                   NetUtil::describe(errorNumber) + QLatin1Char('.');
    if (errorNumber == EPERM || errorNumber == EACCES || errorNumber == ENETUNREACH ||
        errorNumber == EHOSTUNREACH)
        text += QStringLiteral(" Check this computer is on the console's network, and that "
                               "X32 Fadermesh is allowed through the firewall.");
    return text;
}

void X32Console::setSendError(int err, const QString& ip) {
    setLastError(err == 0 ? OptionalText() : OptionalText(sendErrorText(err, ip)));
}

// Outbound

void X32Console::transmit(const OSCMessage& msg, bool continuous) {
    noteSent(msg, false);
    const int gen = m_generation;
    if (continuous) {
        m_writes->addPending(msg);
        if (!m_flushTimer->isActive())
            m_flushTimer->start(ConsoleTiming::milliseconds(m_timing.coalesce));
        return;
    }
    // An immediate write supersedes a value still waiting for the flush.
    m_writes->dropPending(msg.address);
    onIO([msg, gen](IO& io) { io.send(msg, gen); });
}

bool X32Console::isCoalescing() const {
    return m_flushTimer->isActive();
}

void X32Console::flushPending() {
    if (isCoalescing()) flush();
}

void X32Console::flush() {
    m_flushTimer->stop();
    std::vector<OSCMessage> batch = m_writes->takePending();
    if (batch.empty()) return;
    sendLoop(std::move(batch), m_generation);
    emit pendingFlushed();
}

void X32Console::sendLoop(std::vector<OSCMessage> msgs, int gen) {
    onIO([msgs = std::move(msgs), gen](IO& io) { io.sendAll(msgs, gen); });
}

void X32Console::noteSent(const OSCMessage& msg, bool persistent) {
    if (m_trafficLog) m_trafficLog(QStringLiteral("\u2192 ") + msg.description());
    m_writes->noteSent(msg, m_routes->contains(msg.address), persistent);
}

void X32Console::checkConfirms() {
    // One poll chunk of confirmations per tick: writes waiting for an answer never crowd out the
    // poll, however many there are.
    const QStringList queries = m_writes->checkConfirms(ConsoleTiming::queryChunk);
    if (!queries.isEmpty()) sendQueries(queries);
}

void X32Console::sendBurst(const std::vector<std::vector<OSCMessage>>& groups, int copies) {
    for (const auto& group : groups) {
        for (const OSCMessage& msg : group) {
            m_writes->dropPending(msg.address);
            noteSent(msg, true);
        }
    }
    const int gen = m_generation;
    onIO([groups, copies, gen](IO& io) { io.burst(groups, copies, gen); });
}

// Synchronisation and polling

QStringList X32Console::syncAddresses() const {
    QStringList list;
    list.reserve(473 + 48 * int(m_sendsBusesLoaded.size()));
    for (const StripState* strip : m_allStrips) {
        const StripPaths& p = strip->paths();
        list << p.name << p.color << p.fader << p.on << p.solo;
        if (hasPan(strip->kind())) list << p.pan;
    }
    for (int g = 1; g <= 6; ++g)
        list << ConsoleAddresses::muteGroup(g);
    list << sceneCurrentAddress << selidxAddress;
    for (const StripState* strip : m_allStrips)
        if (m_processingLoaded.contains(strip->id())) list << processingAddresses(*strip);
    for (int bus : m_sendsBusesLoaded)
        for (const StripState* strip : m_allStrips)
            if (hasBusSends(strip->kind())) list << strip->paths().send(bus);
    return list;
}

QStringList X32Console::processingAddresses(const StripState& strip) const {
    QStringList list;
    for (const ProcParam& param : Processing::params(strip.kind()))
        if (!param.isHeadamp()) list << strip.paths().base + QLatin1Char('/') + param.key;
    if (strip.kind() == StripKind::channel) {
        list << ConsoleAddresses::headampIndex(strip.index());
        if (const OptionalInt h = strip.processing().headamp())
            list << ConsoleAddresses::headamp(*h, u"gain")
                 << ConsoleAddresses::headamp(*h, u"phantom");
    }
    return list;
}

void X32Console::askInfo() {
    const int gen = m_generation;
    onIO([gen](IO& io) { io.askInfo(gen); });
}

void X32Console::startSync(const QStringList& addresses) {
    m_sync->start(addresses);
}

void X32Console::sendQueries(const QStringList& addresses) {
    const int gen = m_generation;
    onIO([addresses, gen](IO& io) { io.pace(addresses, gen); });
}

void X32Console::startPolling() {
    if (m_pollTimer) return;
    m_pollTimer = std::make_unique<QTimer>();
    m_pollTimer->setTimerType(Qt::PreciseTimer);
    m_pollTimer->setInterval(ConsoleTiming::milliseconds(m_timing.pollFirst));
    const int every = ConsoleTiming::milliseconds(m_timing.pollEvery);
    QTimer* timer = m_pollTimer.get();
    QObject::connect(timer, &QTimer::timeout, this, [this, timer, every] {
        if (timer->interval() != every) timer->setInterval(every);
        pollTick();
    });
    m_pollTimer->start();
}

void X32Console::pollTick() {
    if (!isConnected()) return;
    checkConfirms();
    // The poll goes on while a synchronisation is outstanding (a console that keeps reporting
    // headamp changes would otherwise stop it for good); it only stands back while the
    // synchronisation's own queries fill the pacer.
    if (m_sync->pacerFull()) return;
    if (m_pollIndex >= m_pollList.size()) {
        m_pollList = syncAddresses();
        m_pollIndex = 0;
    }
    QStringList queries;
    for (int i = 0; i < ConsoleTiming::queryChunk && m_pollIndex < m_pollList.size(); ++i) {
        const QString& address = m_pollList[m_pollIndex++];
        // Asked anyway by the synchronisation, the lost addresses below or a confirmation.
        if (m_sync->isAwaiting(address) || m_sync->isLost(address) || m_writes->hasConfirm(address))
            continue;
        queries << address;
    }
    // What was given up is asked at the poll's own pace, beside it, until the console answers.
    queries << m_sync->takeLost(ConsoleTiming::queryChunk);
    if (!queries.isEmpty()) sendQueries(queries);
}

void X32Console::refresh() {
    if (!isConnected()) return;
    askInfo();
    startSync(syncAddresses());
    startPolling();
}

void X32Console::requestSends(int bus) {
    if (bus < 1 || bus > 16) return;
    m_sendsBusesLoaded.insert(bus);
    if (!isConnected()) return;
    QStringList list;
    for (const StripState* strip : m_allStrips)
        if (hasBusSends(strip->kind())) list << strip->paths().send(bus);
    startSync(list);
}

void X32Console::loadProcessing(StripState& strip) {
    if (strip.kind() == StripKind::dca) return;
    m_processingLoaded.insert(strip.id());
    if (isConnected()) startSync(processingAddresses(strip));
}

void X32Console::loadSceneNames() {
    if (!isConnected()) return;
    QStringList list;
    for (int s = 0; s <= 99; ++s)
        list << ConsoleAddresses::sceneName(s);
    list << sceneCurrentAddress;
    startSync(list);
}

} // namespace x32
