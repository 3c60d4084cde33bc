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

int toMs(double seconds) {
    return seconds <= 0 ? 0 : int(std::lround(seconds * 1000.0));
}

// Meter time stamps: seconds on the monotonic clock.
double meterNow() {
    return std::chrono::duration<double>(Clock::now().time_since_epoch()).count();
}

SyncScheduler::Settings syncSettings(const X32Console::Timing& t) {
    SyncScheduler::Settings s;
    s.chunk = ConsoleIO::chunkSize;
    s.pacing = t.queryPacing;
    s.slack = t.retrySlack;
    return s;
}

WriteTracker::Settings writeSettings(const X32Console::Timing& t) {
    WriteTracker::Settings s;
    s.echoWindow = t.echoWindow;
    s.confirmFirst = t.confirmFirst;
    s.confirmEvery = t.confirmEvery;
    return s;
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
QString muteGroupAddress(int group) {
    return ConsoleAddresses::muteGroup(group);
}

const QString& kMeters0 = ConsoleAddresses::meters0();
const QString& kMeters2 = ConsoleAddresses::meters2();
const QString& kMeters15 = ConsoleAddresses::meters15();
const QString& kXinfo = ConsoleAddresses::xinfo();
const QString& kInfo = ConsoleAddresses::info();
const QString& kSelidx = ConsoleAddresses::selection();
const QString& kSceneCurrent = ConsoleAddresses::sceneCurrent();
const QString kClearSolo = QStringLiteral("/-action/clearsolo");
const QString kGoScene = QStringLiteral("/-action/goscene");

OSCMessage subscription(const QString& meters) {
    return OSCMessage(QStringLiteral("/meters"),
                      {OSCArgument(meters), OSCArgument(std::int32_t(0)),
                       OSCArgument(std::int32_t(0)), OSCArgument(std::int32_t(1))});
}

OSCMessage query(const QString& address) {
    return OSCMessage(address);
}

OSCArgument intArg(int v) {
    return OSCArgument(std::int32_t(v));
}
OSCArgument boolArg(bool v) {
    return OSCArgument(std::int32_t(v ? 1 : 0));
}

bool isContinuous(const ProcParam& param) {
    return !param.isChoice();
}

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
    m_writes->setSettings(writeSettings(m_timing));
    m_sync->setSettings(syncSettings(m_timing));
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

int X32Console::routeCount() const {
    return m_routes->size();
}

bool X32Console::hasRoute(const QString& address) const {
    return m_routes->contains(address);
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
    m_sync->setSettings(syncSettings(timing));
    m_writes->setSettings(writeSettings(timing));
    m_party->setFrameInterval(timing.partyFrame);
    ConsoleIO::Timing ioTiming;
    ioTiming.ioTick = timing.ioTick;
    ioTiming.silenceOnline = timing.silenceOnline;
    ioTiming.silenceConnecting = timing.silenceConnecting;
    ioTiming.queryPacing = timing.queryPacing;
    ioTiming.burstPause = timing.burstPause;
    onIO([ioTiming](IO& io) { io.setTiming(ioTiming); });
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
    sendPaced({query(kXinfo), query(kInfo)}, 16, m_timing.infoPacing);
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
            applyMeters0(blob);
        } else if (address == kMeters2) {
            applyMeters2(blob);
        } else if (m_rtaActive) {
            const QList<float> frame = rtaValues(blob);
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

bool X32Console::applyProcessing(StripState& strip, const ProcParam& param, float value) {
    const OptionalInt h = strip.processing().headamp();
    if (!h) return false;
    for (StripState* channel : m_channels)
        if (channel->processing().headamp() == h) channel->processing().set(param.key, value);
    const bool phantom = param == Processing::phantom();
    const OSCMessage msg(headampAddress(*h, phantom ? u"phantom" : u"gain"),
                         {param.argument(value)});
    transmit(msg, isContinuous(param));
    return true;
}

// Meters and analyser

QList<float> X32Console::meterFloats(QByteArrayView blob) {
    return MeterBlobs::readLevels(blob);
}

QList<float> X32Console::rtaValues(QByteArrayView blob) {
    return MeterBlobs::readAnalyser(blob);
}

// Read straight from the blob: 20 frames a second of every console allocate nothing here.
void X32Console::applyMeters0(QByteArrayView blob) {
    const double now = meterNow();
    const qsizetype n = MeterBlobs::levelCount(blob);
    qsizetype k = 0;
    for (const auto* list : {&m_channels, &m_auxIns, &m_fxReturns, &m_buses, &m_matrices}) {
        for (StripState* strip : *list) {
            if (k >= n) return;
            strip->meter().update(MeterBlobs::levelAt(blob, k++), std::nullopt, now);
        }
    }
}

void X32Console::applyMeters2(QByteArrayView blob) {
    if (MeterBlobs::levelCount(blob) < 25) return;
    const double now = meterNow();
    const auto level = [&](qsizetype i) { return MeterBlobs::levelAt(blob, i); };
    m_main->meter().update(level(22), level(23), now);
    m_mono->meter().update(level(24), std::nullopt, now);
}

// Outbound

void X32Console::transmit(const OSCMessage& msg, bool continuous) {
    noteSent(msg, false);
    const int gen = m_generation;
    if (continuous) {
        m_writes->addPending(msg);
        if (!m_flushTimer->isActive()) m_flushTimer->start(toMs(m_timing.coalesce));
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
    WriteTracker::Due due = m_writes->checkConfirms();
    if (!due.queries.empty()) pace(std::move(due.queries));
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
        list << muteGroupAddress(g);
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

void X32Console::startSync(const QStringList& addresses) {
    m_sync->start(addresses);
}

void X32Console::sendPaced(std::vector<OSCMessage> msgs, int batch, double interval) {
    const int gen = m_generation;
    onIO([msgs = std::move(msgs), batch, interval, gen](IO& io) {
        std::weak_ptr<IO> weak = io.weak_from_this();
        double delay = 0;
        for (size_t start = 0; start < msgs.size(); start += size_t(batch)) {
            const size_t end = std::min(msgs.size(), start + size_t(batch));
            std::vector<OSCMessage> chunk(msgs.begin() + qsizetype(start),
                                          msgs.begin() + qsizetype(end));
            io.queue().asyncAfter(delay, [weak, chunk = std::move(chunk), gen] {
                if (auto io = weak.lock()) io->sendAll(chunk, gen);
            });
            delay += interval;
        }
    });
}

void X32Console::pace(std::vector<OSCMessage> queries) {
    const int gen = m_generation;
    onIO([queries = std::move(queries), gen](IO& io) mutable { io.pace(std::move(queries), gen); });
}

void X32Console::sendQueries(const QStringList& addresses) {
    std::vector<OSCMessage> queries;
    queries.reserve(addresses.size());
    for (const QString& address : addresses)
        queries.push_back(query(address));
    pace(std::move(queries));
}

void X32Console::startPolling() {
    if (m_pollTimer) return;
    m_pollTimer = std::make_unique<QTimer>();
    m_pollTimer->setTimerType(Qt::PreciseTimer);
    m_pollTimer->setInterval(toMs(m_timing.pollFirst));
    const int every = toMs(m_timing.pollEvery);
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
    std::vector<OSCMessage> queries;
    for (int i = 0; i < ConsoleIO::chunkSize && m_pollIndex < m_pollList.size(); ++i) {
        const QString& address = m_pollList[m_pollIndex++];
        // Asked anyway by the synchronisation, the lost addresses below or a confirmation.
        if (m_sync->isAwaiting(address) || m_sync->isLost(address) || m_writes->hasConfirm(address))
            continue;
        queries.push_back(query(address));
    }
    // What was given up is asked at the poll's own pace, beside it, until the console answers.
    for (const QString& address : m_sync->takeLost(ConsoleIO::chunkSize))
        queries.push_back(query(address));
    if (!queries.empty()) pace(std::move(queries));
}

void X32Console::refresh() {
    if (!isConnected()) return;
    sendPaced({query(kXinfo), query(kInfo)}, 16, m_timing.infoPacing);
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

// User commands

StripState* X32Console::strip(StripKind kind, int number) const {
    if (number < 1 || number > count(kind)) return nullptr;
    // allStrips runs in the order the console numbers its strips for solo and selection.
    return m_allStrips[size_t(soloIndex(kind, number) - 1)];
}

void X32Console::userChange(const LinkedChange& change) {
    if (m_onUserChange) m_onUserChange(*this, change);
}

void X32Console::perform(const LinkedChange& change) {
    using K = LinkedChange::Kind;
    switch (change.kind) {
    case K::clearSolos:
        clearSolosLocally();
        transmit(OSCMessage(kClearSolo, {intArg(1)}), false);
        return;
    case K::recallScene:
        transmit(OSCMessage(kGoScene, {intArg(change.number)}), false);
        scheduleResyncAfterSceneLoad();
        return;
    case K::muteGroup:
        if (change.number < 1 || change.number > 6) return;
        m_muteGroups[change.number - 1] = change.isSet();
        emit muteGroupsChanged();
        transmit(OSCMessage(muteGroupAddress(change.number), {boolArg(change.isSet())}), false);
        return;
    default:
        break;
    }
    StripState* s = strip(change.strip, change.number);
    if (!s) return;
    const float v = change.value;
    switch (change.kind) {
    case K::fader:
        s->setFader(v);
        transmit(OSCMessage(s->paths().fader, {OSCArgument(v)}), true);
        return;
    case K::send:
        s->setSend(change.bus, v);
        transmit(OSCMessage(s->paths().send(change.bus), {OSCArgument(v)}), true);
        return;
    case K::pan:
        s->setPan(v);
        transmit(OSCMessage(s->paths().pan, {OSCArgument(v)}), true);
        return;
    case K::on:
        s->setOn(change.isSet());
        transmit(OSCMessage(s->paths().on, {boolArg(change.isSet())}), false);
        return;
    case K::solo:
        s->setSolo(change.isSet());
        updateAnySolo();
        transmit(OSCMessage(s->paths().solo, {boolArg(change.isSet())}), false);
        return;
    case K::processing: {
        const ProcParam& param = *change.param;
        s->processing().set(param.key, v);
        transmit(OSCMessage(s->paths().base + QLatin1Char('/') + param.key, {param.argument(v)}),
                 isContinuous(param));
        return;
    }
    case K::headampGain:
        // Only a linked copy comes here: the user's own gain goes through the headamp directly.
        applyLinkedGain(*s, v);
        return;
    case K::clearSolos:
    case K::recallScene:
    case K::muteGroup:
        return;
    }
}

void X32Console::setFader(StripState& strip, float value) {
    if (!isConnected() || std::isnan(value)) return;
    const LinkedChange change = LinkedChange::fader(strip, std::clamp(value, 0.0f, 1.0f));
    perform(change);
    userChange(change);
}

void X32Console::setSend(StripState& strip, int bus, float value) {
    if (!isConnected() || std::isnan(value) || !hasBusSends(strip.kind()) || bus < 1 || bus > 16)
        return;
    const LinkedChange change = LinkedChange::send(strip, bus, std::clamp(value, 0.0f, 1.0f));
    perform(change);
    userChange(change);
}

void X32Console::setPan(StripState& strip, float value) {
    if (!isConnected() || std::isnan(value) || !hasPan(strip.kind())) return;
    const LinkedChange change = LinkedChange::pan(strip, std::clamp(value, 0.0f, 1.0f));
    perform(change);
    userChange(change);
}

void X32Console::setOn(StripState& strip, bool value) {
    if (!isConnected()) return;
    const LinkedChange change = LinkedChange::on(strip, value);
    perform(change);
    userChange(change);
}

void X32Console::setSolo(StripState& strip, bool value) {
    if (!isConnected()) return;
    const LinkedChange change = LinkedChange::solo(strip, value);
    perform(change);
    userChange(change);
}

void X32Console::setMuteGroup(int group, bool value) {
    if (!isConnected() || group < 1 || group > 6) return;
    const LinkedChange change = LinkedChange::muteGroup(group, value);
    perform(change);
    userChange(change);
}

void X32Console::clearSolos() {
    if (!isConnected()) return;
    const LinkedChange change = LinkedChange::clearSolos();
    perform(change);
    userChange(change);
}

void X32Console::recallScene(int scene) {
    if (!isConnected() || scene < 0 || scene > 99) return;
    const LinkedChange change = LinkedChange::recallScene(scene);
    perform(change);
    userChange(change);
}

void X32Console::setProcessing(StripState& strip, const ProcParam& param, float value) {
    if (!isConnected() || std::isnan(value)) return;
    const float v = param.quantize(value);
    if (param.isHeadamp()) {
        if (!applyProcessing(strip, param, v)) return;
        // Phantom power is never passed on: each console's sources decide it.
        if (param == Processing::headampGain()) userChange(LinkedChange::headampGain(strip, v));
        return;
    }
    const LinkedChange change = LinkedChange::processing(strip, param, v);
    perform(change);
    // Only a parameter this console mirrors is passed on; the linked consoles have the same
    // strips, so none of them would take another.
    if (m_routes->contains(strip.paths().base + QLatin1Char('/') + param.key)) userChange(change);
}

void X32Console::clearSolosLocally() {
    for (StripState* strip : m_allStrips) {
        if (strip->solo()) strip->setSolo(false);
        // A solo written moments ago would otherwise be confirmed against the cleared console
        // and sent again.
        m_writes->forgetConfirm(strip->paths().solo);
    }
    updateAnySolo();
}

void X32Console::scheduleResyncAfterSceneLoad() {
    m_party->end();
    // The recalled scene supersedes every earlier write: a party frame still waiting for its flush
    // or a confirmation answered with the scene's value would write the old value over the scene.
    m_writes->clearPending();
    m_writes->clearConfirms();
    m_currentScene.reset();
    emit currentSceneChanged();
    const int gen = m_generation;
    QTimer::singleShot(toMs(m_timing.sceneResync), Qt::PreciseTimer, this, [this, gen] {
        if (m_generation == gen) refresh();
    });
}

void X32Console::applyLinked(const LinkedChange& change) {
    if (isConnected()) perform(change);
}

void X32Console::applyLinkedGain(StripState& strip, float value) {
    if (strip.kind() != StripKind::channel) return;
    // This console's headamp for the channel may differ from the source's, and may not be known
    // yet: the gain then waits for the index.
    if (strip.processing().headamp()) {
        applyProcessing(strip, Processing::headampGain(), value);
    } else {
        m_pendingLinkedGain.insert(strip.id(), value);
        loadProcessing(strip);
    }
}

// Analyser

int X32Console::selectionIndex(const StripState& strip) {
    return soloIndex(strip.kind(), strip.index()) - 1;
}

void X32Console::startRTA(StripState& strip) {
    if (!isConnected()) return;
    if (!m_rtaActive) m_selectionBeforeRTA = m_consoleSelection;
    m_rtaActive = true;
    transmit(OSCMessage(kSelidx, {intArg(selectionIndex(strip))}), false);
    const int gen = m_generation;
    onIO([gen](IO& io) {
        io.setAnalyserSubscribed(true);
        io.send(subscription(kMeters15), gen);
    });
}

void X32Console::stopRTA() {
    if (!m_rtaActive) return;
    m_rtaActive = false;
    onIO([](IO& io) { io.setAnalyserSubscribed(false); });
    if (m_selectionBeforeRTA && isConnected())
        transmit(OSCMessage(kSelidx, {intArg(*m_selectionBeforeRTA)}), false);
    m_selectionBeforeRTA.reset();
}

// Party

float X32Console::partyFaderValue(PartyMode mode, int i, double t) {
    return PartyRunner::faderValue(mode, i, t);
}

void X32Console::startParty(PartyMode mode) {
    m_party->start(mode);
}

void X32Console::stopParty() {
    m_party->stop(3);
}

void X32Console::stopPartyBeforeQuit() {
    if (!m_party->isRunning()) return;
    m_party->stop(5);
    // The one wait on the I/O queue: until the restore burst has gone out (bounded, should the
    // queue be held by a host lookup).
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> sent = done->get_future();
    onIO([done](IO& io) { io.whenBurstsDone([done] { done->set_value(); }); });
    sent.wait_for(std::chrono::seconds(3));
}

// Demo

std::unique_ptr<X32Console> X32Console::demo() {
    auto c = std::make_unique<X32Console>(QUuid::createUuid(), QStringLiteral("FOH (demo)"),
                                          QStringLiteral("192.168.1.64"), X32::defaultPort, false,
                                          false);
    c->m_state = ConnectionState::connected();
    c->m_consoleName = QStringLiteral("X32-FOH");
    c->m_model = QStringLiteral("X32");
    c->m_firmware = QStringLiteral("4.06");
    static const char* const names[16] = {"Kick",  "Snare", "Hi-Hat", "Tom 1", "Tom 2",  "OH L",
                                          "OH R",  "Bass",  "Gtr 1",  "Gtr 2", "Keys L", "Keys R",
                                          "Vox 1", "Vox 2", "Vox 3",  "Pastor"};
    static const int colors[16] = {1, 1, 1, 1, 1, 3, 3, 4, 2, 2, 5, 5, 6, 6, 6, 15};
    static const float faders[16] = {0.75f, 0.7f, 0.55f, 0.62f, 0.62f, 0.68f, 0.68f, 0.74f,
                                     0.66f, 0.6f, 0.71f, 0.71f, 0.8f,  0.77f, 0.73f, 0.0f};
    static const float pans[16] = {0.5f,  0.5f,  0.3f, 0.4f, 0.65f, 0.0f,  1.0f,  0.5f,
                                   0.25f, 0.75f, 0.0f, 1.0f, 0.5f,  0.45f, 0.55f, 0.5f};
    static const float meters[16] = {0.5f,  0.42f, 0.12f, 0.2f,  0.18f, 0.08f, 0.09f, 0.6f,
                                     0.25f, 0.22f, 0.3f,  0.31f, 0.7f,  0.4f,  0.03f, 0.0f};
    const double now = meterNow();
    for (int i = 0; i < 16; ++i) {
        StripState* ch = c->m_channels[i];
        ch->setName(QString::fromUtf8(names[i]));
        ch->setColor(colors[i]);
        ch->setFader(faders[i]);
        ch->setPan(pans[i]);
        ch->meter().update(meters[i], std::nullopt, now);
    }
    c->m_channels[2]->setOn(false);
    c->m_channels[15]->setOn(false);
    c->m_channels[12]->setSolo(true);
    c->m_anySolo = true;

    ProcessingState& p = c->m_channels[0]->processing();
    p.setHeadamp(0);
    auto real = [&p](const ProcParam& param, float value) { p.set(param.key, param.wire(value)); };
    real(Processing::headampGain(), 32);
    real(Processing::lowCutFreq(), 40);
    real(Processing::gateThreshold(), -42);
    real(Processing::dynThreshold(), -18);
    real(Processing::dynGain(), 4);
    real(Processing::dynAttack(), 15);
    const auto bands = Processing::bands(StripKind::channel);
    const float bandFreq[4] = {60, 320, 3500, 9000};
    const float bandGain[4] = {5, -7, 4, -3};
    for (int b = 0; b < 4; ++b) {
        real(bands[b].freq, bandFreq[b]);
        real(bands[b].gain, bandGain[b]);
    }
    real(bands[1].q, 2.5f);
    p.set(Processing::lowCutOn().key, 1);
    p.set(Processing::gateOn().key, 1);
    p.set(Processing::dynOn().key, 1);
    p.set(Processing::dynRatio().key, 6);

    c->m_main->setFader(0.75f);
    c->m_main->meter().update(0.55f, 0.5f, now);
    c->m_muteGroups[1] = true;
    return c;
}

} // namespace x32
