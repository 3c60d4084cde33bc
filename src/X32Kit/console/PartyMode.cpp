#include "X32Kit/console/PartyMode.h"

namespace x32 {

QString identifier(PartyMode mode) {
    return mode == PartyMode::wave ? QStringLiteral("wave") : QStringLiteral("alternate");
}

std::optional<PartyMode> parsePartyMode(const QString& text) {
    for (PartyMode mode : allPartyModes)
        if (identifier(mode) == text) return mode;
    return std::nullopt;
}

} // namespace x32
