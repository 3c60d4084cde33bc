#pragma once

#include "X32Kit/osc/OSC.h"
#include "X32Kit/osc/SerialQueue.h"
#include "X32Kit/osc/UDPSocket.h"
#include "support/TestSupport.h"

#include <QByteArray>
#include <QElapsedTimer>

#include <arpa/inet.h>

#include <memory>
#include <optional>
#include <vector>

namespace x32::test {

// A client of the simulator made of the project's own socket and codec: it sends messages to the
// simulator and keeps every datagram it gets back. Received data is touched on the client's queue
// only; the test thread reads copies.
class SimTestClient {
public:
    struct Datagram {
        QByteArray bytes;
        quint16 fromPort = 0;
        std::vector<OSCMessage> messages;
    };

    explicit SimTestClient(quint16 simPort)
        : m_queue(QStringLiteral("test.simclient")) {
        m_to.sin_family = AF_INET;
        m_to.sin_port = htons(simPort);
        m_to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        m_queue.sync([&] {
            auto opened = UDPSocket::open(false, 0, INADDR_LOOPBACK);
            m_socket = std::move(std::get<std::unique_ptr<UDPSocket>>(opened));
            m_socket->setOnReceive([this](const QByteArray& bytes, const sockaddr_in& from) {
                m_received.push_back({bytes, ntohs(from.sin_port), OSCMessage::decode(bytes)});
            });
            m_socket->start(m_queue);
        });
    }
    ~SimTestClient() {
        m_queue.sync([&] { m_socket.reset(); });
    }

    void send(const OSCMessage& message) {
        m_queue.sync([&] { m_socket->send(message.encoded(), m_to); });
    }

    std::vector<Datagram> datagrams() {
        std::vector<Datagram> copy;
        m_queue.sync([&] { copy = m_received; });
        return copy;
    }
    std::vector<OSCMessage> messages(const QString& address) {
        std::vector<OSCMessage> out;
        for (const Datagram& d : datagrams()) {
            for (const OSCMessage& m : d.messages) {
                if (m.address == address) out.push_back(m);
            }
        }
        return out;
    }
    void clear() {
        m_queue.sync([&] { m_received.clear(); });
    }

    // The first message to `address` that arrives within the timeout.
    std::optional<OSCMessage> waitFor(const QString& address, int timeoutMs = 2000) {
        std::optional<OSCMessage> found;
        waitUntil(
            [&] {
                const auto got = messages(address);
                if (!got.empty()) found = got.front();
                return found.has_value();
            },
            timeoutMs);
        return found;
    }
    // Waits until nothing has arrived for quietMs (at most timeoutMs in all), so a burst of reports
    // still on its way cannot land after a later clear().
    void settle(int quietMs = 100, int timeoutMs = 3000) {
        std::size_t seen = datagrams().size();
        QElapsedTimer quiet, total;
        quiet.start();
        total.start();
        while (quiet.elapsed() < quietMs && total.elapsed() < timeoutMs) {
            spin(10);
            const std::size_t now = datagrams().size();
            if (now != seen) {
                seen = now;
                quiet.restart();
            }
        }
    }
    // Sends a query and waits for its answer.
    std::optional<OSCMessage> ask(const QString& address, int timeoutMs = 2000) {
        clear();
        send(OSCMessage(address));
        return waitFor(address, timeoutMs);
    }

private:
    SerialQueue m_queue;
    sockaddr_in m_to{};
    // Client queue only.
    std::unique_ptr<UDPSocket> m_socket;
    std::vector<Datagram> m_received;
};

} // namespace x32::test
