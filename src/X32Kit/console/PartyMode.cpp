#include "X32Kit/console/PartyMode.h"

namespace x32 {

QString rawValue(PartyMode mode) {
    return mode == PartyMode::wave ? QStringLiteral("wave") : QStringLiteral("alternate");
}

std::optional<PartyMode> partyModeFromRawValue(const QString& text) {
    for (PartyMode mode : allPartyModes)
        if (rawValue(mode) == text) return mode;
    return std::nullopt;
}

} // namespace x32
