#pragma once

// What the assistant's model and panel tests share: a clock the test moves, and a console that
// stays connected while the simulator is silenced.
#include "X32Kit/console/ConsoleRig.h"
#include "X32UI/models/EQAssistant.h"

#include <chrono>

namespace x32::test {

// A clock that only moves when the test moves it.
struct FakeClock {
    std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now();
    ui::EQAssistant::Clock fn() {
        return [this] { return now; };
    }
    void advance(double seconds) {
        now += std::chrono::duration_cast<std::chrono::steady_clock::duration>(
            std::chrono::duration<double>(seconds));
    }
};

// The simulator's intervals, but a console that stays connected through 60 s of silence, so a
// test can silence the simulator and hand the console analyser frames of its own.
inline X32Console::Timing patientTiming() {
    X32Console::Timing t = ConsoleRig::fastTiming();
    t.silenceOnline = 60;
    return t;
}

} // namespace x32::test
