#pragma once

// Whether a console's mirror equals the simulator it is connected to, for the tests and the
// benchmark that measure convergence under loss.
#include "X32Kit/console/ConsoleAddresses.h"
#include "X32Kit/console/X32Console.h"
#include "X32Kit/model/X32Types.h"
#include "x32sim/X32Sim.h"

#include <QStringList>

namespace x32::test {

// Every value of the default mirror (names, colours, faders, on, solo and pan of every strip, the
// mute groups and the current scene) made to differ from what a fresh console holds. False when
// the simulator refused one.
inline bool changeEveryMirroredValue(const X32Console& c, X32Sim& sim) {
    bool ok = true;
    int k = 0;
    for (const StripState* s : c.allStrips()) {
        const StripPaths& p = s->paths();
        ok &= sim.setValue(p.name, OSCArgument(QStringLiteral("Z%1").arg(k)));
        ok &= sim.setValue(p.color, OSCArgument(std::int32_t(1 + k % 15)));
        ok &= sim.setValue(p.fader, OSCArgument(0.1f + 0.01f * float(k)));
        ok &= sim.setValue(p.on, OSCArgument(std::int32_t(0)));
        ok &= sim.setValue(p.solo, OSCArgument(std::int32_t(1)));
        if (hasPan(s->kind())) ok &= sim.setValue(p.pan, OSCArgument(0.05f + 0.1f * float(k % 9)));
        ++k;
    }
    for (int g = 1; g <= 6; ++g)
        ok &= sim.setValue(ConsoleAddresses::muteGroup(g), OSCArgument(std::int32_t(1)));
    ok &= sim.setValue(ConsoleAddresses::sceneCurrent(), OSCArgument(std::int32_t(7)));
    return ok;
}

// The fader whose writes the simulator is told to refuse.
inline QString refusedFader() {
    return StripPaths(StripKind::channel, 11).fader;
}

// Writes made while the first synchronisation runs: eight faders, the refused fader, a mute and a
// mute group.
inline void writeWhileSynchronising(X32Console& c) {
    for (int n = 1; n <= 8; ++n)
        c.setFader(*c.channels()[size_t(n - 1)], 0.8f);
    c.setFader(*c.channels()[10], 0.8f);
    c.setOn(*c.channels()[11], true);
    c.setMuteGroup(3, false);
}

// The mirrored addresses whose value differs from the console's.
inline QStringList mirrorDifferences(const X32Console& c, const X32Sim& sim) {
    QStringList differ;
    auto check = [&](const QString& address, bool same) {
        if (!same) differ << address;
    };
    for (const StripState* s : c.allStrips()) {
        const StripPaths& p = s->paths();
        check(p.name, sim.value(p.name)->stringValue() == s->name());
        check(p.color, sim.value(p.color)->intValue() == s->color());
        check(p.fader, sim.value(p.fader)->floatValue() == s->fader());
        check(p.on, sim.value(p.on)->intValue() == (s->on() ? 1 : 0));
        check(p.solo, sim.value(p.solo)->intValue() == (s->solo() ? 1 : 0));
        if (hasPan(s->kind())) check(p.pan, sim.value(p.pan)->floatValue() == s->pan());
    }
    for (int g = 1; g <= 6; ++g) {
        const QString address = ConsoleAddresses::muteGroup(g);
        check(address, sim.value(address)->intValue() == (c.muteGroups()[g - 1] ? 1 : 0));
    }
    const auto scene = sim.value(ConsoleAddresses::sceneCurrent())->intValue();
    check(ConsoleAddresses::sceneCurrent(),
          c.currentScene() ? scene == *c.currentScene() : scene < 0);
    return differ;
}

} // namespace x32::test
