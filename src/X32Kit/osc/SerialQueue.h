#pragma once

#include <QCoreApplication>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <functional>
#include <memory>

namespace x32 {

class QueueTimer;
class ReadSource;

// A serial work queue: one thread with its own event loop. Work items run one at a time, in the
// order they were queued; nothing else touches what a queue owns, so the state it confines needs
// no locks.
//
// The destructor lets every item queued before it run, then stops the thread. Owners release
// what lives on the queue (sockets, timers, read sources) before the queue itself.
class SerialQueue {
public:
    explicit SerialQueue(QString label);
    ~SerialQueue();
    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    // Lets the queue end on its own without waiting for it: every item queued before this call
    // still runs, then every item scheduled with asyncAfter (a burst's later groups) and what those
    // queue in turn (a socket's close, a timer's cancel); then the thread ends. Whatever runs
    // meanwhile (a host lookup that never answers) keeps only the queue alive, not the caller. The
    // queue is deleted by a later retire() or retiredRunning() once its thread has ended; one that
    // never ends stays reachable, so it is not a leak.
    static void retire(std::unique_ptr<SerialQueue> queue);
    // Retired queues whose thread has not ended yet (deletes those that have).
    static int retiredRunning();

    const QString& label() const { return m_label; }
    // True when called from this queue's own thread.
    bool isCurrent() const;

    void async(std::function<void()> fn);
    // Runs fn on the queue no earlier than `seconds` after this call.
    void asyncAfter(double seconds, std::function<void()> fn);
    // Blocks until every item queued before it, then fn, has run. Called on the queue itself it
    // runs fn at once instead of deadlocking.
    void sync(const std::function<void()>& fn);

    // A repeating timer on this queue: first after `firstDelay`, then every `interval` seconds
    // (interval <= 0: once). Leeway is not modelled: Qt's precise timers are used throughout.
    std::unique_ptr<QueueTimer> makeTimer(double firstDelay, double interval,
                                          std::function<void()> handler);
    // Calls onReadable on this queue whenever fd has data; onCancel runs once on this queue
    // after cancel(), and is where the owner closes the descriptor.
    std::unique_ptr<ReadSource> makeReadSource(int fd, std::function<void()> onReadable,
                                               std::function<void()> onCancel);

    // The object that lives on the queue's thread (context for Qt connections made there).
    QObject* context() const { return m_context; }

private:
    QString m_label;
    QThread m_thread;
    QObject* m_context = nullptr; // lives on m_thread; deleted when the thread finishes
    bool m_retired = false;       // the thread ends by itself; the destructor does not wait for it
    std::atomic<int> m_scheduled{0}; // asyncAfter items not yet run

    void endWhenIdle(); // queue thread only
};

// A repeating timer on a SerialQueue. cancel() may be called from any thread: once it returns the
// handler never starts again. Destroying the object cancels it.
class QueueTimer {
public:
    ~QueueTimer();
    void cancel();
    bool isCancelled() const;

private:
    friend class SerialQueue;
    struct State;
    QueueTimer(SerialQueue& queue, std::shared_ptr<State> state);
    SerialQueue& m_queue;
    std::shared_ptr<State> m_state;
};

// A read source on a descriptor, delivered on a SerialQueue. cancel() may be called from any
// thread (also from inside onReadable): no readable event is delivered after it, and onCancel
// runs exactly once on the queue. Destroying the object cancels it.
class ReadSource {
public:
    ~ReadSource();
    void cancel();
    bool isCancelled() const;

private:
    friend class SerialQueue;
    struct State;
    ReadSource(SerialQueue& queue, std::shared_ptr<State> state);
    SerialQueue& m_queue;
    std::shared_ptr<State> m_state;
};

// Main-thread hops. The owner is held weakly: once it is destroyed, queued work for it never runs.
template <class T, class F>
void onMain(QPointer<T> owner, F&& fn) {
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [owner = std::move(owner), fn = std::forward<F>(fn)]() mutable {
            if (owner) fn();
        },
        Qt::QueuedConnection);
}

} // namespace x32
