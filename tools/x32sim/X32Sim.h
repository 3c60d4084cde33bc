#pragma once

#include "X32Kit/osc/OSC.h"
#include "x32sim/SimEndpoint.h"
#include "x32sim/SimFaults.h"
#include "x32sim/SimOptions.h"

#include <QElapsedTimer>
#include <QString>

#include <deque>
#include <memory>
#include <optional>
#include <random>
#include <vector>

namespace x32 {

class QueueTimer;
class SerialQueue;
class SimConsole;
class SimLoss;
class SimMeters;
class SimSubscriptions;
class UDPSocket;

// A simulated X32/M32 console on a real UDP socket. It answers "/xinfo" and "/info", answers and
// takes every mirrored address, reports changes to its "/xremote" clients, streams meters and
// analyser data, runs the solo and scene actions, and can be told to misbehave.
//
// Everything it owns lives on its own serial queue; every public member may be called from any
// other thread and posts to (or waits for) that queue.
class X32Sim {
public:
    // One message as it arrived, with the time it arrived on the simulator's clock (seconds).
    struct Received {
        double time = 0; // when the datagram reached the simulator's socket
        // The same moment by the wall clock (seconds since 1970), comparable across processes.
        double wallTime = 0;
        SimEndpoint from;
        OSCMessage message;
        bool dropped = false; // lost on purpose by the drop fault
    };

    // The record keeps this many of the latest messages, so a simulator left running for days
    // does not grow without bound.
    static constexpr std::size_t maxReceived = 200000;

    explicit X32Sim(SimOptions options = {});
    ~X32Sim();
    X32Sim(const X32Sim&) = delete;
    X32Sim& operator=(const X32Sim&) = delete;

    // Binds the socket and starts serving; false with errorText() when the socket cannot be
    // opened.
    bool start();
    // Closes the sockets and stops the timers; start() may be called again.
    void stop();
    QString errorText() const;
    // The bound port (useful with port 0) and address.
    quint16 port() const;
    QString bindAddress() const { return m_options.bindAddress; }
    const SimOptions& options() const { return m_options; }

    // --- The console's own surface: changes reported to every "/xremote" client.
    // False when the address is unknown or the value does not fit it.
    bool setValue(const QString& address, const OSCArgument& value);
    std::optional<OSCArgument> value(const QString& address) const;
    // False when the slot holds no scene.
    bool recallScene(int slot);
    void clearSolos();
    // One scripted change (a fader, a mute or a pan of a named channel); returns what changed.
    OSCMessage makeRandomChange();

    // --- Faults.
    void setFaults(const SimFaults& faults);
    SimFaults faults() const;

    // --- Time: moves the simulator's clock forward, so subscriptions lapse without waiting.
    void advanceClock(double seconds);
    double now() const;

    // --- What arrived and who listens.
    std::vector<Received> receivedMessages() const;
    void clearReceived();
    int receivedCount(const QString& address) const;
    int remoteClientCount() const;
    int meterSubscriberCount(const QString& meterAddress) const;
    // Datagrams that actually left (after silence, loss and garbage took their share).
    quint64 sentDatagramCount() const;

private:
    // I/O queue only.
    void onDatagram(const QByteArray& datagram, const sockaddr_in& from,
                    std::optional<double> arrived);
    void handle(const OSCMessage& message, const SimEndpoint& from);
    void reply(const SimEndpoint& to, const OSCMessage& message);
    // The message as the text faults make it.
    OSCMessage outgoing(const OSCMessage& message) const;
    // To every "/xremote" client but `except`.
    void report(const std::vector<OSCMessage>& changes, std::optional<SimEndpoint> except);
    void send(const SimEndpoint& to, QByteArray datagram);
    void sendNow(const SimEndpoint& to, const QByteArray& datagram);
    void meterTick();
    void scriptedChange();
    bool openAlternateSocket();
    double clockIO() const;
    QString localAddressFor(const SimEndpoint& client) const;

    const SimOptions m_options;

    // Fixed after construction; read from any thread.
    QElapsedTimer m_elapsed;

    // I/O queue only.
    std::unique_ptr<SimConsole> m_console;
    std::unique_ptr<SimMeters> m_meters;
    std::unique_ptr<SimSubscriptions> m_subscriptions;
    std::unique_ptr<SimLoss> m_loss;
    std::unique_ptr<UDPSocket> m_socket;
    std::unique_ptr<UDPSocket> m_alternateSocket; // the "other source port"
    std::unique_ptr<QueueTimer> m_meterTimer;
    std::unique_ptr<QueueTimer> m_changeTimer;
    SimFaults m_faults;
    double m_clockOffset = 0;
    quint16 m_port = 0;
    QString m_error;
    std::deque<Received> m_received; // the latest maxReceived messages
    quint64 m_sent = 0;
    std::mt19937 m_random;

    // Last: destroyed first, after the destructor has stopped everything that runs on it.
    std::unique_ptr<SerialQueue> m_queue;
};

} // namespace x32
