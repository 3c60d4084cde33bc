#pragma once

#include "X32Kit/console/ConsoleAddresses.h"
#include "X32Kit/console/X32Console.h"
#include "X32Kit/model/Processing.h"
#include "X32Kit/model/X32Types.h"

#include <QUuid>

#include <chrono>
#include <memory>

namespace x32 {

// A console that looks connected, filled with sample data, for view tests and benchmarks. Its
// values arrive as the console's own messages would (through handle), so the console's published
// state follows them; only the connected state itself is set from here. It never opens a socket,
// and it is named by a loopback address, so nothing a test or benchmark does to it can reach a
// network of this machine even if one were opened.
struct DemoConsole {
    static std::unique_ptr<X32Console> make() {
        auto c = std::make_unique<X32Console>(QUuid::createUuid(), QStringLiteral("FOH (demo)"),
                                              QStringLiteral("127.0.0.1"), X32::defaultPort, false,
                                              false);
        c->setState(ConnectionState::connected());
        auto text = [](const char* s) { return OSCArgument(QString::fromUtf8(s)); };
        auto on = [](bool v) { return OSCArgument(std::int32_t(v ? 1 : 0)); };
        c->handle(OSCMessage(ConsoleAddresses::xinfo(),
                             {text("127.0.0.1"), text("X32-FOH"), text("X32"), text("4.06")}));

        static const char* const names[16] = {
            "Kick",  "Snare", "Hi-Hat", "Tom 1",  "Tom 2", "OH L",  "OH R",  "Bass",
            "Gtr 1", "Gtr 2", "Keys L", "Keys R", "Vox 1", "Vox 2", "Vox 3", "Pastor"};
        static const int colors[16] = {1, 1, 1, 1, 1, 3, 3, 4, 2, 2, 5, 5, 6, 6, 6, 15};
        static const float faders[16] = {0.75f, 0.7f, 0.55f, 0.62f, 0.62f, 0.68f, 0.68f, 0.74f,
                                         0.66f, 0.6f, 0.71f, 0.71f, 0.8f,  0.77f, 0.73f, 0.0f};
        static const float pans[16] = {0.5f,  0.5f,  0.3f, 0.4f, 0.65f, 0.0f,  1.0f,  0.5f,
                                       0.25f, 0.75f, 0.0f, 1.0f, 0.5f,  0.45f, 0.55f, 0.5f};
        static const float meters[16] = {0.5f,  0.42f, 0.12f, 0.2f,  0.18f, 0.08f, 0.09f, 0.6f,
                                         0.25f, 0.22f, 0.3f,  0.31f, 0.7f,  0.4f,  0.03f, 0.0f};
        const double now =
            std::chrono::duration<double>(X32Console::Clock::now().time_since_epoch()).count();
        for (size_t i = 0; i < 16; ++i) {
            StripState* ch = c->channels()[i];
            ch->setName(QString::fromUtf8(names[i]));
            ch->setColor(colors[i]);
            ch->setFader(faders[i]);
            ch->setPan(pans[i]);
            ch->meter().update(meters[i], std::nullopt, now);
        }
        c->channels()[2]->setOn(false);
        c->channels()[15]->setOn(false);
        c->handle(OSCMessage(c->channels()[12]->paths().solo, {on(true)}));

        ProcessingState& p = c->channels()[0]->processing();
        p.setHeadamp(0);
        auto real = [&p](const ProcParam& param, float value) {
            p.set(param.key, param.wire(value));
        };
        real(Processing::headampGain(), 32);
        real(Processing::lowCutFreq(), 40);
        real(Processing::gateThreshold(), -42);
        real(Processing::dynThreshold(), -18);
        real(Processing::dynGain(), 4);
        real(Processing::dynAttack(), 15);
        const auto bands = Processing::bands(StripKind::channel);
        const float bandFreq[4] = {60, 320, 3500, 9000};
        const float bandGain[4] = {5, -7, 4, -3};
        for (qsizetype b = 0; b < 4; ++b) {
            real(bands[b].freq, bandFreq[b]);
            real(bands[b].gain, bandGain[b]);
        }
        real(bands[1].q, 2.5f);
        p.set(Processing::lowCutOn().key, 1);
        p.set(Processing::gateOn().key, 1);
        p.set(Processing::dynOn().key, 1);
        p.set(Processing::dynRatio().key, 6);

        c->main()->setFader(0.75f);
        c->main()->meter().update(0.55f, 0.5f, now);
        c->handle(OSCMessage(ConsoleAddresses::muteGroup(2), {on(true)}));
        return c;
    }
};

} // namespace x32
