#include "X32Kit/console/ConnectionState.h"

namespace x32 {

QString ConnectionState::label() const {
    switch (m_kind) {
    case Kind::failed:
        return m_text;
    case Kind::disconnected:
        return QStringLiteral("Disconnected");
    case Kind::connecting:
        return QStringLiteral("Connecting\u2026");
    case Kind::connected:
        return QStringLiteral("Connected");
    case Kind::noResponse:
        return QStringLiteral("No response");
    }
    return {};
}

} // namespace x32
