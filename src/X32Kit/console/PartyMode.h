#pragma once

#include <QString>

#include <array>
#include <optional>

namespace x32 {

// The fader pattern of a running party.
enum class PartyMode { wave, alternate };

inline constexpr std::array<PartyMode, 2> allPartyModes{PartyMode::wave, PartyMode::alternate};

// "wave" or "alternate"; also the mode's identity.
QString identifier(PartyMode mode);
std::optional<PartyMode> parsePartyMode(const QString& text);

} // namespace x32
