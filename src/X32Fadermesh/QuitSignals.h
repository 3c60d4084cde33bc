#pragma once

#include <QObject>

class QSocketNotifier;

namespace x32 {

// Turns SIGTERM, SIGINT and SIGHUP (a logout, a shutdown, Ctrl+C in a terminal) into the
// application's normal quit, so everything that runs at a quit from the menu runs too: a party
// still going is restored on its console. The signal handler only writes the signal's number into
// one end of a socket pair; the event loop reads the other end on the main thread and asks the
// application to quit there.
//
// One at a time; main thread only. Destroying it gives the signals their default handling back.
class QuitSignals : public QObject {
    Q_OBJECT

public:
    explicit QuitSignals(QObject* parent = nullptr);
    ~QuitSignals() override;
    QuitSignals(const QuitSignals&) = delete;
    QuitSignals& operator=(const QuitSignals&) = delete;

    // Whether the handlers are in place (the socket pair could be made).
    bool isActive() const { return m_notifier != nullptr; }

private:
    void readSignals();

    QSocketNotifier* m_notifier = nullptr;
};

} // namespace x32
