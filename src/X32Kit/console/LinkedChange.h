#pragma once

#include "X32Kit/model/ProcParam.h"
#include "X32Kit/model/X32Types.h"

#include <optional>

namespace x32 {

class StripState;

// One change the user made on a console, in the form a linked console repeats it: what it changes
// and the new value, named by strip kind and number rather than by any console's address, so it
// passes between consoles without being formatted or parsed. Every console has the same strips,
// so the target of a change exists on each of them.
struct LinkedChange {
    enum class Kind {
        fader,
        send,
        pan,
        on,
        solo,
        muteGroup,
        clearSolos,
        recallScene,
        processing,
        // The gain of the headamp feeding a channel: each console has its own headamp index.
        headampGain,
    };

    Kind kind = Kind::fader;
    StripKind strip = StripKind::channel; // strip changes
    int number = 0;                       // strip number from 1, mute group 1…6 or scene 0…99
    int bus = 0;                          // send level: bus 1…16
    std::optional<ProcParam> param;       // processing
    // Wire value: 0…1, an option index for a choice, 1 or 0 for on, solo and a mute group.
    float value = 0;

    static LinkedChange fader(const StripState& strip, float value);
    static LinkedChange send(const StripState& strip, int bus, float value);
    static LinkedChange pan(const StripState& strip, float value);
    static LinkedChange on(const StripState& strip, bool value);
    static LinkedChange solo(const StripState& strip, bool value);
    static LinkedChange muteGroup(int group, bool value);
    static LinkedChange clearSolos();
    static LinkedChange recallScene(int scene);
    static LinkedChange processing(const StripState& strip, const ProcParam& param, float value);
    static LinkedChange headampGain(const StripState& strip, float value);

    bool isSet() const { return value != 0; }
    // Whether both change the same thing (the values may differ): the later one supersedes.
    bool sameTarget(const LinkedChange& other) const;

    friend bool operator==(const LinkedChange&, const LinkedChange&) = default;
};

} // namespace x32
