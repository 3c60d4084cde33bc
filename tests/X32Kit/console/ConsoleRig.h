#pragma once

// A console connected to an in-process simulator on 127.0.0.1, and what reached the simulator.
#include "X32Kit/console/X32Console.h"
#include "support/TestSupport.h"
#include "x32sim/X32Sim.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace x32::test {

// The most arrivals within any 12 ms, of times in ascending order. The console's pacer measures
// the window from the moment each datagram had left; the simulator stamps arrivals in the kernel,
// so a small allowance covers the stamps' own jitter only.
inline int busiestWindow(const std::vector<double>& times) {
    int most = 0;
    size_t j = 0;
    for (size_t i = 0; i < times.size(); ++i) {
        while (j < times.size() && times[j] < times[i] + 0.012 - 0.0003)
            ++j;
        most = std::max(most, int(j - i));
    }
    return most;
}

struct ConsoleRig {
    X32Sim sim;
    std::unique_ptr<X32Console> console;
    std::vector<LinkedChange> hooked; // what onUserChange was given
    QStringList log;                  // the traffic log

    // Short intervals so that timing behaviour shows within a second; the 20 ms coalescing
    // window, the 8-per-12-ms pacing and the echo window keep their real values.
    static X32Console::Timing fastTiming() {
        X32Console::Timing t;
        t.ioTick = 0.1;
        t.silenceOnline = 0.5;
        t.silenceConnecting = 0.4;
        t.confirmFirst = 0.08;
        t.confirmEvery = 0.1;
        t.pollFirst = 0.05;
        t.pollEvery = 0.025;
        t.sceneResync = 0.1;
        return t;
    }

    explicit ConsoleRig(X32Console::Timing timing = fastTiming(), SimFaults faults = {})
        : sim(options(faults)) {
        EXPECT_TRUE(sim.start()) << sim.errorText().toStdString();
        console =
            std::make_unique<X32Console>(QUuid::createUuid(), QStringLiteral("Sim"),
                                         QStringLiteral("127.0.0.1"), sim.port(), false, false);
        console->setTiming(timing);
        console->setOnUserChange(
            [this](X32Console&, const LinkedChange& c) { hooked.push_back(c); });
        console->setTrafficLog([this](const QString& line) { log << line; });
    }

    static SimOptions options(const SimFaults& faults) {
        SimOptions o;
        o.port = 0;
        o.faults = faults;
        return o;
    }

    bool waitFor(ConnectionState::Kind kind, int ms = 3000) {
        return waitUntil([&] { return console->state().kind() == kind; }, ms);
    }

    // Connected, and the first synchronisation finished.
    void connectAndSync() {
        console->connect();
        ASSERT_TRUE(waitFor(ConnectionState::Kind::connected));
        ASSERT_TRUE(waitUntil([&] { return !console->isSyncing(); }, 5000));
    }

    void setSilent(bool silent) {
        SimFaults f = sim.faults();
        f.silent = silent;
        sim.setFaults(f);
    }

    StripState& ch(int n) const { return *console->channels()[size_t(n - 1)]; }

    QStringList addressesReceived() const {
        QStringList list;
        for (const auto& r : sim.receivedMessages())
            list << r.message.address;
        return list;
    }
    // Messages to `address` that carry a value.
    std::vector<X32Sim::Received> writes(const QString& address) const {
        std::vector<X32Sim::Received> out;
        for (const auto& r : sim.receivedMessages())
            if (r.message.address == address && !r.message.arguments.empty()) out.push_back(r);
        return out;
    }
    int writesOf(const QString& address, const OSCArgument& value) const {
        int n = 0;
        for (const auto& r : writes(address))
            n += r.message.arguments.front() == value;
        return n;
    }
    // Messages to `address` without a value.
    int queries(const QString& address) const {
        int n = 0;
        for (const auto& r : sim.receivedMessages())
            n += r.message.address == address && r.message.arguments.empty();
        return n;
    }
};

} // namespace x32::test
