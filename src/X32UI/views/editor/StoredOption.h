#pragma once

#include <cmath>
#include <limits>
#include <optional>

namespace x32::ui {

// The option index a stored choice value stands for: rounded half away from zero; absent when the
// value is not finite or lies outside the integer range, so such a value selects nothing.
inline std::optional<int> storedOption(float value) {
    const double r = std::round(double(value));
    if (!(r >= double(std::numeric_limits<int>::min()) &&
          r <= double(std::numeric_limits<int>::max())))
        return std::nullopt;
    return int(r);
}

} // namespace x32::ui
