#pragma once

#include "X32Kit/osc/OSC.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace x32 {

// How a processing parameter's wire value maps to its real value.
//   linear(min, max): real = min + w × (max − min)
//   log(min, max):    real = min × (max / min)^w; the bounds may run downwards (EQ Q: 10 → 0.3)
//   choice(options):  the wire value is the option index
class ParamScale {
public:
    enum class Kind { linear, log, choice };

    // linear(0, 1), so parameters can sit in containers that need a default.
    ParamScale() = default;

    static ParamScale linear(float min, float max) { return {Kind::linear, min, max, {}}; }
    static ParamScale log(float min, float max) { return {Kind::log, min, max, {}}; }
    static ParamScale choice(QStringList options) {
        return {Kind::choice, 0, 0, std::move(options)};
    }

    Kind kind() const { return m_kind; }
    // Bounds of linear and log scales; 0 for a choice.
    float min() const { return m_min; }
    float max() const { return m_max; }
    // Options of a choice; empty otherwise.
    const QStringList& options() const { return m_options; }

    friend bool operator==(const ParamScale&, const ParamScale&) = default;

private:
    ParamScale(Kind kind, float min, float max, QStringList options)
        : m_kind(kind)
        , m_min(min)
        , m_max(max)
        , m_options(std::move(options)) {}

    Kind m_kind = Kind::linear;
    float m_min = 0;
    float m_max = 1;
    QStringList m_options;
};

// One processing parameter. Values are exchanged in the console's own wire form: 0…1 for
// continuous parameters, the option index for choices and switches.
struct ProcParam {
    // OSC sub-path below the strip's base address ("preamp/trim", "eq/2/g"), and the key the
    // strip's processing state stores the value under. "headamp/…" keys are addressed through
    // the headamp that feeds the strip instead.
    QString key;
    QString label;
    ParamScale scale;
    // "dB", "Hz", "ms", "%", "Q" or empty: selects the display form.
    QString unit;
    // Positions the console offers for a continuous parameter; 0 for choices.
    int steps = 0;
    float defaultValue = 0;
    // When present, fixes the display to this many decimals followed by a blank and the unit.
    std::optional<int> decimals;

    const QString& id() const { return key; }

    // Real value of a wire value (not clamped); a choice returns its argument.
    float real(float wire) const;
    // Inverse of real(): clamped to 0…1 and snapped to the steps; a choice returns its argument.
    float wire(float real) const;
    // A wire value within the parameter's range, not snapped: 0…1, or an option index.
    float clamp(float wire) const;
    // The value the console would hold: a clamped option index, or 0…1 snapped to the steps.
    float quantize(float wire) const;
    // What is sent: int of the quantized option index for a choice, float of the quantized value
    // otherwise.
    OSCArgument argument(float wire) const;
    // What is stored from a console reply; absent for text and blobs, and for a choice value that
    // is not a finite whole number within 64 bits.
    std::optional<float> wireValue(const OSCArgument& argument) const;
    QString format(float wire) const;

    bool isChoice() const { return scale.kind() == ParamScale::Kind::choice; }
    // A choice of exactly "Off", "On".
    bool isSwitch() const;
    // The value belongs to the headamp feeding the strip, not to the strip.
    bool isHeadamp() const;
    const QStringList& choices() const { return scale.options(); }

    friend bool operator==(const ProcParam&, const ProcParam&) = default;
};

} // namespace x32
