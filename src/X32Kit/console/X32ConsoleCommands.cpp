#include "X32Kit/console/X32Console.h"

#include "X32Kit/console/ConsoleAddresses.h"
#include "X32Kit/console/ConsoleIO.h"
#include "X32Kit/console/PartyRunner.h"
#include "X32Kit/console/RouteTable.h"
#include "X32Kit/console/WriteTracker.h"
#include "X32Kit/model/X32Types.h"
#include "X32Kit/osc/SerialQueue.h"

#include <QTimer>

#include <algorithm>
#include <cmath>
#include <future>

// The user commands: each changes the mirror, sends the change and tells the linked consoles;
// a linked console's copy takes the same path without being passed on again. The analyser and
// party mode are driven from here too.

namespace x32 {

using IO = ConsoleIO;

namespace {

const QString clearSoloAddress = QStringLiteral("/-action/clearsolo");
const QString goSceneAddress = QStringLiteral("/-action/goscene");

OSCArgument intArg(int v) {
    return OSCArgument(std::int32_t(v));
}
OSCArgument boolArg(bool v) {
    return OSCArgument(std::int32_t(v ? 1 : 0));
}

bool isContinuous(const ProcParam& param) {
    return !param.isChoice();
}

} // namespace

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
        transmit(OSCMessage(clearSoloAddress, {intArg(1)}), false);
        return;
    case K::recallScene:
        transmit(OSCMessage(goSceneAddress, {intArg(change.number)}), false);
        scheduleResyncAfterSceneLoad();
        return;
    case K::muteGroup:
        if (change.number < 1 || change.number > 6) return;
        m_muteGroups[change.number - 1] = change.isSet();
        emit muteGroupsChanged();
        transmit(OSCMessage(ConsoleAddresses::muteGroup(change.number), {boolArg(change.isSet())}),
                 false);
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
    QTimer::singleShot(ConsoleTiming::milliseconds(m_timing.sceneResync), Qt::PreciseTimer, this,
                       [this, gen] {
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
    transmit(OSCMessage(ConsoleAddresses::selection(), {intArg(selectionIndex(strip))}), false);
    const int gen = m_generation;
    onIO([gen](IO& io) { io.setAnalyserSubscribed(true, gen); });
}

void X32Console::stopRTA() {
    if (!m_rtaActive) return;
    m_rtaActive = false;
    const int gen = m_generation;
    onIO([gen](IO& io) { io.setAnalyserSubscribed(false, gen); });
    if (m_selectionBeforeRTA && isConnected())
        transmit(OSCMessage(ConsoleAddresses::selection(), {intArg(*m_selectionBeforeRTA)}), false);
    m_selectionBeforeRTA.reset();
}

// Party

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
    sent.wait_for(std::chrono::duration<double>(m_timing.quitWait));
}

bool X32Console::applyProcessing(StripState& strip, const ProcParam& param, float value) {
    const OptionalInt h = strip.processing().headamp();
    if (!h) return false;
    setOnHeadamp(*h, param.key, value);
    const bool phantom = param == Processing::phantom();
    const OSCMessage msg(ConsoleAddresses::headamp(*h, phantom ? u"phantom" : u"gain"),
                         {param.argument(value)});
    transmit(msg, isContinuous(param));
    return true;
}

} // namespace x32
