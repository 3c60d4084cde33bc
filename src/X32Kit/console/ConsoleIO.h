#pragma once

#include "X32Kit/console/ConsoleLiveness.h"
#include "X32Kit/console/ConsoleTiming.h"
#include "X32Kit/console/MeterPump.h"
#include "X32Kit/osc/OSC.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <netinet/in.h>

#include <array>
#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace x32 {

class QueueTimer;
class SerialQueue;
class UDPSocket;

// The I/O side of one console connection: the one place where OSC meets UDP. It owns the socket,
// resolves the host, receives and decodes datagrams, keeps the connection alive with its timer,
// sends bursts and paces every datagram it sends, all on the console's serial queue. The strips'
// meter datagrams go to the main thread through the meter pump's box, every other datagram with
// `Events`.
//
// Work for it is queued holding it weakly. What it reports reaches the main thread through
// `Events`, and only while the owner exists and its generation is still the one the work was
// queued with; every report is dropped otherwise. The state may outlive its owner: a lookup or a
// burst under way ends on its own queue.
class ConsoleIO : public std::enable_shared_from_this<ConsoleIO> {
public:
    using Clock = std::chrono::steady_clock;

    // Reports, called on the main thread.
    struct Events {
        std::function<void(const QString& failure)> failed; // the connect failed
        // Decoded messages of the datagrams of one socket read, in arrival order, but for the
        // strips' meters; cameOnline when the first datagram of the read (a meter datagram
        // included) is the first after silence.
        std::function<void(bool cameOnline, const std::vector<OSCMessage>& messages)> received;
        std::function<void(int errorNumber, const QString& ip)> sendResult; // a changed result
        std::function<void()> fellSilent; // a connected console left what it was sent unanswered
        std::function<void()> noAnswer;   // a connect got no answer for too long
    };

    // Main thread: `owner` is the object the reports are for, `generation` tells the current
    // connection attempt, `meters` takes the strips' meter datagrams (each with the generation of
    // the connection they came under).
    ConsoleIO(SerialQueue& queue, QObject* owner, std::function<int()> generation, Events events,
              std::shared_ptr<MeterPump::Box> meters);

    SerialQueue& queue() const { return *m_queue; }

    // Any thread: work still running (a host lookup) ends without starting anything new, and
    // nothing more is reported.
    void markReleased() { released = true; }

    // I/O queue only, from here on.
    void setTiming(const ConsoleTiming& t);
    // While on, the analyser's subscription is renewed with the others; turning it on also sends
    // it at once.
    void setAnalyserSubscribed(bool on, int gen);

    // Resolves the host (blocking this queue only), opens the socket, sends the first queries and
    // subscriptions and starts the timer.
    void connect(const QString& host, quint16 port, int gen);
    // Closes the socket (once the bursts still holding it are done) and stops the timer; queries
    // still waiting in the pacer are dropped.
    void teardown();

    // One datagram to the console, through the pacer; a changed result is reported.
    void send(const OSCMessage& msg, int gen);
    void sendAll(const std::vector<OSCMessage>& msgs, int gen);
    // Asks "/xinfo" and "/info".
    void askInfo(int gen);
    // Queries of these addresses, behind every other datagram waiting in the pacer: they are sent
    // over whatever connection is current when their turn comes, and a teardown drops them.
    void pace(const QStringList& addresses, int gen);
    // Each group is followed by a pause once its last datagram has left, also the last group; the
    // whole list repeats `copies` times. The pauses are timers, not sleeps: receives, ticks and
    // other sends go on meanwhile.
    void burst(const std::vector<std::vector<OSCMessage>>& groups, int copies, int gen);
    // Calls done once every burst queued so far has gone out.
    void whenBurstsDone(std::function<void()> done);

private:
    // Made on the main thread and read there only: this side copies the shared pointer, never the
    // QPointer inside it, so the owner may go at any time.
    struct Owner {
        QPointer<QObject> object;
        std::function<int()> generation;
        Events events;
    };

    template <class F>
    void toMain(int gen, F fn);

    void assertQueue() const;
    // Hands the datagram to the pacer with the socket and destination of this moment; `then`
    // runs once it has left (or found its socket gone).
    void enqueue(const OSCMessage& msg, int gen, std::function<void()> then = {});
    void sendVia(UDPSocket* through, const std::optional<sockaddr_in>& to, const OSCMessage& msg,
                 int gen);
    // "/xremote" and the meter subscriptions (with the analyser's while it is wanted).
    void sendSubscriptions(int gen);
    void receive(const QByteArray& bytes, int gen);
    // Hands what one socket read brought to the main thread, in one hop.
    void deliver(int gen);
    void startTimer(int gen);
    void timerTick(int gen);
    void drain();
    // A datagram has just left; `query`: it asked the current connection's console for a value.
    void recordSend(bool query);
    // Makes sure a check runs when the liveness could next give a verdict.
    void armLivenessCheck();
    void checkLiveness(int gen);
    void scheduleDrain(Clock::duration wait);
    void burstStep();

    std::shared_ptr<const Owner> m_owner;           // fixed
    SerialQueue* m_queue;                           // fixed; outlives this state
    const std::shared_ptr<MeterPump::Box> m_meters; // fixed; put() from the I/O queue
    std::atomic<bool> released{false};

    // I/O queue only
    ConsoleTiming timing;
    // Shared with the groups of a burst still under way, so a teardown queued after a burst does
    // not cut it off: the socket closes when the last of them lets it go.
    std::shared_ptr<UDPSocket> socket;
    std::optional<sockaddr_in> destination;
    std::unique_ptr<QueueTimer> timer;
    int connectionGen = 0; // of the socket's connection
    ConsoleLiveness liveness;
    // Runs liveness checks at their due time, one at a time.
    std::unique_ptr<QueueTimer> livenessTimer;
    Clock::time_point livenessDue{};
    // Messages of the socket read under way, and whether its first datagram came after silence.
    std::vector<OSCMessage> inbox;
    bool inboxCameOnline = false;
    int tick = 0;
    int lastSendErrno = 0;
    bool rtaActiveIO = false;

    // The pacer. Every datagram to the console leaves through it, so that no window of
    // queryPacing seconds ever carries more than queryChunk of them, whatever sent them: the
    // connect, the keep-alive, writes, bursts, the information queries and paced queries.
    struct Outgoing {
        OSCMessage message;
        // Of the moment the datagram was handed over: work queued before a teardown still leaves
        // over the old socket.
        std::shared_ptr<UDPSocket> socket;
        std::optional<sockaddr_in> destination;
        int gen = 0;
        std::function<void()> then;
    };
    std::deque<Outgoing> outgoing;                // leaves first, in order
    std::deque<std::pair<OSCMessage, int>> paced; // queries, once outgoing is empty
    std::array<Clock::time_point, ConsoleTiming::queryChunk> lastSends{}; // a ring, oldest next
    std::size_t oldestSend = 0;
    std::uint64_t drainTimers = 0; // counts the drains put on a timer

    // One group of a burst, with the socket and destination of the moment it was queued: work
    // queued before a teardown still leaves over the old socket.
    struct BurstGroup {
        std::vector<OSCMessage> messages;
        std::shared_ptr<UDPSocket> socket;
        std::optional<sockaddr_in> destination;
        int gen = 0;
    };
    std::deque<BurstGroup> bursts;
    bool burstRunning = false;
    std::vector<std::function<void()>> burstWaiters; // called once every burst has gone out
};

} // namespace x32
