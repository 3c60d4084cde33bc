#pragma once

#include <QString>

namespace x32 {

// Where one console connection stands. Two failed states are equal when their texts are.
class ConnectionState {
public:
    enum class Kind { failed, disconnected, connecting, connected, noResponse };

    ConnectionState() = default;
    static ConnectionState failed(QString text) { return {Kind::failed, std::move(text)}; }
    static ConnectionState disconnected() { return {Kind::disconnected, {}}; }
    static ConnectionState connecting() { return {Kind::connecting, {}}; }
    static ConnectionState connected() { return {Kind::connected, {}}; }
    static ConnectionState noResponse() { return {Kind::noResponse, {}}; }

    Kind kind() const { return m_kind; }
    bool isOnline() const { return m_kind == Kind::connected; }
    // "Disconnected", "Connecting…", "Connected", "No response", or the failure text itself.
    QString label() const;

    friend bool operator==(const ConnectionState& a, const ConnectionState& b) {
        return a.m_kind == b.m_kind && (a.m_kind != Kind::failed || a.m_text == b.m_text);
    }

private:
    ConnectionState(Kind kind, QString text)
        : m_kind(kind)
        , m_text(std::move(text)) {}
    Kind m_kind = Kind::disconnected;
    QString m_text; // failure text; empty for every other kind
};

} // namespace x32
