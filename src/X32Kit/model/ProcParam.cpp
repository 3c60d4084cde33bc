#include "X32Kit/model/ProcParam.h"

#include "X32Kit/model/Format.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace x32 {

namespace {

// Clamps to 0…1; NaN becomes 0 so that no NaN ever reaches the console.
float clampUnit(float t) {
    if (!(t > 0)) return 0;
    return t > 1 ? 1 : t;
}

float snap(float t, int steps) {
    if (steps < 2) return t;
    const auto intervals = static_cast<float>(steps - 1);
    return std::round(t * intervals) / intervals;
}

} // namespace

float ProcParam::real(float wire) const {
    switch (scale.kind()) {
    case ParamScale::Kind::linear:
        return scale.min() + wire * (scale.max() - scale.min());
    case ParamScale::Kind::log:
        return scale.min() * std::pow(scale.max() / scale.min(), wire);
    case ParamScale::Kind::choice:
        return wire;
    }
    return wire;
}

float ProcParam::wire(float real) const {
    float t = 0;
    switch (scale.kind()) {
    case ParamScale::Kind::choice:
        return real;
    case ParamScale::Kind::linear:
        t = (real - scale.min()) / (scale.max() - scale.min());
        break;
    case ParamScale::Kind::log:
        t = std::log(real / scale.min()) / std::log(scale.max() / scale.min());
        break;
    }
    return snap(clampUnit(t), steps);
}

float ProcParam::clamp(float wire) const {
    if (!isChoice()) return clampUnit(wire);
    const auto count = scale.options().size();
    if (!(wire > 0) || count < 2) // NaN included
        return 0;
    return std::min(wire, static_cast<float>(count - 1));
}

float ProcParam::quantize(float wire) const {
    if (!isChoice()) return snap(clampUnit(wire), steps);
    return clamp(std::round(wire));
}

OSCArgument ProcParam::argument(float wire) const {
    if (isChoice()) return OSCArgument(static_cast<std::int32_t>(quantize(wire)));
    return OSCArgument(quantize(wire));
}

std::optional<float> ProcParam::wireValue(const OSCArgument& argument) const {
    if (!isChoice()) return argument.floatValue();
    switch (argument.kind()) {
    case OSCArgument::Kind::Int:
    case OSCArgument::Kind::Float:
        if (const auto index = argument.intValue()) return static_cast<float>(*index);
        return std::nullopt;
    default:
        return std::nullopt;
    }
}

QString ProcParam::format(float wire) const {
    if (isChoice()) {
        const float index = std::round(wire);
        const QStringList& options = scale.options();
        if (index >= 0 && index < static_cast<float>(options.size()))
            return options.at(static_cast<qsizetype>(index));
        // Out of range (or not a number): shown as the number itself, never as an error.
        return cFormat("%.0f", index);
    }
    const float v = real(wire);
    if (decimals) {
        const int d = std::clamp(*decimals, 0, 20);
        return cFormat("%." + std::to_string(d) + "f %s", v, unit);
    }
    if (unit == QLatin1StringView("dB")) {
        if (scale.kind() == ParamScale::Kind::linear && scale.min() >= 0)
            return cFormat("%.1f dB", v);
        if (std::fabs(v) < 0.05f) return QStringLiteral("0.0 dB");
        return cFormat("%+.1f dB", v);
    }
    if (unit == QLatin1StringView("Hz")) {
        if (v >= 1000) {
            const float k = v / 1000;
            return k >= 10 ? cFormat("%.1f kHz", k) : cFormat("%.2f kHz", k);
        }
        return cFormat("%.0f Hz", v);
    }
    if (unit == QLatin1StringView("ms")) {
        if (v >= 1000) return cFormat("%.2f s", v / 1000);
        if (v >= 100) return cFormat("%.0f ms", v);
        if (v >= 10) return cFormat("%.1f ms", v);
        return cFormat("%.2f ms", v);
    }
    if (unit == QLatin1StringView("%")) return cFormat("%.0f%%", v);
    if (unit == QLatin1StringView("Q")) return cFormat("Q %.1f", v);
    return cFormat("%.0f", v);
}

bool ProcParam::isSwitch() const {
    const QStringList& options = scale.options();
    return isChoice() && options.size() == 2 && options.at(0) == QLatin1StringView("Off") &&
           options.at(1) == QLatin1StringView("On");
}

bool ProcParam::isHeadamp() const {
    return key.startsWith(QLatin1StringView("headamp/"));
}

} // namespace x32
