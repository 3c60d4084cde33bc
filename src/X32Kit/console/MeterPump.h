#pragma once

#include "X32Kit/osc/OSC.h"

#include <QObject>
#include <QTimer>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace x32 {

// Hands the meter datagrams of every console to the main thread together, on one clock.
//
// A console streams its meter datagrams twenty times a second. Handed over one read at a time,
// each woke the main thread on its own: eight consoles woke it 160 times a second, and waking an
// idle thread (and the I/O thread's post that woke it) cost more than applying the frame. An I/O
// side puts its meter datagrams in a box instead, and on each tick the main thread takes every
// box's datagrams in one turn, so the screens they move repaint in that same turn. A datagram
// waits at most one interval for its tick.
//
// The clock ticks only while datagrams come: after a run of ticks that found every box empty it
// stops, and the next datagram put in a box starts it again with one post to the main thread.
class MeterPump : public QObject {
    Q_OBJECT
public:
    // What an I/O side put aside: a decoded meter datagram and the connection attempt it came
    // under.
    struct Datagram {
        int generation = 0;
        OSCMessage message;
    };
    using Take = std::function<void(const std::vector<Datagram>&)>;
    class Box;

    // Main thread.
    explicit MeterPump(int intervalMs, QObject* parent = nullptr);
    ~MeterPump() override;

    // The application's pump, made on first use on the main thread, with the interval below.
    static MeterPump& shared();
    // Not a console timing (nothing in it is asked of or promised to a console, so it is not in
    // ConsoleTiming): the main thread's own frame pace for meters, shared by every console. Half
    // the interval of a console's meter stream, so no frame waits for a second tick.
    static constexpr int sharedIntervalMs = 25;

    // Main thread: a box whose datagrams `take` gets, in the order they were put, on every tick
    // that finds any, until the box is closed. Closing is the owner's job, before `take` becomes
    // invalid.
    std::shared_ptr<Box> open(Take take);
    void close(const std::shared_ptr<Box>& box);

    // Main thread: whether the clock is running.
    bool isTicking() const { return m_timer.isActive(); }

private:
    struct Shared;
    void tick();
    void start();

    // Read by the I/O sides; outlives the pump while a box holds it.
    std::shared_ptr<Shared> m_shared;
    QTimer m_timer;
    struct Opened {
        std::shared_ptr<Box> box;
        Take take;
    };
    std::vector<Opened> m_boxes;
    int m_emptyTicks = 0;
};

// One console's box. put() may be called from any thread; the rest is the pump's.
class MeterPump::Box {
public:
    explicit Box(std::shared_ptr<Shared> pump);
    void put(int generation, OSCMessage message);

private:
    friend class MeterPump;
    std::vector<Datagram> takeAll();
    bool isEmpty();
    void markClosed();

    const std::shared_ptr<Shared> m_pump;
    std::mutex m_lock;
    // Guarded by m_lock.
    std::vector<Datagram> m_datagrams;
    bool m_closed = false;
};

} // namespace x32
