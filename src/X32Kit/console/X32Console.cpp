#include "X32Kit/console/X32Console.h"

#include "X32Kit/console/ConsoleAddresses.h"
#include "X32Kit/console/ConsoleIO.h"
#include "X32Kit/console/MeterBlobs.h"
#include "X32Kit/console/PartyRunner.h"
#include "X32Kit/console/RouteTable.h"
#include "X32Kit/console/SyncScheduler.h"
#include "X32Kit/console/WriteTracker.h"
#include "X32Kit/model/ConsoleText.h"
#include "X32Kit/model/X32Types.h"
#include "X32Kit/osc/NetUtil.h"
#include "X32Kit/osc/SerialQueue.h"

#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <future>

namespace x32 {

using IO = ConsoleIO;

namespace {

using Clock = X32Console::Clock;

// Meter time stamps: seconds on the monotonic clock.
double meterNow() {
    return std::chrono::duration<double>(Clock::now().time_since_epoch()).count();
}

int saturatedInt(std::int64_t v) {
    return int(std::clamp<std::int64_t>(v, INT_MIN, INT_MAX));
}

QString headampAddress(int h, QStringView leaf) {
    return ConsoleAddresses::headamp(h, leaf);
}
QString headampIndexAddress(int channel) {
    return ConsoleAddresses::headampIndex(channel);
}
QString sceneNameAddress(int slot) {
    return ConsoleAddresses::sceneName(slot);
}

const QString& kMeters0 = ConsoleAddresses::meters0();
const QString& kMeters2 = ConsoleAddresses::meters2();
const QString& kMeters15 = ConsoleAddresses::meters15();
const QString& kXinfo = ConsoleAddresses::xinfo();
const QString& kInfo = ConsoleAddresses::info();
const QString& kSelidx = ConsoleAddresses::selection();
const QString& kSceneCurrent = ConsoleAddresses::sceneCurrent();

// A NaN from the console is no value: kept, it would never compare equal to itself and a party
// restore would write it back to the console.
std::optional<float> number(std::optional<float> v) {
    return v && !std::isnan(*v) ? v : std::nullopt;
}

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
    m_io = std::make_shared<ConsoleIO>(
        *m_queue, this, [this] { return m_generation; }, std::move(events));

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
    m_writes->clearPending();
    resetSync();
    resetMeters();
}

void X32Console::teardown() {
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

// Routes and inbound values

void X32Console::handle(const OSCMessage& msg) {
    assertMain();
    const QString& address = msg.address;
    // Meter data first: three exact comparisons, then nothing else of this path.
    if (address == kMeters0 || address == kMeters2 || address == kMeters15) {
        if (msg.arguments.empty() || msg.arguments.front().kind() != OSCArgument::Kind::Blob)
            return;
        const QByteArrayView blob = std::get<OSCBlob>(msg.arguments.front().value()).view();
        if (address == kMeters0) {
            applyMeters0(MeterBlobs::readLevels(blob));
        } else if (address == kMeters2) {
            applyMeters2(MeterBlobs::readLevels(blob));
        } else if (m_rtaActive) {
            const QList<float> frame = MeterBlobs::readAnalyser(blob);
            if (frame.size() == 100) emit rtaFrames(frame);
        }
        return;
    }
    if (m_trafficLog) m_trafficLog(QStringLiteral("\u2190 ") + msg.description());
    m_sync->answered(address);

    if (address == kXinfo || address == kInfo) {
        if (msg.arguments.size() < 4) return;
        auto text = [&](int i) {
            return consoleText(msg.arguments[i].stringValue().value_or(QString()));
        };
        auto assign = [this](QString& field, const QString& value, void (X32Console::*sig)()) {
            if (field != value) {
                field = value;
                emit(this->*sig)();
            }
        };
        if (address == kXinfo) {
            assign(m_consoleName, text(1), &X32Console::consoleNameChanged);
            assign(m_model, text(2), &X32Console::modelChanged);
            assign(m_firmware, text(3), &X32Console::firmwareChanged);
        } else {
            if (m_model.isEmpty()) assign(m_model, text(2), &X32Console::modelChanged);
            if (m_firmware.isEmpty()) assign(m_firmware, text(3), &X32Console::firmwareChanged);
        }
        return;
    }

    const Route* route = m_routes->find(address);
    if (!route || msg.arguments.empty()) return;
    const OSCArgument& arg = msg.arguments.front();
    if (const auto resend = m_writes->checkReply(address, arg)) {
        // The console contradicted a write being confirmed: it gets the write again, and the
        // reply is dropped.
        if (m_trafficLog) m_trafficLog(QStringLiteral("resend ") + resend->description());
        const int gen = m_generation;
        onIO([msg = *resend, gen](IO& io) { io.send(msg, gen); });
        return;
    }
    if (m_writes->inEchoWindow(address)) return;
    apply(*route, arg);
}

void X32Console::apply(const Route& route, const OSCArgument& arg) {
    using K = Route::Kind;
    StripState* strip = route.strip;
    switch (route.kind) {
    case K::name:
        if (arg.kind() == OSCArgument::Kind::String) {
            const QString text = consoleText(std::get<QString>(arg.value()));
            if (strip->name() != text) strip->setName(text);
        }
        return;
    case K::color:
        if (const auto v = arg.intValue(); v && strip->color() != saturatedInt(*v))
            strip->setColor(saturatedInt(*v));
        return;
    case K::fader:
        if (const auto v = number(arg.floatValue()); v && strip->fader() != *v) strip->setFader(*v);
        return;
    case K::on:
        if (const auto v = arg.intValue(); v && strip->on() != (*v != 0)) strip->setOn(*v != 0);
        return;
    case K::pan:
        if (const auto v = number(arg.floatValue()); v && strip->pan() != *v) strip->setPan(*v);
        return;
    case K::solo:
        if (const auto v = arg.intValue(); v && strip->solo() != (*v != 0)) {
            strip->setSolo(*v != 0);
            updateAnySolo();
        }
        return;
    case K::send:
        if (const auto v = number(arg.floatValue()); v && strip->sends()[route.number - 1] != *v)
            strip->setSend(route.number, *v);
        return;
    case K::muteGroup:
        if (const auto v = arg.intValue(); v && m_muteGroups[route.number - 1] != (*v != 0)) {
            m_muteGroups[route.number - 1] = *v != 0;
            emit muteGroupsChanged();
        }
        return;
    case K::sceneName:
        if (arg.kind() == OSCArgument::Kind::String) {
            const QString text = consoleText(std::get<QString>(arg.value()));
            const auto it = m_sceneNames.constFind(route.number);
            if (it == m_sceneNames.constEnd() || *it != text) {
                m_sceneNames.insert(route.number, text);
                emit sceneNamesChanged();
            }
        }
        return;
    // Out of range, a value would read "+400.0 dB" or "-inf ms": held within it, like the
    // controls hold a fader.
    case K::proc:
        if (const auto v = number(route.param->wireValue(arg)))
            strip->processing().set(route.param->key, route.param->clamp(*v));
        return;
    case K::headampIndex:
        applyHeadampIndex(*strip, arg);
        return;
    case K::headamp:
        if (const auto v = number(route.param->wireValue(arg))) {
            const float value = route.param->clamp(*v);
            for (StripState* channel : m_channels)
                if (channel->processing().headamp() == route.number)
                    channel->processing().set(route.param->key, value);
        }
        return;
    case K::sceneCurrent:
        if (const auto v = arg.intValue()) {
            const OptionalInt scene =
                *v >= 0 ? OptionalInt(saturatedInt(*v)) : OptionalInt(std::nullopt);
            if (m_currentScene != scene) {
                m_currentScene = scene;
                emit currentSceneChanged();
            }
        }
        return;
    case K::selection: {
        const auto v = arg.intValue();
        m_consoleSelection = v ? OptionalInt(saturatedInt(*v)) : OptionalInt(std::nullopt);
        return;
    }
    }
}

void X32Console::applyHeadampIndex(StripState& strip, const OSCArgument& arg) {
    const auto v = arg.intValue();
    if (!v) return;
    const OptionalInt index = (*v >= 0 && *v <= 127) ? OptionalInt(int(*v)) : std::nullopt;
    const std::optional<float> gain =
        m_pendingLinkedGain.contains(strip.id())
            ? std::optional<float>(m_pendingLinkedGain.take(strip.id()))
            : std::nullopt;
    ProcessingState& processing = strip.processing();
    if (!index) {
        if (processing.headamp()) processing.setHeadamp(std::nullopt);
        return;
    }
    if (processing.headamp() == index) return;
    processing.setHeadamp(index);
    startSync({headampAddress(*index, u"gain"), headampAddress(*index, u"phantom")});
    if (gain) applyProcessing(strip, Processing::headampGain(), *gain);
}

void X32Console::updateAnySolo() {
    const bool any = std::any_of(m_allStrips.begin(), m_allStrips.end(),
                                 [](const StripState* s) { return s->solo(); });
    if (m_anySolo != any) {
        m_anySolo = any;
        emit anySoloChanged();
    }
}

// Meters and analyser

void X32Console::applyMeters0(const QList<float>& values) {
    const double now = meterNow();
    qsizetype k = 0;
    for (const auto* list : {&m_channels, &m_auxIns, &m_fxReturns, &m_buses, &m_matrices}) {
        for (StripState* strip : *list) {
            if (k >= values.size()) return;
            strip->meter().update(values[k++], std::nullopt, now);
        }
    }
}

void X32Console::applyMeters2(const QList<float>& values) {
    if (values.size() < 25) return;
    const double now = meterNow();
    m_main->meter().update(values[22], values[23], now);
    m_mono->meter().update(values[24], std::nullopt, now);
}

// Outbound

void X32Console::transmit(const OSCMessage& msg, bool continuous) {
    noteSent(msg, false);
    const int gen = m_generation;
    if (continuous) {
        m_writes->addPending(msg);
        if (m_flushScheduled) return;
        m_flushScheduled = true;
        QTimer::singleShot(ConsoleTiming::milliseconds(m_timing.coalesce), Qt::PreciseTimer, this,
                           [this, gen] { flush(gen); });
        return;
    }
    // An immediate write supersedes a value still waiting for the flush.
    m_writes->dropPending(msg.address);
    onIO([msg, gen](IO& io) { io.send(msg, gen); });
}

void X32Console::flush(int gen) {
    m_flushScheduled = false;
    std::vector<OSCMessage> batch = m_writes->takePending();
    if (gen == m_generation && !batch.empty()) sendLoop(std::move(batch), gen);
}

void X32Console::sendLoop(std::vector<OSCMessage> msgs, int gen) {
    onIO([msgs = std::move(msgs), gen](IO& io) { io.sendAll(msgs, gen); });
}

void X32Console::noteSent(const OSCMessage& msg, bool persistent) {
    if (m_trafficLog) m_trafficLog(QStringLiteral("\u2192 ") + msg.description());
    m_writes->noteSent(msg, m_routes->contains(msg.address), persistent);
}

void X32Console::checkConfirms() {
    WriteTracker::Due due = m_writes->checkConfirms();
    if (!due.queries.isEmpty()) sendQueries(due.queries);
    // A given-up write may show a value the console never took: the console is asked for it like
    // any synchronised address until its own value is back.
    startSync(due.givenUp);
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

void X32Console::sendRaw(const OSCMessage& msg) {
    transmit(msg, false);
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
    list << kSceneCurrent << kSelidx;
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
        list << headampIndexAddress(strip.index());
        if (const OptionalInt h = strip.processing().headamp())
            list << headampAddress(*h, u"gain") << headampAddress(*h, u"phantom");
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
        list << sceneNameAddress(s);
    list << kSceneCurrent;
    startSync(list);
}

} // namespace x32
