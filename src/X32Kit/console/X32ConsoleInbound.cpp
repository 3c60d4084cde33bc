#include "X32Kit/console/X32Console.h"

#include "X32Kit/console/ConsoleAddresses.h"
#include "X32Kit/console/ConsoleIO.h"
#include "X32Kit/console/MeterBlobs.h"
#include "X32Kit/console/RouteTable.h"
#include "X32Kit/console/SyncScheduler.h"
#include "X32Kit/console/WriteTracker.h"
#include "X32Kit/model/ConsoleText.h"
#include "X32Kit/model/X32Types.h"
#include "X32Kit/osc/SerialQueue.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <iterator>
#include <utility>

// What the console's messages do to the mirror: meter data, the console's own description, and
// every routed value, each kind of route by its own row.

namespace x32 {

using IO = ConsoleIO;

namespace {

using Clock = X32Console::Clock;

const QString& meters0Address = ConsoleAddresses::meters0();
const QString& meters2Address = ConsoleAddresses::meters2();
const QString& meters15Address = ConsoleAddresses::meters15();
const QString& xinfoAddress = ConsoleAddresses::xinfo();
const QString& infoAddress = ConsoleAddresses::info();

// Meter time stamps: seconds on the monotonic clock.
double meterNow() {
    return std::chrono::duration<double>(Clock::now().time_since_epoch()).count();
}

// What an argument carries, each absent when it carries no such value.
std::optional<int> intOf(const OSCArgument& arg) {
    const auto v = arg.intValue();
    if (!v) return std::nullopt;
    return int(std::clamp<std::int64_t>(*v, INT_MIN, INT_MAX));
}
std::optional<bool> switchOf(const OSCArgument& arg) {
    const auto v = arg.intValue();
    if (!v) return std::nullopt;
    return *v != 0;
}
// The console's text as it is kept and drawn.
std::optional<QString> textOf(const OSCArgument& arg) {
    if (arg.kind() != OSCArgument::Kind::String) return std::nullopt;
    return consoleText(*arg.stringValue());
}
// A NaN from the console is no value: kept, it would never compare equal to itself and a party
// restore would write it back to the console.
std::optional<float> numberOf(std::optional<float> v) {
    return v && !std::isnan(*v) ? v : std::nullopt;
}
// Out of range, a processing value would read "+400.0 dB" or "-inf ms": held within it, like the
// controls hold a fader.
std::optional<float> processingOf(const Route& route, const OSCArgument& arg) {
    const auto v = numberOf(route.param->wireValue(arg));
    if (!v) return std::nullopt;
    return route.param->clamp(*v);
}

// Changes a value only when it differs: the console repeats its values (every poll answer), and
// every change announced repaints. True when it changed.
template <class V, class Get, class Set>
bool change(StripState& strip, const std::optional<V>& value, Get get, Set set) {
    if (!value || (strip.*get)() == *value) return false;
    (strip.*set)(*value);
    return true;
}
template <class T>
void publish(X32Console& console, T& field, const T& value, void (X32Console::*changed)()) {
    if (field == value) return;
    field = value;
    emit(console.*changed)();
}

using Inbound = void (*)(X32Console&, const Route&, const OSCArgument&);

template <std::size_t N>
constexpr bool inKindOrder(const std::pair<Route::Kind, Inbound> (&rows)[N]) {
    for (std::size_t i = 0; i < N; ++i)
        if (rows[i].first != Route::Kind(i)) return false;
    return N == std::size_t(Route::Kind::selection) + 1;
}

} // namespace

void X32Console::handle(const OSCMessage& msg) {
    assertMain();
    // Meter data first: three exact comparisons, then nothing else of this path.
    if (handleMeters(msg)) return;
    if (m_trafficLog) m_trafficLog(QStringLiteral("\u2190 ") + msg.description());
    m_sync->answered(msg.address);
    if (handleInfo(msg)) return;

    const Route* route = m_routes->find(msg.address);
    if (!route || msg.arguments.empty()) return;
    const OSCArgument& arg = msg.arguments.front();
    if (const auto resend = m_writes->checkReply(msg.address, arg)) {
        // The console contradicted a write being confirmed: it gets the write again, and the
        // reply is dropped.
        if (m_trafficLog) m_trafficLog(QStringLiteral("resend ") + resend->description());
        const int gen = m_generation;
        onIO([write = *resend, gen](IO& io) { io.send(write, gen); });
        return;
    }
    if (m_writes->inEchoWindow(msg.address)) return;
    apply(*route, arg);
}

bool X32Console::handleMeters(const OSCMessage& msg) {
    const QString& address = msg.address;
    if (address != meters0Address && address != meters2Address && address != meters15Address)
        return false;
    if (msg.arguments.empty() || msg.arguments.front().kind() != OSCArgument::Kind::Blob)
        return true;
    const QByteArrayView blob = msg.arguments.front().blobView();
    if (address == meters0Address) {
        applyMeters0(blob);
    } else if (address == meters2Address) {
        applyMeters2(blob);
    } else if (m_rtaActive) {
        const QList<float> frame = MeterBlobs::readAnalyser(blob);
        if (frame.size() == 100) emit rtaFrames(frame);
    }
    return true;
}

bool X32Console::handleInfo(const OSCMessage& msg) {
    const bool xinfo = msg.address == xinfoAddress;
    if (!xinfo && msg.address != infoAddress) return false;
    if (msg.arguments.size() < 4) return true;
    auto text = [&msg](std::size_t i) {
        return consoleText(msg.arguments[i].stringValue().value_or(QString()));
    };
    // "/xinfo" describes the console; "/info" only fills in what is still unknown.
    if (xinfo) publish(*this, m_consoleName, text(1), &X32Console::consoleNameChanged);
    if (xinfo || m_model.isEmpty()) publish(*this, m_model, text(2), &X32Console::modelChanged);
    if (xinfo || m_firmware.isEmpty())
        publish(*this, m_firmware, text(3), &X32Console::firmwareChanged);
    return true;
}

void X32Console::apply(const Route& route, const OSCArgument& arg) {
    using K = Route::Kind;
    using S = StripState;
    using C = X32Console;
    using A = OSCArgument;
    // One row per kind of route, in the order of Route::Kind.
    static constexpr std::pair<K, Inbound> rows[] = {
        {K::name, [](C&, const Route& r,
                     const A& a) { change(*r.strip, textOf(a), &S::name, &S::setName); }},
        {K::color, [](C&, const Route& r,
                      const A& a) { change(*r.strip, intOf(a), &S::color, &S::setColor); }},
        {K::fader,
         [](C&, const Route& r, const A& a) {
             change(*r.strip, numberOf(a.floatValue()), &S::fader, &S::setFader);
         }},
        {K::on,
         [](C&, const Route& r, const A& a) { change(*r.strip, switchOf(a), &S::on, &S::setOn); }},
        {K::pan,
         [](C&, const Route& r, const A& a) {
             change(*r.strip, numberOf(a.floatValue()), &S::pan, &S::setPan);
         }},
        {K::solo,
         [](C& c, const Route& r, const A& a) {
             if (change(*r.strip, switchOf(a), &S::solo, &S::setSolo)) c.updateAnySolo();
         }},
        {K::send,
         [](C&, const Route& r, const A& a) {
             const auto v = numberOf(a.floatValue());
             if (v && r.strip->sends()[std::size_t(r.number - 1)] != *v)
                 r.strip->setSend(r.number, *v);
         }},
        {K::muteGroup,
         [](C& c, const Route& r, const A& a) {
             const auto on = switchOf(a);
             if (!on || c.m_muteGroups[r.number - 1] == *on) return;
             c.m_muteGroups[r.number - 1] = *on;
             emit c.muteGroupsChanged();
         }},
        {K::sceneName,
         [](C& c, const Route& r, const A& a) {
             const auto text = textOf(a);
             const auto it = c.m_sceneNames.constFind(r.number);
             if (!text || (it != c.m_sceneNames.constEnd() && *it == *text)) return;
             c.m_sceneNames.insert(r.number, *text);
             emit c.sceneNamesChanged();
         }},
        {K::proc,
         [](C&, const Route& r, const A& a) {
             if (const auto v = processingOf(r, a)) r.strip->processing().set(r.param->key, *v);
         }},
        {K::headampIndex,
         [](C& c, const Route& r, const A& a) { c.applyHeadampIndex(*r.strip, a); }},
        {K::headamp,
         [](C& c, const Route& r, const A& a) {
             if (const auto v = processingOf(r, a)) c.setOnHeadamp(r.number, r.param->key, *v);
         }},
        {K::sceneCurrent,
         [](C& c, const Route&, const A& a) {
             const auto v = intOf(a);
             if (v)
                 publish(c, c.m_currentScene, *v >= 0 ? v : OptionalInt(), &C::currentSceneChanged);
         }},
        {K::selection, [](C& c, const Route&, const A& a) { c.m_consoleSelection = intOf(a); }},
    };
    static_assert(inKindOrder(rows));
    rows[std::size_t(route.kind)].second(*this, route, arg);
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
    startSync({ConsoleAddresses::headamp(*index, u"gain"),
               ConsoleAddresses::headamp(*index, u"phantom")});
    if (gain) applyProcessing(strip, Processing::headampGain(), *gain);
}

void X32Console::setOnHeadamp(int headamp, const QString& key, float value) {
    for (StripState* channel : m_channels)
        if (channel->processing().headamp() == headamp) channel->processing().set(key, value);
}

void X32Console::updateAnySolo() {
    const bool any = std::any_of(m_allStrips.begin(), m_allStrips.end(),
                                 [](const StripState* s) { return s->solo(); });
    publish(*this, m_anySolo, any, &X32Console::anySoloChanged);
}

// Meters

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

} // namespace x32
