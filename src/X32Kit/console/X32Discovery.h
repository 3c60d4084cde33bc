#pragma once

#include "X32Kit/console/DiscoveredConsole.h"
#include "X32Kit/model/X32Types.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace x32 {

class SerialQueue;

// A network scan for consoles: "/xinfo" is broadcast three times (at 0, 0.7 and 1.4 s) to the
// directed broadcast address of every usable interface, to 255.255.255.255 and to any extra
// targets, and the replies are gathered for the scan's duration, one result per answering address
// and port, sorted by address.
//
// The published state lives on the main thread; the scan's socket, its sends and its reads live on
// the object's own serial queue "x32.discovery". Results and errors cross back by main-thread hops
// that are dropped once the object is gone.
class X32Discovery : public QObject {
    Q_OBJECT

public:
    explicit X32Discovery(QObject* parent = nullptr);
    ~X32Discovery() override;
    X32Discovery(const X32Discovery&) = delete;
    X32Discovery& operator=(const X32Discovery&) = delete;

    // The running or the last scan's results, sorted by address with digit runs compared as
    // numbers (192.168.1.9 before 192.168.1.10); a repeated address and port keeps its first reply.
    const QList<DiscoveredConsole>& results() const { return m_results; }
    // From scan() until the duration has passed, or until opening the socket has failed.
    bool isScanning() const { return m_isScanning; }
    // Why the last scan found nothing; cleared when a scan starts.
    const std::optional<QString>& lastError() const { return m_lastError; }

    // Starts a scan unless one is running; there is no way to cancel it. The application always
    // scans for 3 s on the console port with no extra targets.
    void scan(double duration = 3.0, quint16 port = X32::defaultPort,
              const QStringList& extraTargets = {});

    // The label of the object's own serial queue.
    static QString queueLabel() { return QStringLiteral("x32.discovery"); }

signals:
    void resultsChanged();
    void isScanningChanged();
    void lastErrorChanged();

private:
    struct IO;

    void setResults(const QList<DiscoveredConsole>& value);
    void setIsScanning(bool value);
    void setLastError(const std::optional<QString>& value);
    void addResult(const DiscoveredConsole& console);
    void finishScan(int sendError);
    void assertMain() const;

    // The scan itself, on the serial queue.
    static void scanIO(const QPointer<X32Discovery>& self, const std::weak_ptr<IO>& io,
                       SerialQueue& queue, double duration, quint16 port,
                       const QStringList& extraTargets);

    // main thread only
    QList<DiscoveredConsole> m_results;
    bool m_isScanning = false;
    std::optional<QString> m_lastError;

    // The serial queue and the state confined to it. Work queued there holds m_io weakly.
    std::unique_ptr<SerialQueue> m_queue;
    std::shared_ptr<IO> m_io;
};

} // namespace x32
